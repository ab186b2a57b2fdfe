# Not a test: renders the window in typical states for a visual check (tools/screenshots.sh).
add_library(vantrove_windowharness STATIC
    ${CMAKE_CURRENT_LIST_DIR}/windowharness.h ${CMAKE_CURRENT_LIST_DIR}/windowharness.cpp)
target_include_directories(vantrove_windowharness PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vantrove_windowharness PUBLIC vantrove_ui vantrove_model Qt6::Test)

add_executable(vantrove_screenshots ${CMAKE_CURRENT_LIST_DIR}/screenshots.cpp)
target_link_libraries(vantrove_screenshots PRIVATE vantrove_windowharness vantrove_auth)
target_include_directories(vantrove_screenshots PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
