# bench_download: a 1 GiB archive through Http::downloadToFile from a local server and from
# file://, against curl and cp: peak memory over idle and the interface thread's longest stall.
add_executable(bench_download ${CMAKE_CURRENT_LIST_DIR}/download.cpp)
target_link_libraries(bench_download PRIVATE vantrove_core vantrove_testsupport Qt6::Network)
