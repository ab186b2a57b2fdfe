vantrove_add_test(tst_keychainstore SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_keychainstore.cpp
    LIBS vantrove_auth Qt6::Concurrent Qt6::DBus)
