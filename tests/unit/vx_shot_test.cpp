// The game's screenshot names: the first free number, where a name taken by anything (a file, a
// folder, a link that leads nowhere) counts as taken, and the end of the numbers.
#include <gtest/gtest.h>

#include <filesystem>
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

} // namespace
