# The program's packages for Windows, made by CPack in the build folder:
#   cd <build> && cpack -G ZIP     a portable folder: the program and its license
#   cd <build> && cpack -G NSIS    an installer with a Start-menu entry and an
#                                  uninstaller, listed in "Programs and Features"
# The installer of a 64-bit build is a 64-bit program itself (NSIS's
# amd64-unicode stub), so it installs into the 64-bit Program Files and
# registers in the 64-bit registry view with no redirection.

set(drovik_license "${PROJECT_BINARY_DIR}/LICENSE.txt")
configure_file("${PROJECT_SOURCE_DIR}/LICENSE" "${drovik_license}" COPYONLY)
install(FILES "${drovik_license}" DESTINATION .)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(drovik_windows_bits 64)
else()
    set(drovik_windows_bits 32)
endif()

set(CPACK_PACKAGE_NAME "DrovikDLLInfo")
set(CPACK_PACKAGE_VENDOR "Drovik Utility")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_FILE_NAME "DrovikDLLInfo-${PROJECT_VERSION}-win${drovik_windows_bits}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Drovik DLL Info")
# The name of the uninstall key; the 32-bit and the 64-bit program install
# side by side, in the two registry views.
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Drovik DLL Info")
set(CPACK_PACKAGE_EXECUTABLES "DrovikDLLInfo" "Drovik DLL Info")
set(CPACK_RESOURCE_FILE_LICENSE "${drovik_license}")
# Whatever the build type, the packages carry the program without its
# debugging symbols.
set(CPACK_STRIP_FILES TRUE)

set(CPACK_NSIS_PACKAGE_NAME "Drovik DLL Info")
set(CPACK_NSIS_DISPLAY_NAME "Drovik DLL Info")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY ".")
set(CPACK_NSIS_INSTALLED_ICON_NAME "DrovikDLLInfo.exe")
set(CPACK_NSIS_MUI_ICON "${PROJECT_SOURCE_DIR}/resources/DrovikDLLInfo.ico")
set(CPACK_NSIS_MUI_UNIICON "${PROJECT_SOURCE_DIR}/resources/DrovikDLLInfo.ico")
set(CPACK_NSIS_URL_INFO_ABOUT "http://${DROVIK_HOME_PAGE}")
# A second install over the first removes the first without asking.
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
if(drovik_windows_bits EQUAL 64)
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
    set(CPACK_NSIS_DEFINES "  Unicode true\n  Target amd64-unicode")
else()
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES")
    set(CPACK_NSIS_DEFINES "  Unicode true\n  Target x86-unicode")
endif()

set(CPACK_GENERATOR "ZIP;NSIS")
include(CPack)
