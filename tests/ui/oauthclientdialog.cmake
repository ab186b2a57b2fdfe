vantrove_add_test(tst_oauthclientdialog
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_oauthclientdialog.cpp
    LIBS vantrove_windowharness vantrove_auth)
