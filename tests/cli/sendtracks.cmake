vantrove_add_test(tst_sendtracks
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sendtracks.cpp
    LIBS vantrove_auth)
# The test runs the command-line program itself against the fake Google server.
add_dependencies(tst_sendtracks vantrove-cli)
