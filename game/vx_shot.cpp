// The names and the folder of the game's screenshots. Depends on the standard library's
// file-system queries (a name counts as taken whatever holds it: a file, a folder or a link to
// anywhere) and the engine's folder functions.
#include "vx_shot.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <orvex/orvex.h>

bool NextScreenShotName(const std::string& Folder, std::string& Name) {
    const std::string prefix = Folder.empty() ? Folder : Folder + "/";
    for (int32_t n = 1; n <= 9999; ++n) {
        char name[32];
        std::snprintf(name, sizeof(name), "screenshot%04d.bmp", static_cast<int>(n));
        std::error_code error;
        // symlink_status: a link is looked at itself, so one that leads nowhere is taken too.
        const auto status = std::filesystem::symlink_status(prefix + name, error);
        if (status.type() != std::filesystem::file_type::not_found) continue;
        Name = prefix + name;
        return true;
    }
    return false;
}

bool NextScreenShotName(std::string& Name) { return NextScreenShotName("", Name); }

bool ScreenShotFolder(std::string& Folder, std::string& Reason) {
    Folder.clear();
    if (FolderWritable(".")) return true;
    Reason = "the working folder cannot be written";
    for (auto [variable, tail] :
         {std::pair{"XDG_STATE_HOME", "/vexmire3d"}, {"HOME", "/.local/state/vexmire3d"}}) {
        const char* base = std::getenv(variable);
        if (!base || base[0] != '/') continue;
        const std::string folder = base + std::string(tail);
        std::string why;
        if (FolderMake(folder, why) && FolderWritable(folder)) {
            Folder = folder;
            return true;
        }
        Reason += ", nor " + folder + " (" + (why.empty() ? "Permission denied" : why) + ")";
    }
    return false;
}
