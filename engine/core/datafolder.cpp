// Where an installed game finds its content: the working folder when it holds "Data", else the
// program's own folder or <prefix>/share/<program> beside its bin/ folder. An installed game then
// works in the user's state folder, where its log and screenshots go. Depends on the OS layer.
#include <cstdlib>
#include <string>

#include "core/eng.h"
#include "orvex/orvex.h"
#include "os/os.h"

namespace {
std::string StateNote;

// An environment variable's value when it is an absolute path, with Tail; else empty.
std::string AbsoluteFrom(const char* Variable, const char* Tail) {
    const char* value = std::getenv(Variable);
    return value && value[0] == '/' ? std::string(value) + Tail : std::string();
}
} // namespace

const std::string& StateFolderNote() { return StateNote; }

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
    // $XDG_STATE_HOME/PROGRAM, else ~/.local/state/PROGRAM; when the first cannot be made the
    // second serves, and failing both the working folder stays. The log, not open yet, is told
    // where things went by StateFolderNote.
    const std::string xdg = AbsoluteFrom("XDG_STATE_HOME", ("/" + program).c_str());
    const std::string home = AbsoluteFrom("HOME", ("/.local/state/" + program).c_str());
    std::string reason;
    StateNote.clear();
    for (const std::string& folder : {xdg, home}) {
        if (folder.empty()) continue;
        std::string why;
        if (os::MakeFolders(folder, why) && os::ChangeFolder(folder)) break;
        if (StateNote.empty()) StateNote = "State folder " + folder + " cannot be made (" + why + ")";
    }
    if (!StateNote.empty()) StateNote += ": the log and screenshots go to " + os::WorkingFolder();
    return root;
}
