#include "platform/shell/shell.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {
namespace {
std::function<void(HWND, const std::string&)>& Observer() {
    static std::function<void(HWND, const std::string&)> observer;
    return observer;
}
} // namespace

std::string ProgramFolder() {
    // The kernel's own record of the program's file, whatever it was started by.
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        if (static_cast<std::size_t>(length) < buffer.size()) {
            std::string file(buffer.data(), static_cast<std::size_t>(length));
            const std::size_t slash = file.rfind('/');
            if (slash == std::string::npos)
                return {};
            return file.substr(0, slash);
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool FileExists(const std::string& path) {
    struct stat status {};
    return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string LocalDocument(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromUtf8(path)).toEncoded().toStdString();
}

void SetShellObserver(std::function<void(HWND owner, const std::string& file)> observer) {
    Observer() = std::move(observer);
}

HINSTANCE ShellExecuteA(HWND hwnd, const char* lpOperation, const char* lpFile,
                        const char* /*lpParameters*/, const char* /*lpDirectory*/,
                        int /*nShowCmd*/) {
    if (Observer())
        Observer()(hwnd, lpFile ? lpFile : "");
    constexpr std::uintptr_t kOk = 42, kNoAssociation = 31, kFileNotFound = 2;
    if (!lpFile || !*lpFile)
        return reinterpret_cast<HINSTANCE>(kFileNotFound);
    if (lpOperation && std::strcmp(lpOperation, "open") != 0)
        return reinterpret_cast<HINSTANCE>(kNoAssociation);
    // A host name without a scheme is opened the way a browser's address bar
    // takes it, as the Windows shell does: www.example.org -> http://...
    const QUrl url = QUrl::fromUserInput(QString::fromLocal8Bit(lpFile));
    if (!url.isValid())
        return reinterpret_cast<HINSTANCE>(kFileNotFound);
    return reinterpret_cast<HINSTANCE>(QDesktopServices::openUrl(url) ? kOk : kNoAssociation);
}

} // namespace platform
