# The help installed with the program: one HTML page made from the parts of
# README.md marked for it (between "<!-- help -->" and "<!-- /help -->") and
# from the two manual pages, with cmark-gfm (for its tables) and mandoc. The
# program looks for it from its own folder (DROVIK_HELP_FROM_PROGRAM, for
# settings.h): where the install rules put it, and where the build puts it for
# the program in src/.
find_program(DROVIK_CMARK cmark-gfm REQUIRED)
find_program(DROVIK_MANDOC mandoc REQUIRED)

set(DROVIK_HELP_NAME "DrovikDLLInfo.html")
if(WIN32)
    # Beside the program, in the build as in the ZIP and the installed folder.
    set(DROVIK_HELP_FROM_PROGRAM "${DROVIK_HELP_NAME}")
    set(DROVIK_HELP_PAGE "${PROJECT_BINARY_DIR}/src/${DROVIK_HELP_NAME}")
else()
    # The package's documentation folder, from bin/ of the same prefix: /usr,
    # /usr/local or ~/.local alike; the build folder has the same shape for
    # the program in src/.
    set(DROVIK_HELP_FROM_PROGRAM "../share/doc/drovik-dll-info/${DROVIK_HELP_NAME}")
    set(DROVIK_HELP_PAGE "${PROJECT_BINARY_DIR}/share/doc/drovik-dll-info/${DROVIK_HELP_NAME}")
endif()

set(drovik_help_pages "")
foreach(page IN ITEMS DrovikDLLInfo.1 drovik-dllinfo.1)
    configure_file("${PROJECT_SOURCE_DIR}/packaging/linux/${page}.in"
                   "${PROJECT_BINARY_DIR}/help/${page}" @ONLY)
    list(APPEND drovik_help_pages "${PROJECT_BINARY_DIR}/help/${page}")
endforeach()
string(REPLACE ";" "|" drovik_help_pages_arg "${drovik_help_pages}")

add_custom_command(OUTPUT "${DROVIK_HELP_PAGE}"
    COMMAND "${CMAKE_COMMAND}"
        "-DREADME=${PROJECT_SOURCE_DIR}/README.md"
        "-DPAGES=${drovik_help_pages_arg}"
        "-DCMARK=${DROVIK_CMARK}" "-DMANDOC=${DROVIK_MANDOC}"
        "-DTITLE=${PROJECT_DESCRIPTION} ${PROJECT_VERSION}"
        "-DOUTPUT=${DROVIK_HELP_PAGE}"
        -P "${PROJECT_SOURCE_DIR}/cmake/help-page.cmake"
    DEPENDS "${PROJECT_SOURCE_DIR}/README.md" ${drovik_help_pages}
            "${PROJECT_SOURCE_DIR}/cmake/help-page.cmake"
    COMMENT "Making the help page ${DROVIK_HELP_NAME}" VERBATIM)
add_custom_target(drovik_help_page ALL DEPENDS "${DROVIK_HELP_PAGE}")
