find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)
vantrove_add_test(tst_sendcommand
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sendcommand.cpp
    LIBS vantrove_auth OpenSSL::Crypto)
# The test runs the command-line program itself against the fake Google server.
add_dependencies(tst_sendcommand vantrove-cli)
