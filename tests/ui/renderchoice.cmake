vantrove_add_test(tst_renderchoice
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_renderchoice.cpp
    LIBS vantrove_ui)
