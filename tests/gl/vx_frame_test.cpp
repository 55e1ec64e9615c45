// The game's frame drawn three ways in a 1024 by 768 window with the generated content: the level
// call by call in immediate mode (DrawLevel, DrawHero, the sky first), from compiled batches (the
// game's way, the sky last), and as the frame benchmark's ideal reference draws it (the whole
// level in world space in one buffer, one draw per texture and material). Every pixel of the
// three must agree, for the play frame on level l1, for a level with every cell filled, and for
// the start-up frame with the menu.
#include <orvex/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <vector>

#include <orvex/camera.h>

#include "frame_ideal.h"
#include "gl_support.h"
#include "gpu/gpu.h"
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

// The fly camera, turned to look down at the level from its start.
void ShowFly() {
    ShowPlay();
    FlyMode = 1;
    FlyCameraSetView(D3D.Get(), {17, -10, 20, 15, 20});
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

// The game started in a 1024 by 768 window with the generated content.
class GameWindowTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (!std::filesystem::is_directory(BuildData())) GTEST_SKIP() << "this build has no content";
        std::filesystem::create_directory_symlink(BuildData(), "Data");
        StartGame();
    }
    void TearDown() override {
        IdealFree();
        GLTest::TearDown();
    }
    void StartGame() {
        OpenWindow(1024, 768);
        GameLoad();
        GameFPS = 50;
    }

    // The frame's pixels, read before the swap. Two frames are drawn (the first by First when
    // given): the second inherits the material the first left, as every frame of the running game
    // does.
    std::vector<uint8_t> Frame(bool Batched, void (*World)() = DrawWorld, void (*First)() = nullptr) {
        LevelBatched = Batched;
        std::vector<uint8_t> rgb(size_t(1024) * 768 * 3);
        for (int i = 0; i < 2; ++i) {
            GameRenderWith(i == 0 && First ? First : World);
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

class GameFrameTest : public GameWindowTest, public ::testing::WithParamInterface<TFrameCase> {};

// Whether A and B agree in every pixel, and where the first that does not is.
::testing::AssertionResult SamePixels(const std::vector<uint8_t>& A, const std::vector<uint8_t>& B) {
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < A.size(); i += 3)
        if (A[i] != B[i] || A[i + 1] != B[i + 1] || A[i + 2] != B[i + 2])
            if (differing++ == 0) first = i / 3;
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << differing << " pixels differ, the first at x " << first % 1024 << ", y " << 767 - first / 1024;
}

// Whether A and B are the same picture but for rounding: at most one pixel in 2000 differs, by one
// step in a channel, or more where an edge's pixel went to the other side of it: such pixels are
// one in 10,000 at most and none touches another (a part drawn wrongly shows as a patch).
::testing::AssertionResult SamePictureButRounding(const std::vector<uint8_t>& A,
                                                  const std::vector<uint8_t>& B) {
    constexpr int W = 1024, H = 768;
    std::vector<uint8_t> step(size_t(W) * H);
    size_t differing = 0, edges = 0;
    for (size_t p = 0; p < step.size(); ++p) {
        for (size_t k = 0; k < 3; ++k)
            step[p] = uint8_t(std::max(int(step[p]), std::abs(int(A[p * 3 + k]) - int(B[p * 3 + k]))));
        differing += step[p] > 0;
        edges += step[p] > 1;
    }
    if (differing > step.size() / 2000 || edges > step.size() / 10000)
        return ::testing::AssertionFailure()
               << differing << " pixels differ, " << edges << " by more than one step";
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (step[size_t(y) * W + size_t(x)] <= 1) continue;
            for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, H - 1); ++ny)
                for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, W - 1); ++nx)
                    if ((nx != x || ny != y) && step[size_t(ny) * W + size_t(nx)] > 1)
                        return ::testing::AssertionFailure()
                               << "neighbouring pixels differ by more than a step at x " << x << ", y "
                               << H - 1 - y;
        }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_P(GameFrameTest, BatchesDrawEveryPixelAsTheCallByCallFrame) {
    GetParam().Show();
    const std::vector<uint8_t> plain = Frame(false), batched = Frame(true), again = Frame(false);
    ASSERT_EQ(plain, again) << "the plain frame is not repeatable";
    EXPECT_TRUE(SamePixels(batched, plain));
    // Not a blank frame: the level's cells and the sky both show.
    size_t distinct = 0;
    for (size_t i = 3; i < plain.size(); i += 3)
        distinct += plain[i] != plain[i - 3];
    EXPECT_GT(distinct, plain.size() / 30);
}

// The benchmark's reference is honest only if it draws the game's picture: the frame after a
// game's frame and the frame after an ideal one (each inherits the state the one before left).
// Its meshes stand in world space, where the game's are turned and moved by the matrix: the
// arithmetic rounds in another order, so a few pixels come out one step apart and a few on the
// meshes' edges fall to the other side.
TEST_P(GameFrameTest, TheIdealReferenceDrawsThePixelsOfTheGame) {
    GetParam().Show();
    ASSERT_TRUE(IdealBuild());
    const std::vector<uint8_t> game = Frame(true), ideal = Frame(true, DrawWorldIdeal);
    EXPECT_TRUE(SamePictureButRounding(ideal, game));
    // The game's frame after an ideal one: the ideal leaves the state as the game's level does,
    // so the frames the benchmark times in turn are the game's own.
    EXPECT_TRUE(SamePixels(Frame(true, DrawWorld, DrawWorldIdeal), game));
    // The level's dozens of runs and meshes are a handful of draws.
    EXPECT_LT(IdealDraws(), 20);
}

// Each backend keeps its picture of each frame in the build folder; the gles2 build holds its own
// to the gl1 build's (ORVEX_GL1_FRAMES, when that build has run): on average at most one step in
// 255, and at most 0.5 % of the pixels more than 8 steps off in a channel.
class BackendFrameTest : public GameFrameTest {};

TEST_P(BackendFrameTest, TheOtherBackendDrawsTheSamePicture) {
    GetParam().Show();
    const std::vector<uint8_t> game = Frame(true);
    FlyMode = 0;
    std::filesystem::create_directories(ORVEX_FRAMES);
    const std::string name = std::string(GetParam().Name) + ".rgb";
    std::ofstream(std::string(ORVEX_FRAMES) + "/" + gpu::Backend() + "-" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(game.data()), std::streamsize(game.size()));
    if (std::string(gpu::Backend()) == "gl1") return;
    std::ifstream file(std::string(ORVEX_GL1_FRAMES) + "/gl1-" + name, std::ios::binary);
    if (!file) GTEST_SKIP() << "no picture of the gl1 build in " << ORVEX_GL1_FRAMES;
    const std::vector<uint8_t> reference((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
    ASSERT_EQ(reference.size(), game.size());
    double sum = 0;
    size_t off = 0;
    for (size_t p = 0; p < game.size(); p += 3) {
        int worst = 0;
        for (size_t k = 0; k < 3; ++k) {
            const int d = std::abs(int(game[p + k]) - int(reference[p + k]));
            sum += d;
            worst = std::max(worst, d);
        }
        off += worst > 8;
    }
    const double mean = sum / double(game.size()), share = 100.0 * double(off) / double(game.size() / 3);
    RecordProperty("MeanDifference", std::to_string(mean));
    RecordProperty("PercentOffBy8", std::to_string(share));
    EXPECT_LE(mean, 1.0) << "mean difference " << mean << " steps, " << share
                         << " % of pixels off by more than 8";
    EXPECT_LE(share, 0.5) << "mean difference " << mean << " steps, " << share
                          << " % of pixels off by more than 8";
}

// A second window's context hands out buffer names from the start again: a name the level's
// batches held in the first is another buffer now, not theirs.
TEST_F(GameWindowTest, BatchesOfAnEarlierWindowAreCompiledAgain) {
    ShowPlay();
    const std::vector<uint8_t> first = Frame(true);
    GLTest::TearDown();
    GLTest::SetUp();
    StartGame();
    std::vector<GLuint> names(64);
    glGenBuffers(GLsizei(names.size()), names.data());
    const std::vector<uint8_t> zeros(1 << 20);
    for (GLuint name : names) {
        glBindBuffer(GL_ARRAY_BUFFER, name);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(zeros.size()), zeros.data(), GL_STATIC_DRAW);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ShowPlay();
    const std::vector<uint8_t> batched = Frame(true), plain = Frame(false);
    glDeleteBuffers(GLsizei(names.size()), names.data());
    EXPECT_TRUE(SamePixels(batched, plain));
    EXPECT_TRUE(SamePixels(batched, first));
}

INSTANTIATE_TEST_SUITE_P(Frames, GameFrameTest,
                         ::testing::Values(TFrameCase{"PlayOnLevel1", ShowPlay},
                                           TFrameCase{"EveryCellFilled", ShowFull},
                                           TFrameCase{"StartUpWithMenu", ShowMenu}),
                         [](const ::testing::TestParamInfo<TFrameCase>& Info) { return Info.param.Name; });

INSTANTIATE_TEST_SUITE_P(Frames, BackendFrameTest,
                         ::testing::Values(TFrameCase{"PlayOnLevel1", ShowPlay},
                                           TFrameCase{"EveryCellFilled", ShowFull},
                                           TFrameCase{"StartUpWithMenu", ShowMenu},
                                           TFrameCase{"FlyCamera", ShowFly}),
                         [](const ::testing::TestParamInfo<TFrameCase>& Info) { return Info.param.Name; });
