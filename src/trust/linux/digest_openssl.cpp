// The digests through OpenSSL's EVP interface (libcrypto).

#include "trust/digest.h"

#include "common/text.h"

#include <openssl/evp.h>

namespace trust {
namespace {

// Owns the context it is given and frees it on destruction; copying is deleted because two owners
// would free it twice. Make hands over a context that is already initialised.
class EvpHasher final : public Hasher {
public:
    explicit EvpHasher(EVP_MD_CTX* ctx) : ctx_(ctx) {}
    ~EvpHasher() override { EVP_MD_CTX_free(ctx_); }
    EvpHasher(const EvpHasher&) = delete;
    EvpHasher& operator=(const EvpHasher&) = delete;

    void Update(std::span<const std::byte> bytes) override {
        // A failure sticks: later pieces are ignored, so a digest with a gap in its input is never
        // reported as a good one.
        if (!failed_ && EVP_DigestUpdate(ctx_, bytes.data(), bytes.size()) != 1)
            failed_ = true;
    }
    // Finalising ends the context's computation, so this is called once, after the last Update.
    std::string HexDigest() override {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        // A digest that failed gives a text no recorded checksum can equal.
        if (failed_ || EVP_DigestFinal_ex(ctx_, digest, &length) != 1)
            return "!";
        return common::LowerHex(std::span<const unsigned char>(digest, length));
    }

private:
    EVP_MD_CTX* ctx_;
    bool failed_ = false;
};

} // namespace

std::unique_ptr<Hasher> Hasher::Make(std::string_view algorithm) {
    // Only these exact lower-case spellings are accepted, even where OpenSSL knows more names.
    static constexpr std::string_view kKnown[] = {"md5", "sha1", "sha256", "sha384", "sha512"};
    bool known = false;
    for (std::string_view k : kKnown)
        known = known || k == algorithm;
    if (!known)
        return nullptr;
    const EVP_MD* md = EVP_get_digestbyname(std::string(algorithm).c_str());
    if (!md)
        return nullptr;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (!ctx)
        return nullptr;
    if (EVP_DigestInit_ex(ctx, md, nullptr) != 1) {
        // No EvpHasher owns the context yet, so it must be freed here.
        EVP_MD_CTX_free(ctx);
        return nullptr;
    }
    return std::make_unique<EvpHasher>(ctx);
}

} // namespace trust
