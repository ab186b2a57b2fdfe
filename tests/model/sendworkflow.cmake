vantrove_add_test(tst_sendworkflow SOURCES tst_sendworkflow.cpp
    LIBS vantrove_model vantrove_auth vantrove_inspect vantrove_publish vantrove_send Qt6::Gui)
