// The game's rules without a window: the menu's slide and hover arithmetic, the hero's movement
// over the grid, RoundCell, the level loader, the camera toggle, the load action and the
// heads-up number format.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/inp.h"
#include "orvex/camera.h"
#include "orvex/orvex.h"
#include "test_support.h"
#include "vx_3d.h"
#include "vx_game.h"
#include "vx_gui.h"
#include "vx_pad.h"
#include "vx_main.h"
#include "vx_menu.h"
#include "vx_save.h"
#include "vx_var.h"

using namespace testing_support;

namespace {

// The engine on the headless platform, with the devices started, in a private folder.
class GameTest : public testing::Test {
protected:
    void SetUp() override {
        OrvexStartup("XLOG.txt");
        auto* inp = static_cast<TInp*>(Inp.Get());
        ASSERT_TRUE(inp->MouseStartup());
        ASSERT_TRUE(inp->KeyboardStartup());
        ResetGameVariables();
        std::fill(std::begin(LevelCells), std::end(LevelCells), 0);
    }
    void TearDown() override { OrvexShutdown(); }

    void Mouse(int32_t x, int32_t y, uint8_t button = 0) {
        Platform->PostMove(x, y);
        for (int i = 0; i < 3; ++i)
            Platform->PostButton(i, button == i + 1);
        Platform->DispatchAll();
    }
    /// The keyboard with exactly these keys held.
    void Keys(const std::vector<uint8_t>& held) {
        Platform->PostKeysHeld(held);
        Platform->DispatchAll();
    }
    std::vector<int32_t> Offsets() const { return {MenuOffset + 1, MenuOffset + 6}; }

    TempDir Dir;
    os::HeadlessPlatform* Platform = UseHeadlessPlatform();
};

void SetCell(int32_t x, int32_t y, uint8_t code) { LevelCells[(y - 1) * 32 + (x - 1)] = code; }

bool LogHas(const std::string& Text) {
    for (const std::string& line : ReadLogLines("XLOG.txt"))
        if (Unstamped(line).find(Text) != std::string::npos) return true;
    return false;
}

} // namespace

TEST_F(GameTest, MenuSlidesInWithTheExactOffsets) {
    Mouse(0, 0);
    std::vector<std::vector<int32_t>> history;
    for (int update = 1; update <= 60; ++update) {
        MenuUpdate();
        history.push_back(Offsets());
    }
    // Each button falls by 6 per update until below 4, passing its odd offset on the way.
    const int32_t start[5] = {250, 270, 290, 310, 330};
    const int32_t passing[5] = {-2, 0, 2, -2, 0};
    for (int b = 0; b < 5; ++b) {
        const int steps = (start[b] - passing[b]) / 6; // updates until the passing offset
        for (int k = 1; k <= steps; ++k)
            EXPECT_EQ(history[k - 1][b], start[b] - 6 * k) << "button " << b + 1;
        EXPECT_EQ(history[steps - 1][b], passing[b]);
        for (size_t k = steps; k < history.size(); ++k)
            EXPECT_EQ(history[k][b], 0) << "button " << b + 1;
    }
    EXPECT_NE(history[53], std::vector<int32_t>(5, 0)); // the 54th update: button 5 still at 6
    EXPECT_EQ(history[54], std::vector<int32_t>(5, 0)); // all rest from the 55th
    EXPECT_TRUE(MenuShowing);
    EXPECT_TRUE(MenuVisible);
}

TEST_F(GameTest, AClickAtRestSlidesTheMenuOutAndEndsItAfter57Updates) {
    Mouse(0, 0);
    for (int update = 0; update < 60; ++update)
        MenuUpdate();
    Mouse(900, 420, 1); // options
    MenuUpdate();
    EXPECT_TRUE(OptionsClicked);
    EXPECT_TRUE(MenuHiding);
    OptionsClicked = false; // as the update procedure does
    Mouse(0, 0);
    // The click's update already moved nothing: the slide starts with the next one.
    std::vector<int32_t> button1;
    int updates = 0;
    while (MenuVisible && updates < 100) {
        MenuUpdate();
        button1.push_back(MenuOffset[1]);
        ++updates;
    }
    EXPECT_EQ(updates, 57); // the 57th update after the click's own ends the menu
    EXPECT_FALSE(MenuActive);
    EXPECT_EQ(MenuOffset[5], 330);
    // Button 1 reaches its limit and then alternates between it and 6 beyond.
    const std::vector<int32_t> tail = {246, 252, 250, 256, 250};
    ASSERT_GE(button1.size(), 47u);
    EXPECT_EQ(std::vector<int32_t>(button1.begin() + 40, button1.begin() + 45), tail);
}

TEST_F(GameTest, AClickDuringTheSlideInReversesIt) {
    Mouse(0, 0);
    for (int update = 0; update < 10; ++update)
        MenuUpdate();
    EXPECT_EQ(MenuOffset[5], 330 - 60);
    Mouse(900, 270, 1); // new
    MenuUpdate();
    EXPECT_TRUE(NewClicked);
    EXPECT_TRUE(LevelSwitchPending);
    EXPECT_EQ(MenuOffset[5], 330 - 66); // the animation of this update still ran first
    MenuUpdate();
    EXPECT_EQ(MenuOffset[5], 330 - 60);
}

// A click that goes down and up between two updates, as a quick user or a test tool makes it:
// the menu, which reads the mouse once an update, takes it as the press it was.
TEST_F(GameTest, AClickQuickerThanAnUpdateClicksTheMenu) {
    Mouse(0, 0);
    for (int update = 0; update < 60; ++update)
        MenuUpdate();
    Platform->PostMove(900, 320); // load
    Platform->PostButton(0, true);
    Platform->PostButton(0, false);
    Platform->DispatchAll();
    MenuUpdate();
    EXPECT_TRUE(LoadClicked);
    EXPECT_TRUE(MenuHiding);
    // Once: the next update finds the button up.
    LoadClicked = false;
    MenuUpdate();
    EXPECT_FALSE(LoadClicked);
}

TEST_F(GameTest, HoverBandsColumnsAndButtons) {
    struct Case {
        int32_t X, Y;
        uint8_t Button;
        int Hovered; // 0 none
        bool Clicked;
    };
    const Case cases[] = {
        {780, 270, 1, 0, false}, {781, 256, 0, 1, false}, {999, 294, 0, 1, false}, {1000, 294, 1, 0, false},
        {800, 295, 1, 0, false}, {800, 300, 1, 0, false}, {800, 305, 1, 0, false}, {800, 306, 0, 2, false},
        {900, 420, 2, 4, false}, // the right button only highlights
        {900, 470, 3, 5, false}, {900, 470, 1, 5, true},
    };
    for (const Case& c : cases) {
        ResetGameVariables();
        Mouse(c.X, c.Y, c.Button);
        MenuUpdate();
        for (int n = 1; n <= 5; ++n)
            EXPECT_EQ(MenuHover[n], n == c.Hovered ? 1 : 0) << c.X << "," << c.Y << " button " << n;
        const bool anyClick = NewClicked || LoadClicked || SaveClicked || OptionsClicked || ExitClicked;
        EXPECT_EQ(anyClick, c.Clicked) << c.X << "," << c.Y;
        EXPECT_EQ(MenuHiding, c.Clicked);
    }
}

TEST_F(GameTest, RoundCellTiesToEven) {
    const std::pair<float, int32_t> cases[] = {{2.5f, 2}, {3.5f, 4}, {-0.5f, 0}, {9.5f, 10},
                                               {4.4f, 4}, {4.6f, 5}, {0.9f, 1},  {32.1f, 32}};
    for (auto [v, expected] : cases)
        EXPECT_EQ(RoundCell(v), expected) << v;
}

TEST_F(GameTest, HeroMovementRules) {
    struct Case {
        const char* Name;
        float X, Y;
        std::vector<uint8_t> Keys;
        std::vector<std::pair<int32_t, int32_t>> Ladders;
        int Updates;
        float ExpectX, ExpectY;
    };
    const Case cases[] = {
        {"left at the bound", 1.0f, 5.0f, {KEY_LEFT}, {}, 5, 1.0f, 5.0f},
        {"left one step past the bound", 1.05f, 5.0f, {KEY_LEFT}, {}, 5, 0.95f, 5.0f},
        {"right one step past the bound", 31.95f, 5.0f, {KEY_RIGHT}, {}, 5, 32.05f, 5.0f},
        {"walks through anything", 10.0f, 5.0f, {KEY_RIGHT}, {}, 10, 11.0f, 5.0f},
        {"up without a ladder", 4.0f, 10.0f, {KEY_UP}, {}, 5, 4.0f, 10.0f},
        {"up a ladder and out over its top", 4.0f, 10.0f, {KEY_UP}, {{4, 10}}, 30, 4.0f, 9.0f},
        {"up a two-cell ladder", 4.0f, 10.0f, {KEY_UP}, {{4, 10}, {4, 9}}, 30, 4.0f, 8.0f},
        {"up with the ladder only below", 4.0f, 9.0f, {KEY_UP}, {{4, 10}}, 5, 4.0f, 9.0f},
        {"down onto a ladder below", 4.0f, 9.0f, {KEY_DOWN}, {{4, 10}}, 5, 4.0f, 9.5f},
        {"column rounds to the ladder", 4.4f, 10.0f, {KEY_UP}, {{4, 10}}, 1, 4.4f, 9.9f},
        {"column rounds past the ladder", 4.6f, 10.0f, {KEY_UP}, {{4, 10}}, 1, 4.6f, 10.0f},
        {"left and up together", 4.0f, 10.0f, {KEY_LEFT, KEY_UP}, {{4, 10}}, 1, 3.9f, 9.9f},
        {"no descent from the bottom row", 4.0f, 22.0f, {KEY_DOWN}, {}, 5, 4.0f, 22.0f},
        // A ladder reaching the top row ends at the field's edge: the hero stops where its row
        // rounds to 0 and never climbs out onto the ceiling strip of row 0.
        {"up a ladder in the top row", 4.0f, 2.0f, {KEY_UP}, {{4, 2}, {4, 1}}, 40, 4.0f, 0.5f},
        {"no climb-out above row 1", 4.0f, 0.5f, {KEY_UP}, {{4, 1}}, 10, 4.0f, 0.5f},
    };
    for (const Case& c : cases) {
        std::fill(std::begin(LevelCells), std::end(LevelCells), 0);
        for (auto [x, y] : c.Ladders)
            SetCell(x, y, CellLadder);
        HeroX = c.X;
        HeroY = c.Y;
        Keys(c.Keys);
        for (int i = 0; i < c.Updates; ++i)
            HeroUpdate();
        EXPECT_NEAR(HeroX, c.ExpectX, 1e-4) << c.Name;
        EXPECT_NEAR(HeroY, c.ExpectY, 1e-4) << c.Name;
    }
}

TEST_F(GameTest, ClimbingStopsWhereTheRowRoundsPastTheLadderWithoutAClimbOut) {
    // A ladder with a ladder above it never triggers the climb-out; without one the hero ends
    // exactly on the row above, never beyond it.
    SetCell(4, 10, CellLadder);
    HeroX = 4.0f;
    HeroY = 10.0f;
    Keys({KEY_UP});
    float previous = HeroY;
    for (int i = 0; i < 40; ++i) {
        HeroUpdate();
        EXPECT_LE(HeroY, previous);
        EXPECT_GE(HeroY, 9.0f);
        previous = HeroY;
    }
    EXPECT_EQ(HeroY, 9.0f);
}

TEST_F(GameTest, LevelSwitchLoadsTheFirstLevelOnce) {
    std::string level(704, '\0');
    level[(3 - 1) * 32 + (6 - 1)] = CellStart;
    std::filesystem::create_directories("Data/Levels");
    WriteFile("Data/Levels/l1.txtx", level);
    LevelSwitchPending = true;
    HeroUpdate();
    EXPECT_TRUE(HeroVisible);
    EXPECT_FALSE(LevelSwitchPending);
    EXPECT_EQ(HeroX, 6.0f);
    EXPECT_EQ(HeroY, 3.0f);
}

TEST_F(GameTest, LevelLoaderCases) {
    auto write = [](const std::string& name, const std::vector<std::pair<int, uint8_t>>& bytes, size_t size) {
        std::string data(size, '\0');
        for (auto [index, code] : bytes)
            data[index] = static_cast<char>(code);
        WriteFile(name + ".txtx", data);
    };
    auto at = [](int x, int y) { return (y - 1) * 32 + (x - 1); };

    write("only", {{at(7, 20), CellStart}}, 704);
    LoadLevel("only");
    EXPECT_EQ(HeroX, 7.0f);
    EXPECT_EQ(HeroY, 20.0f);

    write("two", {{at(3, 2), CellStart}, {at(10, 1), CellStart}}, 704);
    LoadLevel("two");
    EXPECT_EQ(HeroX, 3.0f); // row 2 is scanned after row 1: the last one wins
    EXPECT_EQ(HeroY, 2.0f);

    write("none", {{0, CellBrick}, {703, CellChest}}, 704);
    HeroX = 12.5f;
    LoadLevel("none");
    EXPECT_EQ(HeroX, 12.5f);
    EXPECT_EQ(LevelCell(1, 1), CellBrick);
    EXPECT_EQ(LevelCell(32, 22), CellChest);

    // Outside the grid every cell is empty.
    for (auto [x, y] : {std::pair{0, 1}, {33, 1}, {1, 0}, {1, 23}, {-5, -5}})
        EXPECT_EQ(LevelCell(x, y), 0);
}

// A damaged level file is refused whole, with a line that says why: the grid and the hero stay.
TEST_F(GameTest, DamagedLevelFilesAreRefused) {
    std::string bad(704, '\0');
    bad[32 + 1] = 'A';
    const std::pair<const char*, std::string> cases[] = {
        {"short", std::string(100, '\0')},    {"long", std::string(705, '\0')},          {"empty", ""},
        {"a byte that is no cell code", bad}, {"code 6", std::string(703, '\0') + '\6'},
    };
    const char* reasons[] = {"has 100 bytes, not 704", "has 705 bytes, not 704", "has 0 bytes, not 704",
                             "holds the byte 65 in column 2, row 2, which is no cell code",
                             "holds the byte 6 in column 32, row 22, which is no cell code"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::fill(std::begin(LevelCells), std::end(LevelCells), CellClay);
        HeroX = 4.5f, HeroY = 7.5f;
        WriteFile("damaged.txtx", cases[i].second);
        EXPECT_FALSE(LoadLevel("damaged")) << cases[i].first;
        EXPECT_EQ(LevelCell(1, 1), CellClay) << cases[i].first;
        EXPECT_EQ(LevelCell(32, 22), CellClay) << cases[i].first;
        EXPECT_EQ(HeroX, 4.5f);
        EXPECT_TRUE(LogHas(std::string("Game    : Level file damaged.txtx ") + reasons[i] + ": not loaded"))
            << cases[i].first;
    }
    EXPECT_FALSE(LoadLevel("missing"));
    EXPECT_TRUE(LogHas("Game    : Level file missing.txtx is missing: not loaded"));
    std::filesystem::create_directory("folder.txtx");
    EXPECT_FALSE(LoadLevel("folder"));
    EXPECT_TRUE(LogHas("Game    : Level file folder.txtx is not a regular file: not loaded"));
}

// New with a damaged first level: no play begins (nothing would be saved), and a window says so.
TEST_F(GameTest, NewWithADamagedLevelKeepsTheMenu) {
    std::filesystem::create_directories("Data/Levels");
    WriteFile("Data/Levels/l1.txtx", std::string(10, '\1'));
    for (int32_t rules : {RulesWalk, RulesArcade}) {
        GameSettings.Rules = rules;
        NewClicked = PlayStarted = LevelSwitchPending = true;
        HeroUpdate();
        EXPECT_FALSE(NewClicked) << rules;
        EXPECT_FALSE(PlayStarted) << rules;
        EXPECT_FALSE(HeroVisible) << rules;
        EXPECT_TRUE(GuiWindowOpen()) << rules;
        GuiDismiss();
    }
    GameSettings = TSettings();
    EXPECT_TRUE(LogHas("Game    : Level file Data\\Levels\\l1.txtx has 10 bytes, not 704: not loaded"));
    EXPECT_TRUE(LogHas("Game    : Level file Data\\Levels\\a1.txtx is missing: not loaded"));
}

TEST(GeneralFloatFormat, Table) {
    const std::pair<double, const char*> cases[] = {
        {7.0, "7"},
        {double(6.9f), "6.90000009536743"},
        {double(0.1f), "0.100000001490116"},
        {-2.5, "-2.5"},
        {0.0, "0"},
        {1e20, "1E20"},
        {1.5e-7, "1.5E-7"},
        {123456.0, "123456"},
        {double(32.05f), "32.0499992370605"},
    };
    for (auto [value, text] : cases)
        EXPECT_EQ(FloatToStr(value), text) << value;
}

TEST_F(GameTest, QHeldWithAnArrowHeldTogglesTheCameraOnce) {
    NewClicked = true; // play: the hero update reads the arrows with Once false every update
    FlyMode = 0;
    Mouse(0, 0);
    GameUpdate(); // nothing held: the toggle has seen Q up
    Keys({KEY_LEFT, KEY_Q});
    for (int i = 0; i < 10; ++i)
        GameUpdate();
    EXPECT_EQ(FlyMode, 1);
    Keys({KEY_LEFT});
    GameUpdate();
    EXPECT_EQ(FlyMode, 1);
    Keys({KEY_LEFT, KEY_Q});
    for (int i = 0; i < 10; ++i)
        GameUpdate();
    EXPECT_EQ(FlyMode, 0);
    Keys({});
    GameUpdate();
}

TEST_F(GameTest, LoadPlaysFromTheSavedGame) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string oldValue = old ? old : "";
    setenv("XDG_CONFIG_HOME", (Dir.Path() + "/config").c_str(), 1);
    // The playable level, with its start cell and a ladder from the start row up to row 17.
    std::filesystem::create_directories("Data/Levels");
    std::string l1(704, '\0');
    l1[(21 - 1) * 32 + (3 - 1)] = CellStart;
    for (int row = 18; row <= 21; ++row)
        l1[(row - 1) * 32 + (6 - 1)] = CellLadder;
    WriteFile("Data/Levels/l1.txtx", l1);
    TSavedGame game{1, 6.2f, 17.5f, 1};
    game.FlyViewSaved = true;
    game.FlyX = 3.25f, game.FlyY = -4.5f, game.FlyZ = 12.0f, game.FlyYaw = -37.5f, game.FlyPitch = 12.3f;
    ASSERT_TRUE(WriteSavedGame(game));

    FlyMode = 0;
    Mouse(900, 325, 1); // "load"
    GameUpdate();
    EXPECT_TRUE(HeroVisible);
    EXPECT_FALSE(LevelSwitchPending);
    EXPECT_EQ(HeroX, 6.2f);
    EXPECT_EQ(HeroY, 17.5f);
    EXPECT_EQ(FlyMode, 1);
    EXPECT_EQ(FlyCameraView(D3D.Get()), (TFlyView{3.25f, -4.5f, 12.0f, -37.5f, 12.3f}));
    EXPECT_EQ(LevelCell(6, 18), CellLadder);
    EXPECT_TRUE(MenuHiding);
    // Play goes on from there, and quitting saves where it ended, the fly camera's view with it.
    Mouse(0, 0);
    Keys({KEY_RIGHT});
    GameUpdate();
    Keys({});
    EXPECT_NEAR(HeroX, 6.3f, 1e-5);
    FlyCameraSetView(D3D.Get(), {1.5f, 2.5f, -3.5f, 720.1f, -0.4f});
    GameQuit();
    TSavedGame saved;
    ASSERT_TRUE(ReadSavedGame(saved));
    game.HeroX = HeroX;
    game.FlyX = 1.5f, game.FlyY = 2.5f, game.FlyZ = -3.5f, game.FlyYaw = 720.1f, game.FlyPitch = -0.4f;
    EXPECT_EQ(saved, game);

    // A saved game of the first version has no view: the fly camera stays where it is.
    WriteFile(SavedGamePath(), "vexmire3d savegame 1\nlevel 1\nherox 6.9\nheroy 17\ncamera 1\n");
    ResetGameVariables();
    Mouse(900, 325, 1);
    GameUpdate();
    EXPECT_EQ(HeroX, 6.9f);
    EXPECT_EQ(FlyCameraView(D3D.Get()), (TFlyView{1.5f, 2.5f, -3.5f, 720.1f, -0.4f}));
    FlyMode = 0;
    FlyCameraSetView(D3D.Get(), TFlyView());
    old ? setenv("XDG_CONFIG_HOME", oldValue.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
}

// The heights a level's ladders take the hero to from its start row, and nowhere else: a saved
// game with the hero in the ground row, or above a ladder's reach, is refused.
TEST_F(GameTest, TheHeroReachesTheHeightsItsLaddersLeadTo) {
    // Start row 21 on a floor of row 22; a ladder in column 6 from row 21 up to 18, another in
    // column 20 from row 17 up to 14, and one in column 9 in rows 1 to 5 that none of them reaches.
    for (int row = 18; row <= 21; ++row)
        SetCell(6, row, CellLadder);
    for (int row = 14; row <= 17; ++row)
        SetCell(20, row, CellLadder);
    for (int row = 1; row <= 5; ++row)
        SetCell(9, row, CellLadder);
    const std::pair<float, bool> heights[] = {
        {21.0f, true},  {21.1f, true},  {19.35f, true}, {17.0f, true}, {13.0f, true}, {12.9f, true},
        {22.0f, false}, {21.5f, false}, {12.5f, false}, {5.0f, false}, {0.5f, false},
    };
    for (auto [y, reachable] : heights)
        EXPECT_EQ(HeroCanReach(21.0f, y), reachable) << y;
    // Joined up, the top ladder leads to the field's upper half-row, no higher.
    for (int row = 6; row <= 13; ++row)
        SetCell(9, row, CellLadder);
    EXPECT_TRUE(HeroCanReach(21.0f, 0.4f));
    EXPECT_FALSE(HeroCanReach(21.0f, 0.3f));
    // A ladder into the bottom row ends half a row above it: the hero never stands in row 22
    // unless it starts there.
    SetCell(3, 22, CellLadder);
    SetCell(3, 21, CellLadder);
    EXPECT_TRUE(HeroCanReach(21.0f, 21.6f));
    EXPECT_FALSE(HeroCanReach(21.0f, 22.0f));
    EXPECT_TRUE(HeroCanReach(22.0f, 22.0f));

    // Climbing to every height the rule allows, in the game's own steps, stays inside it.
    std::fill(std::begin(LevelCells), std::end(LevelCells), 0);
    for (int row = 18; row <= 21; ++row)
        SetCell(6, row, CellLadder);
    HeroX = 6.0f, HeroY = 21.0f;
    for (uint8_t key : {KEY_UP, KEY_DOWN}) {
        Keys({key});
        for (int i = 0; i < 60; ++i) {
            HeroUpdate();
            EXPECT_TRUE(HeroCanReach(21.0f, HeroY)) << HeroY;
        }
        Keys({});
    }
}

TEST_F(GameTest, LoadRefusesAHeroWherePlayCannotTakeIt) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string oldValue = old ? old : "";
    setenv("XDG_CONFIG_HOME", (Dir.Path() + "/config").c_str(), 1);
    std::filesystem::create_directories("Data/Levels");
    std::string l1(704, static_cast<char>(CellEmpty));
    l1[(21 - 1) * 32 + (3 - 1)] = CellStart;
    for (int column = 1; column <= 32; ++column)
        l1[(22 - 1) * 32 + (column - 1)] = CellBrick;
    WriteFile("Data/Levels/l1.txtx", l1);
    std::filesystem::create_directories(ConfigFolder());
    WriteFile(SavedGamePath(), "vexmire3d savegame 1\nlevel 1\nherox 6.9\nheroy 22\ncamera 0\n");
    SetCell(10, 10, CellClay); // the start-up level on the screen
    HeroX = 17.0f, HeroY = 11.0f;

    Mouse(900, 325, 1); // "load"
    GameUpdate();
    EXPECT_FALSE(NewClicked || HeroVisible);
    EXPECT_EQ(LevelCell(10, 10), CellClay) << "the start-up level stays";
    EXPECT_EQ(LevelCell(5, 22), CellEmpty);
    EXPECT_EQ(HeroX, 17.0f);
    EXPECT_EQ(HeroY, 11.0f);
    bool logged = false;
    for (const std::string& line : ReadLogLines("XLOG.txt"))
        logged |= Unstamped(line) == "Game    : Saved game " + SavedGamePath() + " is damaged: not loaded";
    EXPECT_TRUE(logged);
    old ? setenv("XDG_CONFIG_HOME", oldValue.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
}

TEST_F(GameTest, NothingIsSavedWithoutAGameInProgress) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string oldValue = old ? old : "";
    setenv("XDG_CONFIG_HOME", (Dir.Path() + "/config").c_str(), 1);
    GameQuit(); // the menu only: no play yet
    EXPECT_FALSE(std::filesystem::exists(SavedGamePath()));
    old ? setenv("XDG_CONFIG_HOME", oldValue.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
}

// The heads-up numbers take the decimal separator of the user's locale; the C locale keeps '.'.
TEST(HeadsUpNumbers, FollowTheLocale) {
    const char* old = std::getenv("LC_ALL");
    const std::string oldValue = old ? old : "";
    const std::pair<const char*, const char*> cases[] = {{"C", "6.90000009536743"},
                                                         {"de_DE.UTF-8", "6,90000009536743"}};
    for (auto [name, text] : cases) {
        setenv("LC_ALL", name, 1);
        UseLocaleNumbers();
        const bool available = std::string(std::setlocale(LC_NUMERIC, nullptr)) == name;
        if (available) {
            EXPECT_EQ(HeroCoordinateText(6.9f), text) << name;
            EXPECT_EQ(HeroCoordinateText(7.0f), "7") << name;
        }
        old ? setenv("LC_ALL", oldValue.c_str(), 1) : unsetenv("LC_ALL");
        std::setlocale(LC_NUMERIC, "C");
        if (!available)
            GTEST_SKIP() << "the locale " << name
                         << " is not installed (scripts/deps.sh generates de_DE.UTF-8)";
    }
}

// Under the arcade rules a level is finished by its last chest: its time is kept as the best
// (written beside the saved game), the next level begins under the message, and after the last
// one the message leads back to the menu.
TEST_F(GameTest, ArcadeLevelsAreFinishedInTurnAndTheBestTimesKept) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string oldValue = old ? old : "";
    setenv("XDG_CONFIG_HOME", (Dir.Path() + "/config").c_str(), 1);
    std::filesystem::create_directories("Data/Levels");
    // Each level: the start in column 3 of the bottom row, one chest two cells right of it, and
    // one in column 1 for level 2.
    for (int n = 1; n <= 3; ++n) {
        std::string cells(704, '\0');
        cells[(21 - 1) * 32 + 2] = CellStart;
        for (int x = 0; x < 32; ++x)
            cells[21 * 32 + x] = CellBrick;
        cells[(21 - 1) * 32 + (n == 2 ? 0 : 4)] = CellChest;
        WriteFile("Data/Levels/a" + std::to_string(n) + ".txtx", cells);
    }
    WriteFile("Data/Levels/l0.txtx", std::string(704, '\0'));
    // What earlier cases in this process left: a pad's directions, a message window.
    PadReset();
    if (GuiWindowOpen()) GuiDismiss();
    struct TPutBack {
        ~TPutBack() { GameSettings = TSettings(); }
    } putBack;
    GameSettings.Rules = RulesArcade;
    NewClicked = PlayStarted = LevelSwitchPending = true;
    MenuActive = MenuVisible = false;
    auto play = [this](uint8_t Key, int Updates) {
        Keys({Key});
        for (int i = 0; i < Updates; ++i)
            HeroUpdate();
        Keys({});
    };
    play(KEY_RIGHT, 14);
    EXPECT_EQ(PlayRules, RulesArcade);
    EXPECT_EQ(Arcade.Chests, 0);
    EXPECT_EQ(LevelCell(5, 21), CellChest);
    play(KEY_RIGHT, 1); // the 15th update takes the hero nearer column 5 than 4
    EXPECT_TRUE(LogHas("Game    : Chest taken in column 5, row 21: 1 of 1"));
    EXPECT_TRUE(LogHas("Game    : Arcade level 1 finished in 0.30 s, best time 0.30 s"));
    EXPECT_EQ(Arcade.Level, 2);
    EXPECT_EQ(LevelCell(1, 21), CellChest);
    EXPECT_EQ(BestTimes.Ms[1], 300);
    TBestTimes written;
    ASSERT_TRUE(ReadBestTimes(written));
    EXPECT_EQ(written.Ms[1], 300);
    // The message stands for 2.5 s: the hero and the clock wait.
    play(KEY_LEFT, 124);
    EXPECT_EQ(HeroX, 3.0f);
    EXPECT_GT(Arcade.Banner, 0);
    play(KEY_LEFT, 1 + 25);
    EXPECT_EQ(Arcade.Level, 3);
    EXPECT_TRUE(LogHas("Game    : Arcade level 2 finished in 0.32 s, best time 0.32 s"));
    play(KEY_RIGHT, 1 + 125 + 15);
    EXPECT_TRUE(LogHas("Game    : Every arcade level is finished"));
    EXPECT_TRUE(Arcade.AllDone);
    play(KEY_RIGHT, 125);
    EXPECT_FALSE(NewClicked);
    EXPECT_FALSE(HeroVisible);
    EXPECT_TRUE(MenuVisible);
    old ? setenv("XDG_CONFIG_HOME", oldValue.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
}
