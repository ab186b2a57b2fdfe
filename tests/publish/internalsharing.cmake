vantrove_add_test(tst_internalsharing SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_internalsharing.cpp
    LIBS vantrove_publish)
