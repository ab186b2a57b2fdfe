vantrove_add_test(tst_rowoperation SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_rowoperation.cpp
    LIBS vantrove_send vantrove_publish)
