# The command line's language from the locale variables, on the real programs.
vantrove_add_test(tst_clilanguage SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_clilanguage.cpp)
add_dependencies(tst_clilanguage vantrove-cli vantrove-cli-local vantrove-cli-network)
