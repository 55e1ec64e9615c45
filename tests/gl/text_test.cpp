// Text in every language read back as pixels: scripts at two sizes with every glyph drawn,
// kerning, the caller's state kept, hostile text and font files, the GUI window's UTF-8 texts, and
// the code-page-1251 calls drawn exactly as before.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <filesystem>

#include "gl_support.h"
#include "orvex/gui.h"
#include "orvex/text.h"
#include "scene/d2d.h"

using namespace testing_support;

namespace {

/// The generated content file Name (beside this test program); empty in a build without content.
std::string GeneratedContent(const std::string& Name) {
    std::error_code ec;
    const auto dir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    return ReadFile((dir / "Data" / Name).string());
}

class TextTest : public GLTest {
protected:
    int32_t W = 320, H = 240;

    void SetUp() override {
        GLTest::SetUp();
        if (HasFatalFailure()) return;
        OpenWindow(W, H);
        if (HasFatalFailure()) return;
    }

    /// FNV-1a of the window's pixels, RGBA rows from the bottom.
    uint64_t FrameHash() const {
        std::vector<uint8_t> rgba(size_t(W) * H * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        uint64_t h = 1469598103934665603ull;
        for (uint8_t b : rgba)
            h = (h ^ b) * 1099511628211ull;
        return h;
    }

    /// Every text call of code page 1251: the .fon font at two scales and steps, the system fonts
    /// and the GUI window's texts and captions.
    uint64_t Cp1251Frame() {
        OGL->Set2D();
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        D2D->TextOut(Fon, 5, 5, "FPS: 60 \xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0!", 0x9900, 255, 1.0, 1);
        D2D->TextOut(Fon, 5, 30, "AVA Wj \xC0\xC1\xC2 \xB8\xA8", 0x99FF, 255, 1.5, 2);
        D2D->TextOut(Fon, 5, 60, "x = 12, y = 7", 0xFFFFFF, 128, 1.0, 1);
        glColor4f(1, 1, 1, 1);
        OGL->TextOut(0, "FixedSys \xE0\xE1\xE2 123", 5, 90);
        OGL->TextOut(Sans, "Sans \xC6\xC7\xC8 AV", 5, 110);
        GuiWin->Draw();
        return FrameHash();
    }

    void LoadCp1251Fonts() {
        const std::string fon = GeneratedContent("Fonts/bb.fon"), skin = GeneratedContent("Gui/skin.tga");
        if (fon.empty() || skin.empty()) GTEST_SKIP() << "this build has no generated content";
        std::filesystem::create_directories("Data/Fonts");
        std::filesystem::create_directories("Data/Gui");
        WriteFile("Data/Fonts/bb.fon", fon);
        WriteFile("Data/Gui/skin.tga", skin);
        WriteFile("Data/font.fnt", GeneratedContent("font.fnt"));
        WriteFile("Data/font.tga", GeneratedContent("font.tga"));
        Fon = D2D->FontLoad("Data\\Fonts\\bb.fon");
        Sans = OGL->FontCreate("DejaVu Sans", 12);
        GuiWin->Init("Data\\Gui\\skin.tga", 150, 120, 160, 110);
        GuiWin->LoadFont();
        GuiWin->AddText(8, 32, "\xD2\xE5\xEA\xF1\xF2 text");
        GuiWin->AddButton(10, 60, 90, 24, "\xCE\xCA OK");
    }

    /// A black 2D view for the UTF-8 calls.
    void Clear() {
        OGL->Set2D();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    /// Lit pixels (any channel above 40) in a rectangle of the window, y from the top.
    int32_t Lit(int32_t X, int32_t Y, int32_t Width, int32_t Height) const {
        std::vector<uint8_t> rgb(size_t(W) * H * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        int32_t count = 0;
        for (int32_t y = std::max(Y, 0); y < std::min(Y + Height, H); ++y)
            for (int32_t x = std::max(X, 0); x < std::min(X + Width, W); ++x) {
                const uint8_t* p = &rgb[(size_t(H - 1 - y) * W + size_t(x)) * 3];
                if (p[0] > 40 || p[1] > 40 || p[2] > 40) ++count;
            }
        return count;
    }

    /// The columns from the first to the last lit one in a band of rows; 0 when none is lit.
    int32_t InkWidth(int32_t Y, int32_t Height) const {
        int32_t first = -1, last = -1;
        for (int32_t x = 0; x < W; ++x)
            if (Lit(x, Y, 1, Height) > 0) {
                if (first < 0) first = x;
                last = x;
            }
        return first < 0 ? 0 : last - first + 1;
    }

    TD2D* Draw() const { return static_cast<TD2D*>(D2D.Get()); }

    int32_t Fon = 0, Sans = 0;
};

/// A window wide enough for the longest line at the larger size.
class TextWideTest : public TextTest {
protected:
    TextWideTest() { W = 800; }
};

const char* const DejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const Cjk = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
const char* const European = "Gr\xC3\xBC\xC3\x9F"
                             "e, \xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC, "
                             "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9, Polski: "
                             "\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87";
// "中文字体，日本語のテキスト"
const char* const CjkLine =
    "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE4\xBD\x93\xEF\xBC\x8C\xE6\x97\xA5\xE6\x9C\xAC"
    "\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88";

} // namespace

TEST_F(TextTest, Cp1251CallsDrawTheSamePixelsAsBefore) {
    LoadCp1251Fonts();
    if (IsSkipped()) return;
    // The frame these calls drew before text in UTF-8 came (Mesa's llvmpipe draws the same
    // pixels for the same calls), and the same frame once the UTF-8 path has made its atlas.
    constexpr uint64_t Before = 0xae0ecd5bbb0a52f6ull;
    EXPECT_EQ(Cp1251Frame(), Before);
    const int32_t font = TextFontCreate(D2D.Get(), DejaVu, 18);
    ASSERT_GE(font, 0);
    Clear();
    TextDraw(D2D.Get(), font, 10, 10, European, 0xFFFFFF, 255);
    ASSERT_GT(Draw()->Text.Pages(), 0);
    EXPECT_EQ(Cp1251Frame(), Before);
    // The UTF-8 counterpart of ID2D::TextOut prints the same bytes the same way.
    Clear();
    D2D->TextOut(Fon, 5, 5, "\xCF\xF0\xE8\xE2\xE5\xF2 abc", 0x9900, 255, 1.0, 1);
    const uint64_t cp1251 = FrameHash();
    Clear();
    TextOutUtf8(D2D.Get(), Fon, 5, 5, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 abc", 0x9900, 255,
                1.0, 1);
    EXPECT_EQ(FrameHash(), cp1251);
}

TEST_F(TextWideTest, ScriptsDrawEveryGlyphAtTwoSizes) {
    for (int32_t pixels : {14, 26}) {
        const int32_t latin = TextFontCreate(D2D.Get(), DejaVu, pixels);
        const int32_t cjk = TextFontCreate(D2D.Get(), Cjk, pixels);
        ASSERT_GE(latin, 0);
        ASSERT_GE(cjk, 0);
        ASSERT_TRUE(TextFontFallback(D2D.Get(), latin, cjk));
        for (const char* text : {European, CjkLine}) {
            EXPECT_EQ(TextMissing(D2D.Get(), latin, text), 0) << pixels << " " << text;
            Clear();
            TextDraw(D2D.Get(), latin, 4, 20, text, 0xFFFFFF, 255);
            // Every glyph but the spaces shows ink between its pen position and the next one's.
            const TTextLayout& layout = Draw()->Text.Cached(latin, text, std::strlen(text), 0);
            ASSERT_EQ(layout.Lines.size(), 1u);
            int32_t inked = 0;
            for (size_t i = 0; i < layout.Glyphs.size(); ++i) {
                const TTextGlyph& g = layout.Glyphs[i];
                const int32_t x = 4 + (g.X + 32) / 64, baseline = 20 + (g.Y + 32) / 64;
                const int32_t next =
                    i + 1 < layout.Glyphs.size() ? 4 + (layout.Glyphs[i + 1].X + 32) / 64 : x + pixels;
                if (Lit(x, baseline - pixels, next - x, pixels + pixels / 3) > 0) ++inked;
            }
            const int32_t spaces = int32_t(std::count(text, text + std::strlen(text), ' '));
            EXPECT_EQ(inked, int32_t(layout.Glyphs.size()) - spaces) << pixels << " " << text;
            const TTextSize size = TextMeasure(D2D.Get(), latin, text, 0);
            EXPECT_GT(Lit(4, 20, size.Width, size.Height), 0);
            EXPECT_EQ(Lit(4 + size.Width + 2, 0, W, H), 0) << "ink right of the measured width";
        }
        TextFontFree(D2D.Get(), latin);
        TextFontFree(D2D.Get(), cjk);
    }
}

TEST_F(TextTest, KernedPairsDrawNarrowerThanUnkerned) {
    const int32_t font = TextFontCreate(D2D.Get(), DejaVu, 32);
    ASSERT_GE(font, 0);
    Clear();
    TextDraw(D2D.Get(), font, 10, 10, "AVAVAV To", 0xFFFFFF, 255);
    const int32_t kerned = InkWidth(10, 40);
    ASSERT_TRUE(TextFontKerning(D2D.Get(), font, false));
    Clear();
    TextDraw(D2D.Get(), font, 10, 10, "AVAVAV To", 0xFFFFFF, 255);
    const int32_t unkerned = InkWidth(10, 40);
    EXPECT_GT(kerned, 0);
    EXPECT_LT(kerned + 10, unkerned);
}

// Text draws with its own state and hands the caller's back: the enables, blending, alpha test,
// polygon mode, texture binding and environment, current values and client arrays it changes are
// as they were after its first draw (which also makes the atlas page) and after the next.
TEST_F(TextTest, DrawingLeavesTheCallersStateAsItFoundIt) {
    const int32_t font = TextFontCreate(D2D.Get(), DejaVu, 18);
    ASSERT_GE(font, 0);
    OGL->Set2D();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const uint8_t texels[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // A green square the caller draws from its arrays after the text.
    const float square[8] = {200, 150, 200, 190, 240, 190, 240, 150};
    float green[16];
    for (int i = 0; i < 4; ++i)
        green[i * 4] = 0, green[i * 4 + 1] = 1, green[i * 4 + 2] = 0, green[i * 4 + 3] = 1;
    const float normals[12] = {};

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first draw" : "second draw");
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.25f);
        glEnable(GL_CULL_FACE);
        glEnable(GL_LIGHTING);
        glEnable(GL_DEPTH_TEST);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glColor4f(0.25f, 0.5f, 0.75f, 1);
        glNormal3f(0, 1, 0);
        glTexCoord2f(0.125f, 0.375f);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, square);
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, 0, green);
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, normals);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);

        TextDraw(D2D.Get(), font, 10, 10, European, 0xFFFFFF, 255);
        EXPECT_GT(Lit(10, 10, W - 10, 30), 100);

        for (GLenum cap : {GL_TEXTURE_2D, GL_BLEND, GL_ALPHA_TEST, GL_CULL_FACE, GL_LIGHTING, GL_DEPTH_TEST,
                           GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_NORMAL_ARRAY})
            EXPECT_TRUE(glIsEnabled(cap)) << std::hex << cap;
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
        EXPECT_EQ(Integer(GL_BLEND_SRC), GL_ONE);
        EXPECT_EQ(Integer(GL_BLEND_DST), GL_ONE);
        EXPECT_EQ(Integer(GL_ALPHA_TEST_FUNC), GL_GREATER);
        GLfloat value[4] = {};
        glGetFloatv(GL_ALPHA_TEST_REF, value);
        EXPECT_FLOAT_EQ(value[0], 0.25f);
        GLint modes[2] = {};
        glGetIntegerv(GL_POLYGON_MODE, modes);
        EXPECT_EQ(modes[0], GL_LINE);
        EXPECT_EQ(modes[1], GL_LINE);
        EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), GLint(texture));
        GLint env = 0, minFilter = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        EXPECT_EQ(env, GL_REPLACE);
        EXPECT_EQ(minFilter, GL_LINEAR);
        glGetFloatv(GL_CURRENT_COLOR, value);
        EXPECT_EQ(std::vector<GLfloat>(value, value + 4), (std::vector<GLfloat>{0.25f, 0.5f, 0.75f, 1}));
        glGetFloatv(GL_CURRENT_NORMAL, value);
        EXPECT_EQ(std::vector<GLfloat>(value, value + 3), (std::vector<GLfloat>{0, 1, 0}));
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, value);
        EXPECT_EQ(value[0], 0.125f);
        EXPECT_EQ(value[1], 0.375f);
        EXPECT_EQ(Integer(GL_ATTRIB_STACK_DEPTH), 0);

        // The caller's arrays draw its square where the text left them.
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glDrawArrays(GL_QUADS, 0, 4);
        EXPECT_EQ(Pixel(220, 170), (std::vector<uint8_t>{0, 255, 0}));
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
    }
    glDeleteTextures(1, &texture);
}

TEST_F(TextTest, HostileTextDrawsReplacementsWithinABoundedAtlas) {
    const int32_t font = TextFontCreate(D2D.Get(), DejaVu, 16);
    ASSERT_GE(font, 0);
    // Faults only: each is the replacement glyph, so the line is all ink of one shape.
    Clear();
    TextDraw(D2D.Get(), font, 0, 0, "\xC0\xAF\xED\xA0\x80\xFF", 0xFFFFFF, 255);
    const int32_t faults = Lit(0, 0, W, 30);
    EXPECT_GT(faults, 0);
    Clear();
    std::string replacements;
    for (int i = 0; i < 6; ++i)
        replacements += "\xEF\xBF\xBD";
    TextDraw(D2D.Get(), font, 0, 0, replacements.c_str(), 0xFFFFFF, 255);
    EXPECT_EQ(Lit(0, 0, W, 30), faults);
    // A million characters, lines and faults among them, drawn wrapped and unwrapped.
    std::string big;
    for (int i = 0; i < 100000; ++i)
        big += i % 50 == 0 ? "\n\xF0\x9F\xFF"
                             "ab\xC3"
                           : "xy \xCE\xB1\xD0\xAF\xED\xBF\xBF";
    Clear();
    TextDraw(D2D.Get(), font, 0, 0, big.c_str(), 0xFFFFFF, 255);
    TextDrawBox(D2D.Get(), font, 0, 0, W, H, big.c_str(), 0xFFFFFF, 255, TextAlignCentre);
    EXPECT_GT(Lit(0, 0, W, H), 0);
    EXPECT_LE(Draw()->Text.Pages(), TTextFonts::MaxPages);
    EXPECT_LT(Draw()->Text.CachedGlyphs(), 100u);
    EXPECT_GT(TextMissing(D2D.Get(), font, big.c_str()), 100000);
}

TEST_F(TextTest, HostileFontFilesAreRefusedWithALogLine) {
    WriteFile("noise.ttf", std::string(5000, '\x01'));
    WriteFile("bad.ufn", "OUFN\x02");
    EXPECT_EQ(TextFontCreate(D2D.Get(), "noise.ttf", 16), -1);
    EXPECT_EQ(TextFontCreate(D2D.Get(), "missing.ttf", 16), -1);
    EXPECT_EQ(TextFontLoad(D2D.Get(), "bad.ufn"), -1);
    EXPECT_EQ(TextFontSystem(D2D.Get(), "DejaVu Sans", 999), -1);
    const std::vector<std::string> lines = LogLines();
    const auto logged = [&lines](const std::string& Line) {
        return std::find(lines.begin(), lines.end(), Line) != lines.end();
    };
    EXPECT_TRUE(logged("Draw2D  : Font file \"noise.ttf\" refused: not a font FreeType can read"));
    EXPECT_TRUE(logged("Draw2D  : Font file \"missing.ttf\" refused: no such file"));
    EXPECT_TRUE(logged("Draw2D  : Font file \"bad.ufn\" refused: shorter than its header"));
    // A UTF-8 file name reaches the file as it is.
    WriteFile("\xC3\x9F\xE5\xAD\x97.ttf", ReadFile(DejaVu));
    EXPECT_GE(TextFontCreate(D2D.Get(), "\xC3\x9F\xE5\xAD\x97.ttf", 16), 0);
}

TEST_F(TextTest, GuiWindowTextsInUtf8UseTheTextFont) {
    LoadCp1251Fonts();
    if (IsSkipped()) return;
    GuiClear(GuiWin.Get());
    GuiPlace(GuiWin.Get(), 10, 10, 300, 200);
    // "Ελληνικά" in a font of its own, and the same in the window's glyphs (as '?', which it lacks).
    GuiAddTextUtf8(GuiWin.Get(), 10, 40, "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC");
    Clear();
    GuiWin->Draw();
    const uint64_t glyphLists = FrameHash();
    const int32_t font = TextFontCreate(D2D.Get(), DejaVu, 14);
    ASSERT_TRUE(GuiTextFont(GuiWin.Get(), font));
    Clear();
    GuiWin->Draw();
    EXPECT_NE(FrameHash(), glyphLists);
    // The text's ink is the window's ink: dark on the light client area.
    std::vector<uint8_t> dark;
    int32_t darkPixels = 0;
    for (int32_t y = 50; y < 70; ++y)
        for (int32_t x = 20; x < 100; ++x) {
            const std::vector<uint8_t> p = Pixel(x, y);
            if (p[0] < 90 && p[1] < 90 && p[2] < 110) ++darkPixels;
        }
    EXPECT_GT(darkPixels, 20);
    ASSERT_TRUE(GuiTextFont(GuiWin.Get(), -1));
    Clear();
    GuiWin->Draw();
    EXPECT_EQ(FrameHash(), glyphLists);
}

TEST_F(TextTest, WindowCaptionAndMessageBoxTakeUtf8) {
    // "Ελληνικά — 中文" with a stray fault, which the title shows as U+FFFD.
    WndSetCaptionUtf8(Wnd.Get(),
                      "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC \xE2\x80\x94 "
                      "\xE4\xB8\xAD\xE6\x96\x87\xFF");
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False),
               utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* value = nullptr;
    ASSERT_EQ(XGetWindowProperty(display, Window(Wnd->Handle()), name, 0, 1024, False, utf8, &type, &format,
                                 &count, &after, &value),
              Success);
    const std::string title(reinterpret_cast<const char*>(value), count);
    XFree(value);
    XCloseDisplay(display);
    EXPECT_EQ(title, "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC \xE2\x80\x94 "
                     "\xE4\xB8\xAD\xE6\x96\x87\xEF\xBF\xBD");
    // The code-page call still reads its bytes as code page 1251: "Привет".
    Wnd->SetCaption("\xCF\xF0\xE8\xE2\xE5\xF2");
    display = XOpenDisplay(nullptr);
    XGetWindowProperty(display, Window(Wnd->Handle()), name, 0, 1024, False, utf8, &type, &format, &count,
                       &after, &value);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(value), count),
              "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");
    XFree(value);
    XCloseDisplay(display);
}
