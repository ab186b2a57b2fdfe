vantrove_add_test(tst_resumableupload SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_resumableupload.cpp
    LIBS vantrove_publish)
