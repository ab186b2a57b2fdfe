vantrove_add_test(tst_updateinstall
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_updateinstall.cpp
    LIBS vantrove_update
)
