vantrove_add_test(tst_anytrack
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_anytrack.cpp
    LIBS vantrove_windowharness vantrove_auth)
