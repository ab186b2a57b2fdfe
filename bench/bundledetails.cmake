# bench_bundledetails: vantrove-cli inspect --details of a 1 GiB bundle signed by jarsigner (every
# member hashed) against unzip -p of all its members into sha256sum.
add_executable(bench_bundledetails ${CMAKE_CURRENT_LIST_DIR}/bundledetails.cpp)
target_link_libraries(bench_bundledetails PRIVATE vantrove_testsupport Qt6::Core)
target_compile_definitions(bench_bundledetails PRIVATE VANTROVE_CLI="$<TARGET_FILE:vantrove-cli>")
add_dependencies(bench_bundledetails vantrove-cli vantrove-cli-local)
