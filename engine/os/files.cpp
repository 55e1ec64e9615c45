// File access for the engine on POSIX: "\" separators become "/", and a path component that is
// missing under its exact name is looked up case-insensitively, so "Data\textures" finds
// "Data/Textures"; a relative name the working folder lacks is read from the data root when one
// is set. Depends on <dirent.h>, <fcntl.h>, <sys/file.h>, <sys/uio.h>, <unistd.h>.
#include "os/os.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace os {

namespace {

std::string DataRoot_;

/// The name is there (a link counts, whether or not it leads anywhere).
bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

/// A missing or empty name names nothing: true, with errno ENOENT, as for a file not found.
bool Unnamed(const char* Name) {
    if (Name && *Name) return false;
    errno = ENOENT;
    return true;
}

/// The name leads to something (a link is followed).
bool Reachable(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool SameIgnoringCase(const char* a, const std::string& b) {
    size_t n = std::strlen(a);
    if (n != b.size()) return false;
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y) return false;
    }
    return true;
}

// The entry of folder dir whose name equals name ignoring case; name itself when none does.
std::string FindIgnoringCase(const std::string& dir, const std::string& name) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return name;
    std::string found = name;
    while (dirent* e = ::readdir(d)) {
        if (SameIgnoringCase(e->d_name, name)) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

// Retries an interrupted system call.
template <typename F> auto Retry(F f) {
    decltype(f()) r;
    do
        r = f();
    while (r < 0 && errno == EINTR);
    return r;
}

} // namespace

std::string ResolvePath(const char* Name) {
    std::string path;
    if (!Name) return path;
    std::string name = Name;
    for (char& c : name)
        if (c == '\\') c = '/';

    size_t pos = 0;
    if (!name.empty() && name[0] == '/') {
        path = "/";
        pos = 1;
    }
    while (pos <= name.size()) {
        size_t end = name.find('/', pos);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(pos, end - pos);
        bool last = end == name.size();
        pos = end + 1;
        if (part.empty()) continue;

        std::string dir = path;
        std::string candidate = dir.empty() || dir.back() == '/' ? dir + part : dir + "/" + part;
        if (part != "." && part != ".." && !Exists(candidate)) {
            std::string match = FindIgnoringCase(dir.empty() ? "." : dir, part);
            candidate = dir.empty() || dir.back() == '/' ? dir + match : dir + "/" + match;
        }
        path = candidate;
        if (last) break;
    }
    return path;
}

void SetDataRoot(const std::string& Folder) { DataRoot_ = Folder; }

std::string ResolveReadPath(const char* Name) {
    std::string path = ResolvePath(Name);
    if (DataRoot_.empty() || !Name || Name[0] == '/' || Name[0] == '\\' || Reachable(path)) return path;
    std::string rooted = ResolvePath((DataRoot_ + "/" + Name).c_str());
    return Reachable(rooted) ? rooted : path;
}

int32_t FileOpen(const char* Name, bool Rewrite) {
    if (!Name || !*Name) return -1;
    // Opening never waits: a named pipe with no writer, or a device, would otherwise hold the
    // caller until something arrives. The mode is put back once the file is known to be plain.
    const int flags = O_RDWR | O_CLOEXEC | O_NONBLOCK | (Rewrite ? O_CREAT | O_TRUNC : 0);
    auto open = [&](const std::string& path) {
        int fd = Retry([&] { return ::open(path.c_str(), flags, 0644); });
        // Assets installed read-only must still load; reads never need the write access.
        if (fd < 0 && !Rewrite && (errno == EACCES || errno == EROFS))
            fd = Retry([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); });
        return fd;
    };
    int fd = -1;
    if (!Rewrite) {
        // A name that opens as it is written needs no resolving: each of its components exists under
        // its exact name, which is what resolving would keep. (Not for writing: that would make a
        // file beside one whose name differs only in case.)
        std::string exact = Name;
        std::replace(exact.begin(), exact.end(), '\\', '/');
        fd = open(exact);
    }
    if (fd < 0) fd = open(Rewrite ? ResolvePath(Name) : ResolveReadPath(Name));
    if (fd < 0) return -1;
    struct stat st;
    bool usable = ::fstat(fd, &st) == 0;
    if (usable && !Rewrite) {
        // Only a regular file is content: a pipe or a device never ends, a folder has no bytes,
        // and a file whose size does not fit the 32-bit positions of the file functions cannot
        // be read as a whole by anything in the engine.
        usable = S_ISREG(st.st_mode) && st.st_size <= INT32_MAX;
    } else if (usable) {
        // Written files may be devices (a log to /dev/null), never folders, pipes or sockets.
        usable = S_ISREG(st.st_mode) || S_ISCHR(st.st_mode);
    }
    // Of the flags F_SETFL changes, the file was opened with O_NONBLOCK alone: clearing them all
    // puts the blocking mode back.
    if (usable) usable = ::fcntl(fd, F_SETFL, 0) == 0;
    if (!usable) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int32_t FileOpenLocked(const char* Name) {
    if (Unnamed(Name)) return -1;
    const std::string path = ResolvePath(Name);
    // Never through a link: a link of that name (ELOOP) is left alone, as its target would be.
    const int fd =
        Retry([&] { return ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644); });
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return -1;
    }
    if (Retry([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) != 0 || ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

int32_t FileCreateNew(const char* Name, bool AsWritten) {
    if (Unnamed(Name)) return -1;
    const std::string path = AsWritten ? std::string(Name) : ResolvePath(Name);
    return Retry(
        [&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644); });
}

bool FileReplace(const char* From, const char* To, bool AsWritten) {
    if (Unnamed(From) || Unnamed(To)) return false;
    if (AsWritten) return ::rename(From, To) == 0;
    return ::rename(ResolvePath(From).c_str(), ResolvePath(To).c_str()) == 0;
}

WholeFile ReadWholeFile(const std::string& Path, size_t MaxBytes, std::string& Text, std::string& Reason) {
    Text.clear();
    Reason.clear();
    // Opening never waits (see FileOpen); a pipe with a writer would still give bytes for ever.
    const int fd = Retry([&] { return ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); });
    if (fd < 0) {
        Reason = std::strerror(errno);
        return errno == ENOENT ? WholeFile::Missing : WholeFile::Unreadable;
    }
    struct stat st;
    WholeFile result = WholeFile::Read;
    if (::fstat(fd, &st) != 0) {
        Reason = std::strerror(errno);
        result = WholeFile::Unreadable;
    } else if (!S_ISREG(st.st_mode)) {
        result = WholeFile::NotRegular;
    } else if (static_cast<uint64_t>(st.st_size) > MaxBytes) {
        result = WholeFile::TooLarge;
    } else {
        // One byte more than allowed tells a file that grew since fstat.
        Text.resize(MaxBytes + 1);
        size_t done = 0;
        while (done < Text.size()) {
            const ssize_t n = Retry([&] { return ::read(fd, Text.data() + done, Text.size() - done); });
            if (n < 0) {
                Reason = std::strerror(errno);
                result = WholeFile::Unreadable;
                break;
            }
            if (n == 0) break;
            done += static_cast<size_t>(n);
        }
        Text.resize(done);
        if (result == WholeFile::Read && done > MaxBytes) result = WholeFile::TooLarge;
    }
    ::close(fd);
    if (result != WholeFile::Read) Text.clear();
    return result;
}

bool ReplaceFileContent(const std::string& Path, const std::string& Text, std::string& Reason) {
    const size_t slash = Path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : Path.substr(0, slash);
    // A name of this process's own, so two copies saving at once never share a file; made only
    // where nothing has that name, so a link planted there is never followed.
    const std::string base = Path + ".new-" + std::to_string(::getpid());
    std::string temporary;
    int fd = -1;
    for (int attempt = 1; attempt <= 100 && fd < 0; ++attempt) {
        temporary = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        fd = Retry([&] {
            return ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        });
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        Reason = std::strerror(errno);
        return false;
    }
    auto fail = [&](int error) {
        Reason = std::strerror(error);
        if (fd >= 0) ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    };
    for (size_t done = 0; done < Text.size();) {
        const ssize_t n = Retry([&] { return ::write(fd, Text.data() + done, Text.size() - done); });
        if (n <= 0) return fail(n < 0 ? errno : ENOSPC);
        done += static_cast<size_t>(n);
    }
    // The bytes reach the disk before the name does, so a power cut leaves the old file or the
    // new one, never an empty one.
    if (::fsync(fd) != 0) return fail(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return fail(errno);
    if (::rename(temporary.c_str(), Path.c_str()) != 0) return fail(errno);
    const int dir = Retry([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

namespace {

// The program's name and run state ('R', 'S', 'Z', ...) of process Pid from /proc/Pid/stat;
// false when there is no such process (or no /proc).
bool ProcessNameAndState(const std::string& Pid, std::string& Name, char& State) {
    const int fd = Retry([&] { return ::open(("/proc/" + Pid + "/stat").c_str(), O_RDONLY | O_CLOEXEC); });
    if (fd < 0) return false;
    char buffer[512];
    const ssize_t n = Retry([&] { return ::read(fd, buffer, sizeof(buffer) - 1); });
    ::close(fd);
    if (n <= 0) return false;
    const std::string stat(buffer, static_cast<size_t>(n));
    // "PID (NAME) STATE ...": the name may hold spaces and parentheses itself.
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open || close + 2 >= stat.size())
        return false;
    Name = stat.substr(open + 1, close - open - 1);
    State = stat[close + 2];
    return true;
}

// Process Pid runs a program of this one's name: another copy, whose write may be under way.
// Where that cannot be told (no /proc), it counts as a copy.
bool RunsThisProgram(const std::string& Pid) {
    std::string self, other;
    char selfState = 0, otherState = 0;
    if (!ProcessNameAndState("self", self, selfState)) {
        const long long pid = std::strtoll(Pid.c_str(), nullptr, 10);
        return pid <= INT_MAX && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
    }
    if (!ProcessNameAndState(Pid, other, otherState)) return false;
    return otherState != 'Z' && otherState != 'X' && other == self;
}

// "PID" or "PID-N", decimal digits without a sign, as ReplaceFileContent makes them; the PID in Pid.
bool TemporarySuffix(const std::string& Suffix, std::string& Pid) {
    const size_t dash = Suffix.find('-');
    Pid = Suffix.substr(0, dash);
    const auto digits = [](const std::string& Text) {
        return !Text.empty() && Text.size() <= 10 &&
               std::all_of(Text.begin(), Text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    return digits(Pid) && Pid[0] != '0' && (dash == std::string::npos || digits(Suffix.substr(dash + 1)));
}

} // namespace

std::vector<std::string> RemoveAbandonedReplacements(const std::string& Path) {
    std::vector<std::string> removed;
    const size_t slash = Path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : Path.substr(0, slash);
    const std::string prefix = Path.substr(slash == std::string::npos ? 0 : slash + 1) + ".new-";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return removed;
    const std::string self = std::to_string(::getpid());
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        std::string pid;
        if (name.compare(0, prefix.size(), prefix) == 0 && TemporarySuffix(name.substr(prefix.size()), pid) &&
            pid != self)
            names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        std::string pid;
        TemporarySuffix(name.substr(prefix.size()), pid);
        const std::string path = folder + "/" + name;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || RunsThisProgram(pid)) continue;
        if (::unlink(path.c_str()) == 0) removed.push_back(path);
    }
    return removed;
}

bool NameTaken(const std::string& Path) { return Exists(Path); }

bool FolderWritable(const std::string& Path) {
    return IsFolder(Path) && ::access(Path.c_str(), W_OK | X_OK) == 0;
}

bool FileDelete(const char* Name) {
    if (Unnamed(Name)) return false;
    return ::unlink(ResolvePath(Name).c_str()) == 0;
}

void FileClose(int32_t Handle) {
    if (Handle >= 0) ::close(Handle);
}

void FileFlush(int32_t Handle) {
    if (Handle >= 0) ::fsync(Handle);
}

int32_t FileWrite(int32_t Handle, const void* Buffer, int32_t Count) {
    if (Handle < 0 || Count <= 0 || !Buffer) return 0;
    const char* p = static_cast<const char*>(Buffer);
    int32_t done = 0;
    while (done < Count) {
        ssize_t n = Retry([&] { return ::write(Handle, p + done, static_cast<size_t>(Count - done)); });
        if (n <= 0) break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

int32_t FileRead(int32_t Handle, void* Buffer, int32_t Count) {
    if (Handle < 0 || Count <= 0 || !Buffer) return 0;
    char* p = static_cast<char*>(Buffer);
    int32_t done = 0;
    while (done < Count) {
        ssize_t n = Retry([&] { return ::read(Handle, p + done, static_cast<size_t>(Count - done)); });
        if (n <= 0) break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

size_t FileReadScatter(int32_t Handle, const FileSpan* Spans, size_t Count) {
    if (Handle < 0 || !Spans) return 0;
    // Linux takes at most this many pieces in one readv.
    constexpr size_t MaxPerCall = 1024;
    std::vector<iovec> batch;
    batch.reserve(std::min(Count, MaxPerCall));
    size_t done = 0, span = 0, offset = 0; // the next byte goes to Spans[span] at offset
    while (true) {
        while (span < Count && offset == Spans[span].Count)
            ++span, offset = 0;
        if (span == Count) break;
        batch.clear();
        for (size_t i = span; i < Count && batch.size() < MaxPerCall; ++i) {
            const size_t skip = i == span ? offset : 0;
            if (Spans[i].Count > skip)
                batch.push_back({static_cast<char*>(Spans[i].Buffer) + skip, Spans[i].Count - skip});
        }
        ssize_t n = Retry([&] { return ::readv(Handle, batch.data(), static_cast<int>(batch.size())); });
        if (n <= 0) break;
        done += size_t(n);
        // A short read stops anywhere, even inside a span.
        for (size_t left = size_t(n); left > 0;) {
            const size_t step = std::min(left, Spans[span].Count - offset);
            left -= step;
            offset += step;
            if (offset == Spans[span].Count) ++span, offset = 0;
        }
    }
    return done;
}

int32_t FileSeek(int32_t Handle, int32_t Pos) {
    if (Handle < 0) return -1;
    off_t r = ::lseek(Handle, static_cast<off_t>(Pos), SEEK_SET);
    return r < 0 ? -1 : static_cast<int32_t>(r);
}

int32_t FileSize(int32_t Handle) {
    struct stat st;
    if (Handle < 0 || ::fstat(Handle, &st) != 0) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(st.st_size)));
}

int32_t FilePos(int32_t Handle) {
    if (Handle < 0) return -1;
    off_t r = ::lseek(Handle, 0, SEEK_CUR);
    return r < 0 ? -1 : static_cast<int32_t>(r);
}

} // namespace os
