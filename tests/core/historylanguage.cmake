# The history's texts in an English run, and a history an older version wrote read back in it.
vantrove_add_test(tst_historylanguage SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_historylanguage.cpp
    LIBS vantrove_core)
