// The test root trusted by the system: in its own program, since a chain
// engine reads the machine's roots once, when a process first builds a
// chain, and the other tests build theirs without it.

#include "windows/trust_windows.h"

#include <wincrypt.h>

namespace {

using namespace trusttest;

// The test root in the prefix's machine Root store while it lives. The
// store is closed at once, which writes it to the registry: a chain engine
// reads the roots from there.
class RootInMachineStore {
public:
    RootInMachineStore() {
        const std::vector<char> der = ReadAll(Fixture("root.der"));
        cert_ = ::CertCreateCertificateContext(X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                               static_cast<DWORD>(der.size()));
        const HCERTSTORE store = Open();
        if (store == nullptr || cert_ == nullptr)
            return;
        added_ = ::CertAddCertificateContextToStore(store, cert_, CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
        ::CertCloseStore(store, 0);
    }
    ~RootInMachineStore() {
        if (added_) {
            if (const HCERTSTORE store = Open()) {
                if (PCCERT_CONTEXT found = ::CertFindCertificateInStore(store, X509_ASN_ENCODING, 0,
                                                                        CERT_FIND_EXISTING, cert_, nullptr))
                    ::CertDeleteCertificateFromStore(found); // frees found too
                ::CertCloseStore(store, 0);
            }
        }
        if (cert_ != nullptr)
            ::CertFreeCertificateContext(cert_);
    }
    RootInMachineStore(const RootInMachineStore&) = delete;
    RootInMachineStore& operator=(const RootInMachineStore&) = delete;
    bool Added() const { return added_; }

private:
    static HCERTSTORE Open() {
        return ::CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    }
    PCCERT_CONTEXT cert_ = nullptr;
    bool added_ = false;
};

TEST(WinTrustChecker, TrustsTheTestRootOnceTheMachineDoes) {
    auto checker = trust::MakeWinTrustChecker({});
    {
        RootInMachineStore root;
        ASSERT_TRUE(root.Added()) << ::GetLastError();
        const trust::SignatureCheck check = CheckFile(*checker, Fixture("signed.dll"));
        EXPECT_EQ(Word(check.result), std::string("signed")) << check.reason;
        EXPECT_EQ(check.signer, "Drovik Test Signer");
    }
}
} // namespace
