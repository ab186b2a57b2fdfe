# Every command's --help and usage errors, on the programs themselves.
vantrove_add_test(tst_cliusage SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_cliusage.cpp)
add_dependencies(tst_cliusage vantrove-cli)
