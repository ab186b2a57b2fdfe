# Twenty-six real window scenes, each signed in against the fake Google: about a minute here, a
# few under the sanitizers.
vantrove_add_test(tst_panels
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_panels.cpp
    LIBS vantrove_windowharness vantrove_auth
    TIMEOUT 900)
