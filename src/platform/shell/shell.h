#pragma once
// The shell's "open a document" call: the real ShellExecuteW on Windows, with
// the texts in UTF-8 as everywhere in the program; the desktop's default
// handler elsewhere. And what it takes to open a file of the program's own.

#include "platform/window_handle.h"

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

using HINSTANCE = void*;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;

// Returns a value above 32 when the document was handed over, as on Windows.
HINSTANCE ShellExecuteA(HWND hwnd, const char* lpOperation, const char* lpFile,
                        const char* lpParameters, const char* lpDirectory, int nShowCmd);

// The folder of the running program's file, in UTF-8 and without a
// separator at its end; "" when the system does not tell.
std::string ProgramFolder();
// Whether a file (not a folder) of that path is there.
bool FileExists(const std::string& path);
// A local file as the shell takes it for a document: a file: URL for the
// desktop, the path itself for the Windows shell.
std::string LocalDocument(const std::string& path);

#ifdef _WIN32
// Tests take the calls instead of the shell, so that no browser starts:
// `handler` gets the owner window and the document of every call, and the call
// reports success. An empty function gives the calls back to the shell.
void SetShellHandler(std::function<void(HWND owner, const std::string& file)> handler);
#else
// The desktop's handler takes no owner window, so this is where the window a
// call names and its document as given can be seen: `observer` gets them on
// every call, before the address goes to the desktop. Tests install one; an
// empty function removes it.
void SetShellObserver(std::function<void(HWND owner, const std::string& file)> observer);
#endif

} // namespace platform
