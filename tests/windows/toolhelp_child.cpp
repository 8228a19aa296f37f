// A child process for the Windows process tests, started by them alone.
//
//   toolhelp_child --ready <event>   sets the named event once it runs, then
//                                    sleeps until it is ended; after a minute
//                                    it exits with 3, so a failed test leaves
//                                    nothing behind for long
//   toolhelp_child --touch <file>    creates the file and exits with 0

#include "common/windows_api.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--touch") == 0) {
        std::FILE* file = std::fopen(argv[2], "wb");
        return file != nullptr && std::fclose(file) == 0 ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "--ready") == 0) {
        // By now the loader has mapped every module the program imports.
        const HANDLE ready = ::OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]);
        if (ready == nullptr || !::SetEvent(ready))
            return 1;
        ::CloseHandle(ready);
        ::Sleep(60 * 1000);
        return 3;
    }
    std::fputs("usage: toolhelp_child --ready <event> | --touch <file>\n", stderr);
    return 2;
}
