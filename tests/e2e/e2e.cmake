vantrove_add_test(tst_e2e
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_e2e.cpp
    LIBS vantrove_fakegoogle vantrove_ui vantrove_model vantrove_auth Qt6::Quick QCoro6::Network
    TIMEOUT 600)

vantrove_add_test(tst_fakegoogle
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_fakegoogle.cpp
    LIBS vantrove_inspect vantrove_fakegoogle Qt6::Network)
target_compile_definitions(tst_fakegoogle PRIVATE
    VANTROVE_FAKEGOOGLE="$<TARGET_FILE:vantrove-fakegoogle>" VANTROVE_VERSION="${PROJECT_VERSION}")
add_dependencies(tst_fakegoogle vantrove-fakegoogle)
