vantrove_add_test(tst_updateinstall
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_updateinstall.cpp ${CMAKE_CURRENT_LIST_DIR}/updatefixtures.h
    LIBS vantrove_update vantrove_fakegoogle
)
target_compile_definitions(tst_updateinstall PRIVATE
    VANTROVE_SIGN_RELEASE_SCRIPT="${CMAKE_SOURCE_DIR}/tools/sign-release.sh"
    VANTROVE_CLI="$<TARGET_FILE:vantrove-cli>")
add_dependencies(tst_updateinstall vantrove-cli)
