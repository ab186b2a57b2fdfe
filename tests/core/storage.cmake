# A program that saves a large history over and over until it is killed: the kill test stops it
# at random moments and checks that the file on disk is always a whole list.
add_executable(storagewriter ${CMAKE_CURRENT_LIST_DIR}/storagewriter.cpp)
target_link_libraries(storagewriter PRIVATE vantrove_core)

vantrove_add_test(tst_storage SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_storage.cpp LIBS vantrove_core)
add_dependencies(tst_storage storagewriter)
target_compile_definitions(tst_storage PRIVATE STORAGEWRITER_PATH="$<TARGET_FILE:storagewriter>")

# vantrove-cli history, run as a user would: the history it prints is what the application
# would start with.
vantrove_add_test(tst_historycommand SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_historycommand.cpp
    LIBS vantrove_core)
add_dependencies(tst_historycommand vantrove-cli)
target_compile_definitions(tst_historycommand PRIVATE CLI_PATH="$<TARGET_FILE:vantrove-cli>")
