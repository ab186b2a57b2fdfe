vantrove_add_test(tst_archivedownload
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_archivedownload.cpp
    LIBS vantrove_core
)
