// Debian's package database, read straight from its folder: which package
// lists a file (info/*.list), the MD5 it recorded (info/*.md5sums), the
// diversions, and each package's version (status).

#include "trust/linux/dpkg_text.h"
#include "trust/sources.h"

#include "sysinfo/linux/proc_parse.h"

#include <algorithm>
#include <cerrno>
#include <deque>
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
        // Every list's text is kept whole, and each entry is a place in it:
        // a few hundred thousand paths without an allocation each.
        texts_.reserve(lists.size());
        for (const std::string& key : lists) {
            if (!ReadText(info + "/" + key + ".list", text))
                continue;
            const std::uint32_t package = static_cast<std::uint32_t>(packages_.size());
            packages_.push_back(key);
            texts_.push_back(std::move(text));
            text = std::string();
            const std::string& kept = texts_.back();
            const std::string_view name = std::string_view(key).substr(0, key.find(':'));
            for (const std::string_view listed : dpkg::ParseList(kept)) {
                Entry entry{package, static_cast<std::uint32_t>(texts_.size() - 1),
                            static_cast<std::uint32_t>(listed.data() - kept.data()),
                            static_cast<std::uint32_t>(listed.size()), kNotMoved};
                std::string_view onDisk = listed;
                // What a package other than the diverting one installs at a
                // diverted path lies where it was diverted to; the diverting
                // package's own file keeps the path.
                if (!diversions.empty())
                    if (const auto d = diversions.find(std::string(listed));
                        d != diversions.end() && d->second.package != name) {
                        entry.moved = static_cast<std::uint32_t>(movedTo_.size());
                        movedTo_.push_back(d->second.to);
                        onDisk = movedTo_.back();
                    }
                byName_.emplace_back(HashName(Basename(onDisk)),
                                     static_cast<std::uint32_t>(entries_.size()));
                entries_.push_back(entry);
            }
        }
        std::sort(byName_.begin(), byName_.end());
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
        const std::string_view base = Basename(path);
        const std::uint64_t hash = HashName(base);
        auto it = std::lower_bound(byName_.begin(), byName_.end(),
                                   std::pair<std::uint64_t, std::uint32_t>{hash, 0});
        std::string realAsked;
        const Entry* owner = nullptr;
        for (; it != byName_.end() && it->first == hash; ++it) {
            const Entry& e = entries_[it->second];
            const std::string onDisk(OnDisk(e));
            if (Basename(onDisk) != base)
                continue;
            struct stat st {};
            // A listed symbolic link is the link's, not the file's it points to.
            if (::lstat(onDisk.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
                st.st_ino != file.index)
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
        if (const auto s = sums.find(std::string(Listed(*owner))); s != sums.end()) {
            out.algorithm = "md5";
            out.digest = s->second;
        }
        return out;
    }

private:
    static constexpr std::uint32_t kNotMoved = 0xffffffffu;
    struct Entry {
        std::uint32_t package; // index into packages_
        std::uint32_t text;    // the path as the package lists it: in texts_[text],
        std::uint32_t offset;  // from offset,
        std::uint32_t length;  // this long
        std::uint32_t moved;   // index into movedTo_ when a diversion moved it
    };

    std::string_view Listed(const Entry& e) const {
        return std::string_view(texts_[e.text]).substr(e.offset, e.length);
    }
    std::string_view OnDisk(const Entry& e) const {
        return e.moved == kNotMoved ? Listed(e) : std::string_view(movedTo_[e.moved]);
    }
    static std::uint64_t HashName(std::string_view name) {
        return std::hash<std::string_view>{}(name);
    }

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
    std::vector<std::string> texts_; // each list's text
    std::vector<Entry> entries_;
    std::deque<std::string> movedTo_; // stays where it is as it grows
    // Each entry by the hash of its file name, sorted: a file is looked up
    // by its name, then matched by which file it is.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> byName_;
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
