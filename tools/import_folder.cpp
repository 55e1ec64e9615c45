// The folder rule: the name is checked as written first (so the message can say it leaves the
// folder), then opened beneath the folder's descriptor by the kernel, which refuses any ".." or
// link that would lead out while it resolves. Where openat2 is missing, the fully resolved path
// must lie under the folder's own resolved path instead.
#include "import_folder.h"

#include <orvex/scene.h>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

template <typename F> int Retrying(F f) {
    int r;
    do
        r = f();
    while (r < 0 && errno == EINTR);
    return r;
}

constexpr int ReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

/// The file opened beneath Dir by the kernel; -1 with errno ENOSYS where openat2 is missing.
int OpenBeneath(int Dir, const std::string& Name) {
#ifdef SYS_openat2
    open_how how{};
    how.flags = ReadFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    return Retrying([&] { return int(::syscall(SYS_openat2, Dir, Name.c_str(), &how, sizeof(how))); });
#else
    (void)Dir, (void)Name;
    errno = ENOSYS;
    return -1;
#endif
}

} // namespace

TModelFolder::TModelFolder(const std::string& Folder) {
    const std::string path = Folder.empty() ? "." : Folder;
    Dir = Retrying([&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    char real[PATH_MAX];
    if (Dir >= 0 && ::realpath(path.c_str(), real)) Real = real;
}

TModelFolder::~TModelFolder() {
    if (Dir >= 0) ::close(Dir);
}

TFolderVerdict TModelFolder::Read(const std::string& Name, uint64_t MaxBytes,
                                  std::vector<uint8_t>& Bytes) const {
    Bytes.clear();
    std::string name = Name;
    for (char& c : name)
        if (c == '\\') c = '/';
    if (Dir < 0) return TFolderVerdict::Unreadable;
    if (name.empty()) return TFolderVerdict::Missing;
    if (name.find('\0') != std::string::npos || name.size() >= PATH_MAX) return TFolderVerdict::Unreadable;
    if (!SceneNameStaysInFolder(name)) return TFolderVerdict::Leaves;

    int fd = OpenBeneath(Dir, name);
    if (fd < 0 && (errno == ENOSYS || errno == EPERM) && !Real.empty()) {
        char real[PATH_MAX];
        if (!::realpath((Real + "/" + name).c_str(), real))
            return errno == ENOENT || errno == ENOTDIR ? TFolderVerdict::Missing : TFolderVerdict::Unreadable;
        const std::string resolved = real;
        const std::string base = Real == "/" ? Real : Real + "/";
        if (resolved.compare(0, base.size(), base) != 0) return TFolderVerdict::Leaves;
        fd = Retrying([&] { return ::open(resolved.c_str(), ReadFlags | O_NOFOLLOW); });
    }
    if (fd < 0) {
        if (errno == EXDEV) return TFolderVerdict::Leaves;
        if (errno == ENOENT || errno == ENOTDIR) return TFolderVerdict::Missing;
        return TFolderVerdict::Unreadable;
    }
    struct stat st;
    TFolderVerdict verdict = TFolderVerdict::Read;
    if (::fstat(fd, &st) != 0)
        verdict = TFolderVerdict::Unreadable;
    else if (!S_ISREG(st.st_mode))
        verdict = TFolderVerdict::NotRegular;
    else if (uint64_t(st.st_size) > MaxBytes)
        verdict = TFolderVerdict::TooLarge;
    if (verdict == TFolderVerdict::Read) {
        // The file may grow or shrink while it is read: exactly the size fstat gave, no more.
        Bytes.resize(size_t(st.st_size));
        size_t done = 0;
        while (done < Bytes.size()) {
            const ssize_t n = ::read(fd, Bytes.data() + done, Bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += size_t(n);
        }
        if (done != Bytes.size()) {
            Bytes.clear();
            verdict = TFolderVerdict::Unreadable;
        }
    }
    ::close(fd);
    return verdict;
}

std::string VerdictText(TFolderVerdict Verdict, uint64_t MaxBytes) {
    switch (Verdict) {
    case TFolderVerdict::Read: return "was read";
    case TFolderVerdict::Leaves: return "leaves the model's folder";
    case TFolderVerdict::Missing: return "not found";
    case TFolderVerdict::NotRegular: return "is not a regular file";
    case TFolderVerdict::TooLarge: return "is larger than " + std::to_string(MaxBytes >> 20) + " MiB";
    case TFolderVerdict::Unreadable: return "cannot be read";
    }
    return "cannot be read";
}
