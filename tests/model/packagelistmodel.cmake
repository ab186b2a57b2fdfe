vantrove_add_test(tst_packagelistmodel SOURCES tst_packagelistmodel.cpp
    LIBS vantrove_model Qt6::Gui)
