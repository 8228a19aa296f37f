// Debian's package database, read straight from its folder: which package
// lists a file (info/*.list), the MD5 it recorded (info/*.md5sums), the
// diversions, and each package's version (status).

#include "trust/linux/dpkg_text.h"
#include "trust/sources.h"

#include "sysinfo/linux/proc_parse.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <unordered_map>

namespace trust {
namespace {

// The database's files are read whole; one larger than this is no dpkg file.
constexpr std::size_t kMaxFile = std::size_t{256} << 20;

bool ReadText(const std::string& path, std::string& out) {
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    char buffer[64 * 1024];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (out.size() + static_cast<std::size_t>(n) > kMaxFile) {
            ok = false;
            break;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ok;
}

std::string_view Basename(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string RealPath(const std::string& path) {
    std::string out;
    if (char* full = ::realpath(path.c_str(), nullptr)) {
        out = full;
        std::free(full);
    }
    return out;
}

class DpkgDatabase final : public PackageDatabase {
public:
    explicit DpkgDatabase(std::string folder) : folder_(std::move(folder)) {}

    bool Load(std::string& error) {
        std::string text;
        if (!ReadText(folder_ + "/status", text)) {
            error = folder_ + "/status: " + std::strerror(errno ? errno : EIO);
            return false;
        }
        for (dpkg::PackageVersion& p : dpkg::ParseStatus(text)) {
            // An installed one wins over a record of one removed but not purged.
            const auto put = [&](const std::string& key) {
                auto [it, fresh] = versions_.try_emplace(key, p.version, p.installed);
                if (!fresh && !it->second.second && p.installed)
                    it->second = {p.version, true};
            };
            put(p.name);
            if (!p.architecture.empty())
                put(p.name + ":" + p.architecture);
        }
        std::map<std::string, dpkg::Diversion> diversions;
        if (ReadText(folder_ + "/diversions", text))
            for (dpkg::Diversion& d : dpkg::ParseDiversions(text))
                diversions.emplace(d.from, std::move(d));

        const std::string info = folder_ + "/info";
        DIR* dir = ::opendir(info.c_str());
        if (!dir) {
            error = info + ": " + std::strerror(errno);
            return false;
        }
        std::vector<std::string> lists;
        while (const dirent* e = ::readdir(dir)) {
            const std::string_view name = e->d_name;
            if (name.size() > 5 && name.ends_with(".list"))
                lists.emplace_back(name.substr(0, name.size() - 5));
        }
        ::closedir(dir);
        for (const std::string& key : lists) {
            if (!ReadText(info + "/" + key + ".list", text))
                continue;
            const std::uint32_t package = static_cast<std::uint32_t>(packages_.size());
            packages_.push_back(key);
            const std::string_view name = std::string_view(key).substr(0, key.find(':'));
            for (const std::string_view listed : dpkg::ParseList(text)) {
                Entry entry{package, std::string(listed), {}};
                // What a package other than the diverting one installs at a
                // diverted path lies where it was diverted to; the diverting
                // package's own file keeps the path.
                if (const auto d = diversions.find(entry.listed); d != diversions.end())
                    if (d->second.package != name) {
                        entry.onDisk = d->second.to;
                    }
                const std::string_view base = Basename(entry.onDisk.empty() ? entry.listed
                                                                            : entry.onDisk);
                byName_[std::string(base)].push_back(std::move(entry));
            }
        }
        return true;
    }

    std::optional<PackageFile> Owner(const std::string& path,
                                     const sysinfo::FileId& asked) override {
        sysinfo::FileId file = asked;
        if (!file.Known()) {
            struct stat st {};
            if (::stat(path.c_str(), &st) != 0)
                return std::nullopt;
            file = Identity(st);
        }
        const auto it = byName_.find(std::string(Basename(path)));
        if (it == byName_.end())
            return std::nullopt;
        std::string realAsked;
        const Entry* owner = nullptr;
        for (const Entry& e : it->second) {
            const std::string& onDisk = e.onDisk.empty() ? e.listed : e.onDisk;
            struct stat st {};
            if (::lstat(onDisk.c_str(), &st) != 0 && ::stat(onDisk.c_str(), &st) != 0)
                continue;
            // A listed symbolic link is the link's, not the file's it points to.
            if (!S_ISREG(st.st_mode) || st.st_ino != file.index)
                continue;
            // As the module reader matches a mapped file: the inode, and the
            // device or else the same file by its real path (stacked file
            // systems show another device in the maps than stat gives).
            bool same = Identity(st).volume == file.volume;
            if (!same) {
                if (realAsked.empty())
                    realAsked = RealPath(path);
                same = !realAsked.empty() && RealPath(onDisk) == realAsked;
            }
            if (!same)
                continue;
            owner = &e;
            break;
        }
        if (!owner)
            return std::nullopt;
        const std::string& key = packages_[owner->package];
        PackageFile out;
        out.package = key.substr(0, key.find(':'));
        if (const auto v = versions_.find(key); v != versions_.end())
            out.version = v->second.first;
        else if (const auto u = versions_.find(out.package); u != versions_.end())
            out.version = u->second.first;
        const auto& sums = Sums(owner->package);
        if (const auto s = sums.find(owner->listed); s != sums.end()) {
            out.algorithm = "md5";
            out.digest = s->second;
        }
        return out;
    }

private:
    struct Entry {
        std::uint32_t package; // index into packages_
        std::string listed;    // the path as the package lists it
        std::string onDisk;    // where it lies, when a diversion moved it
    };

    static sysinfo::FileId Identity(const struct stat& st) {
        return {sysinfo::procfs::MakeDev(major(st.st_dev), minor(st.st_dev)), st.st_ino};
    }

    // A package's checksums, read when one of its files is first asked about.
    const std::unordered_map<std::string, std::string>& Sums(std::uint32_t package) {
        auto [it, fresh] = sums_.try_emplace(package);
        if (fresh) {
            std::string text;
            if (ReadText(folder_ + "/info/" + packages_[package] + ".md5sums", text))
                for (dpkg::Md5Entry& e : dpkg::ParseMd5sums(text))
                    it->second.emplace(std::move(e.path), std::move(e.digest));
        }
        return it->second;
    }

    std::string folder_;
    std::vector<std::string> packages_; // "libc6:amd64", as info/ names them
    std::unordered_map<std::string, std::vector<Entry>> byName_;
    std::map<std::string, std::pair<std::string, bool>> versions_; // version, installed
    std::map<std::uint32_t, std::unordered_map<std::string, std::string>> sums_;
};

} // namespace

std::unique_ptr<PackageDatabase> OpenDpkgDatabase(const std::string& folder, std::string& error) {
    auto db = std::make_unique<DpkgDatabase>(folder);
    if (!db->Load(error))
        return nullptr;
    return db;
}

} // namespace trust
