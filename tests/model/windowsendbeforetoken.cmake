vantrove_add_test(tst_windowsendbeforetoken SOURCES tst_windowsendbeforetoken.cpp
    LIBS vantrove_model vantrove_auth vantrove_inspect vantrove_publish vantrove_send Qt6::Gui)
