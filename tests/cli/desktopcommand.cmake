vantrove_add_test(tst_desktopcommand
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_desktopcommand.cpp)
# The test runs the command-line program itself, copied into a bundle of its own.
add_dependencies(tst_desktopcommand vantrove-cli)
