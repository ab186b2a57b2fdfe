vantrove_add_test(tst_updatefeed SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_updatefeed.cpp LIBS vantrove_update)
target_compile_definitions(tst_updatefeed PRIVATE VANTROVE_EXPECTED_VERSION="${PROJECT_VERSION}")
# The command-line check runs the built program.
add_dependencies(tst_updatefeed vantrove-cli)
