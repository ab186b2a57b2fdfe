# The Play Console places the rules' table names, in English.
vantrove_add_test(tst_consoleplaces SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_consoleplaces.cpp
    LIBS vantrove_send)
