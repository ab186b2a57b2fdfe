# qmllint over the window's QML; see qmllint.sh for the messages of Qt's own that are filtered.
add_test(NAME qmllint COMMAND ${CMAKE_CURRENT_LIST_DIR}/qmllint.sh ${CMAKE_BINARY_DIR})
set_tests_properties(qmllint PROPERTIES TIMEOUT 120)
