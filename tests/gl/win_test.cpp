// GUI windows read back as pixels. The skin fixture is a gradient whose red is the texel column and
// green the texel row, so every drawn pixel tells which atlas texel it shows: each region is checked
// at its centre and inner corners for both where it lands and which part of the atlas it shows.
// Glyph cells of the font fixture are solid, red being the glyph's code.
#include <X11/Xlib.h>
// Xlib's None and Bool would rename GoogleTest's own.
#undef None
#undef Bool

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "gl_support.h"
#include "picture_files.h"
#include "graphics/tex.h"
#include "scene/win.h"
#include "platform/wnd.h"

using namespace testing_support;

namespace {

using Rgb = std::vector<uint8_t>;

std::string AsString(const picture_files::Bytes& b) { return std::string(b.begin(), b.end()); }

/// A 256 by 256 top-first 32-bit TGA with pixel (x, y) given by Color, as blue, green, red, alpha.
std::string Tga256(const std::function<std::array<uint8_t, 4>(int, int)>& Color) {
    picture_files::Tga tga;
    tga.Width = tga.Height = 256;
    tga.Depth = 32;
    tga.Descriptor = 0x28;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const auto c = Color(x, y);
            tga.Pixels.insert(tga.Pixels.end(), c.begin(), c.end());
        }
    return AsString(picture_files::TgaFile(tga));
}

std::string GradientSkin() {
    return Tga256([](int x, int y) { return std::array<uint8_t, 4>{255, uint8_t(y), uint8_t(x), 255}; });
}

/// Glyph i's cell is solid: red i, green 200, no blue.
std::string GlyphCells() {
    return Tga256([](int x, int y) {
        return std::array<uint8_t, 4>{0, 200, uint8_t(y / 16 * 16 + x / 16), 255};
    });
}

/// One atlas rectangle drawn onto one window rectangle (window pixels, y from the top).
struct Mapped {
    const char* Name;
    float X1, Y1, X2, Y2;
    float S1, T1, S2, T2;
};

class WinTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (HasFatalFailure()) return;
        OpenWindow(320, 240);
        if (HasFatalFailure()) return;
        OGL->Set2D();
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        std::filesystem::create_directories("Data");
        WriteFile("Data/skin.tga", GradientSkin());
        Gui = static_cast<TGuiWin*>(GuiWin.Get());
    }

    /// The font files: widths by code (others 8) and the glyph cells.
    void WriteFont(const std::vector<std::pair<uint8_t, uint8_t>>& Widths) {
        std::string widths(256, '\x08');
        for (auto [code, width] : Widths)
            widths[code] = char(width);
        WriteFile("Data/font.fnt", widths);
        WriteFile("Data/font.tga", GlyphCells());
    }

    /// The pixel at (x, y) shows the skin texel the mapping puts there: red = s - 0.5, green = t - 0.5
    /// (texel centres hold their own column and row; linear filtering between them is exact).
    void ExpectTexel(const Mapped& M, int32_t x, int32_t y, float Fade = 1.0f) {
        const float s = M.S1 + (x + 0.5f - M.X1) / (M.X2 - M.X1) * (M.S2 - M.S1);
        const float t = M.T1 + (y + 0.5f - M.Y1) / (M.Y2 - M.Y1) * (M.T2 - M.T1);
        const Rgb p = Pixel(x, y);
        EXPECT_NEAR(p[0], (s - 0.5f) * Fade, 1.0) << M.Name << " at " << x << "," << y;
        EXPECT_NEAR(p[1], (t - 0.5f) * Fade, 1.0) << M.Name << " at " << x << "," << y;
        EXPECT_NEAR(p[2], 255 * Fade, 1.0) << M.Name << " at " << x << "," << y;
    }

    /// The centre and the four corner pixels of the part of M that nothing else covers.
    void ExpectMapped(const Mapped& M, float VisibleY2 = 0) {
        const int32_t x1 = int32_t(M.X1), x2 = int32_t(M.X2) - 1, y1 = int32_t(M.Y1);
        const int32_t y2 = int32_t(VisibleY2 ? VisibleY2 : M.Y2) - 1;
        for (auto [x, y] : {std::pair{(x1 + x2) / 2, (y1 + y2) / 2}, {x1, y1}, {x2, y1}, {x1, y2}, {x2, y2}})
            ExpectTexel(M, x, y);
    }

    /// Glyph Code fills columns X..X+Width-1 of rows Top..Top+15, and nothing glyph-coloured is just
    /// outside them.
    void ExpectGlyph(uint8_t Code, int32_t X, int32_t Width, int32_t Top) {
        for (int32_t y : {Top, Top + 7, Top + 15})
            for (int32_t x : {X, X + Width / 2, X + Width - 1}) {
                const Rgb p = Pixel(x, y);
                EXPECT_EQ(p, (Rgb{Code, 200, 0})) << "glyph " << int(Code) << " at " << x << "," << y;
            }
        for (auto [x, y] : {std::pair{X - 1, Top + 7}, {X + Width, Top + 7}, {X, Top - 1}, {X, Top + 16}})
            EXPECT_NE(Pixel(x, y)[1], 200) << "beside glyph " << int(Code) << " at " << x << "," << y;
    }

    /// Moves the X pointer over the window and waits until the engine reads it there.
    void MovePointer(int32_t x, int32_t y) {
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        XWarpPointer(display, 0, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
        XSync(display, False);
        XCloseDisplay(display);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        TMouseState state{};
        do {
            while (os::Sys().DispatchNext()) {}
            Inp->MouseState(state);
            if (state.X == x && state.Y == y) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (std::chrono::steady_clock::now() < deadline);
        FAIL() << "the pointer stayed at " << state.X << "," << state.Y;
    }

    TGuiWin* Gui = nullptr;
};

/// The skin the build generates, beside this test program; empty in a build without content.
std::string GeneratedSkin() {
    std::error_code ec;
    const auto dir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    return ReadFile((dir / "Data" / "Gui" / "skin.tga").string());
}

/// The generated skin in a window at (20, 30), 240 by 180: its pixels are compared with the
/// skin's own texels, read back from the texture the window drew with.
class SkinTest : public WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        if (HasFatalFailure()) return;
        const std::string skin = GeneratedSkin();
        if (skin.empty()) GTEST_SKIP() << "this build has no generated content";
        WriteFile("Data/gui.tga", skin);
        GuiWin->Init("Data\\gui.tga", 20, 30, 240, 180);
        Texels.resize(256 * 256 * 4);
        glBindTexture(GL_TEXTURE_2D, Gui->SkinTex);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, Texels.data());
    }

    /// Texel (s, t) as red, green, blue, alpha; t counted the way the window's regions count it.
    const uint8_t* Texel(int32_t s, int32_t t) const { return &Texels[(size_t(t) * 256 + size_t(s)) * 4]; }

    std::vector<uint8_t> Texels;
};

} // namespace

TEST_F(WinTest, FrameRegionsLandWhereTheAtlasTableSays) {
    GuiWin->Init("Data\\skin.tga", 20, 30, 200, 120);
    GuiWin->Draw();
    // Window pixels: the window's corner plus the window-relative rectangles.
    const float x = 20, y = 30, w = 200, h = 120;
    const Mapped regions[] = {
        {"title left", x, y, x + 56, y + 25, 1, 1, 57, 31},
        // Width 200: the middle runs from 56 to 144.
        {"title middle", x + 56, y, x + 144, y + 25, 58, 1, 200, 31},
        {"title right", x + 144, y, x + w, y + 25, 200, 1, 255, 31},
        {"client", x + 3, y + 25, x + w - 3, y + h - 3, 6, 151, 104, 250},
        {"bottom left", x, y + h - 3, x + 56, y + h, 1, 252, 57, 255},
        {"bottom middle", x + 56, y + h - 3, x + 144, y + h, 57, 252, 200, 255},
        {"bottom right", x + 144, y + h - 3, x + w, y + h, 200, 252, 255, 255},
        // The close box from 173 to 191.
        {"close box", x + 173, y + 4, x + 191, y + 22, 78, 32, 99, 53},
    };
    for (const Mapped& m : regions)
        ExpectMapped(m);
    // The borders run to the bottom edge, where the bottom strip covers them.
    ExpectMapped({"left border", x, y + 25, x + 3, y + h, 1, 33, 4, 255}, y + h - 3);
    ExpectMapped({"right border", x + w - 3, y + 25, x + w, y + h, 252, 33, 255, 255}, y + h - 3);
    // The title row on both sides of the close box is still the title bar.
    ExpectTexel(regions[2], int32_t(x + 171), int32_t(y + 12));
    ExpectTexel(regions[2], int32_t(x + 192), int32_t(y + 12));

    // Nothing outside the window.
    for (auto [px, py] : {std::pair{19, 30}, {220, 30}, {20, 29}, {20, 150}, {219, 150}, {120, 151}})
        EXPECT_EQ(Pixel(px, py), (Rgb{0, 0, 0})) << px << "," << py;
}

TEST_F(WinTest, PanelsButtonsAndBoxesLandInsideTheWindow) {
    GuiWin->Init("Data\\skin.tga", 20, 30, 240, 180);
    // Not left of or above the window's own corner, so placed as given.
    GuiWin->AddPanel(30, 40, 90, 60);
    GuiWin->AddButton(130, 40, 80, 24, "");
    GuiWin->AddButton(130, 80, 80, 24, "");
    GuiWin->AddCheck(20, 150, false);
    GuiWin->AddCheck(50, 150, true);
    GuiWin->AddRadio(80, 150, 1, false);
    GuiWin->AddRadio(110, 150, 1, true);
    Gui->Buttons[1].Pressed = true;
    GuiWin->Draw();

    // The panel: the client area's corner (3, 25) plus its place; 8-pixel corners and edges.
    const float px = 20 + 3 + 30, py = 30 + 25 + 40, pw = 90, ph = 60;
    const Mapped panel[] = {
        {"panel top left", px, py, px + 8, py + 8, 107, 151, 115, 159},
        {"panel top", px + 8, py, px + pw - 8, py + 8, 116, 151, 198, 159},
        {"panel top right", px + pw - 8, py, px + pw, py + 8, 198, 151, 206, 159},
        {"panel left", px, py + 8, px + 8, py + ph - 8, 107, 159, 115, 243},
        {"panel middle", px + 8, py + 8, px + pw - 8, py + ph - 8, 115, 159, 198, 243},
        {"panel right", px + pw - 8, py + 8, px + pw, py + ph - 8, 198, 159, 206, 243},
        {"panel bottom left", px, py + ph - 8, px + 8, py + ph, 107, 243, 115, 251},
        {"panel bottom", px + 8, py + ph - 8, px + pw - 8, py + ph, 116, 243, 198, 251},
        {"panel bottom right", px + pw - 8, py + ph - 8, px + pw, py + ph, 198, 243, 206, 251},
    };
    for (const Mapped& m : panel)
        ExpectMapped(m);

    // Buttons: ends 8 wide, the pressed one from the rows below the normal one.
    for (auto [by, t1, t2] : {std::tuple{30 + 40.0f, 32.0f, 53.0f}, {30 + 80.0f, 54.0f, 75.0f}}) {
        const float bx = 20 + 130;
        ExpectMapped({"button left", bx, by, bx + 8, by + 24, 5, t1, 14, t2});
        ExpectMapped({"button middle", bx + 8, by, bx + 72, by + 24, 14, t1, 47, t2});
        ExpectMapped({"button right", bx + 72, by, bx + 80, by + 24, 47, t1, 55, t2});
    }

    // Boxes: 16 by 16 with their top-left corner at their place, upright.
    const float bt = 30 + 150;
    ExpectMapped({"check", 20 + 20, bt, 20 + 36, bt + 16, 144, 64, 176, 96});
    ExpectMapped({"checked check", 20 + 50, bt, 20 + 66, bt + 16, 176, 64, 208, 96});
    ExpectMapped({"radio", 20 + 80, bt, 20 + 96, bt + 16, 144, 96, 176, 128});
    ExpectMapped({"checked radio", 20 + 110, bt, 20 + 126, bt + 16, 176, 96, 208, 128});
    // Just outside a box is the client area again.
    const Mapped client = {"client", 23, 55, 257, 207, 6, 151, 104, 250};
    ExpectTexel(client, 20 + 36, int32_t(bt) + 8);
    ExpectTexel(client, 20 + 40, int32_t(bt) + 16);
}

TEST_F(WinTest, TextsAndCaptionsDrawEachGlyphAndAdvanceByItsWidthPlusOne) {
    WriteFont({{'A', 5}, {0xC0, 9}, {'z', 3}, {'O', 6}, {'K', 6}});
    GuiWin->Init("Data\\skin.tga", 20, 30, 240, 180);
    GuiWin->AddText(10, 40, "A\xC0z");
    GuiWin->AddButton(110, 60, 100, 24, "OK");
    GuiWin->AddButton(110, 100, 100, 24, "OK");
    GuiWin->AddButton(110, 140, 11, 24, "OKOK");
    Gui->Buttons[1].Pressed = true;

    // Without the font, texts draw nothing: the client area shows where they would be.
    GuiWin->Draw();
    EXPECT_EQ(Pixel(30, 77)[2], 255);
    GuiWin->LoadFont();
    ASSERT_NE(Gui->FirstList, 0u);
    for (GLuint i = 0; i < 256; ++i)
        ASSERT_TRUE(glIsList(Gui->FirstList + i)) << i;
    EXPECT_EQ(Gui->GlyphWidths['A'], 5);
    glClear(GL_COLOR_BUFFER_BIT);
    GuiWin->Draw();

    // A text's top-left corner is at its place; one empty column between glyphs.
    ExpectGlyph('A', 30, 5, 70);
    ExpectGlyph(0xC0, 36, 9, 70);
    ExpectGlyph('z', 46, 3, 70);
    // A caption is centred as if every glyph were 6 wide: (100 - 12) / 2 = 44 in, 4 down.
    ExpectGlyph('O', 20 + 110 + 44, 6, 30 + 60 + 4);
    ExpectGlyph('K', 20 + 110 + 51, 6, 30 + 60 + 4);
    // Pressed, it moves one pixel right and one down.
    ExpectGlyph('O', 20 + 110 + 45, 6, 30 + 100 + 5);
    ExpectGlyph('K', 20 + 110 + 52, 6, 30 + 100 + 5);
    // Wider than its button: (11 - 24) / 2 truncates toward zero, to 6 left of the button.
    ExpectGlyph('O', 20 + 110 - 6, 6, 30 + 140 + 4);

    // Loading again makes new glyph lists, then gives the old names back.
    const GLuint first = Gui->FirstList;
    GuiWin->LoadFont();
    EXPECT_NE(Gui->FirstList, 0u);
    EXPECT_NE(Gui->FirstList, first);
    for (GLuint i = 0; i < 256; ++i)
        EXPECT_FALSE(glIsList(first + i)) << i;
}

TEST_F(WinTest, DrawLeavesBlendingOffAndTheMatrixAsItWas) {
    GLfloat before[16], after[16];
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glGetFloatv(GL_MODELVIEW_MATRIX, before);

    // Before Init nothing is drawn and nothing changes.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_ONE);
    GuiWin->Draw();
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(Integer(GL_BLEND_SRC), GL_ZERO);
    for (auto [x, y] : {std::pair{0, 0}, {100, 100}, {319, 239}})
        EXPECT_EQ(Pixel(x, y), (Rgb{0, 0, 0}));

    GuiWin->Init("Data\\skin.tga", 20, 30, 200, 120);
    GuiWin->Draw();
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    EXPECT_TRUE(std::equal(before, before + 16, after));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(Integer(GL_BLEND_SRC), GL_ONE);
    EXPECT_EQ(Integer(GL_BLEND_DST), GL_ONE);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_ALWAYS);
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), GLint(Gui->SkinTex));
    EXPECT_EQ(Integer(GL_MODELVIEW_STACK_DEPTH), 1);

    // The window's alpha fades all of it over what is behind.
    glDisable(GL_DEPTH_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
    Gui->Alpha = 0.5f;
    GuiWin->Draw();
    ExpectTexel({"faded client", 23, 55, 217, 147, 6, 151, 104, 250}, 100, 100, 0.5f);

    // Hidden by the close box, it draws nothing more.
    GuiWin->MouseUp(20 + 180, 30 + 10);
    glClear(GL_COLOR_BUFFER_BIT);
    GuiWin->Draw();
    EXPECT_EQ(Pixel(100, 100), (Rgb{0, 0, 0}));
}

TEST_F(WinTest, AMissingOrDamagedSkinDrawsTheDefaultTexture) {
    const std::string skin = GradientSkin();
    const std::pair<const char*, std::string> files[] = {
        {"missing.tga", ""},
        {"cut.tga", skin.substr(0, skin.size() / 2)},
        {"noise.bmp", std::string(300, '\x5A')},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        if (!bytes.empty()) WriteFile(std::string("Data/") + name, bytes);
        const std::string path = std::string("Data\\") + name;
        GuiWin->Init(path.c_str(), 20, 30, 200, 120);
        EXPECT_EQ(Gui->SkinTex, static_cast<TTex*>(Tex.Get())->DefaultTex);
        EXPECT_GE(IndexOf(LogLines(), "Texture : Error Loading \"" + path + "\""), 0);
        glClear(GL_COLOR_BUFFER_BIT);
        GuiWin->Draw();
        // The default texture is grey-scale: white lines on black, the window's corner white.
        const Rgb corner = Pixel(20, 30);
        EXPECT_GT(corner[0], 128);
        EXPECT_EQ(corner[0], corner[1]);
        EXPECT_EQ(corner[1], corner[2]);
    }
}

// The pointer is the display's own: CTest runs this alone on it (see tests/CMakeLists.txt), so
// no other test moves the pointer meanwhile.
class WinFocusTest : public WinTest {};

TEST_F(WinFocusTest, CursorDrawsItsTipAtThePointer) {
    GuiWin->Init("Data\\skin.tga", 20, 30, 200, 120);
    GuiWin->Draw();
    MovePointer(150, 170);
    if (HasFatalFailure()) return;
    glClear(GL_COLOR_BUFFER_BIT);
    // Another texture bound since the window was drawn does not change the cursor's picture.
    Tex->Enable(0, 0);
    glBlendFunc(GL_ONE, GL_ZERO);
    GuiWin->DrawCursor();
    EXPECT_EQ(Gui->CursorX, 150);
    EXPECT_EQ(Gui->CursorY, 170);
    ExpectMapped({"cursor", 150, 170, 182, 202, 80, 64, 144, 128});
    for (auto [x, y] : {std::pair{149, 170}, {150, 169}, {182, 180}, {160, 202}})
        EXPECT_EQ(Pixel(x, y), (Rgb{0, 0, 0})) << x << "," << y;
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(Integer(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(Integer(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
}

TEST_F(SkinTest, AnEmptyPanelShowsOnlyThePanelsColours) {
    // 99 by 100: the panel's atlas region one to one (placed as given: not left of or above the
    // window's own corner).
    GuiWin->AddPanel(40, 40, 99, 100);
    GuiWin->Draw();
    // The panel's colours: its bevelled corners and its face.
    std::vector<Rgb> colours;
    const auto add = [&](int32_t s, int32_t t) {
        const uint8_t* p = Texel(s, t);
        ASSERT_EQ(p[3], 255) << "panel texel " << s << "," << t;
        colours.push_back({p[0], p[1], p[2]});
    };
    for (int32_t s0 : {107, 198})
        for (int32_t t0 : {151, 243})
            for (int32_t t = t0; t < t0 + 8; ++t)
                for (int32_t s = s0; s < s0 + 8; ++s)
                    add(s, t);
    add(156, 201);
    const int32_t left = 20 + 3 + 40, top = 30 + 25 + 40;
    int strangers = 0;
    for (int32_t y = top; y < top + 100; ++y)
        for (int32_t x = left; x < left + 99; ++x) {
            const Rgb p = Pixel(x, y);
            const bool known = std::any_of(colours.begin(), colours.end(), [&](const Rgb& c) {
                return std::abs(p[0] - c[0]) <= 3 && std::abs(p[1] - c[1]) <= 3 && std::abs(p[2] - c[2]) <= 3;
            });
            if (!known && ++strangers <= 5)
                ADD_FAILURE() << "not a panel colour at " << x << "," << y << ": " << int(p[0]) << " "
                              << int(p[1]) << " " << int(p[2]);
        }
    EXPECT_EQ(strangers, 0);
}

TEST_F(SkinTest, CheckAndRadioBoxesShowExactlyTheirCells) {
    // The client area alone first: it is what shows through the boxes' transparent texels.
    GuiWin->Draw();
    std::vector<Rgb> background;
    const int32_t boxX[] = {40, 70, 100, 130}, boxY = 60;
    for (int32_t x0 : boxX)
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x)
                background.push_back(Pixel(20 + x0 + x, 30 + boxY + y));

    GuiWin->AddCheck(boxX[0], boxY, false);
    GuiWin->AddCheck(boxX[1], boxY, true);
    GuiWin->AddRadio(boxX[2], boxY, 1, false);
    GuiWin->AddRadio(boxX[3], boxY, 1, true);
    glClear(GL_COLOR_BUFFER_BIT);
    GuiWin->Draw();

    // Each box's cell, 32 by 32 texels drawn at 16 by 16: every pixel is the mean of its four
    // texels laid over the client area.
    struct Cell {
        const char* Name;
        int32_t S, T;
    };
    const Cell cells[] = {
        {"check", 144, 64}, {"checked check", 176, 64}, {"radio", 144, 96}, {"checked radio", 176, 96}};
    size_t k = 0;
    for (size_t b = 0; b < 4; ++b) {
        SCOPED_TRACE(cells[b].Name);
        int differences = 0, covered = 0;
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x, ++k) {
                float colour[3] = {}, alpha = 0;
                for (int32_t dy = 0; dy < 2; ++dy)
                    for (int32_t dx = 0; dx < 2; ++dx) {
                        const uint8_t* t = Texel(cells[b].S + 2 * x + dx, cells[b].T + 2 * y + dy);
                        for (int c = 0; c < 3; ++c)
                            colour[c] += t[c] / 4.0f;
                        alpha += t[3] / (4.0f * 255);
                    }
                if (alpha > 0) ++covered;
                // The cell's edge holds nothing: no other region reaches into the box.
                if (x == 0 || y == 0 || x == 15 || y == 15) {
                    EXPECT_EQ(alpha, 0) << x << "," << y;
                }
                const Rgb p = Pixel(20 + boxX[b] + x, 30 + boxY + y);
                for (int c = 0; c < 3; ++c) {
                    const float expected = colour[c] * alpha + background[k][c] * (1 - alpha);
                    if (std::abs(p[c] - expected) > 2 && ++differences <= 5)
                        ADD_FAILURE() << x << "," << y << " channel " << c << ": " << int(p[c])
                                      << " instead of " << expected;
                }
            }
        EXPECT_EQ(differences, 0);
        // Something of the box is there.
        EXPECT_GT(covered, 50);
    }
}
