vantrove_add_test(tst_appmodel SOURCES tst_appmodel.cpp
    LIBS vantrove_model vantrove_auth vantrove_inspect Qt6::Gui)
