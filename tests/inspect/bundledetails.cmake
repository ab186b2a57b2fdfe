vantrove_add_test(tst_bundledetails
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_bundledetails.cpp
    LIBS vantrove_inspect)
