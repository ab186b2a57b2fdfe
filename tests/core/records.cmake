vantrove_add_test(tst_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_records.cpp LIBS vantrove_core)
foreach(zone IN ITEMS Pacific/Chatham America/St_Johns)
    string(REPLACE "/" "_" suffix ${zone})
    add_test(NAME tst_records_${suffix} COMMAND ${CMAKE_SOURCE_DIR}/tests/isolated.sh
        $<TARGET_FILE:tst_records>)
    set_tests_properties(tst_records_${suffix} PROPERTIES TIMEOUT 60
        ENVIRONMENT "VANTROVE_TEST_TZ=${zone}")
endforeach()
