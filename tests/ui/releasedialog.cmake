vantrove_add_test(tst_releasedialog
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_releasedialog.cpp
    LIBS vantrove_windowharness vantrove_auth)
