// The game's frame drawn two ways in a 1024 by 768 window with the generated content: the level
// call by call in immediate mode (DrawLevel, DrawHero, the sky first) and from compiled batches
// (the game's way, the sky last). Every pixel of the two must agree, for the play frame on level
// l1, for a level with every cell filled, and for the start-up frame with the menu.
#include <filesystem>
#include <ostream>
#include <vector>

#include "gl_support.h"
#include "vx_3d.h"
#include "vx_batch.h"
#include "vx_main.h"
#include "vx_var.h"

using namespace testing_support;

namespace {

std::string BuildData() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/Data";
}

void ShowPlay() {
    LoadLevel("Data\\Levels\\l1");
    HeroX = 5.7f;
    HeroVisible = true;
    NewClicked = true;
    MenuVisible = MenuActive = MenuShowing = MenuHiding = false;
}

// Every code in turn, so each kind of cell follows each other kind somewhere: cubes inherit the
// material of the mesh before them, ropes the texture and coordinate of the cell before them.
void ShowFull() {
    ShowPlay();
    const uint8_t codes[6] = {CellBrick, CellClay, CellLadder, CellRope, CellChest, CellRope};
    for (size_t i = 0; i < sizeof(LevelCells); ++i)
        LevelCells[i] = codes[(i + i / 7) % 6];
}

void ShowMenu() {
    LoadLevel("Data\\Levels\\l0");
    HeroVisible = false;
    MenuVisible = MenuActive = MenuShowing = true;
    for (int n = 1; n <= 5; ++n)
        MenuOffset[n] = 0;
}

struct TFrameCase {
    const char* Name;
    void (*Show)();
};
void PrintTo(const TFrameCase& Case, std::ostream* Out) { *Out << Case.Name; }

class GameFrameTest : public GLTest, public ::testing::WithParamInterface<TFrameCase> {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (!std::filesystem::is_directory(BuildData())) GTEST_SKIP() << "this build has no content";
        std::filesystem::create_directory_symlink(BuildData(), "Data");
        OpenWindow(1024, 768);
        GameLoad();
        GameFPS = 50;
    }

    // The frame's pixels, read before the swap. Two frames are drawn: the second inherits the
    // material the first left, as every frame of the running game does.
    std::vector<uint8_t> Frame(bool Batched) {
        LevelBatched = Batched;
        std::vector<uint8_t> rgb(size_t(1024) * 768 * 3);
        for (int i = 0; i < 2; ++i) {
            GameRender();
            if (i == 1) {
                glPixelStorei(GL_PACK_ALIGNMENT, 1);
                glReadPixels(0, 0, 1024, 768, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
            }
            OGL->Swap();
        }
        LevelBatched = true;
        return rgb;
    }
};

} // namespace

TEST_P(GameFrameTest, BatchesDrawEveryPixelAsTheCallByCallFrame) {
    GetParam().Show();
    const std::vector<uint8_t> plain = Frame(false), batched = Frame(true), again = Frame(false);
    ASSERT_EQ(plain, again) << "the plain frame is not repeatable";
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < plain.size(); i += 3)
        if (plain[i] != batched[i] || plain[i + 1] != batched[i + 1] || plain[i + 2] != batched[i + 2])
            if (differing++ == 0) first = i / 3;
    EXPECT_EQ(differing, 0u) << "first at x " << first % 1024 << ", y " << 767 - first / 1024;
    // Not a blank frame: the level's cells and the sky both show.
    size_t distinct = 0;
    for (size_t i = 3; i < plain.size(); i += 3)
        distinct += plain[i] != plain[i - 3];
    EXPECT_GT(distinct, plain.size() / 30);
}

INSTANTIATE_TEST_SUITE_P(Frames, GameFrameTest,
                         ::testing::Values(TFrameCase{"PlayOnLevel1", ShowPlay},
                                           TFrameCase{"EveryCellFilled", ShowFull},
                                           TFrameCase{"StartUpWithMenu", ShowMenu}),
                         [](const ::testing::TestParamInfo<TFrameCase>& Info) { return Info.param.Name; });
