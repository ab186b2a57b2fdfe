vantrove_add_test(tst_trackmoves SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_trackmoves.cpp
    ${CMAKE_SOURCE_DIR}/tests/publish/publishtest.h
    LIBS vantrove_send vantrove_publish)
target_include_directories(tst_trackmoves PRIVATE ${CMAKE_SOURCE_DIR}/tests/publish)
