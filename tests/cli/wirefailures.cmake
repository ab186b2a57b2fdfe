vantrove_add_test(tst_wirefailures
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_wirefailures.cpp
    LIBS vantrove_auth vantrove_publish)
# The test runs the command-line programs themselves against the fake Google server.
add_dependencies(tst_wirefailures vantrove-cli vantrove-cli-local vantrove-cli-network)
