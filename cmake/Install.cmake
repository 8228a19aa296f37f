# Installing on Linux desktops: the program, its desktop entry, its icons in
# the hicolor theme, its AppStream metadata, its manual page, its license,
# changelog and help page; the console program drovik-dllinfo (installed by src/cli), its
# manual page, its bash completion and the fleet playbook; and the Debian package of all of them,
# made by CPack in the build folder:
#   cmake --install <build> [--prefix <folder>]
#   cd <build> && cpack -G DEB

# Desktop entries, the hicolor theme and Debian packages are Linux desktop
# things; elsewhere the program's own install rule is all there is.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()
include(GNUInstallDirs)

# The desktop id names the desktop entry, the metadata and the icon alike, so
# that software centres and docks find one from the other.
set(DROVIK_APP_ID "example.drovik.DrovikDLLInfo")
set(DROVIK_PACKAGE_MAINTAINER "Drovik <packages@drovik.example>" CACHE STRING
    "The Debian package's Maintainer field, as \"Name <address>\"")

set(drovik_packaging_source "${PROJECT_SOURCE_DIR}/packaging/linux")
set(drovik_packaging_binary "${PROJECT_BINARY_DIR}/packaging/linux")

# The metadata carries the web addresses from the cache; they are written as
# XML text, so the characters XML gives a meaning to are escaped first.
function(drovik_configure_metainfo)
    foreach(name IN ITEMS DROVIK_HOME_PAGE DROVIK_HELP_HOST)
        set(value "${${name}}")
        string(REPLACE "&" "&amp;" value "${value}")
        string(REPLACE "<" "&lt;" value "${value}")
        string(REPLACE ">" "&gt;" value "${value}")
        set(${name} "${value}")
    endforeach()
    # Without a help site the metadata names no help page: the one installed
    # with the program has no address a software centre could open.
    set(DROVIK_HELP_URL "")
    if(NOT DROVIK_HELP_HOST STREQUAL "")
        set(DROVIK_HELP_URL
            "\n  <url type=\"help\">http://${DROVIK_HELP_HOST}/helper.asp?program=drovikdllinfo</url>")
    endif()
    configure_file("${drovik_packaging_source}/${DROVIK_APP_ID}.metainfo.xml.in"
                   "${drovik_packaging_binary}/${DROVIK_APP_ID}.metainfo.xml" @ONLY)
endfunction()
drovik_configure_metainfo()
# The desktop entry is copied beside the metadata, so both files a check
# validates in the build folder are the ones that get installed.
configure_file("${drovik_packaging_source}/${DROVIK_APP_ID}.desktop"
               "${drovik_packaging_binary}/${DROVIK_APP_ID}.desktop" COPYONLY)

# Qt's standard set-up gives the installed program a run path of $ORIGIN and
# $ORIGIN/../lib for libraries installed beside it; this program installs
# none, and from /usr/bin that path would only make the loader look in
# /usr/bin first.
set_target_properties(DrovikDLLInfo PROPERTIES INSTALL_RPATH "")
# The console program links no Qt at all, but Qt's set-up gives every target
# made after it the same run path.
set_target_properties(drovik-dllinfo PROPERTIES INSTALL_RPATH "")

install(FILES "${drovik_packaging_binary}/${DROVIK_APP_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${drovik_packaging_binary}/${DROVIK_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
# tools/artwork draws these sizes and the scalable picture.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/resources/icons/hicolor"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons"
        FILES_MATCHING
        PATTERN "${DROVIK_APP_ID}.png"
        PATTERN "${DROVIK_APP_ID}.svg")

# The license as Debian wants it in the package's copyright file, in the
# machine-readable format; LICENSE stays its one source.
set(DROVIK_PACKAGE_NAME "drovik-dll-info")
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" drovik_license)
if(NOT drovik_license MATCHES "Copyright \\(c\\) ([^\n]+)")
    message(FATAL_ERROR "LICENSE has no line \"Copyright (c) <years> <holder>\"")
endif()
set(DROVIK_COPYRIGHT "${CMAKE_MATCH_1}")
string(FIND "${drovik_license}" "Permission is hereby granted" drovik_license_start)
if(drovik_license_start LESS 0)
    message(FATAL_ERROR "LICENSE is not the MIT (Expat) license this package declares")
endif()
string(SUBSTRING "${drovik_license}" ${drovik_license_start} -1 drovik_license)
string(STRIP "${drovik_license}" drovik_license)
# A license text there is indented by one blank; an empty line is " .".
string(REPLACE "\n\n" "\n.\n" drovik_license "${drovik_license}")
string(REPLACE "\n" "\n " DROVIK_LICENSE_TEXT " ${drovik_license}")
configure_file("${drovik_packaging_source}/copyright.in" "${drovik_packaging_binary}/copyright" @ONLY)
foreach(page IN ITEMS DrovikDLLInfo.1 drovik-dllinfo.1)
    configure_file("${drovik_packaging_source}/${page}.in" "${drovik_packaging_binary}/${page}" @ONLY)
endforeach()

# The changelog and the manual pages are installed compressed, as Debian's
# policy has it; -n leaves the name and time out, so the same input always
# makes the same file.
find_program(DROVIK_GZIP gzip REQUIRED)
set(drovik_compressed "")
foreach(file IN ITEMS "${drovik_packaging_source}/changelog" "${drovik_packaging_binary}/DrovikDLLInfo.1"
                     "${drovik_packaging_binary}/drovik-dllinfo.1")
    get_filename_component(name "${file}" NAME)
    add_custom_command(OUTPUT "${drovik_packaging_binary}/${name}.gz"
        COMMAND "${DROVIK_GZIP}" -9n -c "${file}" > "${drovik_packaging_binary}/${name}.gz"
        DEPENDS "${file}" VERBATIM)
    list(APPEND drovik_compressed "${drovik_packaging_binary}/${name}.gz")
endforeach()
add_custom_target(drovik_compressed_docs ALL DEPENDS ${drovik_compressed})

# The help page where the program looks for it (DROVIK_HELP_FROM_PROGRAM, from
# bin/), so these two destinations move together.
install(FILES "${drovik_packaging_binary}/copyright" "${drovik_packaging_binary}/changelog.gz"
              "${DROVIK_HELP_PAGE}"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${DROVIK_PACKAGE_NAME}")
# The fleet playbook and its two report templates, to be run from there or
# copied: documentation to Debian, which keeps no playbooks elsewhere.
install(FILES "${PROJECT_SOURCE_DIR}/packaging/ansible/drovik-report.yml"
              "${PROJECT_SOURCE_DIR}/packaging/ansible/drovik-report.json.j2"
              "${PROJECT_SOURCE_DIR}/packaging/ansible/drovik-report.csv.j2"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${DROVIK_PACKAGE_NAME}/ansible")
install(FILES "${drovik_packaging_binary}/DrovikDLLInfo.1.gz" "${drovik_packaging_binary}/drovik-dllinfo.1.gz"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
# bash-completion loads a command's completion when it is first completed,
# from a file named after the command in bash-completion/completions of the
# data folders: those of XDG_DATA_DIRS (/usr/local/share and /usr/share) and
# the user's ~/.local/share, so every prefix the README installs into works.
install(FILES "${drovik_packaging_source}/drovik-dllinfo.bash-completion"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions" RENAME drovik-dllinfo)
# The service and timer that write metrics for the node exporter's textfile
# collector, where systemd looks for a package's units, and the alerting rule
# on them beside the documentation. Nothing enables or starts them: the
# package has no maintainer scripts, and the README says how.
install(FILES "${drovik_packaging_source}/drovik-dllinfo-metrics.service"
              "${drovik_packaging_source}/drovik-dllinfo-metrics.timer"
        DESTINATION "lib/systemd/system")
install(FILES "${drovik_packaging_source}/drovik-dllinfo.rules.yml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${DROVIK_PACKAGE_NAME}")
# What lintian is told to accept, and why (the file says).
install(FILES "${drovik_packaging_source}/lintian-overrides"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides" RENAME "${DROVIK_PACKAGE_NAME}")

# The Debian package.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "${DROVIK_PACKAGE_NAME}")
set(CPACK_PACKAGE_VENDOR "Drovik")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${DROVIK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "view running processes and the modules they load")
# One line each as it shows in the control file, which wants short lines.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Drovik DLL Info lists the running processes and, for the selected"
    "process, the modules it has loaded: its executable and its shared"
    "libraries. It shows the version information of a module's file and"
    "ends a process after asking for confirmation. Both lists sort by any"
    "column."
    "."
    "The console program drovik-dllinfo answers the same questions in a"
    "terminal or a script: the modules of a process, the processes that"
    "have a file loaded, those still running deleted or replaced files,"
    "who vouches for the loaded code, and a file's version resource, as"
    "text, JSON or CSV; and metrics of stale and unvouched code for"
    "Prometheus's node exporter, from a systemd timer that is installed"
    "but not enabled.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DROVIK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "http://${DROVIK_HOME_PAGE}")
# dpkg-shlibdeps works out the libraries' packages; the forms' Korean text
# needs a Korean font besides, which no library asks for.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk | fonts-nanum")
# The metrics service writes for the node exporter's textfile collector.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "prometheus-node-exporter")
include(CPack)
