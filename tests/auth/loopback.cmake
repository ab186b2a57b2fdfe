vantrove_add_test(tst_loopbackauthreceiver
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_loopbackauthreceiver.cpp ${CMAKE_CURRENT_LIST_DIR}/pending.h
    LIBS vantrove_auth)
target_compile_definitions(tst_loopbackauthreceiver PRIVATE
    VANTROVE_RAWCLIENT="${CMAKE_CURRENT_LIST_DIR}/rawclient.py")
