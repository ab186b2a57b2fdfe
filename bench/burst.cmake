# bench_burst: a burst of bundles handed to the real window over a long history.
add_executable(bench_burst ${CMAKE_CURRENT_LIST_DIR}/burst.cpp)
target_link_libraries(bench_burst PRIVATE vantrove_ui Qt6::Test)
target_compile_definitions(bench_burst PRIVATE VANTROVE_FIXTURES_DIR="${VANTROVE_FIXTURES_DIR}")
