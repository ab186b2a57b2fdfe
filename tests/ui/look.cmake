vantrove_add_test(tst_look
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_look.cpp
    LIBS vantrove_windowharness)
