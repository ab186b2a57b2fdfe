# The Qt-free front's text rules against Qt's own (the JSON writer, the UTF-8 decoder), and the
# front's inspect against vantrove-cli-local's.
vantrove_add_test(tst_plaintext
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_plaintext.cpp ${CMAKE_SOURCE_DIR}/src/cli/jsontext.cpp
    LIBS vantrove_inspect)
target_include_directories(tst_plaintext PRIVATE ${CMAKE_SOURCE_DIR}/src/cli)
# It runs both programs too.
add_dependencies(tst_plaintext vantrove-cli)
