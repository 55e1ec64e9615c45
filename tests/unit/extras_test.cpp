// The public extras a game uses beyond the interfaces' slots (orvex/gui.h, orvex/camera.h), on the
// headless platform: the GUI window's element state and click handlers, and the fly camera's
// mouse speed.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "orvex/camera.h"
#include "orvex/gui.h"
#include "orvex/orvex.h"
#include "platform/inp.h"
#include "scene/d3d.h"
#include "test_support.h"

using namespace testing_support;

namespace {

class ExtrasTest : public testing::Test {
protected:
    void SetUp() override {
        platform = UseHeadlessPlatform();
        OrvexStartup();
        // Drawing and loading run on the headless platform, where no context can be made.
        StandInForTheWindow();
    }
    void TearDown() override { OrvexShutdown(); }

    TempDir dir;
    os::HeadlessPlatform* platform = nullptr;
};

TEST_F(ExtrasTest, GuiElementsAreReadSetAndClickedByNumber) {
    GuiWin->Init("no-skin.tga", 100, 50, 200, 120);
    GuiWin->AddButton(20, 40, 60, 24, "One");
    GuiWin->AddCheck(20, 80, false);
    GuiWin->AddRadio(100, 80, 1, true);
    GuiWin->AddRadio(120, 80, 1, false);
    IGuiWin* gui = GuiWin.Get();

    int clicks = 0;
    EXPECT_TRUE(GuiOnClick(gui, 0, [&] { ++clicks; }));
    EXPECT_FALSE(GuiOnClick(gui, 1, [&] { ++clicks; }));
    EXPECT_FALSE(GuiOnClick(gui, -1, [&] { ++clicks; }));
    GuiWin->MouseUp(100 + 30, 50 + 50);
    EXPECT_EQ(clicks, 1);

    EXPECT_FALSE(GuiChecked(gui, 0));
    GuiWin->MouseUp(100 + 22, 50 + 82);
    EXPECT_TRUE(GuiChecked(gui, 0));
    EXPECT_TRUE(GuiSetChecked(gui, 0, false));
    EXPECT_FALSE(GuiChecked(gui, 0));
    EXPECT_FALSE(GuiSetChecked(gui, 1, true));

    EXPECT_TRUE(GuiRadioChecked(gui, 0));
    EXPECT_TRUE(GuiSetRadio(gui, 1));
    EXPECT_FALSE(GuiRadioChecked(gui, 0));
    EXPECT_TRUE(GuiRadioChecked(gui, 1));
    EXPECT_FALSE(GuiSetRadio(gui, 2));

    EXPECT_TRUE(GuiVisible(gui));
    GuiSetVisible(gui, false);
    EXPECT_FALSE(GuiVisible(gui));
    GuiPlace(gui, 10, 20, 300, 200);
    EXPECT_TRUE(GuiVisible(gui));
    // A click where the button was before the move misses it; the same place in the moved window hits.
    GuiWin->MouseUp(100 + 30, 50 + 50);
    EXPECT_EQ(clicks, 1);
    GuiWin->MouseUp(10 + 30, 20 + 50);
    EXPECT_EQ(clicks, 2);

    GuiClear(gui);
    EXPECT_FALSE(GuiChecked(gui, 0));
    EXPECT_FALSE(GuiOnClick(gui, 0, [] {}));
    GuiWin->MouseUp(10 + 30, 20 + 50);
    EXPECT_EQ(clicks, 2);

    // Null windows answer false and change nothing.
    EXPECT_FALSE(GuiOnClick(nullptr, 0, [] {}));
    EXPECT_FALSE(GuiChecked(nullptr, 0));
    EXPECT_FALSE(GuiVisible(nullptr));
    GuiSetVisible(nullptr, true);
    GuiClear(nullptr);
}

TEST_F(ExtrasTest, MouseSpeedScalesTheFlyCameraKeepingFractions) {
    auto* inp = static_cast<TInp*>(Inp.Get());
    ASSERT_TRUE(inp->MouseStartup() && inp->KeyboardStartup());
    struct Case {
        float Speed;
        std::vector<int32_t> Motion; ///< horizontal motion of each pass
        float Yaw;                   ///< degrees after all passes
    };
    const Case cases[] = {
        {1.0f, {3, 3, -1}, 0.5f},
        {0.5f, {3, 3, 1}, 0.3f}, // 1.5 + 1.5 + 0.5 whole units: 1, 2, 0 (fractions carried)
        {2.0f, {3, -1}, 0.4f},
        {100.0f, {1}, 1.0f},    // clamped to 10
        {0.0f, {10, 10}, 0.2f}, // clamped to 0.1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Speed);
        OrvexShutdown();
        OrvexStartup();
        StandInForTheWindow();
        inp = static_cast<TInp*>(Inp.Get());
        ASSERT_TRUE(inp->MouseStartup() && inp->KeyboardStartup());
        FlyCameraSetMouseSpeed(D3D.Get(), c.Speed);
        for (int32_t dx : c.Motion) {
            platform->PostMotion(dx, 0);
            platform->DispatchAll();
            D3D->FlyCamera();
        }
        EXPECT_NEAR(static_cast<TD3D*>(D3D.Get())->Angle.y, c.Yaw, 1e-5);
    }
}

} // namespace
