vantrove_add_test(tst_inspectcli
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_inspectcli.cpp
    LIBS vantrove_inspect)
# The test runs the command-line program itself.
add_dependencies(tst_inspectcli vantrove-cli)
