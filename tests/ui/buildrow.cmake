vantrove_add_test(tst_buildrow
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_buildrow.cpp
    LIBS vantrove_windowharness vantrove_auth)
