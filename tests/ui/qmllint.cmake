# qmllint over the window's QML; see qmllint.sh for the messages of Qt's own that are filtered.
add_test(NAME qmllint COMMAND ${CMAKE_CURRENT_LIST_DIR}/qmllint.sh ${CMAKE_BINARY_DIR})
set_tests_properties(qmllint PROPERTIES TIMEOUT 120)

# Typography of every text: French texts by French rules (no-break spaces before « : ; ? ! » and
# inside « guillemets »), English ones (the English of the Bilingual pairs, the English
# translations) by English rules; tools/typography.py --fix mends the sources.
add_test(NAME typography COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/typography.py ${CMAKE_SOURCE_DIR})
