vantrove_add_test(tst_oauthclient
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_oauthclient.cpp ${CMAKE_CURRENT_LIST_DIR}/pending.h
    LIBS vantrove_auth Qt6::Gui)
