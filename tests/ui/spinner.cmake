vantrove_add_test(tst_spinner
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_spinner.cpp
    LIBS vantrove_windowharness)
