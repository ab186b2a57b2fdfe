vantrove_add_test(tst_playpublisher SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_playpublisher.cpp
    LIBS vantrove_publish)
