vantrove_add_test(tst_dryrun SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dryrun.cpp
    LIBS vantrove_send vantrove_publish)
