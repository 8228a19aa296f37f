#include "child_process.h"

#include "common/wide_text.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace wintest {

using common::Utf8FromWide;
using common::WideFromUtf8;

std::string ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        throw std::runtime_error("cannot find the test program's own path");
    const std::string folder = Utf8FromWide(std::wstring_view(path, n));
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

std::string ChildPath() {
    return ProgramFolder() + "toolhelp_child.exe";
}

bool FileExists(const std::string& path) {
    return ::GetFileAttributesW(WideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

ScratchFolder::ScratchFolder(const std::string& name) {
    wchar_t temp[MAX_PATH] = {};
    const DWORD n = ::GetTempPathW(MAX_PATH, temp);
    if (n == 0 || n >= MAX_PATH)
        throw std::runtime_error("GetTempPathW failed");
    path_ = Utf8FromWide(std::wstring_view(temp, n)) + name + "-" +
            std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(::GetTickCount64());
    if (!::CreateDirectoryW(WideFromUtf8(path_).c_str(), nullptr))
        throw std::runtime_error("cannot create " + path_);
}

namespace {

void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(folder + L"\\" + name);
            else
                ::DeleteFileW((folder + L"\\" + name).c_str());
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    ::RemoveDirectoryW(folder.c_str());
}

} // namespace

ScratchFolder::~ScratchFolder() {
    RemoveTree(WideFromUtf8(path_));
}

std::string ScratchFolder::MakeFolders(const std::string& relative) const {
    std::string path = path_;
    for (std::size_t at = 0; at <= relative.size();) {
        const std::size_t end = std::min(relative.find('\\', at), relative.size());
        path += "\\" + relative.substr(at, end - at);
        if (!::CreateDirectoryW(WideFromUtf8(path).c_str(), nullptr) &&
            ::GetLastError() != ERROR_ALREADY_EXISTS)
            throw std::runtime_error("cannot create " + path);
        at = end + 1;
    }
    return path;
}

std::string ScratchFolder::CopyOfChild(const std::string& name) const {
    const std::string copy = File(name);
    if (!::CopyFileW(WideFromUtf8(ChildPath()).c_str(), WideFromUtf8(copy).c_str(), TRUE))
        throw std::runtime_error("cannot copy the child to " + copy);
    return copy;
}

UniqueHandle& UniqueHandle::operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
        reset();
        h_ = other.release();
    }
    return *this;
}

HANDLE UniqueHandle::release() {
    return std::exchange(h_, nullptr);
}

void UniqueHandle::reset() {
    if (h_ != nullptr)
        ::CloseHandle(std::exchange(h_, nullptr));
}

Child::Child(const std::string& program, const std::string& dll) {
    // Named after our own process, so parallel test programs never share it.
    const std::string event = "drovik-toolhelp-child-" + std::to_string(::GetCurrentProcessId()) +
                              "-" + std::to_string(::GetTickCount64());
    UniqueHandle ready(::CreateEventW(nullptr, TRUE, FALSE, WideFromUtf8(event).c_str()));
    if (!ready)
        throw std::runtime_error("CreateEventW failed");

    std::wstring commandLine = WideFromUtf8("\"" + program + "\" --ready " + event +
                                            (dll.empty() ? "" : " \"" + dll + "\""));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &info))
        throw std::runtime_error("cannot start " + program);
    ::CloseHandle(info.hThread);
    process_ = UniqueHandle(info.hProcess);
    id_ = info.dwProcessId;

    const HANDLE waitFor[] = {ready.get(), process_.get()};
    if (::WaitForMultipleObjects(2, waitFor, FALSE, 30 * 1000) != WAIT_OBJECT_0) {
        // The destructor does not run for a constructor that throws.
        ::TerminateProcess(process_.get(), 1);
        throw std::runtime_error("the child did not come up");
    }
}

Child::~Child() {
    if (process_ && ::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
        ::TerminateProcess(process_.get(), 1);
        ::WaitForSingleObject(process_.get(), 10 * 1000);
    }
}

} // namespace wintest
