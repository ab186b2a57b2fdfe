vantrove_add_test(tst_bundlecontents
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_bundlecontents.cpp
    LIBS vantrove_inspect)
