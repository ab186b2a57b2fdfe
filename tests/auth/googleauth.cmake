vantrove_add_test(tst_googleauth
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_googleauth.cpp ${CMAKE_CURRENT_LIST_DIR}/pending.h
    LIBS vantrove_auth Qt6::Gui)
