# What both MinGW-w64 toolchain files share; they set DROVIK_MINGW_TRIPLE first.
# The POSIX thread model: GoogleTest needs std::mutex, which GCC 12 gives
# MinGW only with it (winpthreads, linked statically below).
set(CMAKE_C_COMPILER ${DROVIK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DROVIK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${DROVIK_MINGW_TRIPLE}-windres)

# Libraries and headers come from the MinGW tree only; programs run on the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${DROVIK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime linked in, so the programs run under Wine or on a bare
# Windows without the MinGW DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
