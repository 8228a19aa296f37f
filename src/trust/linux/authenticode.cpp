/*
 * Checks the Authenticode signature of a PE file with OpenSSL. CheckBytes takes the PKCS #7 data
 * from the certificate table, ReadIndirectData gets the signed digest out of it, and ImageDigest
 * hashes the file for comparison. PKCS7_verify then tests the signature over that digest, and
 * Trusted tests the signer's chain at the time TimestampTime could prove, or now. The chain and
 * timestamp checks share one certificate store, which Store builds at first use. A digest or
 * signature that does not match ends as Invalid, a verified signature without a trusted chain as
 * Untrusted, and Unknown says that the check could not be carried through.
 */
#include "trust/linux/authenticode.h"

#include "common/text.h"
#include "trust/sources.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/ts.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>

namespace trust {
namespace authenticode {
namespace {

// The free function is part of the type, so a smart pointer needs no room for it and cannot be
// paired with the wrong one at run time.
template <auto Free> struct Deleter {
    template <class T> void operator()(T* p) const { Free(p); }
};
using Pkcs7Ptr = std::unique_ptr<PKCS7, Deleter<PKCS7_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free>>;
using ChainPtr = std::unique_ptr<BIO, Deleter<BIO_free_all>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509_free>>;
using StorePtr = std::unique_ptr<X509_STORE, Deleter<X509_STORE_free>>;
using StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, Deleter<X509_STORE_CTX_free>>;
using SigPtr = std::unique_ptr<X509_SIG, Deleter<X509_SIG_free>>;
using ObjectPtr = std::unique_ptr<ASN1_OBJECT, Deleter<ASN1_OBJECT_free>>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX_free>>;
using MdPtr = std::unique_ptr<EVP_MD, Deleter<EVP_MD_free>>;
// Frees the stack alone, not the certificates in it: PKCS7_get0_signers lends those out of the
// PKCS7 structure, and freeing them here would free them twice.
struct SignersFree {
    void operator()(STACK_OF(X509) * s) const { sk_X509_free(s); }
};

// SpcIndirectDataContent, and the SpcPeImageData its data names.
constexpr const char* kIndirectDataOid = "1.3.6.1.4.1.311.2.1.4";
constexpr const char* kPeImageDataOid = "1.3.6.1.4.1.311.2.1.15";
// The RFC 3161 timestamp token Authenticode adds as an unsigned attribute.
constexpr const char* kRfc3161TimestampOid = "1.3.6.1.4.1.311.3.3.1";

// The last argument asks for the dotted number even where OpenSSL knows a name, since the callers
// compare with dotted constants. OBJ_obj2txt returns the length the whole text needs, so a result
// of 128 or more means the text was cut; it becomes "" rather than a shortened OID that could
// match another.
std::string ObjectText(const ASN1_OBJECT* object) {
    char text[128] = {};
    const int length = OBJ_obj2txt(text, sizeof text, object, 1);
    return length > 0 && static_cast<std::size_t>(length) < sizeof text ? std::string(text) : "";
}

std::string Hex(const unsigned char* bytes, std::size_t length) {
    return common::LowerHex(std::span<const unsigned char>(bytes, length));
}

// What the signature says it signs. content is the SpcIndirectDataContent
// without its own tag and length: the bytes the signer's messageDigest
// attribute covers.
struct IndirectData {
    std::vector<unsigned char> content;
    std::string algorithm; // the digest's OID, dotted
    std::string digest;    // lower-case hex
};

// Walks the DER by hand, header by header: the outer sequence, the attribute naming what is
// signed, then the digest. Each nullopt comes with a reason for the user. The result holds copies,
// so it does not depend on p7 staying alive.
std::optional<IndirectData> ReadIndirectData(PKCS7* p7, std::string& reason) {
    if (!PKCS7_type_is_signed(p7) || p7->d.sign == nullptr || p7->d.sign->contents == nullptr) {
        reason = "the signature is not PKCS #7 signed data";
        return std::nullopt;
    }
    const PKCS7* inner = p7->d.sign->contents;
    // OpenSSL has no structure for this content type and keeps it as a plain ASN.1 value in
    // d.other; the type must be checked before that union member means anything.
    const ASN1_TYPE* other = inner->d.other;
    if (inner->type == nullptr || ObjectText(inner->type) != kIndirectDataOid || other == nullptr ||
        other->type != V_ASN1_SEQUENCE || other->value.sequence == nullptr) {
        reason = "the signature holds no Authenticode indirect data";
        return std::nullopt;
    }
    // A sequence kept this way still has its own tag and length in front, so the header is read
    // once more here to get past it.
    const unsigned char* at = other->value.sequence->data;
    const long total = other->value.sequence->length;
    long length = 0;
    int tag = 0;
    int cls = 0;
    // Definite lengths only (0x20: constructed; 0x80 an error, 0x21 indefinite).
    if (ASN1_get_object(&at, &length, &tag, &cls, total) != V_ASN1_CONSTRUCTED ||
        tag != V_ASN1_SEQUENCE) {
        reason = "the Authenticode indirect data is malformed";
        return std::nullopt;
    }
    IndirectData data;
    // ASN1_get_object has moved at past the header and reports an error when the length runs
    // beyond total, so at + length stays inside the sequence.
    data.content.assign(at, at + length);
    const unsigned char* end = at + length;

    // data: SpcAttributeTypeAndOptionalValue ::= SEQUENCE { type OID, value ANY OPTIONAL }
    const unsigned char* attribute = at;
    long attributeLength = 0;
    if (ASN1_get_object(&attribute, &attributeLength, &tag, &cls, end - at) != V_ASN1_CONSTRUCTED ||
        tag != V_ASN1_SEQUENCE) {
        reason = "the Authenticode indirect data is malformed";
        return std::nullopt;
    }
    // d2i_ASN1_OBJECT moves the pointer it is given. It gets a copy, because attribute must still
    // mark the start of the contents when the digest's position is worked out from it below.
    const unsigned char* typeAt = attribute;
    const ObjectPtr type(d2i_ASN1_OBJECT(nullptr, &typeAt, attributeLength));
    if (!type || ObjectText(type.get()) != kPeImageDataOid) {
        reason = "the signature is not over a PE image";
        return std::nullopt;
    }

    // messageDigest: DigestInfo, which X509_SIG is.
    const unsigned char* digestAt = attribute + attributeLength;
    // The digest begins where the attribute ends. With 60 bytes of content, a 2-byte attribute
    // header and 23 bytes inside it, the digest starts at offset 25 and may use the remaining 35.
    const SigPtr digestInfo(d2i_X509_SIG(nullptr, &digestAt, end - (attribute + attributeLength)));
    if (!digestInfo) {
        reason = "the Authenticode indirect data has no digest";
        return std::nullopt;
    }
    const X509_ALGOR* algorithm = nullptr;
    const ASN1_OCTET_STRING* digest = nullptr;
    // Both pointers are borrowed from digestInfo and must not be freed; the texts made from them
    // below are what outlives it.
    X509_SIG_get0(digestInfo.get(), &algorithm, &digest);
    const ASN1_OBJECT* algorithmObject = nullptr;
    X509_ALGOR_get0(&algorithmObject, nullptr, nullptr, algorithm);
    data.algorithm = algorithmObject ? ObjectText(algorithmObject) : "";
    data.digest =
        Hex(ASN1_STRING_get0_data(digest), static_cast<std::size_t>(ASN1_STRING_length(digest)));
    return data;
}

// Gives the first common name, or the whole subject in RFC 2253 form when there is none, it is
// empty or it cannot be converted to UTF-8.
std::string SubjectName(X509* certificate) {
    const X509_NAME* name = X509_get_subject_name(certificate);
    // The search starts after the index given, so -1 takes in the first entry as well.
    const int index = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    if (index >= 0) {
        unsigned char* utf8 = nullptr;
        const int length =
            ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)));
        if (length >= 0) {
            std::string text(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(length));
            // ASN1_STRING_to_UTF8 allocated the buffer, for an empty name too, so it is freed
            // before the text is looked at.
            OPENSSL_free(utf8);
            if (!text.empty())
                return text;
        }
    }
    const BioPtr out(BIO_new(BIO_s_mem()));
    if (!out || X509_NAME_print_ex(out.get(), name, 0, XN_FLAG_RFC2253) < 0)
        return "";
    char* text = nullptr;
    // text points into the BIO's own memory and has no terminator to count on; it is copied by
    // length before out is destroyed.
    const long length = BIO_get_mem_data(out.get(), &text);
    return length > 0 ? std::string(text, static_cast<std::size_t>(length)) : "";
}

// Authenticode signers sign code: a leaf whose extended key usage leaves
// code signing out (and does not allow any) signs nothing here, as does
// one whose key usage leaves out signatures.
bool MaySignCode(X509* leaf) {
    // The flags tell whether each extension is there at all. A certificate without one is not
    // restricted by it, so only an extension that is present can rule the leaf out.
    const std::uint32_t flags = X509_get_extension_flags(leaf);
    if ((flags & EXFLAG_XKUSAGE) != 0 &&
        (X509_get_extended_key_usage(leaf) & (XKU_CODE_SIGN | XKU_ANYEKU)) == 0)
        return false;
    if ((flags & EXFLAG_KUSAGE) != 0 && (X509_get_key_usage(leaf) & KU_DIGITAL_SIGNATURE) == 0)
        return false;
    return true;
}

// Certificates of one file, PEM (any number) or DER (one).
bool AddCaFile(X509_STORE* store, const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the CA file " + path;
        return false;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // BIO_new_mem_buf takes the length as an int, so a larger size would not survive the cast
    // below.
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        error = "the CA file " + path + " is too large";
        return false;
    }
    int added = 0;
    const BioPtr bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    // Each read takes the next PEM block; the loop ends at the first read that gives no
    // certificate, which is also how the end of the file shows. The store takes its own reference,
    // so certificate may be released on each turn.
    while (bio) {
        X509Ptr certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
        if (!certificate)
            break;
        if (X509_STORE_add_cert(store, certificate.get()) == 1)
            ++added;
    }
    // Running out of PEM blocks leaves an error in OpenSSL's queue though nothing is wrong; it is
    // cleared so that later calls do not seem to have failed.
    ERR_clear_error();
    // DER is tried only when PEM gave nothing. DER data has no PEM header line, so the loop above
    // finds no certificate in it.
    if (added == 0) {
        const auto* der = reinterpret_cast<const unsigned char*>(text.data());
        X509Ptr certificate(d2i_X509(nullptr, &der, static_cast<long>(text.size())));
        if (certificate && X509_STORE_add_cert(store, certificate.get()) == 1)
            ++added;
        ERR_clear_error();
    }
    if (added == 0) {
        error = "the CA file " + path + " holds no certificate (PEM or DER)";
        return false;
    }
    return true;
}

// The store and the CA error live as long as the checker, so the CA files are read once however
// many files are checked.
class AuthenticodeChecker final : public SignatureChecker {
public:
    explicit AuthenticodeChecker(std::vector<std::string> caFiles) : caFiles_(std::move(caFiles)) {}

    SignatureCheck Check(const std::string& /*path*/,
                         platform::verinfo::ByteSource& bytes) override {
        // All the work is in CheckBytes, which returns from many places; clearing the thread's
        // OpenSSL error queue here covers each of them.
        SignatureCheck check = CheckBytes(bytes);
        ERR_clear_error();
        return check;
    }

private:
    static SignatureCheck Fails(SignatureCheck::Result result, std::string reason) {
        SignatureCheck check;
        check.result = result;
        check.reason = std::move(reason);
        return check;
    }

    // The order matters: the digest comparison ties the signature to this file, the signature
    // check ties the digest to the signer's key, and only then is it worth asking who the signer
    // is.
    SignatureCheck CheckBytes(platform::verinfo::ByteSource& bytes) {
        using Result = SignatureCheck::Result;
        if (bytes.imageLayout())
            return Fails(Result::Unknown, "a signature is checked on the file, not a loaded image");
        std::string reason;
        const auto layout = ReadSignatureLayout(bytes, reason);
        if (!layout)
            return Fails(Result::Unknown, reason);
        // With no PE image or an empty certificate table there is no signature to judge, so a
        // default-made result goes back instead of a failure.
        if (!layout->pe || layout->certificateTable.length == 0)
            return {};
        const auto entry = SignedDataEntry(bytes, layout->certificateTable, reason);
        if (!entry)
            return Fails(Result::Unknown, reason);
        const auto* der = reinterpret_cast<const unsigned char*>(entry->data());
        const Pkcs7Ptr p7(d2i_PKCS7(nullptr, &der, static_cast<long>(entry->size())));
        if (!p7)
            return Fails(Result::Unknown, "the signature is not PKCS #7 data");
        const auto indirect = ReadIndirectData(p7.get(), reason);
        if (!indirect)
            return Fails(Result::Unknown, reason);

        // The bytes first: a signature over other bytes says nothing of these.
        const auto ranges = DigestRanges(*layout, bytes.size(), reason);
        if (!ranges)
            return Fails(Result::Invalid, reason);
        const auto digest = ImageDigest(bytes, *ranges, indirect->algorithm, reason);
        if (!digest)
            return Fails(Result::Unknown, reason);
        // Both sides come from Hex, in lower case, so comparing the strings compares the bytes.
        if (*digest != indirect->digest)
            return Fails(Result::Invalid, "the file's digest is not the one signed");

        // Then the signature over the indirect data, by the signer's own key.
        const std::unique_ptr<STACK_OF(X509), SignersFree> signers(
            PKCS7_get0_signers(p7.get(), nullptr, 0));
        if (!signers || sk_X509_num(signers.get()) != 1)
            return Fails(Result::Invalid, "the signature names no single signer");
        // The leaf belongs to p7, not to signers, and may be used as long as p7 lives.
        X509* leaf = sk_X509_value(signers.get(), 0);
        // Behind a buffer, not as a bare memory BIO: PKCS7_verify copies a
        // memory BIO into one of its own, which OpenSSL 3.0 leaks when the
        // signature names a digest it does not know.
        BIO* memory =
            BIO_new_mem_buf(indirect->content.data(), static_cast<int>(indirect->content.size()));
        const ChainPtr content(memory ? BIO_new(BIO_f_buffer()) : nullptr);
        // Once pushed, the memory BIO belongs to the chain, and content frees both. If the buffer
        // could not be made, the memory BIO has no owner and is freed by hand; BIO_free accepts
        // null.
        if (content)
            BIO_push(content.get(), memory);
        else
            BIO_free(memory);
        // The store is empty and PKCS7_NOVERIFY skips the chain: this call only answers whether
        // the signer's key made the signature. Trusted judges the chain later, at a time of its
        // own choosing.
        const StorePtr none(X509_STORE_new());
        if (!content || !none ||
            PKCS7_verify(p7.get(), nullptr, none.get(), content.get(), nullptr,
                         PKCS7_NOVERIFY | PKCS7_BINARY) != 1)
            return Fails(Result::Invalid, "the signature does not verify");

        SignatureCheck check;
        check.signer = SubjectName(leaf);
        check.result = Trusted(leaf, p7->d.sign->cert, TimestampTime(p7.get())) ? Result::Signed
                                                                                : Result::Untrusted;
        // A root the user named but that could not be read might have vouched.
        if (check.result == Result::Untrusted && !caError_.empty()) {
            // caError_ is filled in by Store, which the Trusted and TimestampTime calls above have
            // run by now; testing it any earlier could miss an error on the first check.
            check.result = Result::Unknown;
            check.reason = caError_;
        }
        return check;
    }

    // Whether the leaf's chain, through the certificates the signature
    // carries, reaches a root of the system's or of the --ca files.
    // at: the time a verified timestamp gives, at which the signer's
    // certificates must have been valid; now where there is none.
    bool Trusted(X509* leaf, STACK_OF(X509) * carried, std::optional<std::time_t> at) {
        X509_STORE* store = Store();
        if (store == nullptr || !MaySignCode(leaf))
            return false;
        // The context borrows the store, the leaf and the carried certificates. The carried ones
        // only help to build the chain; they are not trusted for being in the signature.
        const StoreCtxPtr context(X509_STORE_CTX_new());
        if (!context || X509_STORE_CTX_init(context.get(), store, leaf, carried) != 1)
            return false;
        // OpenSSL 3.0 has no code-signing purpose; MaySignCode checks the leaf's.
        X509_STORE_CTX_set_purpose(context.get(), X509_PURPOSE_ANY);
        // Purpose and time are set after X509_STORE_CTX_init, which would reset them. A signer
        // certificate that has expired since can still pass here when a timestamp falls within its
        // validity.
        if (at)
            X509_STORE_CTX_set_time(context.get(), 0, *at);
        // X509_verify_cert can also return a negative number on an internal error, so anything but
        // 1 counts as not trusted.
        return X509_verify_cert(context.get()) == 1;
    }

    // The time of the signature's RFC 3161 timestamp (the counter-signature
    // attribute Authenticode keeps unauthenticated beside the signer's), where
    // its own signature verifies, its TSA's chain reaches a trusted root now,
    // and it stamps this signer's signature value. Anything less proves no
    // time, and the certificates are then checked at the present.
    std::optional<std::time_t> TimestampTime(PKCS7* p7) {
        // Only a single signer is accepted, as in CheckBytes, so the timestamp found surely
        // belongs to the signer being judged.
        STACK_OF(PKCS7_SIGNER_INFO)* infos = PKCS7_get_signer_info(p7);
        PKCS7_SIGNER_INFO* signer = infos && sk_PKCS7_SIGNER_INFO_num(infos) == 1
                                        ? sk_PKCS7_SIGNER_INFO_value(infos, 0)
                                        : nullptr;
        X509_STORE* store = Store();
        if (signer == nullptr || signer->enc_digest == nullptr || store == nullptr)
            return std::nullopt;
        // A signer without unauthenticated attributes has a null stack, for which the count is -1,
        // and the loop does not run.
        for (int i = 0; i < sk_X509_ATTRIBUTE_num(signer->unauth_attr); ++i) {
            X509_ATTRIBUTE* attribute = sk_X509_ATTRIBUTE_value(signer->unauth_attr, i);
            if (ObjectText(X509_ATTRIBUTE_get0_object(attribute)) != kRfc3161TimestampOid ||
                X509_ATTRIBUTE_count(attribute) != 1)
                continue;
            const ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(attribute, 0);
            if (value == nullptr || value->type != V_ASN1_SEQUENCE)
                continue;
            const unsigned char* der = value->value.sequence->data;
            const Pkcs7Ptr token(d2i_PKCS7(nullptr, &der, value->value.sequence->length));
            // The token is checked against enc_digest, the signer's signature value, so one taken
            // from another signature does not count. A token that fails is passed over, and the
            // first that verifies gives the time.
            if (const auto at = VerifiedTokenTime(token.get(), signer->enc_digest, store))
                return at;
        }
        return std::nullopt;
    }

    // Returns the time inside the token only after the token has verified; nullopt stands for
    // every failure, with no reason given, since the caller just falls back to the present.
    static std::optional<std::time_t>
    VerifiedTokenTime(PKCS7* token, const ASN1_OCTET_STRING* stamped, X509_STORE* store) {
        if (token == nullptr)
            return std::nullopt;
        const std::unique_ptr<TS_VERIFY_CTX, Deleter<TS_VERIFY_CTX_free>> verify(
            TS_VERIFY_CTX_new());
        BIO* data = BIO_new_mem_buf(ASN1_STRING_get0_data(stamped), ASN1_STRING_length(stamped));
        // The extra store reference is taken last, so when an earlier condition fails there is
        // none to give back and only data needs freeing. The context releases one reference when
        // it is freed; without this one, that would take store_ away from the checker.
        if (!verify || data == nullptr || X509_STORE_up_ref(store) != 1) {
            BIO_free(data);
            return std::nullopt;
        }
        // The context owns both from here.
        TS_VERIFY_CTX_set_data(verify.get(), data);
        TS_VERIFY_CTX_set_store(verify.get(), store);
        // TS_VFY_DATA hashes the stamped bytes with the token's own algorithm and compares the
        // result with the digest in the token; TS_VFY_SIGNATURE checks the token's signature and
        // its signer's chain against the store.
        TS_VERIFY_CTX_set_flags(verify.get(), TS_VFY_VERSION | TS_VFY_SIGNATURE | TS_VFY_DATA);
        if (TS_RESP_verify_token(verify.get(), token) != 1)
            return std::nullopt;
        const std::unique_ptr<TS_TST_INFO, Deleter<TS_TST_INFO_free>> info(
            PKCS7_to_TS_TST_INFO(token));
        std::tm when{};
        if (!info || ASN1_TIME_to_tm(TS_TST_INFO_get_time(info.get()), &when) != 1)
            return std::nullopt;
        // The token's time is in UTC, and timegm reads it as such; mktime would shift it by the
        // local time zone. Midnight UTC one day after the epoch gives 86400 everywhere.
        return timegm(&when);
    }

    // The checker keeps ownership of the store returned. It is null when OpenSSL could not create
    // one, and the callers test for that. The first call fills several members without a lock, so
    // calls on one checker must not overlap.
    X509_STORE* Store() {
        if (!storeMade_) {
            // Set before the attempt, so a store that could not be made is not tried again and the
            // CA files are not read twice.
            storeMade_ = true;
            store_.reset(X509_STORE_new());
            if (store_) {
                X509_STORE_set_default_paths(store_.get());
                // AddCaFile stands first in the condition, so every file is tried even after one
                // has failed; only the first error is kept.
                for (const auto& file : caFiles_)
                    if (std::string error;
                        !AddCaFile(store_.get(), file, error) && caError_.empty())
                        caError_ = error;
            }
            ERR_clear_error();
        }
        return store_.get();
    }

    std::vector<std::string> caFiles_;
    StorePtr store_;
    std::string caError_; // the first --ca file that could not be read
    bool storeMade_ = false;
};

} // namespace

// Hashes the ranges as one stream in the order given, so both their order and the gaps between
// them decide the result. Bytes outside the ranges do not count. The algorithm is the dotted OID
// from the signature, which OpenSSL accepts as a name.
std::optional<std::string> ImageDigest(platform::verinfo::ByteSource& bytes,
                                       const std::vector<ByteRange>& ranges,
                                       std::string_view algorithm, std::string& reason) {
    // A string_view need not end in a null character, which EVP_MD_fetch needs, hence the copy.
    const std::string name(algorithm);
    const MdPtr md(EVP_MD_fetch(nullptr, name.c_str(), nullptr));
    const MdCtxPtr context(EVP_MD_CTX_new());
    if (!md || !context || EVP_DigestInit_ex(context.get(), md.get(), nullptr) != 1) {
        ERR_clear_error();
        reason = "the signature's digest " + name + " is not one this system has";
        return std::nullopt;
    }
    std::vector<std::byte> buffer(64 * 1024);
    for (const ByteRange& range : ranges) {
        // The offset is tested first so that the subtraction cannot wrap, and offset + length is
        // never formed, as it could overflow. In a file of 1000 bytes, offset 900 with length 200
        // is refused, since 200 is more than the 100 left.
        if (range.offset > bytes.size() || range.length > bytes.size() - range.offset) {
            reason = "a digest range lies outside the file";
            return std::nullopt;
        }
        // Reads at most 64 KiB at a time, so memory use does not grow with the file: a range of
        // 150000 bytes is read as 65536, 65536 and 18928. An empty range reads nothing.
        for (std::uint64_t done = 0; done < range.length;) {
            const auto piece = static_cast<std::size_t>(
                std::min<std::uint64_t>(buffer.size(), range.length - done));
            const std::span<std::byte> out(buffer.data(), piece);
            if (!bytes.read(range.offset + done, out)) {
                reason = "the file cannot be read";
                return std::nullopt;
            }
            EVP_DigestUpdate(context.get(), out.data(), out.size());
            done += piece;
        }
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) {
        reason = "the digest could not be made";
        return std::nullopt;
    }
    return Hex(digest, length);
}

} // namespace authenticode

// The list is copied and no CA file is opened yet; an unreadable one shows up in the result of a
// check, not here.
std::unique_ptr<SignatureChecker> MakeAuthenticodeChecker(const std::vector<std::string>& caFiles) {
    return std::make_unique<authenticode::AuthenticodeChecker>(caFiles);
}

} // namespace trust
