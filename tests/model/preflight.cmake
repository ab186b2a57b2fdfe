vantrove_add_test(tst_preflight SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_preflight.cpp
    LIBS vantrove_send vantrove_publish vantrove_inspect)
vantrove_add_test(tst_playrules SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_playrules.cpp
    LIBS vantrove_send vantrove_inspect)
