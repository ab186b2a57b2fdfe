vantrove_add_test(tst_sendkill SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sendkill.cpp
    LIBS vantrove_model vantrove_auth Qt6::Gui)
target_include_directories(tst_sendkill PRIVATE ${CMAKE_SOURCE_DIR}/tests/model)
vantrove_add_test(tst_frozenkeyring SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_frozenkeyring.cpp
    LIBS vantrove_model vantrove_auth Qt6::Gui Qt6::DBus)
target_include_directories(tst_frozenkeyring PRIVATE ${CMAKE_SOURCE_DIR}/tests/model)
vantrove_add_test(tst_singleinstance SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_singleinstance.cpp
    LIBS vantrove_ui)
add_dependencies(tst_singleinstance vantrove)
add_executable(signalprobe ${CMAKE_CURRENT_LIST_DIR}/signalprobe.cpp)
target_link_libraries(signalprobe PRIVATE vantrove_ui)
add_dependencies(tst_singleinstance signalprobe)

# Every writer of the history keeps its rows: real second processes writing as the command line
# does (historyclient, through SendHistory), beside each other, beside a window in the test and
# beside the real window killed meanwhile; a folder in read-only and a full disk said in French.
add_executable(historyclient ${CMAKE_CURRENT_LIST_DIR}/historyclient.cpp
    ${CMAKE_SOURCE_DIR}/src/cli/sendhistory.cpp)
target_include_directories(historyclient PRIVATE ${CMAKE_SOURCE_DIR}/src/cli)
target_link_libraries(historyclient PRIVATE vantrove_send vantrove_core)
vantrove_add_test(tst_historywriters SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_historywriters.cpp
    LIBS vantrove_model vantrove_auth Qt6::Gui)
target_include_directories(tst_historywriters PRIVATE ${CMAKE_SOURCE_DIR}/tests/model)
add_dependencies(tst_historywriters historyclient vantrove)
target_compile_definitions(tst_historywriters PRIVATE
    HISTORYCLIENT_PATH="$<TARGET_FILE:historyclient>")
