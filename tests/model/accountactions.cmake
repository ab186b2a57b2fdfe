vantrove_add_test(tst_accountactions SOURCES tst_accountactions.cpp
    LIBS vantrove_model vantrove_auth Qt6::Gui)
