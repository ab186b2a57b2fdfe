vantrove_add_test(tst_desktopbrowser
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_desktopbrowser.cpp
    LIBS vantrove_auth)
