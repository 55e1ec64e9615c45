// The game's screenshot names: the first free number, where a name taken by anything (a file, a
// folder, a link that leads nowhere) counts as taken, and the end of the numbers; and their
// folder, the user's state folder when the working folder cannot be written.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "test_support.h"
#include "vx_shot.h"

using namespace testing_support;

namespace {

// Checks NextScreenShotName against real directory entries. One parameterised test occupies the
// first number in each of four ways and expects the second. The other test fills the whole range
// except one number, then closes that gap and expects failure. Both rely on each call looking at
// the directory afresh.
enum class Taker { File, Folder, DanglingLink, LinkToFolder };

struct TakenCase {
    const char* what;
    Taker taker;
};

void Take(const std::string& Name, Taker How) {
    switch (How) {
    case Taker::File: WriteFile(Name, "x"); break;
    case Taker::Folder: std::filesystem::create_directory(Name); break;
    // The target is never created, so a check that follows links, as std::filesystem::exists does,
    // would report this name as free.
    case Taker::DanglingLink: std::filesystem::create_symlink("nowhere/picture.bmp", Name); break;
    case Taker::LinkToFolder:
        std::filesystem::create_directory("elsewhere");
        std::filesystem::create_directory_symlink("elsewhere", Name);
        break;
    }
}

class ScreenShotNameTest : public testing::TestWithParam<TakenCase> {
protected:
    TempDir dir;
};

TEST_P(ScreenShotNameTest, ANameTakenInAnyFormIsSkipped) {
    std::string name;
    ASSERT_TRUE(NextScreenShotName(name));
    EXPECT_EQ(name, "screenshot0001.bmp");

    Take("screenshot0001.bmp", GetParam().taker);
    ASSERT_TRUE(NextScreenShotName(name));
    EXPECT_EQ(name, "screenshot0002.bmp");
}

INSTANTIATE_TEST_SUITE_P(Takers, ScreenShotNameTest,
                         testing::Values(TakenCase{"File", Taker::File}, TakenCase{"Folder", Taker::Folder},
                                         TakenCase{"DanglingLink", Taker::DanglingLink},
                                         TakenCase{"LinkToFolder", Taker::LinkToFolder}),
                         [](const testing::TestParamInfo<TakenCase>& Info) { return Info.param.what; });

TEST(ScreenShotNameEndTest, AGapIsFilledAndNoNameIsLeftAfter9999) {
    TempDir dir;
    for (int n = 1; n <= 9999; ++n) {
        char name[32];
        std::snprintf(name, sizeof(name), "screenshot%04d.bmp", n);
        // Leaves 9998 files and one hole, so a search that only continued after the highest number
        // would miss 4321.
        if (n != 4321) WriteFile(name, "");
    }
    std::string name;
    ASSERT_TRUE(NextScreenShotName(name));
    EXPECT_EQ(name, "screenshot4321.bmp");

    WriteFile("screenshot4321.bmp", "");
    // A marker no search could produce, showing that a failed call leaves its argument untouched.
    name = "unchanged";
    EXPECT_FALSE(NextScreenShotName(name));
    EXPECT_EQ(name, "unchanged");
}

// A working folder that cannot be written sends the screenshots to the state folder, made when
// missing; with no state folder to be had, nothing is offered and the reason says so. The folder
// is made read-only by its mode and, for a user whom modes do not stop (root), by a read-only
// mount onto itself.
TEST(ScreenShotFolderTest, AWorkingFolderThatCannotBeWrittenGivesTheStateFolder) {
    TempDir dir;
    const std::string base = dir.Path();
    EnvVar state("XDG_STATE_HOME", (base + "/state").c_str());
    EnvVar home("HOME", (base + "/home").c_str());
    std::string folder = "unchanged", reason, name;
    ASSERT_TRUE(ScreenShotFolder(folder, reason));
    EXPECT_EQ(folder, "");

    struct ReadOnly {
        std::string Folder;
        bool Mounted = false;
        ~ReadOnly() {
            if (chdir(Folder.c_str()) == 0 && chdir("..") == 0) {}
            if (Mounted) umount2(Folder.c_str(), MNT_DETACH);
            chmod(Folder.c_str(), 0755);
        }
    } readOnly{base + "/share"};
    std::filesystem::create_directory(readOnly.Folder);
    ASSERT_EQ(chmod(readOnly.Folder.c_str(), 0555), 0);
    if (access(readOnly.Folder.c_str(), W_OK) == 0) {
        if (mount(readOnly.Folder.c_str(), readOnly.Folder.c_str(), nullptr, MS_BIND, nullptr) != 0)
            GTEST_SKIP() << "neither the folder's mode nor a read-only mount stops this user";
        readOnly.Mounted = true;
        ASSERT_EQ(mount(nullptr, readOnly.Folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr),
                  0);
    }
    ASSERT_EQ(chdir(readOnly.Folder.c_str()), 0);

    ASSERT_TRUE(ScreenShotFolder(folder, reason));
    EXPECT_EQ(folder, base + "/state/vexmire3d");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    ASSERT_TRUE(NextScreenShotName(folder, name));
    EXPECT_EQ(name, base + "/state/vexmire3d/screenshot0001.bmp");
    {
        EnvVar noState("XDG_STATE_HOME", nullptr);
        ASSERT_TRUE(ScreenShotFolder(folder, reason));
        EXPECT_EQ(folder, base + "/home/.local/state/vexmire3d");
    }
    {
        WriteFile(base + "/file", "not a folder");
        EnvVar fileState("XDG_STATE_HOME", (base + "/file").c_str());
        EnvVar noHome("HOME", nullptr);
        EXPECT_FALSE(ScreenShotFolder(folder, reason));
        EXPECT_EQ(folder, "");
        EXPECT_EQ(reason,
                  "the working folder cannot be written, nor " + base + "/file/vexmire3d (Not a directory)");
    }
}

} // namespace
