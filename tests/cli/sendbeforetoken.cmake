vantrove_add_test(tst_sendbeforetoken
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sendbeforetoken.cpp
    LIBS vantrove_auth)
# The test runs the command-line program itself against the fake Google server.
add_dependencies(tst_sendbeforetoken vantrove-cli)
