# vantrove-fakegoogle: Google's services and the update feed on 127.0.0.1, for the demo
# (tools/demo.sh) and the end-to-end tests, which use its library in-process.
set(FAKEGOOGLE_DIR ${CMAKE_CURRENT_LIST_DIR}/fakegoogle)

add_library(vantrove_fakegoogle STATIC
    ${FAKEGOOGLE_DIR}/fakegoogle.h ${FAKEGOOGLE_DIR}/fakegoogle.cpp
    ${FAKEGOOGLE_DIR}/samples.h ${FAKEGOOGLE_DIR}/samples.cpp
    ${FAKEGOOGLE_DIR}/releasesigner.h ${FAKEGOOGLE_DIR}/releasesigner.cpp)
target_include_directories(vantrove_fakegoogle PUBLIC ${FAKEGOOGLE_DIR})
target_link_libraries(vantrove_fakegoogle PUBLIC vantrove_testsupport vantrove_inspect vantrove_update Qt6::Network
    PRIVATE OpenSSL::Crypto)
target_compile_definitions(vantrove_fakegoogle PRIVATE VANTROVE_VERSION="${PROJECT_VERSION}")

add_executable(vantrove-fakegoogle ${FAKEGOOGLE_DIR}/main.cpp)
target_link_libraries(vantrove-fakegoogle PRIVATE vantrove_fakegoogle)
target_compile_definitions(vantrove-fakegoogle PRIVATE VANTROVE_VERSION="${PROJECT_VERSION}")
