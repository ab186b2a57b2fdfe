vantrove_add_test(tst_pkce SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pkce.cpp LIBS vantrove_auth)
