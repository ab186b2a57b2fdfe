# bench_send_process: vantrove-cli send of a large bundle over TLS to vantrove-fakegoogle, a
# whole process measured from outside (peak resident size, CPU), against curl -T of the same
# file to the same server.
find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)
add_executable(bench_send_process ${CMAKE_CURRENT_LIST_DIR}/sendprocess.cpp)
target_link_libraries(bench_send_process PRIVATE vantrove_testsupport Qt6::Core OpenSSL::Crypto)
target_compile_definitions(bench_send_process PRIVATE
    VANTROVE_FAKEGOOGLE="$<TARGET_FILE:vantrove-fakegoogle>"
    VANTROVE_CLI="$<TARGET_FILE:vantrove-cli>")
add_dependencies(bench_send_process vantrove-fakegoogle vantrove-cli vantrove-cli-local vantrove-cli-network)
