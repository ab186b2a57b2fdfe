vantrove_add_test(tst_tokenrefresh SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_tokenrefresh.cpp
    LIBS vantrove_auth Qt6::Gui)
