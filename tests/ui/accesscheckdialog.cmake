vantrove_add_test(tst_accesscheckdialog
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_accesscheckdialog.cpp
    LIBS vantrove_windowharness vantrove_auth)
