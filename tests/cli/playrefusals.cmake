vantrove_add_test(tst_playrefusals
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_playrefusals.cpp
    LIBS vantrove_auth)
# The test runs the command-line program itself against the fake Google server.
add_dependencies(tst_playrefusals vantrove-cli)
