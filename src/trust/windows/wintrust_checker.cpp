// Signatures as Windows itself judges them: WinVerifyTrust on the file's own
// Authenticode signature, and where it has none, on the security catalog
// that lists the file's hash (most of Windows' own DLLs are signed that
// way). Nothing here goes to the network: revocation is not checked, and
// what a chain needs is taken from the caches only.

#include "trust/sources.h"

#include "common/wide_text.h"
#include "common/windows_api.h"
#include "trust/windows/system_dll.h"

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>
#include <mscat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

namespace trust {
namespace {

struct WinTrustApi {
    decltype(&::WinVerifyTrust) verify = nullptr;
    decltype(&::WTHelperProvDataFromStateData) provData = nullptr;
    decltype(&::WTHelperGetProvSignerFromChain) signer = nullptr;
    // Windows 8 and later: the catalogs' SHA-256 hashes. Older ones, and
    // Wine, have only the SHA-1 functions.
    decltype(&::CryptCATAdminAcquireContext2) acquire2 = nullptr;
    decltype(&::CryptCATAdminCalcHashFromFileHandle2) hash2 = nullptr;
    decltype(&::CryptCATAdminAcquireContext) acquire = nullptr;
    decltype(&::CryptCATAdminCalcHashFromFileHandle) hash = nullptr;
    decltype(&::CryptCATAdminEnumCatalogFromHash) enumCatalog = nullptr;
    decltype(&::CryptCATCatalogInfoFromContext) catalogInfo = nullptr;
    decltype(&::CryptCATAdminReleaseCatalogContext) releaseCatalog = nullptr;
    decltype(&::CryptCATAdminReleaseContext) release = nullptr;
    decltype(&::CertGetNameStringW) name = nullptr;
    decltype(&::CertCreateCertificateContext) createCert = nullptr;
    decltype(&::CertFreeCertificateContext) freeCert = nullptr;
    decltype(&::CertCompareCertificateName) compareName = nullptr;
    decltype(&::CryptVerifyCertificateSignatureEx) verifyCertSignature = nullptr;
    decltype(&::CryptStringToBinaryA) fromBase64 = nullptr;
};

// Null where wintrust.dll or crypt32.dll, or one of the functions every
// check needs, is missing.
const WinTrustApi* Api() {
    static const WinTrustApi* api = []() -> const WinTrustApi* {
        const HMODULE wintrust = windows::SystemDll(L"wintrust.dll");
        const HMODULE crypt32 = windows::SystemDll(L"crypt32.dll");
        if (wintrust == nullptr || crypt32 == nullptr)
            return nullptr;
        static WinTrustApi a;
        auto find = [](HMODULE module, const char* name, auto& entry) {
            entry = common::ProcAddress<std::remove_reference_t<decltype(entry)>>(module, name);
        };
        find(wintrust, "WinVerifyTrust", a.verify);
        find(wintrust, "WTHelperProvDataFromStateData", a.provData);
        find(wintrust, "WTHelperGetProvSignerFromChain", a.signer);
        find(wintrust, "CryptCATAdminAcquireContext2", a.acquire2);
        find(wintrust, "CryptCATAdminCalcHashFromFileHandle2", a.hash2);
        find(wintrust, "CryptCATAdminAcquireContext", a.acquire);
        find(wintrust, "CryptCATAdminCalcHashFromFileHandle", a.hash);
        find(wintrust, "CryptCATAdminEnumCatalogFromHash", a.enumCatalog);
        find(wintrust, "CryptCATCatalogInfoFromContext", a.catalogInfo);
        find(wintrust, "CryptCATAdminReleaseCatalogContext", a.releaseCatalog);
        find(wintrust, "CryptCATAdminReleaseContext", a.release);
        find(crypt32, "CertGetNameStringW", a.name);
        find(crypt32, "CertCreateCertificateContext", a.createCert);
        find(crypt32, "CertFreeCertificateContext", a.freeCert);
        find(crypt32, "CertCompareCertificateName", a.compareName);
        find(crypt32, "CryptVerifyCertificateSignatureEx", a.verifyCertSignature);
        find(crypt32, "CryptStringToBinaryA", a.fromBase64);
        if (!a.verify || !a.provData || !a.signer || !a.name || !a.createCert || !a.freeCert ||
            !a.compareName || !a.verifyCertSignature || !a.fromBase64)
            return nullptr;
        return &a;
    }();
    return api;
}

std::string SystemMessage(HRESULT result) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(result), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text != nullptr ? text : L"", length);
    ::LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ' ||
                                message.back() == L'.'))
        message.pop_back();
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(result));
    return message.empty() ? std::string("WinVerifyTrust: ") + code
                           : "WinVerifyTrust: " + common::Utf8FromWide(message) + " (" + code + ")";
}

// Whether the file's optional header names a certificate table: a file that
// has one, yet of which WinVerifyTrust finds no signature, carries a broken
// one, not none.
bool HasCertificateTable(platform::verinfo::ByteSource& bytes) {
    auto read32 = [&](std::uint64_t offset, std::uint32_t& value) {
        std::array<std::byte, 4> b{};
        if (!bytes.read(offset, b))
            return false;
        value = std::to_integer<std::uint32_t>(b[0]) | std::to_integer<std::uint32_t>(b[1]) << 8 |
                std::to_integer<std::uint32_t>(b[2]) << 16 | std::to_integer<std::uint32_t>(b[3]) << 24;
        return true;
    };
    std::uint32_t lfanew = 0, signature = 0, magic = 0;
    if (!read32(0x3c, lfanew) || !read32(lfanew, signature) || signature != 0x00004550)
        return false;
    const std::uint64_t optional = std::uint64_t{lfanew} + 24;
    if (!read32(optional, magic))
        return false;
    // The data directories start at 96 (PE32) or 112 (PE32+); the fifth
    // entry is the certificate table, an offset and a size in the file.
    std::uint64_t directories = 0;
    if ((magic & 0xffff) == 0x10b)
        directories = optional + 96;
    else if ((magic & 0xffff) == 0x20b)
        directories = optional + 112;
    else
        return false;
    std::uint32_t count = 0, offset = 0, size = 0;
    if (!read32(directories - 4, count) || count < 5 || !read32(directories + 4 * 8, offset) ||
        !read32(directories + 4 * 8 + 4, size))
        return false;
    return offset != 0 && size != 0;
}

class CertContext {
public:
    CertContext(const WinTrustApi& api, PCCERT_CONTEXT cert) : api_(api), cert_(cert) {}
    CertContext(CertContext&& other) noexcept : api_(other.api_), cert_(std::exchange(other.cert_, nullptr)) {}
    CertContext(const CertContext&) = delete;
    CertContext& operator=(const CertContext&) = delete;
    CertContext& operator=(CertContext&&) = delete;
    ~CertContext() {
        if (cert_ != nullptr)
            api_.freeCert(cert_);
    }
    PCCERT_CONTEXT get() const { return cert_; }

private:
    const WinTrustApi& api_;
    PCCERT_CONTEXT cert_;
};

// What one WinVerifyTrust call found: its result, and from the provider's
// data the signer's name and whether its chain ends at one of the --ca roots.
struct Verification {
    HRESULT result = E_FAIL;
    std::string signer;
    bool endsAtGivenRoot = false;
};

// ASN.1 that does not decode (0x800931xx, 0x800932xx): in a file that names a
// certificate table, a signature that is broken, not one that is missing.
bool UndecodableSignature(HRESULT result) {
    const auto code = static_cast<std::uint32_t>(result);
    return code >= 0x80093100u && code < 0x80093300u;
}

class WinTrustChecker final : public SignatureChecker {
public:
    explicit WinTrustChecker(const std::vector<std::string>& caFiles) {
        api_ = Api();
        if (api_ == nullptr)
            return;
        for (const std::string& file : caFiles)
            LoadRoots(file);
    }

    SignatureCheck Check(const std::string& path, platform::verinfo::ByteSource& bytes) override {
        SignatureCheck check;
        if (api_ == nullptr) {
            check.result = SignatureCheck::Result::Unknown;
            check.reason = "wintrust.dll or crypt32.dll is missing or lacks a function the check needs";
            return check;
        }
        const std::wstring wide = common::WideFromUtf8(path);
        // Held open while it is judged, so that what is checked stays the
        // file the path named when the check began.
        const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            check.result = SignatureCheck::Result::Unknown;
            check.reason = "cannot open " + path + ": " + SystemMessage(HRESULT_FROM_WIN32(::GetLastError()));
            return check;
        }
        check = CheckOpen(wide, file, bytes);
        ::CloseHandle(file);
        return check;
    }

private:
    SignatureCheck CheckOpen(const std::wstring& path, HANDLE file, platform::verinfo::ByteSource& bytes) {
        SignatureCheck check;
        WINTRUST_FILE_INFO info{};
        info.cbStruct = sizeof info;
        info.pcwszFilePath = path.c_str();
        info.hFile = file;
        WINTRUST_DATA data = Data(WTD_CHOICE_FILE);
        data.pFile = &info;
        const Verification embedded = Verify(data);
        switch (embedded.result) {
        case TRUST_E_NOSIGNATURE:
        case TRUST_E_SUBJECT_FORM_UNKNOWN:
        case TRUST_E_PROVIDER_UNKNOWN:
            if (HasCertificateTable(bytes)) {
                check.result = SignatureCheck::Result::Invalid;
                check.reason = SystemMessage(embedded.result);
                return check;
            }
            return CheckCatalog(path, file, embedded.result);
        default:
            if (UndecodableSignature(embedded.result) && HasCertificateTable(bytes)) {
                check.result = SignatureCheck::Result::Invalid;
                check.reason = SystemMessage(embedded.result);
                return check;
            }
            return Map(embedded, SignatureCheck::Result::Signed);
        }
    }

    // The catalog that lists the file's hash, SHA-256 first where the system
    // computes it, then SHA-1, which older catalogs hold.
    SignatureCheck CheckCatalog(const std::wstring& path, HANDLE file, HRESULT embedded) {
        SignatureCheck none;
        if (embedded == TRUST_E_SUBJECT_FORM_UNKNOWN || embedded == TRUST_E_PROVIDER_UNKNOWN)
            return none; // not a file Authenticode knows: no PE, nothing to judge by signature
        if (api_->enumCatalog == nullptr || api_->catalogInfo == nullptr || api_->releaseCatalog == nullptr ||
            api_->release == nullptr)
            return none;
        for (const bool sha256 : {true, false}) {
            HCATADMIN admin = nullptr;
            if (sha256) {
                if (api_->acquire2 == nullptr || api_->hash2 == nullptr ||
                    !api_->acquire2(&admin, nullptr, BCRYPT_SHA256_ALGORITHM, nullptr, 0))
                    continue;
            } else if (api_->acquire == nullptr || api_->hash == nullptr || !api_->acquire(&admin, nullptr, 0)) {
                continue;
            }
            std::array<BYTE, 64> hash{};
            DWORD size = hash.size();
            ::SetFilePointer(file, 0, nullptr, FILE_BEGIN);
            const BOOL hashed = sha256 ? api_->hash2(admin, file, &size, hash.data(), 0)
                                       : api_->hash(file, &size, hash.data(), 0);
            HCATINFO catalog = hashed ? api_->enumCatalog(admin, hash.data(), size, 0, nullptr) : nullptr;
            if (catalog == nullptr) {
                api_->release(admin, 0);
                continue;
            }
            SignatureCheck check = VerifyCatalog(path, file, admin, catalog, {hash.data(), size}, sha256);
            api_->releaseCatalog(admin, catalog, 0);
            api_->release(admin, 0);
            return check;
        }
        return none;
    }

    SignatureCheck VerifyCatalog(const std::wstring& path, HANDLE file, HCATADMIN admin, HCATINFO catalog,
                                 std::span<const BYTE> hash, bool withAdmin) {
        CATALOG_INFO where{};
        where.cbStruct = sizeof where;
        if (!api_->catalogInfo(catalog, &where, 0)) {
            SignatureCheck check;
            check.result = SignatureCheck::Result::Unknown;
            check.reason = "the catalog that lists the file cannot be named: " +
                           SystemMessage(HRESULT_FROM_WIN32(::GetLastError()));
            return check;
        }
        // The member's tag is its hash in hex, as the catalog lists it.
        std::wstring tag;
        static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
        for (const BYTE b : hash) {
            tag += kHex[b >> 4];
            tag += kHex[b & 15];
        }
        // Windows 8 added the admin context to the record, which the SHA-256
        // catalogs need; the headers for Vista lack the field.
        struct CatalogInfo8 {
            WINTRUST_CATALOG_INFO info;
            HCATADMIN admin;
        } member{};
        member.info.cbStruct = withAdmin ? sizeof member : sizeof member.info;
        member.info.pcwszCatalogFilePath = where.wszCatalogFile;
        member.info.pcwszMemberTag = tag.c_str();
        member.info.pcwszMemberFilePath = path.c_str();
        member.info.hMemberFile = file;
        member.info.pbCalculatedFileHash = const_cast<BYTE*>(hash.data());
        member.info.cbCalculatedFileHash = static_cast<DWORD>(hash.size());
        member.admin = admin;
        WINTRUST_DATA data = Data(WTD_CHOICE_CATALOG);
        data.pCatalog = &member.info;
        return Map(Verify(data), SignatureCheck::Result::Catalog);
    }

    SignatureCheck Map(const Verification& found, SignatureCheck::Result verified) const {
        SignatureCheck check;
        check.signer = found.signer;
        switch (found.result) {
        case S_OK:
            check.result = verified;
            break;
        case CERT_E_UNTRUSTEDROOT:
        case CERT_E_CHAINING:
            check.result = found.endsAtGivenRoot ? verified : SignatureCheck::Result::Untrusted;
            if (!found.endsAtGivenRoot && !rootProblems_.empty()) {
                // A root given with --ca that could not be read might have
                // been the one: unknown, not untrusted.
                check.result = SignatureCheck::Result::Unknown;
                check.reason = rootProblems_;
            }
            break;
        case TRUST_E_BAD_DIGEST:
        case TRUST_E_NOSIGNATURE:
            check.result = SignatureCheck::Result::Invalid;
            check.reason = SystemMessage(found.result);
            break;
        default:
            check.result = SignatureCheck::Result::Unknown;
            check.reason = SystemMessage(found.result);
            break;
        }
        return check;
    }

    static WINTRUST_DATA Data(DWORD choice) {
        WINTRUST_DATA data{};
        data.cbStruct = sizeof data;
        data.dwUIChoice = WTD_UI_NONE;
        data.fdwRevocationChecks = WTD_REVOKE_NONE;
        data.dwUnionChoice = choice;
        data.dwStateAction = WTD_STATEACTION_VERIFY;
        data.dwProvFlags = WTD_REVOCATION_CHECK_NONE | WTD_CACHE_ONLY_URL_RETRIEVAL;
        return data;
    }

    // WinVerifyTrust, then what its provider's data says of the signer; the
    // state it keeps is always closed.
    Verification Verify(WINTRUST_DATA& data) {
        static GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
        Verification found;
        found.result = api_->verify(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
        if (data.hWVTStateData != nullptr) {
            if (CRYPT_PROVIDER_DATA* provider = api_->provData(data.hWVTStateData)) {
                CRYPT_PROVIDER_SGNR* signer = api_->signer(provider, 0, FALSE, 0);
                if (signer != nullptr && signer->csCertChain > 0 && signer->pasCertChain != nullptr) {
                    if (PCCERT_CONTEXT leaf = signer->pasCertChain[0].pCert)
                        found.signer = Name(leaf);
                    found.endsAtGivenRoot = EndsAtGivenRoot(signer->pasCertChain[signer->csCertChain - 1].pCert);
                }
                // Wine's policy passes a chain whose root the system does not
                // trust; the chain itself says so, on Windows as well, where
                // the policy has already failed it.
                if (found.result == S_OK && signer != nullptr && signer->pChainContext != nullptr) {
                    const DWORD status = signer->pChainContext->TrustStatus.dwErrorStatus;
                    if (status & CERT_TRUST_IS_UNTRUSTED_ROOT)
                        found.result = CERT_E_UNTRUSTEDROOT;
                    else if (status & CERT_TRUST_IS_PARTIAL_CHAIN)
                        found.result = CERT_E_CHAINING;
                }
            }
            data.dwStateAction = WTD_STATEACTION_CLOSE;
            api_->verify(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
        }
        return found;
    }

    std::string Name(PCCERT_CONTEXT cert) const {
        std::array<wchar_t, 512> name{};
        const DWORD length = api_->name(cert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name.data(),
                                        static_cast<DWORD>(name.size()));
        return length > 1 ? common::Utf8FromWide(std::wstring_view(name.data(), length - 1)) : std::string();
    }

    // The chain Windows built ends at a root given with --ca: that root
    // itself, or a certificate it issued where the system found no issuer.
    bool EndsAtGivenRoot(PCCERT_CONTEXT last) const {
        if (last == nullptr)
            return false;
        for (const CertContext& root : roots_) {
            const CERT_INFO* mine = root.get()->pCertInfo;
            if (last->cbCertEncoded == root.get()->cbCertEncoded &&
                std::equal(last->pbCertEncoded, last->pbCertEncoded + last->cbCertEncoded,
                           root.get()->pbCertEncoded))
                return true;
            if (api_->compareName(X509_ASN_ENCODING, &last->pCertInfo->Issuer,
                                  const_cast<CERT_NAME_BLOB*>(&mine->Subject)) &&
                api_->verifyCertSignature(0, X509_ASN_ENCODING, CRYPT_VERIFY_CERT_SIGN_SUBJECT_CERT,
                                          const_cast<CERT_CONTEXT*>(last), CRYPT_VERIFY_CERT_SIGN_ISSUER_CERT,
                                          const_cast<CERT_CONTEXT*>(root.get()), 0, nullptr))
                return true;
        }
        return false;
    }

    // PEM (one or more certificates) or DER.
    void LoadRoots(const std::string& file) {
        std::ifstream in(std::filesystem::path(common::WideFromUtf8(file)), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::vector<BYTE>> ders;
        static constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
        static constexpr std::string_view kEnd = "-----END CERTIFICATE-----";
        if (text.find(kBegin) != std::string::npos) {
            for (std::size_t at = text.find(kBegin); at != std::string::npos; at = text.find(kBegin, at + 1)) {
                const std::size_t end = text.find(kEnd, at);
                if (end == std::string::npos)
                    break;
                const std::string block = text.substr(at, end + kEnd.size() - at);
                DWORD size = 0;
                if (!api_->fromBase64(block.c_str(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER,
                                      nullptr, &size, nullptr, nullptr))
                    continue;
                std::vector<BYTE> der(size);
                if (api_->fromBase64(block.c_str(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER,
                                     der.data(), &size, nullptr, nullptr))
                    ders.push_back(std::move(der));
            }
        } else if (!text.empty()) {
            ders.emplace_back(text.begin(), text.end());
        }
        std::size_t loaded = 0;
        for (const std::vector<BYTE>& der : ders) {
            if (PCCERT_CONTEXT cert = api_->createCert(X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()))) {
                roots_.emplace_back(*api_, cert);
                ++loaded;
            }
        }
        if (loaded == 0) {
            if (!rootProblems_.empty())
                rootProblems_ += "; ";
            rootProblems_ += (in ? "no certificate in " : "cannot read ") + file;
        }
    }

    const WinTrustApi* api_ = nullptr;
    std::vector<CertContext> roots_;
    std::string rootProblems_;
};

} // namespace

std::unique_ptr<SignatureChecker> MakeWinTrustChecker(const std::vector<std::string>& caFiles) {
    return std::make_unique<WinTrustChecker>(caFiles);
}

} // namespace trust
