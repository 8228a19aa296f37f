// Checks an installed program file against the build it came from: the
// fixed file and product versions and the FileVersion and ProductVersion
// texts must all be the build's version, read back through version.dll the
// way Explorer reads them.
//
//   check_file_version <file>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Dotted(DWORD high, DWORD low) {
    return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." +
           std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
}

bool Same(const char* what, const std::string& found) {
    const bool same = found == DROVIK_FILE_VERSION;
    std::printf("%s %s: %s (the build's %s)\n", same ? "ok" : "FAIL", what, found.c_str(),
                DROVIK_FILE_VERSION);
    return same;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: check_file_version <file>\n");
        return 2;
    }
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(argv[1], &ignored);
    std::vector<char> block(size);
    if (size == 0 || !GetFileVersionInfoA(argv[1], 0, size, block.data())) {
        std::printf("FAIL %s: no version resource\n", argv[1]);
        return 1;
    }
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), "\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO)) {
        std::printf("FAIL %s: no fixed file information\n", argv[1]);
        return 1;
    }
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    bool ok = Same("file version", Dotted(fixed->dwFileVersionMS, fixed->dwFileVersionLS));
    ok = Same("product version", Dotted(fixed->dwProductVersionMS, fixed->dwProductVersionLS)) && ok;

    // The texts are in the first translation the file lists.
    if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length) || length < 4) {
        std::printf("FAIL %s: no translation\n", argv[1]);
        return 1;
    }
    const auto* translation = static_cast<const WORD*>(value);
    for (const char* key : {"FileVersion", "ProductVersion"}) {
        char path[64];
        std::snprintf(path, sizeof path, "\\StringFileInfo\\%04X%04X\\%s", translation[0],
                      translation[1], key);
        const bool found = VerQueryValueA(block.data(), path, &value, &length) && length > 0;
        ok = Same(key, found ? std::string(static_cast<const char*>(value)) : std::string("(none)")) &&
             ok;
    }
    return ok ? 0 : 1;
}
