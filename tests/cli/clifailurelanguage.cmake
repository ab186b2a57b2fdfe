# The failures of the wire, the sign-in key and the update feed in the terminal's language, on
# the real programs.
vantrove_add_test(tst_clifailurelanguage SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_clifailurelanguage.cpp)
add_dependencies(tst_clifailurelanguage vantrove-cli vantrove-cli-local vantrove-cli-network)
