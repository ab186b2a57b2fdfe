vantrove_add_test(tst_oauthclientactions SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_oauthclientactions.cpp
    LIBS vantrove_model vantrove_auth Qt6::Gui)
