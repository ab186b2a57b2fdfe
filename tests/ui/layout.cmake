vantrove_add_test(tst_layout
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_layout.cpp
    LIBS vantrove_windowharness vantrove_auth)
# The same layouts with the window in English.
add_test(NAME tst_layout_english COMMAND ${CMAKE_SOURCE_DIR}/tests/isolated.sh $<TARGET_FILE:tst_layout>)
get_test_property(tst_layout ENVIRONMENT layout_environment)
set_tests_properties(tst_layout_english PROPERTIES TIMEOUT 300
    ENVIRONMENT "VANTROVE_TEST_LANG=en_US.UTF-8;${layout_environment}")
