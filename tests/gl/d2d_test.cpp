// 2D drawing read back as pixels: textured, filled, outlined and gradient rectangles, ellipses and
// points, the blend and texture switches each operation leaves, and .fon fonts: loading, refusing
// damaged files, where TextOut puts each glyph and the state it leaves.
#include <array>
#include <cmath>
#include <functional>
#include <map>

#include "scene/d2d.h"
#include "core/codepage.h"
#include "gl_support.h"
#include "graphics/tex.h"
#include "platform/wnd.h"

using namespace testing_support;

namespace {

using Rgb = std::vector<uint8_t>;
const Rgb Black = {0, 0, 0};
const Rgb White = {255, 255, 255};

class D2DTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (HasFatalFailure()) return;
        OpenWindow();
        if (HasFatalFailure()) return;
        // The window projection with nothing in the way of plain colours.
        OGL->Set2D();
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        Tex->Disable(0);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        Draw = static_cast<TD2D*>(D2D.Get());
    }

    bool Lit(int32_t X, int32_t Y) const {
        const Rgb p = Pixel(X, Y);
        return p[0] + p[1] + p[2] > 0;
    }

    /// Some log line, read as code page 1251, equals Utf8Text.
    bool LoggedInCp1251(const std::string& Utf8Text) const {
        for (const std::string& line : LogLines())
            if (Cp1251ToUtf8(line.c_str()) == Utf8Text) return true;
        return false;
    }

    TD2D* Draw = nullptr;
};

void ExpectNear(const Rgb& Actual, const Rgb& Expected, int Tolerance, const std::string& Where) {
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(Actual[c], Expected[c], Tolerance) << Where << " channel " << c;
}

GLfloat Float(GLenum Name) {
    GLfloat value = 0;
    glGetFloatv(Name, &value);
    return value;
}

/// The line segments Draw sends to OpenGL, as window pixels with y counted from the top.
std::vector<std::array<float, 4>> SegmentsOf(const std::function<void()>& Draw, int32_t WindowHeight) {
    std::vector<GLfloat> buffer(4096);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_2D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    Draw();
    const GLint count = glRenderMode(GL_RENDER);
    std::vector<std::array<float, 4>> segments;
    for (GLint i = 0; i + 4 < count; i += 5) {
        EXPECT_TRUE(buffer[i] == GL_LINE_TOKEN || buffer[i] == GL_LINE_RESET_TOKEN) << buffer[i];
        // Window coordinates carry the projection's rounding: hundredths are plenty.
        const auto at = [&](int k, bool flip) {
            return std::round((flip ? WindowHeight - buffer[i + k] : buffer[i + k]) * 100) / 100;
        };
        segments.push_back({at(1, false), at(2, true), at(3, false), at(4, true)});
    }
    return segments;
}

// ---- .fon files -------------------------------------------------------------------------------

struct Glyph {
    int32_t X, Y, Width, Height;
};

void Put32(std::string& B, int32_t V) {
    for (int i = 0; i < 4; ++i)
        B.push_back(char(uint32_t(V) >> (8 * i)));
}

/// A .fon file: Glyphs by character code, the pixel block from Coverage(x, y), first row first.
std::string FonFile(uint8_t Version, int32_t Width, int32_t Height, const std::map<int, Glyph>& Glyphs,
                    const std::function<uint8_t(int32_t, int32_t)>& Coverage) {
    // The three padding bytes are not the loader's business.
    std::string b = {char(Version), char(0xAB), char(0xCD), char(0xEF)};
    Put32(b, Height);
    Put32(b, Width);
    for (int code = 32; code < 256; ++code) {
        const auto g = Glyphs.find(code);
        const Glyph glyph = g == Glyphs.end() ? Glyph{0, 0, 0, 0} : g->second;
        for (int32_t v : {glyph.X, glyph.Y, glyph.Width, glyph.Height})
            Put32(b, v);
    }
    for (int32_t y = 0; y < Height && Width > 0 && int64_t(Width) * Height < (1 << 24); ++y)
        for (int32_t x = 0; x < Width; ++x)
            b.push_back(char(Coverage(x, y)));
    return b;
}

// Cells wide enough to see each edge; C's cell is too narrow to draw, the space just wide enough.
const std::map<int, Glyph> TestGlyphs = {
    {'A', {2, 2, 11, 9}}, {'B', {20, 2, 13, 9}}, {'C', {40, 2, 3, 9}}, {' ', {44, 2, 5, 9}}};

std::string SolidFont() {
    return FonFile(2, 64, 16, TestGlyphs, [](int32_t, int32_t) { return uint8_t(255); });
}

/// The loader's two messages, as UTF-8 (the log holds them in code page 1251).
std::string NotFound(const std::string& Name) { return "Draw2D  : Файл шрифта \"" + Name + "\" не найден!"; }
std::string WrongVersion(const std::string& Name) {
    return "Draw2D  : В файле шрифта(\"" + Name + "\") несоотвецтвует версия";
}

} // namespace

TEST_F(D2DTest, TexturedQuadStretchesTheTextureFirstRowOnTop) {
    // Red, green on the first row; blue, white on the second.
    const uint8_t texels[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    const uint32_t id = Tex->Create("corners", GL_RGB8, GL_RGB, 2, 2, texels, true, false, 0);
    Tex->Enable(id, 0);
    D2D->Quad(20, 30, 64, 48, 0xFFFFFF, 255, false, true);
    ExpectNear(Pixel(20, 30), {255, 0, 0}, 8, "top left");
    ExpectNear(Pixel(83, 30), {0, 255, 0}, 8, "top right");
    ExpectNear(Pixel(20, 77), {0, 0, 255}, 8, "bottom left");
    ExpectNear(Pixel(83, 77), White, 8, "bottom right");
    EXPECT_EQ(Pixel(19, 30), Black);
    EXPECT_EQ(Pixel(84, 77), Black);
    EXPECT_EQ(Pixel(20, 78), Black);

    // The colour modulates the texture: 0x00FFFF keeps red and green only.
    D2D->Quad(120, 30, 64, 48, 0x00FFFF, 255, false, true);
    ExpectNear(Pixel(183, 77), {255, 255, 0}, 8, "modulated white");

    // Alpha 100 of 255 over black, and blending is off again afterwards.
    glClear(GL_COLOR_BUFFER_BIT);
    glBlendFunc(GL_ONE, GL_ONE);
    D2D->TranslucentQuad(20, 30, 64, 48);
    ExpectNear(Pixel(20, 30), {100, 0, 0}, 3, "translucent top left");
    ExpectNear(Pixel(83, 77), {100, 100, 100}, 3, "translucent bottom right");
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(Integer(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(Integer(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
}

TEST_F(D2DTest, FilledAndGradientQuadsColourTheirCorners) {
    // 0x99FF is red 0xFF with green 0x99.
    D2D->Quad(150, 20, 30, 20, 0x99FF, 255, true, false);
    for (auto [x, y] : {std::pair{150, 20}, {179, 20}, {150, 39}, {179, 39}})
        EXPECT_EQ(Pixel(x, y), (Rgb{255, 0x99, 0})) << x << "," << y;
    for (auto [x, y] : {std::pair{149, 20}, {180, 20}, {150, 19}, {150, 40}})
        EXPECT_EQ(Pixel(x, y), Black) << x << "," << y;

    // The gradient needs no caller to switch texturing off.
    Tex->Enable(0, 0);
    D2D->GradientQuad(10, 10, 100, 80, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 255);
    ExpectNear(Pixel(10, 10), {255, 0, 0}, 8, "C1 at X, Y");
    ExpectNear(Pixel(10, 89), {0, 255, 0}, 8, "C2 at X, Y+H");
    ExpectNear(Pixel(109, 89), {0, 0, 255}, 8, "C3 at X+W, Y+H");
    ExpectNear(Pixel(109, 10), White, 8, "C4 at X+W, Y");
    EXPECT_EQ(Pixel(110, 50), Black);
    EXPECT_EQ(Pixel(60, 90), Black);
}

TEST_F(D2DTest, OutlineClosesItsCornersWithTheExtraPoints) {
    // The five points of the strip, exactly.
    const auto segments =
        SegmentsOf([] { D2D->Quad(20, 30, 10, 8, 0xFFFFFF, 255, false, false); }, Wnd->Height());
    const std::vector<std::array<float, 4>> expected = {
        {20, 30, 31, 30}, {31, 30, 30, 38}, {30, 38, 20, 38}, {20, 38, 20, 29}};
    EXPECT_EQ(segments, expected);

    // Lines light the pixels whose centres they cross: with integer coordinates moved to pixel
    // centres the outline's pixels are exact.
    glTranslatef(0.5f, 0.5f, 0);
    D2D->Quad(20, 30, 10, 8, 0xFFFFFF, 255, false, false);
    for (auto [x, y] : {std::pair{20, 30}, {30, 30}, {30, 38}, {20, 38}, {20, 34}, {25, 30}, {25, 38}})
        EXPECT_TRUE(Lit(x, y)) << x << "," << y;
    for (auto [x, y] : {std::pair{25, 34}, {21, 31}, {29, 37}, {19, 34}, {25, 39}, {32, 30}})
        EXPECT_FALSE(Lit(x, y)) << x << "," << y;
}

TEST_F(D2DTest, CircleSegmentsRunThroughTheAxisPoints) {
    struct Case {
        int32_t RadiusX, RadiusY, Segments;
        std::vector<std::array<float, 4>> Lines;
    };
    const Case cases[] = {
        {10, 10, 4, {{60, 50, 50, 60}, {50, 60, 40, 50}, {40, 50, 50, 40}, {50, 40, 60, 50}}},
        {20, 10, 4, {{70, 50, 50, 60}, {50, 60, 30, 50}, {30, 50, 50, 40}, {50, 40, 70, 50}}},
        {10,
         10,
         6,
         {{60, 50, 55, 59},
          {55, 59, 45, 59},
          {45, 59, 40, 50},
          {40, 50, 45, 41},
          {45, 41, 55, 41},
          {55, 41, 60, 50}}},
        {10, 10, 0, {}},
        {10, 10, -3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.RadiusX << "x" << c.RadiusY << " in " << c.Segments);
        EXPECT_EQ(SegmentsOf([&] { D2D->Circle(50, 50, c.RadiusX, c.RadiusY, c.Segments, 0xFFFFFF, 40); },
                             Wnd->Height()),
                  c.Lines);
    }

    // Opaque whatever the alpha: the segments are drawn with 255 even while blending is on.
    glTranslatef(0.5f, 0.5f, 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    D2D->Circle(50, 50, 10, 10, 4, 0xFF00, 40);
    glDisable(GL_BLEND);
    for (auto [x, y] : {std::pair{60, 50}, {50, 60}, {40, 50}, {50, 40}, {55, 55}})
        EXPECT_EQ(Pixel(x, y), (Rgb{0, 255, 0})) << x << "," << y;
    EXPECT_FALSE(Lit(50, 50));
    EXPECT_FALSE(Lit(61, 50));

    D2D->Point(5, 6, 0xFF0000, 255);
    EXPECT_EQ(Pixel(5, 6), (Rgb{0, 0, 255}));
    for (auto [x, y] : {std::pair{4, 6}, {6, 6}, {5, 5}, {5, 7}})
        EXPECT_FALSE(Lit(x, y)) << x << "," << y;
}

TEST_F(D2DTest, AlphaBelow255BlendsAndAlpha255LeavesBlendingAlone) {
    struct Op {
        const char* Name;
        std::function<void(uint8_t)> Draw;
        bool SetsFunction; ///< switches to the transparency function when it blends
    };
    const Op ops[] = {
        {"Point", [](uint8_t a) { D2D->Point(40, 40, 0xFFFFFF, a); }, false},
        {"Quad", [](uint8_t a) { D2D->Quad(36, 36, 8, 8, 0xFFFFFF, a, true, false); }, true},
        {"GradientQuad",
         [](uint8_t a) { D2D->GradientQuad(36, 36, 8, 8, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, a); }, true},
    };
    glTranslatef(0.5f, 0.5f, 0);
    for (const Op& op : ops) {
        SCOPED_TRACE(op.Name);
        for (bool blendBefore : {false, true}) {
            if (blendBefore)
                glEnable(GL_BLEND);
            else
                glDisable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ZERO);
            Tex->Disable(0);
            op.Draw(255);
            EXPECT_EQ(glIsEnabled(GL_BLEND), GLboolean(blendBefore));
            EXPECT_EQ(Integer(GL_BLEND_SRC), GL_ONE);
            EXPECT_EQ(Integer(GL_BLEND_DST), GL_ZERO);
        }

        // Half alpha over black shows half the colour, and blending is switched off afterwards.
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(op.SetsFunction ? GL_ONE : GL_SRC_ALPHA, GL_ZERO);
        Tex->Disable(0);
        op.Draw(128);
        ExpectNear(Pixel(40, 40), {128, 128, 128}, 2, op.Name);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_EQ(Integer(GL_BLEND_SRC), GL_SRC_ALPHA);
        EXPECT_EQ(Integer(GL_BLEND_DST), op.SetsFunction ? GL_ONE_MINUS_SRC_ALPHA : GL_ZERO);
    }
}

TEST_F(D2DTest, EveryDrawingOperationLeavesTexturingEnabled) {
    const std::pair<const char*, std::function<void()>> ops[] = {
        {"Point", [] { D2D->Point(5, 5, 0xFFFFFF, 255); }},
        {"Line", [] { D2D->Line(1, 1, 30, 9, 0xFFFFFF, 255, 3.0f, false); }},
        {"smooth Line", [] { D2D->Line(1, 1, 30, 9, 0xFFFFFF, 255, 2.0f, true); }},
        {"textured Quad", [] { D2D->Quad(1, 1, 9, 9, 0xFFFFFF, 255, false, true); }},
        {"filled Quad", [] { D2D->Quad(1, 1, 9, 9, 0xFFFFFF, 100, true, false); }},
        {"outlined Quad", [] { D2D->Quad(1, 1, 9, 9, 0xFFFFFF, 255, false, false); }},
        {"GradientQuad", [] { D2D->GradientQuad(1, 1, 9, 9, 1, 2, 3, 4, 255); }},
        {"Circle", [] { D2D->Circle(20, 20, 5, 5, 6, 0xFFFFFF, 255); }},
        {"Reserved", [] { D2D->Reserved(20, 20, 0x123456, 200); }},
        {"TranslucentQuad", [] { D2D->TranslucentQuad(1, 1, 9, 9); }},
    };
    for (const auto& [name, draw] : ops) {
        Tex->Disable(0);
        glEnable(GL_BLEND);
        draw();
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << name;
    }

    // A smooth line leaves smoothing and blending off and its width set.
    glEnable(GL_BLEND);
    D2D->Line(1, 1, 30, 9, 0xFFFFFF, 255, 2.0f, true);
    EXPECT_FALSE(glIsEnabled(GL_LINE_SMOOTH));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(Float(GL_LINE_WIDTH), 2.0f);
    EXPECT_EQ(Integer(GL_LINE_SMOOTH_HINT), GL_NICEST);

    // Reserved draws nothing; the colour is all it leaves, and the matrix is as it was.
    glClear(GL_COLOR_BUFFER_BIT);
    GLfloat before[16], after[16], color[4];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    D2D->Reserved(20, 20, 0x0000FF, 255);
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    EXPECT_TRUE(std::equal(before, before + 16, after));
    glGetFloatv(GL_CURRENT_COLOR, color);
    EXPECT_EQ(color[0], 1.0f);
    EXPECT_EQ(color[1], 0.0f);
    EXPECT_FALSE(Lit(20, 20));
}

TEST_F(D2DTest, FontLoadAppendsOneRecordForEveryCall) {
    WriteFile("v3.fon", FonFile(3, 64, 16, TestGlyphs, [](int32_t, int32_t) { return uint8_t(255); }));
    // Height and width differ so that swapping them shows.
    WriteFile("good.fon",
              FonFile(2, 64, 16, TestGlyphs, [](int32_t x, int32_t y) { return uint8_t(x + 3 * y); }));
    const size_t fonts = Draw->Fonts.size();
    const size_t textures = static_cast<TTex*>(Tex.Get())->Textures.size();

    EXPECT_EQ(D2D->FontLoad("missing.fon"), 0);
    EXPECT_EQ(D2D->FontLoad("v3.fon"), 0);
    ASSERT_EQ(Draw->Fonts.size(), fonts + 2);
    EXPECT_FALSE(Draw->Fonts[fonts].Loaded);
    EXPECT_FALSE(Draw->Fonts[fonts + 1].Loaded);
    EXPECT_TRUE(LoggedInCp1251(NotFound("missing.fon")));
    EXPECT_TRUE(LoggedInCp1251(WrongVersion("v3.fon")));
    EXPECT_EQ(static_cast<TTex*>(Tex.Get())->Textures.size(), textures);

    // The next good load takes the index after the failed records.
    const int32_t good = D2D->FontLoad("good.fon");
    ASSERT_EQ(good, int32_t(fonts + 2));
    const TFontRec& font = Draw->Fonts[size_t(good)];
    EXPECT_TRUE(font.Loaded);
    EXPECT_EQ(font.TexWidth, 64);
    EXPECT_EQ(font.TexHeight, 16);
    EXPECT_EQ(font.Glyphs['B' - 32].X, 20);
    EXPECT_EQ(font.Glyphs['B' - 32].Width, 13);
    EXPECT_EQ(font.Glyphs['~' - 32].Width, 0);
    ASSERT_TRUE(glIsTexture(font.Texture));

    // An alpha texture of the pixel block, first row first, in group 1 with mipmaps.
    glBindTexture(GL_TEXTURE_2D, font.Texture);
    GLint width = 0, height = 0, minFilter = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 16);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
    std::vector<uint8_t> alpha(64 * 16);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, alpha.data());
    for (int y : {0, 7, 15})
        for (int x : {0, 33, 63})
            EXPECT_EQ(alpha[size_t(y) * 64 + x], uint8_t(x + 3 * y)) << x << "," << y;
    const TTexData* entry = nullptr;
    for (const TTexData& t : static_cast<TTex*>(Tex.Get())->Textures)
        if (t.ID == font.Texture) entry = &t;
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Name, "good.fon");
    EXPECT_EQ(entry->Group, 1);

    // The same file again: a new record sharing the texture.
    EXPECT_EQ(D2D->FontLoad("good.fon"), good + 1);
    EXPECT_EQ(Draw->Fonts[size_t(good) + 1].Texture, font.Texture);
    EXPECT_EQ(entry->RefCount, 2);
}

TEST_F(D2DTest, DamagedFontFilesAreRefusedLikeAWrongVersion) {
    const auto solid = [](int32_t, int32_t) { return uint8_t(255); };
    const std::string good = SolidFont();
    const std::pair<const char*, std::string> files[] = {
        {"empty.fon", ""},
        {"header.fon", good.substr(0, 1000)},
        {"pixels.fon", good.substr(0, good.size() - 1)},
        {"negative.fon", FonFile(2, -64, 16, TestGlyphs, solid)},
        {"zero.fon", FonFile(2, 64, 0, TestGlyphs, solid)},
        {"absurd.fon", FonFile(2, 100000, 100000, TestGlyphs, solid)},
        {"overflow.fon", FonFile(2, 65536, 65536, TestGlyphs, solid)},
    };
    const size_t textures = static_cast<TTex*>(Tex.Get())->Textures.size();
    for (const auto& [name, bytes] : files) {
        WriteFile(name, bytes);
        const size_t fonts = Draw->Fonts.size();
        EXPECT_EQ(D2D->FontLoad(name), 0) << name;
        ASSERT_EQ(Draw->Fonts.size(), fonts + 1) << name;
        EXPECT_FALSE(Draw->Fonts.back().Loaded) << name;
        EXPECT_TRUE(LoggedInCp1251(WrongVersion(name))) << name;
    }
    EXPECT_EQ(static_cast<TTex*>(Tex.Get())->Textures.size(), textures);

    // An unloaded record prints nothing and touches no state.
    glAlphaFunc(GL_ALWAYS, 0);
    D2D->TextOut(int32_t(Draw->Fonts.size()) - 1, 5, 40, "AB", 0xFFFFFF, 255, 1.0, 1);
    D2D->TextOut(1000, 5, 40, "AB", 0xFFFFFF, 255, 1.0, 1);
    D2D->TextOut(-1, 5, 40, "AB", 0xFFFFFF, 255, 1.0, 1);
    EXPECT_EQ(Integer(GL_ALPHA_TEST_FUNC), GL_ALWAYS);
    EXPECT_FALSE(Lit(12, 44));
}

TEST_F(D2DTest, TextOutPlacesEachCellByTheWidthsBeforeIt) {
    WriteFile("solid.fon", SolidFont());
    const int32_t font = D2D->FontLoad("solid.fon");
    ASSERT_TRUE(Draw->Fonts.at(size_t(font)).Loaded);

    struct Cell {
        int32_t Left, Right, Top, Bottom; ///< lit pixels: Left..Right-1, Top..Bottom-1
    };
    struct Case {
        const char* Text;
        int32_t X;
        double Scale;
        int32_t Step;
        std::vector<Cell> Cells;
    };
    // A cell is Width - 3 pixels wide and Height - 1 high (Width - 4 for the space); the first
    // starts at X + Step + 3 and each next one Width + Step after it.
    const Case cases[] = {
        {"AB", 5, 1.0, 1, {{9, 17, 40, 48}, {21, 31, 40, 48}}},
        {"AB", 5, 1.0, 4, {{12, 20, 40, 48}, {27, 37, 40, 48}}},
        // Scaled about the centre of the unscaled cell; the pen moves by the scaled widths.
        {"AB", 5, 2.0, 1, {{5, 21, 36, 52}, {27, 47, 36, 52}}},
        // C is too narrow to draw but still moves the pen; a space of width 5 is one pixel wide.
        {"CB", 5, 1.0, 1, {{13, 23, 40, 48}}},
        {" B", 5, 1.0, 1, {{9, 10, 40, 48}, {15, 25, 40, 48}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Text << " scale " << c.Scale << " step " << c.Step);
        glClear(GL_COLOR_BUFFER_BIT);
        D2D->TextOut(font, c.X, 40, c.Text, 0x99FF, 255, c.Scale, c.Step);
        std::vector<bool> litColumns(120, false);
        for (const Cell& cell : c.Cells) {
            const int32_t middle = (cell.Top + cell.Bottom) / 2;
            for (int32_t x : {cell.Left, cell.Right - 1}) {
                EXPECT_EQ(Pixel(x, middle), (Rgb{255, 0x99, 0})) << x;
                EXPECT_TRUE(Lit(x, cell.Top)) << x;
                EXPECT_TRUE(Lit(x, cell.Bottom - 1)) << x;
                EXPECT_FALSE(Lit(x, cell.Top - 1)) << x;
                EXPECT_FALSE(Lit(x, cell.Bottom)) << x;
            }
            for (int32_t x = cell.Left; x < cell.Right; ++x)
                litColumns[size_t(x)] = true;
        }
        for (int32_t x = 0; x < 120; ++x) {
            const int32_t row = c.Cells.empty() ? 44 : (c.Cells[0].Top + c.Cells[0].Bottom) / 2;
            EXPECT_EQ(Lit(x, row), bool(litColumns[size_t(x)])) << "column " << x;
        }
    }

    // Pen positions come from the prefix width rounded once, halves to even.
    EXPECT_EQ(Draw->TextWidth(font, "", 1.0), 0);
    EXPECT_EQ(Draw->TextWidth(font, "AB", 1.0), 24);
    EXPECT_EQ(Draw->TextWidth(font, "A", 0.5), 6);
    EXPECT_EQ(Draw->TextWidth(font, "B", 0.5), 6);
    EXPECT_EQ(Draw->TextWidth(font, "AAA", 0.5), 16);
    EXPECT_EQ(Draw->TextWidth(font, "ABB", 0.5), 18);
}

TEST_F(D2DTest, TextOutDrawsEveryPixelAsItsGlyphsDrawnOneByOne) {
    // A coverage ramp, so a glyph's corners or texture window out by a fraction show.
    WriteFile("ramp.fon", FonFile(2, 64, 16, TestGlyphs,
                                  [](int32_t x, int32_t y) { return uint8_t((x * 37 + y * 11) & 255); }));
    const int32_t font = D2D->FontLoad("ramp.fon");
    const TFontRec& record = Draw->Fonts.at(size_t(font));
    ASSERT_TRUE(record.Loaded);
    const auto frame = [] {
        Rgb pixels(size_t(Wnd->Width()) * Wnd->Height() * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, Wnd->Width(), Wnd->Height(), GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    // The reference: each glyph a draw of its own, its quad about the cell's centre moved there by
    // the modelview, with the state TextOut sets.
    const auto oneByOne = [&](const char* Text, int32_t X, int32_t Y, double Scale, int32_t Step) {
        glPolygonMode(GL_FRONT, GL_FILL);
        glDisable(GL_LIGHTING);
        glAlphaFunc(GL_GEQUAL, 0.1f);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        int64_t prefix = 0;
        for (size_t i = 1; Text[i - 1]; ++i) {
            const TGlyphRec& g = record.Glyphs[uint8_t(Text[i - 1]) - 32];
            const int32_t left = Text[i - 1] == ' ' ? g.X : g.X - 1, right = g.X + g.Width - 4;
            const int32_t top = g.Y, bottom = g.Y + g.Height - 1, w = right - left, h = bottom - top;
            const float x =
                float(int64_t(std::nearbyint(double(prefix) * Scale)) + X + int64_t(i) * Step + 3);
            prefix += g.Width;
            if (!(x < float(Wnd->Width()) && w > 0 && float(Y) < float(Wnd->Height()) && h > 0)) continue;
            glEnable(GL_BLEND);
            glEnable(GL_ALPHA_TEST);
            Tex->Enable(record.Texture, 0);
            glPushMatrix();
            glTranslatef(x + w / 2.0f, float(Y) + h / 2.0f, 0);
            glColor4ub(0xFF, 0x99, 0x33, 200);
            const float hw = w / 2.0f * float(Scale), hh = h / 2.0f * float(Scale);
            const float sL = float(left) / record.TexWidth, sR = float(right) / record.TexWidth;
            const float tT = float(top) / record.TexHeight, tB = float(bottom) / record.TexHeight;
            glBegin(GL_QUADS);
            glTexCoord2f(sL, tT);
            glVertex2f(-hw, -hh);
            glTexCoord2f(sL, tB);
            glVertex2f(-hw, hh);
            glTexCoord2f(sR, tB);
            glVertex2f(hw, hh);
            glTexCoord2f(sR, tT);
            glVertex2f(hw, -hh);
            glEnd();
            glPopMatrix();
            glDisable(GL_BLEND);
            glDisable(GL_ALPHA_TEST);
            Tex->Disable(0);
        }
    };
    struct Case {
        const char* Text;
        int32_t X, Y;
        double Scale;
        int32_t Step;
    };
    // Whole pixels as the heads-up text has them, scaled cells, and a text that runs off the
    // window's right and bottom edges.
    const Case cases[] = {
        {"AB CB", 5, 40, 1.0, 1},   {"BABA  AB", 17, 61, 1.0, -2},
        {"AB", 3, 7, 2.0, 1},       {"ABBA", 11, 90, 0.5, 3},
        {"BA BA", 40, 33, 1.37, 1}, {"ABABAB", Wnd->Width() - 30, Wnd->Height() - 6, 1.0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Text << " at " << c.X << "," << c.Y << " scale " << c.Scale);
        glClear(GL_COLOR_BUFFER_BIT);
        D2D->TextOut(font, c.X, c.Y, c.Text, 0x3399FF, 200, c.Scale, c.Step);
        const Rgb text = frame();
        glClear(GL_COLOR_BUFFER_BIT);
        oneByOne(c.Text, c.X, c.Y, c.Scale, c.Step);
        const Rgb reference = frame();
        EXPECT_NE(text, Rgb(text.size(), 0));
        EXPECT_TRUE(text == reference);
    }
}

TEST_F(D2DTest, TextOutSkipsCellsAtTheRightAndBottomEdges) {
    WriteFile("solid.fon", SolidFont());
    const int32_t font = D2D->FontLoad("solid.fon");
    const int32_t width = Wnd->Width(), height = Wnd->Height();
    ASSERT_EQ(width, 256);

    // Nothing to draw: the state DrawGlyph would change stays as it was.
    for (auto [x, y] : {std::pair{width - 4, 40}, {width + 50, 40}, {5, height}}) {
        Tex->Enable(0, 0);
        glEnable(GL_BLEND);
        D2D->TextOut(font, x, y, "A", 0xFFFFFF, 255, 1.0, 1);
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << x << "," << y;
        EXPECT_TRUE(glIsEnabled(GL_BLEND)) << x << "," << y;
    }
    // One pixel inside each edge still draws.
    D2D->TextOut(font, width - 5, 40, "A", 0xFFFFFF, 255, 1.0, 1);
    EXPECT_TRUE(Lit(width - 1, 44));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    D2D->TextOut(font, 50, height - 1, "A", 0xFFFFFF, 255, 1.0, 1);
    EXPECT_TRUE(Lit(54, height - 1));

    // A is at the edge and skipped; the loop goes on, and a negative step brings B back.
    glClear(GL_COLOR_BUFFER_BIT);
    D2D->TextOut(font, width - 3 + 67, 40, "AB", 0xFFFFFF, 255, 1.0, -67);
    EXPECT_TRUE(Lit(200, 44));
    EXPECT_TRUE(Lit(209, 44));
    EXPECT_FALSE(Lit(199, 44));
    EXPECT_FALSE(Lit(210, 44));
}

TEST_F(D2DTest, TextOutLeavesTexturingBlendingAndAlphaTestOff) {
    WriteFile("solid.fon", SolidFont());
    const int32_t font = D2D->FontLoad("solid.fon");
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_ALPHA_TEST);
    glAlphaFunc(GL_ALWAYS, 0);
    glPolygonMode(GL_FRONT, GL_LINE);
    Tex->Enable(0, 0);

    D2D->TextOut(font, 5, 40, "AB", 0xFFFFFF, 255, 1.0, 1);
    EXPECT_TRUE(Lit(12, 44));
    EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), GLint(static_cast<TTex*>(Tex.Get())->DefaultTex));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_EQ(Integer(GL_ALPHA_TEST_FUNC), GL_GEQUAL);
    EXPECT_FLOAT_EQ(Float(GL_ALPHA_TEST_REF), 0.1f);
    EXPECT_EQ(Integer(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(Integer(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    GLint polygonMode[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    EXPECT_EQ(polygonMode[0], GL_FILL);
    // Restored by the attribute stack.
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_ALWAYS);
    EXPECT_EQ(Integer(GL_ATTRIB_STACK_DEPTH), 0);
    EXPECT_EQ(Integer(GL_MODELVIEW_STACK_DEPTH), 1);
}
