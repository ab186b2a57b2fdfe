vantrove_add_test(tst_sharecommand
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sharecommand.cpp
    LIBS vantrove_auth)
# The test runs the command-line program itself against the fake Google server.
add_dependencies(tst_sharecommand vantrove-cli)
