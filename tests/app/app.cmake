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
