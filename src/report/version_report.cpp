#include "report/version_report.h"

#include "platform/version/version.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace report {

std::vector<std::string> VersionReport(const std::string& fileName) {
    using namespace platform;
    std::vector<std::string> lines;
    const auto failure = [] {
        return std::vector<std::string>{"", "", "   This file Infomation is not fount!!!"};
    };

    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(fileName.c_str(), &handle);
    if (size == 0)
        return failure();
    std::vector<unsigned char> buffer;
    try {
        buffer.resize(size);
    } catch (const std::bad_alloc&) {
        return failure();
    }
    if (!GetFileVersionInfoA(fileName.c_str(), 0, size, buffer.data()))
        return failure();

    void* value = nullptr;
    UINT length = 0;
    // A translation value too short for one entry is as good as none.
    if (!VerQueryValueA(buffer.data(), "\\VarFileInfo\\Translation", &value, &length) ||
        length < 4)
        return failure();
    unsigned char entry[4];
    std::memcpy(entry, value, sizeof entry);
    const unsigned language = entry[0] | (entry[1] << 8);
    const unsigned codePage = entry[2] | (entry[3] << 8);
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%04X%04X\\", language, codePage);

    const auto addVersionValue = [&](const char* caption, const char* key) {
        const std::string path = std::string(prefix) + key;
        void* text = nullptr;
        UINT textLength = 0;
        if (VerQueryValueA(buffer.data(), path.c_str(), &text, &textLength) && text)
            lines.push_back(std::string(caption) + static_cast<const char*>(text));
        else
            lines.push_back(std::string(caption) + "No");
    };

    lines.emplace_back("[ Normal Attributes ]");
    addVersionValue("  Company : ", "CompanyName");
    lines.emplace_back("");
    addVersionValue("  File Description : ", "FileDescription");
    addVersionValue("  File Version : ", "FileVersion");
    lines.emplace_back("");
    addVersionValue("  Internal Name : ", "InternalName");
    addVersionValue("  Original Name : ", "OriginalFilename");
    lines.emplace_back("");
    addVersionValue("  Legal Copyright : ", "LegalCopyright");
    addVersionValue("  Legal Trademarks : ", "LegalTrademarks");
    lines.emplace_back("");
    addVersionValue("  Product Description : ", "ProductDescription");
    addVersionValue("  Product Name : ", "ProductName");
    addVersionValue("  Product Version : ", "ProductVersion");
    lines.emplace_back("");
    addVersionValue("  Comments : ", "Comments");

    // Version data without a whole fixed part reports no attribute as set.
    DWORD flags = 0;
    void* fixed = nullptr;
    UINT fixedLength = 0;
    if (VerQueryValueA(buffer.data(), "\\", &fixed, &fixedLength) && fixed &&
        fixedLength >= sizeof(VS_FIXEDFILEINFO)) {
        VS_FIXEDFILEINFO info;
        std::memcpy(&info, fixed, sizeof info);
        flags = info.dwFileFlags & info.dwFileFlagsMask;
    }
    const auto yesNo = [flags](DWORD flag) { return (flags & flag) ? "Yes" : "No"; };
    lines.emplace_back("");
    lines.emplace_back("[ Module Attributes ]");
    lines.push_back(std::string("  Debug info included : ") + yesNo(VS_FF_DEBUG));
    lines.push_back(std::string("  Pre-release (beta) version : ") + yesNo(VS_FF_PRERELEASE));
    lines.push_back(std::string("  Private Build : ") + yesNo(VS_FF_PRIVATEBUILD));
    lines.push_back(std::string("  Special Build : ") + yesNo(VS_FF_SPECIALBUILD));
    return lines;
}

} // namespace report
