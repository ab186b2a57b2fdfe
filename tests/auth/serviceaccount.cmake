find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)
vantrove_add_test(tst_serviceaccount
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_serviceaccount.cpp ${CMAKE_CURRENT_LIST_DIR}/pending.h
    LIBS vantrove_auth OpenSSL::Crypto)
