// The system's signature checks and digests, on DLLs signed at build time by
// a test root of our own (make_signed_fixtures.sh), under Wine in both widths.

#include "trust/digest.h"
#include "windows/trust_windows.h"

#include <algorithm>
#include <span>

namespace {

using namespace trusttest;

TEST(BcryptHasher, GivesTheKnownDigests) {
    struct Case {
        const char* algorithm;
        std::string input;
        const char* digest;
    };
    const std::string million(1000000, 'a');
    const Case cases[] = {
        {"sha256", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"sha256", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"sha256", million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {"sha1", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"md5", "abc", "900150983cd24fb0d6963f7d28e17f72"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.algorithm) + " of " + std::to_string(c.input.size()) + " bytes");
        auto hasher = trust::Hasher::Make(c.algorithm);
        ASSERT_NE(hasher, nullptr);
        // Fed in uneven pieces, as a file is read: the digest is the whole's.
        std::span<const std::byte> rest = std::as_bytes(std::span(c.input));
        for (std::size_t piece = 1; !rest.empty(); piece = piece * 7 + 3) {
            const std::size_t n = std::min(piece, rest.size());
            hasher->Update(rest.first(n));
            rest = rest.subspan(n);
        }
        EXPECT_EQ(hasher->HexDigest(), c.digest);
    }
    EXPECT_EQ(trust::Hasher::Make("crc32"), nullptr);
    EXPECT_EQ(trust::Hasher::Make("SHA256"), nullptr);
}

TEST(WinTrustChecker, JudgesTheTestSignaturesByTheirRoot) {
    wintest::ScratchFolder folder("drovik-trust");
    // One byte of the signed DLL's code changed after signing.
    std::vector<char> tampered = ReadAll(Fixture("signed.dll"));
    const std::size_t code = CodeOffset(tampered);
    ASSERT_GT(code, 0u);
    tampered[code + 16] ^= 0x01;
    WriteAll(folder.File("tampered.dll"), tampered);
    // A signature's certificate table cut off: the table is named, but holds
    // no signature any more.
    std::vector<char> emptied = ReadAll(Fixture("signed.dll"));
    {
        std::uint32_t header, table, size;
        std::memcpy(&header, emptied.data() + 0x3c, 4);
        std::uint16_t magic;
        std::memcpy(&magic, emptied.data() + header + 24, 2);
        const std::size_t entry = header + 24 + (magic == 0x20b ? 112 : 96) + 4 * 8;
        std::memcpy(&table, emptied.data() + entry, 4);
        std::memcpy(&size, emptied.data() + entry + 4, 4);
        ASSERT_GT(size, 8u);
        std::fill(emptied.begin() + table + 8, emptied.begin() + table + size, '\0');
    }
    WriteAll(folder.File("emptied.dll"), emptied);
    WriteAll(folder.File("text.txt"), {'n', 'o', ' ', 'P', 'E'});

    struct Case {
        std::string file;
        std::vector<std::string> ca;
        Result want;
        const char* signer;
    };
    const Case cases[] = {
        {Fixture("unsigned.dll"), {}, Result::None, ""},
        {folder.File("text.txt"), {}, Result::None, ""},
        {Fixture("signed.dll"), {}, Result::Untrusted, "Drovik Test Signer"},
        {Fixture("signed.dll"), {Fixture("other-root.pem")}, Result::Untrusted, "Drovik Test Signer"},
        // --ca as PEM, as DER, and beside another root.
        {Fixture("signed.dll"), {Fixture("root.pem")}, Result::Signed, "Drovik Test Signer"},
        {Fixture("signed.dll"), {Fixture("root.der")}, Result::Signed, "Drovik Test Signer"},
        {Fixture("signed.dll"), {Fixture("other-root.pem"), Fixture("root.pem")}, Result::Signed,
         "Drovik Test Signer"},
        // A root that could not be read might have been the one.
        {Fixture("signed.dll"), {folder.File("missing.pem")}, Result::Unknown, "Drovik Test Signer"},
        {folder.File("tampered.dll"), {Fixture("root.pem")}, Result::Invalid, nullptr},
        {folder.File("emptied.dll"), {Fixture("root.pem")}, Result::Invalid, nullptr},
    };
    for (const Case& c : cases) {
        std::string traced = c.file;
        for (const std::string& ca : c.ca)
            traced += " --ca " + ca;
        SCOPED_TRACE(traced);
        auto checker = trust::MakeWinTrustChecker(c.ca);
        const trust::SignatureCheck check = CheckFile(*checker, c.file);
        EXPECT_EQ(Word(check.result), std::string(Word(c.want))) << check.reason;
        if (c.signer != nullptr) {
            EXPECT_EQ(check.signer, c.signer);
        }
        if (c.want == Result::Unknown) {
            EXPECT_NE(check.reason.find("missing.pem"), std::string::npos) << check.reason;
        }
    }
}

// Wine's own DLLs are PE files it builds without a signature, and its
// prefix holds no security catalog that lists them.
TEST(WinTrustChecker, FindsNoSignatureOnWinesOwnDlls) {
    // Windows signs its own through catalogs: what this expects is Wine's.
    if (::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr)
        GTEST_SKIP() << "not under Wine";
    wchar_t folder[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    ASSERT_GT(length, 0u);
    const std::string system = common::Utf8FromWide(std::wstring_view(folder, length));
    auto checker = trust::MakeWinTrustChecker({});
    for (const char* dll : {"kernel32.dll", "ntdll.dll", "wintrust.dll", "crypt32.dll"}) {
        const std::string path = system + "\\" + dll;
        SCOPED_TRACE(path);
        const trust::SignatureCheck check = CheckFile(*checker, path);
        EXPECT_STREQ(Word(check.result), "none") << check.reason;
        EXPECT_EQ(check.signer, "");
    }
}

} // namespace
