# bench_upload: the publisher's resumable upload against curl -T to the same sink, on loopback
# and through shapingproxy (a link shaped to a rate and a round trip): CPU per GiB, throughput
# ratios, and the client's peak memory. The proxy is a helper, not a benchmark of its own.
add_executable(bench_upload ${CMAKE_CURRENT_LIST_DIR}/upload.cpp)
target_link_libraries(bench_upload PRIVATE vantrove_publish vantrove_testsupport Qt6::Network)
find_package(Threads REQUIRED)
add_executable(shapingproxy ${CMAKE_CURRENT_LIST_DIR}/shapingproxy.cpp)
target_link_libraries(shapingproxy PRIVATE Threads::Threads)
add_dependencies(bench_upload shapingproxy)
