# The interface language chosen from LANGUAGE, LC_ALL, LC_MESSAGES and LANG.
vantrove_add_test(tst_uilanguage SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_uilanguage.cpp LIBS vantrove_files)
