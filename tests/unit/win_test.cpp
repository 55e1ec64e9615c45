// The GUI window's own logic on the headless platform: panel placement, what lies under a point,
// clicks on buttons, check and radio boxes and the close box, press tracking, and the font-width
// file's failures shown as message boxes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/inp.h"
#include "orvex/orvex.h"
#include "test_support.h"
#include "scene/win.h"

using namespace testing_support;

namespace {

class WinTest : public testing::Test {
protected:
    void SetUp() override {
        platform = UseHeadlessPlatform();
        OrvexStartup();
        // Drawing and loading run on the headless platform, where no context can be made.
        StandInForTheWindow();
        Gui = static_cast<TGuiWin*>(GuiWin.Get());
    }
    void TearDown() override { OrvexShutdown(); }

    /// The window at (100, 50), 200 by 120, with two buttons, three check boxes (the last over the
    /// first button) and four radio boxes in two groups.
    void Populate() {
        GuiWin->Init("no-skin.tga", 100, 50, 200, 120);
        GuiWin->AddButton(20, 40, 60, 24, "One");
        GuiWin->AddButton(100, 40, 60, 24, "Two");
        GuiWin->AddCheck(20, 80, false);
        GuiWin->AddCheck(40, 80, true);
        GuiWin->AddCheck(30, 44, false);
        GuiWin->AddRadio(100, 80, 1, true);
        GuiWin->AddRadio(120, 80, 1, false);
        GuiWin->AddRadio(140, 80, 2, true);
        GuiWin->AddRadio(160, 80, 1, false);
        for (TButton& b : Gui->Buttons)
            b.OnClick = [this](TButton& button) { Clicks.push_back(button.Index); };
    }

    std::vector<bool> Checked() const {
        std::vector<bool> out;
        for (const TGuiCheck& c : Gui->Checks)
            out.push_back(c.Checked);
        return out;
    }
    std::vector<bool> Selected() const {
        std::vector<bool> out;
        for (const TGuiRadio& r : Gui->Radios)
            out.push_back(r.Checked);
        return out;
    }

    TempDir Dir;
    os::HeadlessPlatform* platform = nullptr;
    TGuiWin* Gui = nullptr;
    std::vector<int32_t> Clicks;
};

TEST_F(WinTest, AddPanelPlacesAndClampsAsItAlwaysHas) {
    struct Case {
        int32_t WinX, WinY, WinW, WinH;
        int32_t X, Y, W, H;
        TGuiPanel Expected;
    };
    const Case cases[] = {
        // Too wide: 6 narrower than the window, then pushed left by the right-hand rule.
        {0, 0, 200, 100, 10, 10, 500, 40, {0, 10, 194, 40, true}},
        {0, 0, 200, 100, 10, 10, 50, 40, {10, 10, 50, 40, true}},
        {0, 0, 200, 100, 180, 60, 50, 40, {144, 32, 50, 40, true}},
        // Too high: 28 lower than the window, then pushed up to 0.
        {0, 0, 200, 100, 5, 5, 100, 90, {5, 0, 100, 72, true}},
        // Exactly 3 narrower than the window is kept; one more is not.
        {0, 0, 200, 100, 0, 0, 197, 10, {0, 0, 197, 10, true}},
        {0, 0, 200, 100, 0, 0, 198, 10, {0, 0, 194, 10, true}},
        // The lower bounds compare with the window's own position.
        {50, 40, 200, 100, 10, 10, 50, 40, {0, 0, 50, 40, true}},
        {50, 40, 200, 100, 60, 45, 50, 40, {60, 32, 50, 40, true}},
        // Extreme values neither overflow nor wrap: results beyond 32 bits stop at its limits.
        {0, 0, 200, 100, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX, {INT32_MAX, 0, INT32_MIN, 72, true}},
        {0, 0, INT32_MIN, 100, 5, 5, 10, 10, {0, 5, INT32_MIN, 10, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "window " << c.WinX << "," << c.WinY << " " << c.WinW << "x" << c.WinH << ", panel "
                     << c.X << "," << c.Y << " " << c.W << "x" << c.H);
        Gui->Panels.clear();
        GuiWin->Init("no-skin.tga", c.WinX, c.WinY, c.WinW, c.WinH);
        GuiWin->AddPanel(c.X, c.Y, c.W, c.H);
        ASSERT_EQ(Gui->Panels.size(), 1u);
        const TGuiPanel& p = Gui->Panels[0];
        EXPECT_EQ(p.X, c.Expected.X);
        EXPECT_EQ(p.Y, c.Expected.Y);
        EXPECT_EQ(p.Width, c.Expected.Width);
        EXPECT_EQ(p.Height, c.Expected.Height);
        EXPECT_TRUE(p.Visible);
    }
}

TEST_F(WinTest, InitAndAddRecordWhatTheyAreGiven) {
    EXPECT_FALSE(Gui->Visible);
    GuiWin->Init("no-skin.tga", 1, 2, 3, 4);
    EXPECT_TRUE(Gui->Visible);
    EXPECT_EQ(Gui->Z, 1.0f);
    EXPECT_EQ(Gui->Alpha, 1.0f);
    GuiWin->AddButton(5, 6, 7, 8, "OK");
    GuiWin->AddButton(9, 10, 11, 12, nullptr);
    GuiWin->AddText(13, 14, "label");
    GuiWin->AddCheck(15, 16, true);
    GuiWin->AddRadio(17, 18, 3, false);
    ASSERT_EQ(Gui->Buttons.size(), 2u);
    EXPECT_EQ(Gui->Buttons[1].Index, 1);
    EXPECT_EQ(Gui->Buttons[1].Caption, "");
    EXPECT_FALSE(Gui->Buttons[0].Pressed);
    EXPECT_FALSE(Gui->Buttons[0].OnClick);
    EXPECT_EQ(Gui->Buttons[0].Height, 8);
    ASSERT_EQ(Gui->Texts.size(), 1u);
    EXPECT_EQ(Gui->Texts[0].Text, "label");
    ASSERT_EQ(Gui->Checks.size(), 1u);
    EXPECT_TRUE(Gui->Checks[0].Visible && Gui->Checks[0].Checked);
    ASSERT_EQ(Gui->Radios.size(), 1u);
    EXPECT_TRUE(Gui->Radios[0].Visible);
    EXPECT_FALSE(Gui->Radios[0].Checked);
    EXPECT_EQ(Gui->Radios[0].Group, 3);
    // The skin that could not be read is the texture manager's business; it says so in the log.
    bool logged = false;
    for (const std::string& line : ReadLogLines("XLOG.txt"))
        logged |= Unstamped(line) == "Texture : Error Loading \"no-skin.tga\"";
    EXPECT_TRUE(logged);
}

TEST_F(WinTest, HitTestFindsTheTopmostElementUnderAPoint) {
    Populate();
    struct Case {
        int32_t X, Y; ///< window-relative
        TGuiHit::TKind Kind;
        int32_t Index;
    };
    const Case cases[] = {
        {20, 40, TGuiHit::Button, 0},
        {79, 63, TGuiHit::Button, 0},
        {80, 40, TGuiHit::None, -1},
        {20, 64, TGuiHit::None, -1},
        {19, 40, TGuiHit::None, -1},
        {159, 50, TGuiHit::Button, 1},
        {20, 80, TGuiHit::Check, 0},
        {35, 95, TGuiHit::Check, 0},
        {36, 90, TGuiHit::None, -1},
        {20, 96, TGuiHit::None, -1},
        {45, 85, TGuiHit::Check, 1},
        // The check box drawn over the first button is hit first; the button around it still counts.
        {32, 46, TGuiHit::Check, 2},
        {29, 46, TGuiHit::Button, 0},
        {46, 46, TGuiHit::Button, 0},
        {100, 80, TGuiHit::Radio, 0},
        {135, 90, TGuiHit::Radio, 1},
        {175, 95, TGuiHit::Radio, 3},
        // The close box, 18 by 18 at Width - 27, 4.
        {173, 4, TGuiHit::Close, -1},
        {190, 21, TGuiHit::Close, -1},
        {191, 10, TGuiHit::None, -1},
        {180, 22, TGuiHit::None, -1},
        {172, 10, TGuiHit::None, -1},
    };
    for (const Case& c : cases) {
        const TGuiHit hit = Gui->HitTest(100 + c.X, 50 + c.Y);
        EXPECT_EQ(hit.Kind, c.Kind) << c.X << "," << c.Y;
        EXPECT_EQ(hit.Index, c.Index) << c.X << "," << c.Y;
    }
    // Hidden boxes and a hidden window are not hit.
    Gui->Checks[0].Visible = false;
    EXPECT_EQ(Gui->HitTest(120, 130).Kind, TGuiHit::None);
    Gui->Visible = false;
    EXPECT_EQ(Gui->HitTest(120, 90).Kind, TGuiHit::None);
}

TEST_F(WinTest, ExtremeCoordinatesAreComparedWithoutOverflow) {
    GuiWin->Init("no-skin.tga", INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX);
    GuiWin->AddButton(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, "far");
    GuiWin->AddCheck(INT32_MIN, INT32_MIN, false);
    GuiWin->AddRadio(INT32_MAX, INT32_MAX, 0, false);
    struct Case {
        int32_t X, Y;
        TGuiHit::TKind Kind;
    };
    const Case cases[] = {
        {INT32_MIN, INT32_MAX, TGuiHit::None},
        {INT32_MAX, INT32_MIN, TGuiHit::None},
        {0, 0, TGuiHit::None},
        {INT32_MAX, INT32_MAX, TGuiHit::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Gui->HitTest(c.X, c.Y).Kind, c.Kind) << c.X << "," << c.Y;
    // The close box of a window at 0, 0 that is as wide as an integer goes.
    GuiWin->Init("no-skin.tga", 0, 0, INT32_MAX, 100);
    EXPECT_EQ(Gui->HitTest(INT32_MAX - 20, 10).Kind, TGuiHit::Close);
    GuiWin->MouseUp(INT32_MIN, INT32_MIN);
    EXPECT_TRUE(Gui->Visible);
}

TEST_F(WinTest, ClicksToggleChecksSelectOneRadioPerGroupAndCallButtons) {
    struct Step {
        int32_t X, Y; ///< window-relative release point
        std::vector<bool> Checks, Radios;
        std::vector<int32_t> Clicks;
    };
    const std::vector<bool> startChecks = {false, true, false}, startRadios = {true, false, true, false};
    const std::vector<std::pair<const char*, std::vector<Step>>> sequences = {
        {"check boxes toggle, each on its own",
         {{25, 85, {true, true, false}, startRadios, {}},
          {45, 85, {true, false, false}, startRadios, {}},
          {25, 85, {false, false, false}, startRadios, {}}}},
        {"a radio box clears the others of its group only",
         {{125, 85, startChecks, {false, true, true, false}, {}},
          {165, 85, startChecks, {false, false, true, true}, {}},
          // Group 2 has one member: clicking it again keeps it selected.
          {145, 85, startChecks, {false, false, true, true}, {}},
          {105, 85, startChecks, {true, false, true, false}, {}}}},
        {"buttons call their handler, the box over a button takes its own click",
         {{22, 50, startChecks, startRadios, {0}},
          {150, 60, startChecks, startRadios, {0, 1}},
          {33, 47, {false, true, true}, startRadios, {0, 1}}}},
        {"a release over nothing changes nothing",
         {{5, 110, startChecks, startRadios, {}}, {-50, 0, startChecks, startRadios, {}}}},
    };
    for (const auto& [name, steps] : sequences) {
        SCOPED_TRACE(name);
        Gui->Buttons.clear();
        Gui->Checks.clear();
        Gui->Radios.clear();
        Clicks.clear();
        Populate();
        for (const Step& s : steps) {
            GuiWin->MouseUp(100 + s.X, 50 + s.Y);
            EXPECT_EQ(Checked(), s.Checks) << s.X << "," << s.Y;
            EXPECT_EQ(Selected(), s.Radios) << s.X << "," << s.Y;
            EXPECT_EQ(Clicks, s.Clicks) << s.X << "," << s.Y;
        }
    }

    // The close box hides the window; a hidden window takes no clicks.
    GuiWin->MouseUp(100 + 180, 50 + 10);
    EXPECT_FALSE(Gui->Visible);
    GuiWin->MouseUp(100 + 25, 50 + 85);
    EXPECT_EQ(Checked(), startChecks);
}

TEST_F(WinTest, PressesAreTrackedFromWhereTheyBegin) {
    struct Reading {
        int32_t X, Y; ///< window-relative pointer
        bool Down;    ///< left button held; a step with Up ends the click there through MouseUp
        bool Up;
        std::vector<bool> Pressed;
        std::vector<int32_t> Clicks;
    };
    const std::vector<std::pair<const char*, std::vector<Reading>>> sequences = {
        {"press, hold and release on one button",
         {{22, 50, true, false, {true, false}, {}},
          {26, 52, true, false, {true, false}, {}},
          {26, 52, false, false, {false, false}, {}},
          {26, 52, false, true, {false, false}, {0}}}},
        {"dragged off, the button rises; back on, it is pressed again",
         {{22, 50, true, false, {true, false}, {}},
          {90, 50, true, false, {false, false}, {}},
          {60, 50, true, false, {true, false}, {}},
          {60, 50, false, true, {false, false}, {0}}}},
        {"released on another button: no click on either",
         {{22, 50, true, false, {true, false}, {}},
          {120, 50, true, false, {false, false}, {}},
          {120, 50, false, true, {false, false}, {}}}},
        {"a press begun outside does not press the button it is dragged onto",
         {{5, 110, true, false, {false, false}, {}},
          {22, 50, true, false, {false, false}, {}},
          {22, 50, false, true, {false, false}, {}}}},
        {"a release whose press no reading saw counts where it lands",
         {{120, 50, false, false, {false, false}, {}}, {120, 50, false, true, {false, false}, {1}}}},
    };
    for (const auto& [name, readings] : sequences) {
        SCOPED_TRACE(name);
        Gui->Buttons.clear();
        Gui->Checks.clear();
        Gui->Radios.clear();
        Clicks.clear();
        Populate();
        Gui->TrackMouse(0, 0, false);
        for (size_t i = 0; i < readings.size(); ++i) {
            const Reading& r = readings[i];
            if (r.Up)
                GuiWin->MouseUp(100 + r.X, 50 + r.Y);
            else
                Gui->TrackMouse(100 + r.X, 50 + r.Y, r.Down);
            EXPECT_EQ(Gui->Buttons[0].Pressed, r.Pressed[0]) << "step " << i;
            EXPECT_EQ(Gui->Buttons[1].Pressed, r.Pressed[1]) << "step " << i;
            EXPECT_EQ(Clicks, r.Clicks) << "step " << i;
        }
        EXPECT_EQ(Gui->CursorX, 100 + readings.back().X);
    }
}

TEST_F(WinTest, DrawAndDrawCursorReadThePointerThroughInput) {
    Populate();
    ASSERT_TRUE(static_cast<TInp*>(Inp.Get())->MouseStartup());
    // Left button held over the first button (without a context the GL calls go nowhere).
    platform->PostMove(100 + 22, 50 + 50);
    platform->PostButton(0, true);
    platform->DispatchAll();
    GuiWin->Draw();
    EXPECT_TRUE(Gui->Buttons[0].Pressed);
    EXPECT_EQ(Gui->CursorX, 122);
    EXPECT_EQ(Gui->CursorY, 100);
    // The right button is not the left one: the button rises. The cursor follows the pointer.
    platform->PostButton(0, false);
    platform->PostButton(1, true);
    platform->DispatchAll();
    GuiWin->DrawCursor();
    EXPECT_FALSE(Gui->Buttons[0].Pressed);
    platform->PostMove(7, -3);
    platform->DispatchAll();
    GuiWin->DrawCursor();
    EXPECT_EQ(Gui->CursorX, 7);
    EXPECT_EQ(Gui->CursorY, -3);
    // Released over the button it began on: one click.
    GuiWin->MouseUp(100 + 22, 50 + 50);
    EXPECT_EQ(Clicks, std::vector<int32_t>{0});
}

TEST_F(WinTest, DrawingTheWindowLeavesTheMotionToTheNextRelativeRead) {
    Populate();
    ASSERT_TRUE(static_cast<TInp*>(Inp.Get())->MouseStartup());
    // The motion a fly camera reads after the window has drawn itself and its cursor.
    platform->PostMotion(11, -6);
    platform->DispatchAll();
    GuiWin->Draw();
    platform->PostMotion(4, 0);
    platform->DispatchAll();
    GuiWin->DrawCursor();
    TMouseState delta{};
    Inp->MouseDelta(delta);
    EXPECT_EQ(delta.X, 15);
    EXPECT_EQ(delta.Y, -6);
}

TEST_F(WinTest, ButtonHandlersMayAddElementsWhileTheyRun) {
    GuiWin->Init("no-skin.tga", 0, 0, 300, 200);
    GuiWin->AddButton(10, 40, 50, 20, "Add");
    int32_t calls = 0;
    Gui->Buttons[0].OnClick = [&](TButton& button) {
        ++calls;
        for (int i = 0; i < 100; ++i)
            GuiWin->AddButton(100, 100, 10, 10, "more");
        // Still the button clicked, in its place.
        EXPECT_EQ(button.Caption, "Add");
        button.Caption = "Added";
    };
    GuiWin->MouseUp(20, 50);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Gui->Buttons.size(), 101u);
    EXPECT_EQ(Gui->Buttons[0].Caption, "Added");
    EXPECT_EQ(Gui->Buttons[100].Index, 100);
}

TEST_F(WinTest, FontWidthFileProblemsAreShownAndLeaveNoGlyphs) {
    const std::pair<const char*, const char*> missing = {"Font Loader", "Unable to find font.fnt"};
    const std::pair<const char*, const char*> shortFile = {"Font Loader", "Unable to read font.fnt"};
    struct Case {
        const char* Name;
        int Size; ///< -1: no file
        std::pair<std::string, std::string> Box;
    };
    const Case cases[] = {
        {"no file", -1, missing},
        {"empty", 0, shortFile},
        {"one byte short", 255, shortFile},
    };
    std::filesystem::create_directories("Data");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove("Data/font.fnt");
        if (c.Size >= 0) WriteFile("Data/font.fnt", std::string(size_t(c.Size), '\x07'));
        platform->Boxes.clear();
        GuiWin->LoadFont();
        ASSERT_EQ(platform->Boxes.size(), 1u);
        EXPECT_EQ(platform->Boxes[0], c.Box);
        EXPECT_EQ(Gui->FirstList, 0u);
        EXPECT_EQ(Gui->GlyphWidths[0], 0);
    }
}

} // namespace
