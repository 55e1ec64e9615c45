// The game with a gamepad, without a window: the menu's highlight and A, the hero walking and
// climbing with the d-pad and the left stick, Y switching the camera once a press, the right
// stick turning the fly camera, and Start bringing the menu back over a game in progress.
#include <gtest/gtest.h>

#include <vector>

#include "core/eng.h"
#include "orvex/input.h"
#include "orvex/orvex.h"
#include "platform/inp.h"
#include "scene/d3d.h"
#include "test_support.h"
#include "vx_3d.h"
#include "vx_game.h"
#include "vx_main.h"
#include "vx_menu.h"
#include "vx_pad.h"
#include "vx_var.h"

using namespace testing_support;

namespace {

class GamePadTest : public testing::Test {
protected:
    void SetUp() override {
        OrvexStartup("XLOG.txt");
        auto* inp = static_cast<TInp*>(Inp.Get());
        ASSERT_TRUE(inp->MouseStartup());
        ASSERT_TRUE(inp->KeyboardStartup());
        ResetGameVariables();
        PadReset();
        FlyMode = 0;
        std::fill(std::begin(LevelCells), std::end(LevelCells), 0);
        Post(os::PadDeviceEvent{0, true, "Pad"});
    }
    void TearDown() override {
        PadReset();
        FlyMode = 0;
        OrvexShutdown();
    }
    void Post(const os::InputEvent& E) {
        Platform->Post(E);
        while (os::Sys().DispatchNext()) {}
    }
    /// A press and release of Button before the next update.
    void Press(int32_t Button) {
        Post(os::PadButtonEvent{0, Button, true});
        Post(os::PadButtonEvent{0, Button, false});
    }
    void Update() {
        PadUpdate();
        MenuUpdate();
    }

    TempDir Dir;
    os::HeadlessPlatform* Platform = UseHeadlessPlatform();
};

void SetCell(int32_t x, int32_t y, uint8_t code) { LevelCells[(y - 1) * 32 + (x - 1)] = code; }

} // namespace

TEST_F(GamePadTest, TheDpadMovesTheMenusHighlightAndAPressesTheLitButton) {
    for (int i = 0; i < 60; ++i)
        Update(); // the menu at rest
    EXPECT_EQ(MenuPadFocus, 0);
    // (button pressed, highlight after it): the first move shows it on "new"; it wraps round.
    const std::pair<int32_t, int32_t> moves[] = {{PAD_DOWN, 1}, {PAD_DOWN, 2}, {PAD_DOWN, 3}, {PAD_UP, 2},
                                                 {PAD_UP, 1},   {PAD_UP, 5},   {PAD_DOWN, 1}};
    for (auto [button, focus] : moves) {
        Press(button);
        Update();
        EXPECT_EQ(MenuPadFocus, focus);
    }
    // The left stick pushed down is one move, however long it stays there.
    Post(os::PadAxisEvent{0, PAD_LEFTY, 30000});
    for (int i = 0; i < 5; ++i)
        Update();
    EXPECT_EQ(MenuPadFocus, 2);
    Post(os::PadAxisEvent{0, PAD_LEFTY, 0});
    Update();
    EXPECT_FALSE(LoadClicked || NewClicked || MenuHiding);

    Press(PAD_UP);
    Update();
    ASSERT_EQ(MenuPadFocus, 1);
    Press(PAD_A);
    Update();
    EXPECT_TRUE(NewClicked);
    EXPECT_TRUE(LevelSwitchPending);
    EXPECT_TRUE(MenuHiding);
    EXPECT_FALSE(PadControls.Confirm) << "the A that pressed a button is not left for a window";
    // A leaving menu leaves the pad alone.
    Press(PAD_DOWN);
    Press(PAD_A);
    Update();
    EXPECT_EQ(MenuPadFocus, 1);
    EXPECT_FALSE(LoadClicked);
}

TEST_F(GamePadTest, APressWithNoHighlightShowsItOnNew) {
    Press(PAD_A);
    Update();
    EXPECT_EQ(MenuPadFocus, 1);
    EXPECT_FALSE(NewClicked);
}

TEST_F(GamePadTest, TheDpadAndTheLeftStickWalkAndClimb) {
    MenuActive = false;
    NewClicked = true;
    SetCell(4, 10, CellLadder);
    SetCell(4, 11, CellLadder);
    struct Case {
        const char* name;
        std::vector<os::InputEvent> held;
        float x, y;   ///< where the hero starts
        float dx, dy; ///< how far one update takes it
    };
    const Case cases[] = {
        {"d-pad right", {os::PadButtonEvent{0, PAD_RIGHT, true}}, 10, 5, 0.1f, 0},
        {"d-pad left", {os::PadButtonEvent{0, PAD_LEFT, true}}, 10, 5, -0.1f, 0},
        {"stick right past half way", {os::PadAxisEvent{0, PAD_LEFTX, 24000}}, 10, 5, 0.1f, 0},
        {"stick left at its stop", {os::PadAxisEvent{0, PAD_LEFTX, -32768}}, 10, 5, -0.1f, 0},
        {"stick a little right: no walk", {os::PadAxisEvent{0, PAD_LEFTX, 14000}}, 10, 5, 0, 0},
        {"d-pad up on a ladder", {os::PadButtonEvent{0, PAD_UP, true}}, 4, 10, 0, -0.1f},
        {"stick up on a ladder", {os::PadAxisEvent{0, PAD_LEFTY, -30000}}, 4, 10, 0, -0.1f},
        {"d-pad down above a ladder", {os::PadButtonEvent{0, PAD_DOWN, true}}, 4, 10, 0, 0.1f},
        {"stick down off a ladder: no climb", {os::PadAxisEvent{0, PAD_LEFTY, 30000}}, 8, 10, 0, 0},
        {"d-pad up and right on a ladder",
         {os::PadButtonEvent{0, PAD_UP, true}, os::PadButtonEvent{0, PAD_RIGHT, true}},
         4,
         10,
         0.1f,
         -0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Post(os::PadDeviceEvent{0, false, ""});
        Post(os::PadDeviceEvent{0, true, "Pad"});
        for (const os::InputEvent& e : c.held)
            Post(e);
        HeroX = c.x, HeroY = c.y;
        PadUpdate();
        HeroUpdate();
        EXPECT_NEAR(HeroX, c.x + c.dx, 1e-5);
        EXPECT_NEAR(HeroY, c.y + c.dy, 1e-5);
    }
}

TEST_F(GamePadTest, WhileTheMenuTakesThePadTheHeroStandsStill) {
    NewClicked = true; // the menu is still up (and not leaving): its highlight has the d-pad
    HeroX = 10, HeroY = 5;
    Post(os::PadButtonEvent{0, PAD_RIGHT, true});
    PadUpdate();
    HeroUpdate();
    EXPECT_EQ(HeroX, 10.0f);
}

TEST_F(GamePadTest, YSwitchesTheCameraOncePerPressAndTheRightStickTurnsTheFlyCamera) {
    for (int i = 0; i < 60; ++i)
        GameUpdate(); // the menu at rest, nothing pressed
    Post(os::PadButtonEvent{0, PAD_Y, true});
    for (int i = 0; i < 5; ++i)
        GameUpdate();
    EXPECT_EQ(FlyMode, 1);
    Post(os::PadButtonEvent{0, PAD_Y, false});
    GameUpdate();
    EXPECT_EQ(FlyMode, 1);
    Press(PAD_Y);
    GameUpdate();
    EXPECT_EQ(FlyMode, 0);

    auto* d3d = static_cast<TD3D*>(D3D.Get());
    const double restX = d3d->RestX, restY = d3d->RestY;
    Post(os::PadAxisEvent{0, PAD_RIGHTX, 32767});
    Post(os::PadAxisEvent{0, PAD_RIGHTY, -32768});
    GameUpdate();
    // Two degrees an update at the stop, in the mouse's tenths of a degree.
    EXPECT_NEAR(d3d->RestX - restX, 20.0, 1e-3);
    EXPECT_NEAR(d3d->RestY - restY, -20.0, 1e-3);
}

TEST_F(GamePadTest, StartBringsTheMenuBackOverAGameInProgress) {
    Press(PAD_START);
    GameUpdate();
    EXPECT_TRUE(MenuActive) << "before a game, the menu is up anyway";
    MenuActive = MenuVisible = false;
    Press(PAD_START);
    GameUpdate();
    EXPECT_FALSE(MenuActive) << "no game in progress: Start does nothing";
    NewClicked = true;
    Press(PAD_START);
    GameUpdate();
    EXPECT_TRUE(MenuActive);
    EXPECT_TRUE(MenuVisible);
    EXPECT_TRUE(MenuShowing);
}

// A menu called back during play stays, at rest, with the pointer resting in its column (over
// "new", no button held); the same press sends it away again, and the mouse works it meanwhile.
// Start on the pad and M on the keyboard do the same.
TEST_F(GamePadTest, StartOrMCallsTheMenuBackWhereverThePointerRests) {
    const std::pair<const char*, bool> ways[] = {{"Start", true}, {"M", false}};
    for (auto [name, pad] : ways) {
        SCOPED_TRACE(name);
        ResetGameVariables();
        MenuActive = MenuVisible = false;
        NewClicked = PlayStarted = HeroVisible = true;
        const auto press = [&, pad = pad] {
            if (pad) {
                Press(PAD_START);
                GameUpdate();
            } else {
                Platform->PostKey(KEY_M, true);
                Platform->DispatchAll();
                GameUpdate();
                Platform->PostKey(KEY_M, false);
                Platform->DispatchAll();
            }
        };
        Platform->PostMove(900, 270);
        Platform->DispatchAll();
        GameUpdate();
        press();
        for (int i = 0; i < 60; ++i)
            GameUpdate();
        EXPECT_TRUE(MenuActive && MenuVisible && !MenuHiding);
        EXPECT_EQ(std::vector<int32_t>(MenuOffset + 1, MenuOffset + 6), std::vector<int32_t>(5, 0));
        EXPECT_EQ(MenuHover[1], 1);
        EXPECT_FALSE(LevelSwitchPending) << "resting on \"new\" is no click";

        press();
        for (int i = 0; i < 60 && MenuActive; ++i)
            GameUpdate();
        EXPECT_FALSE(MenuActive || MenuVisible) << "a second press sends the menu away";

        press();
        for (int i = 0; i < 60; ++i)
            GameUpdate();
        Platform->PostMove(900, 470); // "exit"
        Platform->PostButton(0, true);
        Platform->DispatchAll();
        GameUpdate();
        Platform->PostButton(0, false);
        Platform->DispatchAll();
        EXPECT_TRUE(ExitClicked);
        EXPECT_TRUE(MenuHiding);
        QuitFlag = false;
        Platform->PostMove(0, 0);
        Platform->DispatchAll();
    }
}
