vantrove_add_test(tst_http SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_http.cpp LIBS vantrove_core)
vantrove_add_test(tst_fakeserver SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_fakeserver.cpp LIBS vantrove_core)
