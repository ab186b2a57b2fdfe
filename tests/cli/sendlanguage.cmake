# A send through the real command line in English: Play's refusals, the pre-flight's, the progress.
vantrove_add_test(tst_sendlanguage
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sendlanguage.cpp
    LIBS vantrove_auth)
add_dependencies(tst_sendlanguage vantrove-cli vantrove-cli-local vantrove-cli-network)
