vantrove_add_test(tst_trackspanel
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_trackspanel.cpp
    LIBS vantrove_windowharness vantrove_auth)
