# bench_upload: streaming a 1 GiB bundle through the publisher against curl, and the client's
# peak memory while doing it.
add_executable(bench_upload ${CMAKE_CURRENT_LIST_DIR}/upload.cpp)
target_link_libraries(bench_upload PRIVATE vantrove_publish Qt6::Network)
