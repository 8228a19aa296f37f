// A child process for the Windows process tests, started by them alone.
//
//   toolhelp_child --ready <event> [<dll>]
//                                    loads the DLL when one is named, sets the
//                                    named event once it runs, then sleeps
//                                    until it is ended; after a minute it
//                                    exits with 3, so a failed test leaves
//                                    nothing behind for long
//   toolhelp_child --touch <file>    creates the file and exits with 0
//
// The arguments are read wide, so names outside the ANSI code page arrive
// whole and a test can see that they were passed whole.

#include "common/windows_api.h"
// <shellapi.h> needs the types of <windows.h>.
#include <shellapi.h>

#include <cstdio>
#include <cwchar>

namespace {

int Run(int argc, wchar_t** argv) {
    if (argc == 3 && std::wcscmp(argv[1], L"--touch") == 0) {
        std::FILE* file = ::_wfopen(argv[2], L"wb");
        return file != nullptr && std::fclose(file) == 0 ? 0 : 1;
    }
    if ((argc == 3 || argc == 4) && std::wcscmp(argv[1], L"--ready") == 0) {
        // By now the loader has mapped every module the program imports.
        if (argc == 4 && ::LoadLibraryW(argv[3]) == nullptr)
            return 4;
        const HANDLE ready = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
        if (ready == nullptr || !::SetEvent(ready))
            return 1;
        ::CloseHandle(ready);
        ::Sleep(60 * 1000);
        return 3;
    }
    std::fputs("usage: toolhelp_child --ready <event> [<dll>] | --touch <file>\n", stderr);
    return 2;
}

} // namespace

int main() {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argv == nullptr)
        return 2;
    const int code = Run(argc, argv);
    ::LocalFree(argv);
    return code;
}
