# The header-only libraries of the console program: CLI11 (its command line)
# and nlohmann/json (its JSON), as the system's packages install them
# (libcli11-dev, nlohmann-json3-dev; tools/setup.sh installs both).
#
# A native build takes them from their CMake packages. A cross build for
# Windows cannot search the machine's /usr/include, which holds the headers of
# this system's C library as well: the two libraries' own folders are copied
# into the build folder and taken from there.
function(drovik_header_library target package header folder)
    if(TARGET ${target})
        return()
    endif()
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    if(NOT CMAKE_CROSSCOMPILING)
        find_package(${package} REQUIRED CONFIG)
        target_link_libraries(${target} INTERFACE ${ARGN})
        return()
    endif()
    find_path(_drovik_${target}_include ${header} PATHS /usr/include /usr/local/include
              NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(NOT _drovik_${target}_include)
        message(FATAL_ERROR "${header} not found on this machine: run tools/setup.sh "
                            "(it installs the package that has it)")
    endif()
    set(copy ${CMAKE_BINARY_DIR}/header-libraries/${target})
    file(COPY ${_drovik_${target}_include}/${folder} DESTINATION ${copy})
    target_include_directories(${target} SYSTEM INTERFACE ${copy})
endfunction()

drovik_header_library(drovik_cli11 CLI11 CLI/CLI.hpp CLI CLI11::CLI11)
drovik_header_library(drovik_json nlohmann_json nlohmann/json.hpp nlohmann nlohmann_json::nlohmann_json)
