# The program's packages for Windows, made by CPack in the build folder:
#   cd <build> && cpack -G ZIP     a portable folder: the program, its help page
#                                  and its license
#   cd <build> && cpack -G NSIS    an installer with a Start-menu entry and an
#                                  uninstaller, listed in "Programs and Features"
# The installer of a 64-bit build is a 64-bit program itself (NSIS's
# amd64-unicode stub), so it installs into the 64-bit Program Files and
# registers in the 64-bit registry view with no redirection.

# The license with Windows line ends: Notepad before Windows 10 (1809) shows
# a text with bare line feeds as one long line.
set(drovik_license "${PROJECT_BINARY_DIR}/LICENSE.txt")
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" drovik_license_text)
string(REPLACE "\r\n" "\n" drovik_license_text "${drovik_license_text}")
string(REPLACE "\n" "\r\n" drovik_license_text "${drovik_license_text}")
file(WRITE "${drovik_license}" "${drovik_license_text}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/LICENSE")
install(FILES "${drovik_license}" DESTINATION .)
# The help page beside the program, where it looks for it.
install(FILES "${DROVIK_HELP_PAGE}" DESTINATION .)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(drovik_windows_bits 64)
else()
    set(drovik_windows_bits 32)
endif()

# The values reach CPack as they are written here: the installer commands
# below carry quotes, backslashes and NSIS's own ${...}.
set(CPACK_VERBATIM_VARIABLES ON)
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
# CPack's script writes NoModify and NoRepair as text, where Windows reads
# them as numbers (REG_DWORD), and no size: these run after it, in the same
# registry view, and replace the two values with DWORDs and add the size
# "Programs and Features" shows, in KB, of what the installer put down.
string(APPEND CPACK_NSIS_DEFINES "\n  !include FileFunc.nsh")
set(drovik_uninstall_key
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}")
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS [=[
  WriteRegDWORD SHCTX "@drovik_uninstall_key@" "NoModify" 1
  WriteRegDWORD SHCTX "@drovik_uninstall_key@" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "@drovik_uninstall_key@" "EstimatedSize" $0
]=])
string(CONFIGURE "${CPACK_NSIS_EXTRA_INSTALL_COMMANDS}" CPACK_NSIS_EXTRA_INSTALL_COMMANDS @ONLY)

set(CPACK_GENERATOR "ZIP;NSIS")
include(CPack)
