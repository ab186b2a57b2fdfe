vantrove_add_test(tst_sharedialog
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sharedialog.cpp
    LIBS vantrove_windowharness vantrove_auth)
