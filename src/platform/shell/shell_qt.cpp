#include "platform/shell/shell.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>
#include <cstring>
#include <utility>

namespace platform {
namespace {
std::function<void(HWND, const std::string&)>& Observer() {
    static std::function<void(HWND, const std::string&)> observer;
    return observer;
}
} // namespace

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
