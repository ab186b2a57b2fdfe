vantrove_add_test(tst_swapscript
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_swapscript.cpp ${CMAKE_CURRENT_LIST_DIR}/updatefixtures.h
    LIBS vantrove_update
)
# The script runs the real vantrove-cli exchange, and the real window as a new version.
target_compile_definitions(tst_swapscript PRIVATE VANTROVE_CLI="$<TARGET_FILE:vantrove-cli>")
add_dependencies(tst_swapscript vantrove-cli vantrove)

# Runs a program as on a file system that cannot exchange two paths (a seccomp filter).
add_executable(vantrove_noexchange ${CMAKE_CURRENT_LIST_DIR}/noexchange.cpp)
add_dependencies(tst_swapscript vantrove_noexchange)
target_compile_definitions(tst_swapscript PRIVATE
    VANTROVE_NOEXCHANGE="$<TARGET_FILE:vantrove_noexchange>")
