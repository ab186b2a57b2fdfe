add_executable(bench_historysave historysave.cpp)
target_link_libraries(bench_historysave PRIVATE vantrove_model Qt6::Gui Qt6::Test)
