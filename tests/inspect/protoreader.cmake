vantrove_add_test(tst_protoreader
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_protoreader.cpp
    LIBS vantrove_inspect)
