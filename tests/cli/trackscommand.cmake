find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)
vantrove_add_test(tst_trackscommand
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_trackscommand.cpp
    LIBS vantrove_auth OpenSSL::Crypto)
# The test runs the command-line program itself against the fake Google server.
add_dependencies(tst_trackscommand vantrove-cli)
