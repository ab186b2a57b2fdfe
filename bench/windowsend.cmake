# bench_window_send: the window's CPU during a send over a link shaped to 20 MB/s (vantrove-fakegoogle
# behind shapingproxy), under Xvfb with Mesa, with the scene graph the window chooses and with
# OpenGL forced, against vantrove-cli send of a bundle of the same size in the same run.
add_executable(bench_window_send ${CMAKE_CURRENT_LIST_DIR}/windowsend.cpp)
target_link_libraries(bench_window_send PRIVATE vantrove_ui vantrove_testsupport Qt6::Test)
target_compile_definitions(bench_window_send PRIVATE
    VANTROVE_FAKEGOOGLE="$<TARGET_FILE:vantrove-fakegoogle>"
    VANTROVE_SHAPINGPROXY="$<TARGET_FILE:shapingproxy>"
    VANTROVE_CLI="$<TARGET_FILE:vantrove-cli>")
add_dependencies(bench_window_send vantrove-fakegoogle shapingproxy vantrove-cli
    vantrove-cli-local vantrove-cli-network)
