// Folders of the running program: where its executable lies, and making and entering the user's
// own folders.
// Depends on <sys/stat.h> and <unistd.h>.
#include "os/os.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace os {

std::string ExecutablePath() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0) return {};
    return std::string(buffer, static_cast<size_t>(n));
}

bool IsFolder(const std::string& Path) {
    struct stat st;
    return ::stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeFolders(const std::string& Path) {
    std::string reason;
    return MakeFolders(Path, reason);
}

bool MakeFolders(const std::string& Path, std::string& Reason) {
    if (Path.empty()) {
        Reason = std::strerror(ENOENT);
        return false;
    }
    for (size_t pos = 1; pos <= Path.size(); ++pos) {
        if (pos != Path.size() && Path[pos] != '/') continue;
        const std::string part = Path.substr(0, pos);
        // Folders the program makes for its user are the user's alone.
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            Reason = std::strerror(errno);
            return false;
        }
    }
    if (IsFolder(Path)) return true;
    Reason = std::strerror(ENOTDIR);
    return false;
}

bool ChangeFolder(const std::string& Path) { return ::chdir(Path.c_str()) == 0; }

std::string WorkingFolder() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof(buffer)) ? std::string(buffer) : std::string();
}

} // namespace os
