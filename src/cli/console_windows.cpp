#include "cli/console.h"
#include "cli/console_windows.h"

#include "common/wide_text.h"
#include "common/windows_api.h"
// <shellapi.h> needs the types of <windows.h>.
#include <shellapi.h>

#include <algorithm>
#include <climits>
#include <string>

namespace cli {
namespace {

bool WriteBytes(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        DWORD written = 0;
        if (!::WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

bool WriteWide(HANDLE handle, std::wstring_view text) {
    // Older consoles refuse one large write (their buffer is 64 KB); a chunk
    // never ends between the two halves of a surrogate pair.
    constexpr std::size_t kChunk = 8192;
    while (!text.empty()) {
        std::size_t n = std::min(text.size(), kChunk);
        if (n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF)
            --n;
        DWORD written = 0;
        if (!::WriteConsoleW(handle, text.data(), static_cast<DWORD>(n), &written, nullptr) ||
            written == 0)
            return false;
        text.remove_prefix(std::min<std::size_t>(written, text.size()));
    }
    return true;
}

} // namespace

bool WriteToHandle(void* handle, std::string_view utf8) {
    if (utf8.empty())
        return true;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return false;
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode))
        return WriteWide(handle, common::WideFromUtf8(utf8));
    return WriteBytes(handle, utf8);
}

std::vector<std::string> CommandLine(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i)
        args.push_back(common::Utf8FromWide(wide[i]));
    ::LocalFree(wide);
    return args;
}

bool Write(Stream stream, std::string_view text, std::string& error) {
    ::SetLastError(ERROR_SUCCESS);
    if (WriteToHandle(::GetStdHandle(stream == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE),
                      text))
        return true;
    // Our own words for what a stream's writer meets: the system's would
    // come in the user's language, in the middle of our English.
    switch (const ::DWORD code = ::GetLastError()) {
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        error = "Broken pipe";
        break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        error = "No space left on device";
        break;
    case ERROR_INVALID_HANDLE:
    case ERROR_SUCCESS:
        error = "no stream to write to";
        break;
    default:
        error = "write error (Windows error " + std::to_string(code) + ")";
    }
    return false;
}

namespace {

std::string FolderOf(const std::string& path) {
    const auto separator = path.find_last_of("\\/:");
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

std::string FileError(::DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return "No such file or directory";
    case ERROR_ACCESS_DENIED:
        return "Permission denied";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return "No space left on device";
    default:
        return "write error (Windows error " + std::to_string(code) + ")";
    }
}

} // namespace

double SteadySeconds() {
    // Both never fail from Windows XP on.
    ::LARGE_INTEGER count{}, frequency{};
    ::QueryPerformanceCounter(&count);
    ::QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::string TemporaryBeside(const std::string& path) {
    const std::string folder = FolderOf(path);
    return folder + "." + path.substr(folder.size()) + ".tmp-" +
           std::to_string(::GetCurrentProcessId());
}

bool WriteWholeFile(const std::string& path, std::string_view text, std::string& error) {
    const std::wstring temporary = common::WideFromUtf8(TemporaryBeside(path));
    const auto create = [&temporary] {
        return ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE file = create();
    // One left by a run of the same process ID that did not finish is ours to drop.
    if (file == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_EXISTS &&
        ::DeleteFileW(temporary.c_str()))
        file = create();
    if (file == INVALID_HANDLE_VALUE) {
        error = FileError(::GetLastError());
        return false;
    }
    bool ok = WriteBytes(file, text) && ::FlushFileBuffers(file);
    ::DWORD code = ok ? ERROR_SUCCESS : ::GetLastError();
    ::CloseHandle(file);
    if (ok && !::MoveFileExW(temporary.c_str(), common::WideFromUtf8(path).c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        code = ::GetLastError();
    }
    if (!ok) {
        ::DeleteFileW(temporary.c_str());
        error = FileError(code);
    }
    return ok;
}

} // namespace cli
