vantrove_add_test(tst_releasechoices SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_releasechoices.cpp
    LIBS vantrove_send vantrove_publish)
