vantrove_add_test(tst_aabinspector
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_aabinspector.cpp
    LIBS vantrove_inspect)
