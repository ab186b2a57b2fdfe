# bench_bundledetails: reading a 1 GiB bundle's details against unzip -l plus unzip -p of the
# members read.
add_executable(bench_bundledetails ${CMAKE_CURRENT_LIST_DIR}/bundledetails.cpp)
target_link_libraries(bench_bundledetails PRIVATE vantrove_inspect vantrove_testsupport)
