// A DLL that does nothing, built twice with two version resources
// (probe_dll.rc): the stale-module tests load one build and put the other
// in its place.

#include "common/windows_api.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
