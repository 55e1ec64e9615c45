// Where an installed game finds its content: the working folder when it holds "Data", else the
// program's own folder or <prefix>/share/<program> beside its bin/ folder. An installed game then
// works in the user's state folder, where its log and screenshots go. Depends on the OS layer.
#include <cstdlib>
#include <string>

#include "orvex/orvex.h"
#include "os/os.h"

namespace {
// $XDG_STATE_HOME when it is an absolute path, else ~/.local/state.
std::string StateHome() {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/state";
    return {};
}
} // namespace

std::string OrvexFindData() {
    if (os::IsFolder(os::ResolvePath("Data"))) return {};
    const std::string exe = os::ExecutablePath();
    const size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return {};
    const std::string folder = exe.substr(0, slash), program = exe.substr(slash + 1);
    std::string root;
    for (const std::string& candidate : {folder, folder + "/../share/" + program})
        if (os::IsFolder(os::ResolvePath((candidate + "/Data").c_str()))) {
            root = candidate;
            break;
        }
    if (root.empty()) return {};
    os::SetDataRoot(root);
    const std::string home = StateHome();
    if (!home.empty() && os::MakeFolders(home + "/" + program)) os::ChangeFolder(home + "/" + program);
    return root;
}
