# RPM's database through librpm, where the program has it: on a database the
# test builds and installs itself with rpmbuild and rpm (Debian's rpm).
get_property(drovik_have_rpm GLOBAL PROPERTY DROVIK_HAVE_RPM)
if(drovik_have_rpm)
    drovik_add_test(test_trust_rpm SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_rpm_database.cpp)
    target_link_libraries(test_trust_rpm PRIVATE drovik_trust)
endif()
