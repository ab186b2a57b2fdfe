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

# The same tests in zones far from UTC, with offsets that are not whole hours: a date written or
# read in local time instead of UTC shows up only there. (The kill test says nothing about time
# and is left to the UTC run.)
foreach(zone IN ITEMS Pacific/Chatham America/St_Johns)
    string(REPLACE "/" "_" suffix ${zone})
    add_test(NAME tst_storage_${suffix} COMMAND ${CMAKE_SOURCE_DIR}/tests/isolated.sh
        $<TARGET_FILE:tst_storage> firstLaunch roundTrip repairsInterruptedSends unreadableFiles
        exactValuesRead staleTemporariesRemoved emptyListIsAnEmptyArray)
    add_test(NAME tst_historycommand_${suffix} COMMAND ${CMAKE_SOURCE_DIR}/tests/isolated.sh
        $<TARGET_FILE:tst_historycommand>)
    set_tests_properties(tst_storage_${suffix} tst_historycommand_${suffix} PROPERTIES
        TIMEOUT 120 ENVIRONMENT
        "VANTROVE_TEST_TZ=${zone};VANTROVE_FIXTURES=${VANTROVE_FIXTURES_DIR};VANTROVE_SOURCE_DIR=${CMAKE_SOURCE_DIR};VANTROVE_BINARY_DIR=${CMAKE_BINARY_DIR}")
endforeach()

# The history written off the interface thread: last list wins, kept at exit, refusals told.
vantrove_add_test(tst_historywriter SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_historywriter.cpp
    LIBS vantrove_core)

# The rule every writer of the history lays its changes on the file by.
vantrove_add_test(tst_historychanges SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_historychanges.cpp
    LIBS vantrove_core)
