vantrove_add_test(tst_swapscript
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_swapscript.cpp ${CMAKE_CURRENT_LIST_DIR}/updatefixtures.h
    LIBS vantrove_update
)
