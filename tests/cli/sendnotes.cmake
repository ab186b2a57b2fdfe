vantrove_add_test(tst_sendnotes
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sendnotes.cpp
    LIBS vantrove_auth)
# The test runs the command-line program itself against the fake Google server.
add_dependencies(tst_sendnotes vantrove-cli)
