# Also in the zones far from UTC: the build records' dates.
vantrove_add_test(tst_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_records.cpp LIBS vantrove_core
    TIME_ZONES)
