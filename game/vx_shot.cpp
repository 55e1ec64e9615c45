// The names of the game's screenshots. Depends on the standard library's file-system queries:
// a name counts as taken whatever holds it, a file, a folder or a link to anywhere.
#include "vx_shot.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

bool NextScreenShotName(std::string& Name) {
    for (int32_t n = 1; n <= 9999; ++n) {
        char name[32];
        std::snprintf(name, sizeof(name), "screenshot%04d.bmp", static_cast<int>(n));
        std::error_code error;
        // symlink_status: a link is looked at itself, so one that leads nowhere is taken too.
        const auto status = std::filesystem::symlink_status(name, error);
        if (status.type() != std::filesystem::file_type::not_found) continue;
        Name = name;
        return true;
    }
    return false;
}
