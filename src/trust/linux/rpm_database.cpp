// RPM's database (Fedora, RHEL, SUSE) through librpm's public API, opened
// read-only: a query never takes the transaction lock, and a database that
// is not there is never made.

#include "trust/sources.h"

#include "common/text.h"
#include "sysinfo/linux/proc_parse.h"

#include <rpm/header.h>
#include <rpm/rpmdb.h>
#include <rpm/rpmfiles.h>
#include <rpm/rpmlib.h>
#include <rpm/rpmlog.h>
#include <rpm/rpmmacro.h>
#include <rpm/rpmpgp.h>
#include <rpm/rpmtag.h>
#include <rpm/rpmts.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace trust {
namespace {

// The digest algorithm as the database names it (OpenPGP's numbers), in
// the names Hasher takes.
std::string DigestName(int algorithm) {
    switch (algorithm) {
    case PGPHASHALGO_MD5:
        return "md5";
    case PGPHASHALGO_SHA1:
        return "sha1";
    case PGPHASHALGO_SHA224:
        return "sha224";
    case PGPHASHALGO_SHA256:
        return "sha256";
    case PGPHASHALGO_SHA384:
        return "sha384";
    case PGPHASHALGO_SHA512:
        return "sha512";
    default:
        // A name no hasher has, so that the file is judged as one whose
        // checksum cannot be checked, never as one that matched.
        return "rpm-hash-" + std::to_string(algorithm);
    }
}

// librpm reports through its log, which by default writes to standard error;
// while one of our calls runs, its errors are collected for the reason we
// give instead, and the rest is dropped.
class LogCapture {
public:
    LogCapture() { previous_ = rpmlogSetCallback(&LogCapture::Take, this); }
    ~LogCapture() { rpmlogSetCallback(previous_, nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::string& Errors() const { return errors_; }

private:
    static int Take(rpmlogRec rec, rpmlogCallbackData data) {
        auto* self = static_cast<LogCapture*>(data);
        if (rpmlogRecPriority(rec) <= RPMLOG_ERR) {
            std::string_view message = rpmlogRecMessage(rec);
            while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
                message.remove_suffix(1);
            if (!self->errors_.empty())
                self->errors_ += "; ";
            self->errors_ += message;
        }
        return 0;
    }

    rpmlogCallback previous_ = nullptr;
    std::string errors_;
};

// librpm's configuration (its backends, its digests) is process-wide and
// read once.
bool ReadRpmConfig(std::string& error) {
    static std::once_flag once;
    static bool ok = false;
    static std::string why;
    std::call_once(once, [] {
        LogCapture log;
        ok = rpmReadConfigFiles(nullptr, nullptr) == 0;
        if (!ok)
            why = "cannot read RPM's configuration" +
                  (log.Errors().empty() ? std::string() : ": " + log.Errors());
    });
    if (!ok)
        error = why;
    return ok;
}

std::string UnderRoot(const std::string& root, const std::string& path) {
    return root == "/" ? path : root + path;
}

bool IsFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The database folder inside the root, where RPM systems keep it: the
// current place, then the one before RPM 4.17 (on newer systems a link to
// the current one). The folder this librpm is configured with is not asked:
// Debian's names one in the user's home (through a shell), which is no
// system's database. A folder counts when it holds the files of one of
// librpm's backends (SQLite, ndb, Berkeley DB).
std::string FindDatabaseFolder(const std::string& root, std::string& looked) {
    for (const char* folder : {"/usr/lib/sysimage/rpm", "/var/lib/rpm"}) {
        const std::string there = UnderRoot(root, folder);
        if (!looked.empty())
            looked += ", ";
        looked += there;
        for (const char* file : {"rpmdb.sqlite", "Packages.db", "Packages"}) {
            if (IsFile(there + "/" + file))
                return folder;
        }
    }
    return {};
}

struct FreeFiles {
    void operator()(rpmfiles_s* files) const { rpmfilesFree(files); }
};
struct FreeIterator {
    void operator()(rpmdbMatchIterator_s* it) const { rpmdbFreeIterator(it); }
};

std::string Hex(const unsigned char* bytes, std::size_t length) {
    return common::LowerHex(std::span<const unsigned char>(bytes, length));
}

std::string Basename(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

sysinfo::FileId IdentityOf(const struct stat& st) {
    return sysinfo::FileId{sysinfo::procfs::MakeDev(major(st.st_dev), minor(st.st_dev)), st.st_ino};
}

class RpmDatabase final : public PackageDatabase {
public:
    RpmDatabase(rpmts ts, std::string root) : ts_(ts), root_(std::move(root)) {}
    ~RpmDatabase() override {
        rpmtsCloseDB(ts_);
        rpmtsFree(ts_);
    }
    RpmDatabase(const RpmDatabase&) = delete;
    RpmDatabase& operator=(const RpmDatabase&) = delete;

    std::optional<PackageFile> Owner(const std::string& path,
                                     const sysinfo::FileId& given) override {
        sysinfo::FileId file = given;
        if (!file.Known()) {
            struct stat st {};
            if (::stat(path.c_str(), &st) != 0)
                return std::nullopt;
            file = IdentityOf(st);
        }
        // What librpm would say of a record it cannot read stays off
        // standard error; such a record owns nothing.
        LogCapture log;
        // The path as given, and the file it leads to (a package's link,
        // libfoo.so, names another file than the one it lists as a file).
        std::vector<std::string> spellings = {path};
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            if (path != resolved)
                spellings.emplace_back(resolved);
            std::free(resolved);
        }
        for (const std::string& spelling : spellings) {
            const std::string listed = InDatabase(spelling);
            if (auto owned = listed.empty() ? std::nullopt : Lookup(listed, file))
                return owned;
        }
        return std::nullopt;
    }

private:
    // A path of this system as the database spells it: inside the root, from
    // the root's top; "" for one outside the root.
    std::string InDatabase(const std::string& path) const {
        if (root_ == "/")
            return path;
        if (path.size() > root_.size() && path.compare(0, root_.size(), root_) == 0 &&
            path[root_.size()] == '/')
            return path.substr(root_.size());
        return {};
    }

    // The packages that list the path as an installed file, asked for the
    // one whose file is the one given. librpm finds a file by its name and
    // the identity of its folder, as rpm -qf does: a package that lists
    // /lib64/libfoo.so.1 is found for /usr/lib64/libfoo.so.1 after the usr
    // merge, wherever the folders are links.
    std::optional<PackageFile> Lookup(const std::string& listed, const sysinfo::FileId& file) {
        std::unique_ptr<rpmdbMatchIterator_s, FreeIterator> it(
            rpmtsInitIterator(ts_, RPMDBI_INSTFILENAMES, listed.c_str(), 0));
        if (!it)
            return std::nullopt;
        const std::string name = Basename(listed);
        std::set<unsigned> seen;
        while (Header h = rpmdbNextIterator(it.get())) {
            if (!seen.insert(rpmdbGetIteratorOffset(it.get())).second)
                continue;
            if (auto owned = Match(h, name, file))
                return owned;
        }
        return std::nullopt;
    }

    std::optional<PackageFile> Match(Header h, const std::string& basename,
                                     const sysinfo::FileId& file) {
        std::unique_ptr<rpmfiles_s, FreeFiles> files(
            rpmfilesNew(nullptr, h, RPMTAG_BASENAMES, RPMFI_FLAGS_QUERY));
        if (!files)
            return std::nullopt;
        const int count = static_cast<int>(rpmfilesFC(files.get()));
        for (int ix = 0; ix < count; ++ix) {
            const char* bn = rpmfilesBN(files.get(), ix);
            if (bn == nullptr || basename != bn)
                continue;
            // A file another package's copy replaced belongs to that package;
            // one left out (a language, another architecture) was never
            // written. A link or a folder has no checksum of its own.
            if (!RPMFILE_IS_INSTALLED(rpmfilesFState(files.get(), ix)) ||
                !S_ISREG(rpmfilesFMode(files.get(), ix)))
                continue;
            char* listed = rpmfilesFN(files.get(), ix);
            if (listed == nullptr)
                continue;
            const std::string there = UnderRoot(root_, listed);
            std::free(listed);
            struct stat st {};
            if (::stat(there.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
                !(IdentityOf(st) == file))
                continue;

            PackageFile out;
            const char* name = headerGetString(h, RPMTAG_NAME);
            const char* version = headerGetString(h, RPMTAG_VERSION);
            const char* release = headerGetString(h, RPMTAG_RELEASE);
            out.package = name != nullptr ? name : "";
            out.version = version != nullptr ? version : "";
            if (release != nullptr && *release != '\0')
                out.version += std::string("-") + release;
            int algorithm = 0;
            std::size_t length = 0;
            const unsigned char* digest = rpmfilesFDigest(files.get(), ix, &algorithm, &length);
            if (digest != nullptr && length > 0) {
                out.algorithm = DigestName(algorithm);
                out.digest = Hex(digest, length);
            }
            return out;
        }
        return std::nullopt;
    }

    rpmts ts_;
    std::string root_;
};

} // namespace

std::unique_ptr<PackageDatabase> OpenRpmDatabase(const std::string& rootFolder,
                                                 std::string& error) {
    std::error_code ec;
    std::string root = std::filesystem::absolute(rootFolder.empty() ? "/" : rootFolder, ec)
                           .lexically_normal()
                           .string();
    if (ec) {
        error = "cannot resolve the RPM root " + rootFolder + ": " + ec.message();
        return nullptr;
    }
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();

    std::string looked;
    const std::string folder = FindDatabaseFolder(root, looked);
    if (folder.empty()) {
        error = "no RPM database (looked in " + looked + ")";
        return nullptr;
    }
    if (!ReadRpmConfig(error))
        return nullptr;

    LogCapture log;
    rpmts ts = rpmtsCreate();
    if (rpmtsSetRootDir(ts, root.c_str()) != 0) {
        rpmtsFree(ts);
        error = "cannot use " + root + " as RPM's root";
        return nullptr;
    }
    // The folder found is the one opened: the macro holds only while the
    // database opens, which is when librpm reads it.
    rpmPushMacro(nullptr, "_dbpath", nullptr, folder.c_str(), RMIL_CMDLINE);
    const int opened = rpmtsOpenDB(ts, O_RDONLY);
    rpmPopMacro(nullptr, "_dbpath");
    if (opened != 0) {
        rpmtsFree(ts);
        error = "cannot open RPM's database in " + UnderRoot(root, folder) +
                (log.Errors().empty() ? std::string() : ": " + log.Errors());
        return nullptr;
    }
    return std::make_unique<RpmDatabase>(ts, root);
}

} // namespace trust
