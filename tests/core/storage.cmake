# A program that saves a large history over and over until it is killed: the kill test stops it
# at random moments and checks that the file on disk is always a whole list.
add_executable(storagewriter ${CMAKE_CURRENT_LIST_DIR}/storagewriter.cpp)
target_link_libraries(storagewriter PRIVATE vantrove_core)

# Also in the zones far from UTC; the kill test says nothing about time and is left to the UTC run.
vantrove_add_test(tst_storage SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_storage.cpp LIBS vantrove_core
    TIME_ZONES TIME_ZONE_ARGS firstLaunch roundTrip repairsInterruptedSends unreadableFiles
    exactValuesRead staleTemporariesRemoved emptyListIsAnEmptyArray)
add_dependencies(tst_storage storagewriter)
target_compile_definitions(tst_storage PRIVATE STORAGEWRITER_PATH="$<TARGET_FILE:storagewriter>")

# vantrove-cli history, run as a user would: the history it prints is what the application
# would start with.
vantrove_add_test(tst_historycommand SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_historycommand.cpp
    LIBS vantrove_core TIME_ZONES)
add_dependencies(tst_historycommand vantrove-cli)
target_compile_definitions(tst_historycommand PRIVATE CLI_PATH="$<TARGET_FILE:vantrove-cli>")

# The history written off the interface thread: last list wins, kept at exit, refusals told.
vantrove_add_test(tst_historywriter SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_historywriter.cpp
    LIBS vantrove_core TIME_ZONES)

# The rule every writer of the history lays its changes on the file by.
vantrove_add_test(tst_historychanges SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_historychanges.cpp
    LIBS vantrove_core)

# The history read and written row by row, against QJsonDocument on the whole text.
vantrove_add_test(tst_historytext SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_historytext.cpp
    LIBS vantrove_core)
