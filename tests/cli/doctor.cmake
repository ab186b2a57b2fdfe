find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)
vantrove_add_test(tst_doctor
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_doctor.cpp
    LIBS vantrove_auth vantrove_core OpenSSL::Crypto)
# The test runs the command-line program itself against the fake Google server.
add_dependencies(tst_doctor vantrove-cli)
