vantrove_add_test(tst_updatecheck
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_updatecheck.cpp
    LIBS vantrove_windowharness)
