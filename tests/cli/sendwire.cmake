find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)
vantrove_add_test(tst_sendwire
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sendwire.cpp
    LIBS vantrove_fakegoogle OpenSSL::Crypto)
# The test runs the command-line program itself against the fake Google on TLS.
add_dependencies(tst_sendwire vantrove-cli vantrove-cli-local vantrove-cli-network)
