vantrove_add_test(tst_panels
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_panels.cpp
    LIBS vantrove_windowharness vantrove_auth)
