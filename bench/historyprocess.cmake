# bench_historyprocess: the history read and written by whole programs, against jq on the same
# file.
add_executable(bench_historyprocess ${CMAKE_CURRENT_LIST_DIR}/historyprocess.cpp)
target_link_libraries(bench_historyprocess PRIVATE vantrove_core)
target_compile_definitions(bench_historyprocess PRIVATE
    VANTROVE_CLI_PATH="$<TARGET_FILE:vantrove-cli>")
add_dependencies(bench_historyprocess vantrove-cli)
