vantrove_add_test(tst_englishscene
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_englishscene.cpp
    LIBS vantrove_windowharness vantrove_send)
