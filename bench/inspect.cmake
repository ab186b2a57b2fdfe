# bench_inspect: inspecting the real bundles against bare extraction of the same member.
add_executable(bench_inspect ${CMAKE_CURRENT_LIST_DIR}/inspect.cpp)
target_link_libraries(bench_inspect PRIVATE vantrove_inspect)
target_compile_definitions(bench_inspect PRIVATE
    VANTROVE_FIXTURES_DIR="${VANTROVE_FIXTURES_DIR}"
    VANTROVE_CLI_PATH="$<TARGET_FILE:vantrove-cli>")
add_dependencies(bench_inspect vantrove-cli)
