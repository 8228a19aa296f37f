// The digests of the system's CNG (bcrypt.dll, there since Vista), looked up
// at first use like the other trust functions.

#include "trust/digest.h"

#include "common/text.h"
#include "common/windows_api.h"
#include "trust/windows/system_dll.h"

#include <bcrypt.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

namespace trust {
namespace {

struct BcryptApi {
    decltype(&::BCryptOpenAlgorithmProvider) open = nullptr;
    decltype(&::BCryptGetProperty) getProperty = nullptr;
    decltype(&::BCryptCreateHash) createHash = nullptr;
    decltype(&::BCryptHashData) hashData = nullptr;
    decltype(&::BCryptFinishHash) finishHash = nullptr;
    decltype(&::BCryptDestroyHash) destroyHash = nullptr;
};

// Resolves the functions once, under the thread-safe initialisation of a local static, and
// remembers failure as well: a null result stays null for the run. The library is not unloaded,
// which keeps the pointers valid.
const BcryptApi* Api() {
    static const BcryptApi* api = []() -> const BcryptApi* {
        const HMODULE bcrypt = windows::SystemDll(L"bcrypt.dll");
        if (bcrypt == nullptr)
            return nullptr;
        static BcryptApi a;
        a.open = common::ProcAddress<decltype(a.open)>(bcrypt, "BCryptOpenAlgorithmProvider");
        a.getProperty = common::ProcAddress<decltype(a.getProperty)>(bcrypt, "BCryptGetProperty");
        a.createHash = common::ProcAddress<decltype(a.createHash)>(bcrypt, "BCryptCreateHash");
        a.hashData = common::ProcAddress<decltype(a.hashData)>(bcrypt, "BCryptHashData");
        a.finishHash = common::ProcAddress<decltype(a.finishHash)>(bcrypt, "BCryptFinishHash");
        a.destroyHash = common::ProcAddress<decltype(a.destroyHash)>(bcrypt, "BCryptDestroyHash");
        // All or nothing, so that callers need to check only the table's pointer and not each
        // function.
        if (!a.open || !a.getProperty || !a.createHash || !a.hashData || !a.finishHash || !a.destroyHash)
            return nullptr;
        return &a;
    }();
    return api;
}

struct Algorithm {
    const char* name;
    const wchar_t* cng;
};
// The position of an entry here is also its index in OpenProvider's arrays. Names are compared
// exactly, and one that is not listed, such as "sha224", makes Hasher::Make return null, which
// Judge reports as a checksum that cannot be computed.
constexpr std::array<Algorithm, 5> kAlgorithms{{
    {"md5", BCRYPT_MD5_ALGORITHM},
    {"sha1", BCRYPT_SHA1_ALGORITHM},
    {"sha256", BCRYPT_SHA256_ALGORITHM},
    {"sha384", BCRYPT_SHA384_ALGORITHM},
    {"sha512", BCRYPT_SHA512_ALGORITHM},
}};

// Opening a provider costs far more than hashing a small file: each one is
// opened once for the run, and its handle shared by every hasher (CNG
// allows that across threads).
struct Provider {
    BCRYPT_ALG_HANDLE handle = nullptr;
    DWORD objectLength = 0;
    DWORD hashLength = 0;
};

// Gives the shared provider for an entry of kAlgorithms, or null when it could not be set up. The
// lock keeps two threads from opening the same one twice. The result points into a static array
// and its entry does not change after the first attempt, so callers may use it once the lock is
// released.
const Provider* OpenProvider(std::size_t index) {
    static std::mutex mutex;
    static std::array<Provider, kAlgorithms.size()> providers;
    static std::array<bool, kAlgorithms.size()> tried{};
    const std::lock_guard lock(mutex);
    Provider& provider = providers[index];
    if (!tried[index]) {
        // Set before the attempt, so a failure is not retried for each later file.
        tried[index] = true;
        const BcryptApi* api = Api();
        BCRYPT_ALG_HANDLE handle = nullptr;
        if (api != nullptr && BCRYPT_SUCCESS(api->open(&handle, kAlgorithms[index].cng, nullptr, 0))) {
            DWORD object = 0, hash = 0, got = 0;
            if (BCRYPT_SUCCESS(api->getProperty(handle, BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&object),
                                                sizeof object, &got, 0)) &&
                BCRYPT_SUCCESS(api->getProperty(handle, BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&hash),
                                                sizeof hash, &got, 0)))
                provider = {handle, object, hash};
        }
    }
    return provider.handle != nullptr ? &provider : nullptr;
}

class BcryptHasher final : public Hasher {
public:
    BcryptHasher(const BcryptApi& api, const Provider& provider, BCRYPT_HASH_HANDLE hash,
                 std::vector<UCHAR> object)
        : api_(api), provider_(provider), hash_(hash), object_(std::move(object)) {}
    // Runs before the members are destroyed, so the hash is gone before object_, the memory it
    // works in, is freed. After HexDigest hash_ is null and nothing is left to do.
    ~BcryptHasher() override {
        if (hash_ != nullptr)
            api_.destroyHash(hash_);
    }
    BcryptHasher(const BcryptHasher&) = delete;
    BcryptHasher& operator=(const BcryptHasher&) = delete;

    void Update(std::span<const std::byte> bytes) override {
        // BCryptHashData takes a ULONG count: a larger span goes in pieces.
        while (!bytes.empty() && hash_ != nullptr) {
            // At most 1 GiB at a time, which fits the 32-bit ULONG: a span of 2.5 GiB goes in as
            // 1, 1 and 0.5. A failed piece does not stop the loop but sets failed_, which makes
            // HexDigest return an empty string.
            const std::size_t piece = std::min<std::size_t>(bytes.size(), 1u << 30);
            // The input is only read; the parameter lacks its const.
            if (!BCRYPT_SUCCESS(api_.hashData(hash_, reinterpret_cast<PUCHAR>(const_cast<std::byte*>(bytes.data())),
                                              static_cast<ULONG>(piece), 0)))
                failed_ = true;
            bytes = bytes.subspan(piece);
        }
    }

    // Ends the hash, so it gives the digest once: a second call returns an empty string, and a
    // later Update does nothing.
    std::string HexDigest() override {
        if (hash_ == nullptr)
            return {};
        // The buffer has to be exactly the provider's hash length, 32 bytes for SHA-256, which
        // becomes 64 hex digits.
        std::vector<UCHAR> digest(provider_.hashLength);
        const bool done = BCRYPT_SUCCESS(api_.finishHash(hash_, digest.data(), static_cast<ULONG>(digest.size()), 0));
        api_.destroyHash(hash_);
        hash_ = nullptr;
        if (!done || failed_)
            return {};
        return common::LowerHex(digest);
    }

private:
    const BcryptApi& api_;
    const Provider& provider_;
    BCRYPT_HASH_HANDLE hash_;
    std::vector<UCHAR> object_; // the hash object's memory, which Vista wants from its caller
    bool failed_ = false;
};

} // namespace

std::unique_ptr<Hasher> Hasher::Make(std::string_view algorithm) {
    for (std::size_t i = 0; i < kAlgorithms.size(); ++i) {
        if (algorithm != kAlgorithms[i].name)
            continue;
        const Provider* provider = OpenProvider(i);
        if (provider == nullptr)
            return nullptr;
        // Api() cannot be null here, since OpenProvider yields a provider only after the table was
        // resolved.
        const BcryptApi& api = *Api();
        std::vector<UCHAR> object(provider->objectLength);
        BCRYPT_HASH_HANDLE hash = nullptr;
        // The null secret of length 0 asks for a plain hash, not a keyed one.
        if (!BCRYPT_SUCCESS(api.createHash(provider->handle, &hash, object.data(),
                                           static_cast<ULONG>(object.size()), nullptr, 0, 0)))
            return nullptr;
        // CNG keeps working in this buffer, so it must be moved and not copied: a moved vector
        // keeps its heap block, and the address given to createHash stays right.
        return std::make_unique<BcryptHasher>(api, *provider, hash, std::move(object));
    }
    return nullptr;
}

} // namespace trust
