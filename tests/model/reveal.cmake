vantrove_add_test(tst_reveal SOURCES tst_reveal.cpp LIBS vantrove_model Qt6::Gui Qt6::DBus)
