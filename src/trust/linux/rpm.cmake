# RPM's database through librpm (Debian's librpm-dev), where it is found: the
# program builds without it, and then has no RPM reader. Included by the
# folder that makes drovik_trust, after it is made; DROVIK_HAVE_RPM tells the
# code that calls OpenRpmDatabase (and the tests) that it is there.
option(DROVIK_WITH_RPM "Read RPM's database through librpm where librpm is found" ON)
set(DROVIK_HAVE_RPM FALSE)
if(DROVIK_WITH_RPM)
    find_package(PkgConfig QUIET)
    if(PKG_CONFIG_FOUND)
        pkg_check_modules(DROVIK_RPM QUIET IMPORTED_TARGET rpm)
    endif()
    if(DROVIK_RPM_FOUND)
        set(DROVIK_HAVE_RPM TRUE)
        target_sources(drovik_trust PRIVATE ${CMAKE_CURRENT_LIST_DIR}/rpm_database.cpp)
        target_link_libraries(drovik_trust PRIVATE PkgConfig::DROVIK_RPM)
        target_compile_definitions(drovik_trust PUBLIC DROVIK_HAVE_RPM)
        message(STATUS "RPM's database: through librpm ${DROVIK_RPM_VERSION}")
    else()
        message(STATUS "RPM's database: librpm not found, left out")
    endif()
endif()
# For the tests, which build theirs only where the reader is.
set_property(GLOBAL PROPERTY DROVIK_HAVE_RPM ${DROVIK_HAVE_RPM})
