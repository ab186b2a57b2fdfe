vantrove_add_test(tst_signinaddress
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_signinaddress.cpp
    LIBS vantrove_windowharness vantrove_auth)
