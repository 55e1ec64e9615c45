// System fonts rasterised from the installed faces: the start-up font, index reuse and texture
// names, text widths, which glyph each character draws and how much of it, and the pixels and
// state TextOut leaves.
#include <algorithm>
#include <cstdlib>

#include "core/codepage.h"
#include "gl_support.h"
#include "graphics/ogl.h"
#include "graphics/tex.h"

using namespace testing_support;

namespace {

class FontTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (HasFatalFailure()) return;
        OpenWindow();
        if (HasFatalFailure()) return;
        Context = static_cast<TOGL*>(OGL.Get());
    }

    uint32_t TextureOf(int32_t Font) const { return Context->Fonts.at(size_t(Font))->TexID; }

    bool Logged(const std::string& Line) const { return IndexOf(LogLines(), Line) >= 0; }

    /// Window pixels with y down, white text on black, nothing else in the way.
    void ClearForText() {
        OGL->Set2D();
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor3ub(255, 255, 255);
    }

    /// The red channel of the whole window, rows from the top.
    std::vector<uint8_t> Reds() const {
        const int32_t w = Wnd->Width(), h = Wnd->Height();
        std::vector<uint8_t> rgb(size_t(w) * h * 3), red(size_t(w) * h);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                red[size_t(y) * w + x] = rgb[(size_t(h - 1 - y) * w + x) * 3];
        return red;
    }

    /// What one character drawn with its top-left corner at (X, Y) must show: its own 32 by 32
    /// cell of the atlas, cut to its advance and line height, where the alpha test passes the
    /// coverage; black everywhere else.
    std::vector<uint8_t> Expected(const os::FontAtlas& Atlas, uint8_t Code, int32_t X, int32_t Y) const {
        const int32_t w = Wnd->Width(), h = Wnd->Height();
        std::vector<uint8_t> red(size_t(w) * h, 0);
        const int32_t cellX = 32 * (Code % 16), cellY = 32 * (Code / 16);
        const int32_t right = std::min(Atlas.Advances[Code], 32), bottom = std::min(Atlas.LineHeight, 32);
        for (int32_t y = 0; y < bottom; ++y)
            for (int32_t x = 0; x < right; ++x) {
                const uint8_t coverage = Atlas.Coverage[size_t(cellY + y) * 512 + size_t(cellX + x)];
                red[size_t(Y + y) * w + size_t(X + x)] = coverage >= 26 ? coverage : 0;
            }
        return red;
    }

    /// Every pixel of Actual within one step of Expected; the first few differences reported.
    static void ExpectSame(const std::vector<uint8_t>& Actual, const std::vector<uint8_t>& Expected,
                           int32_t W) {
        int differences = 0;
        for (size_t i = 0; i < Actual.size(); ++i)
            if (std::abs(int(Actual[i]) - int(Expected[i])) > 1 && ++differences <= 5)
                ADD_FAILURE() << "pixel " << i % W << "," << i / W << ": " << int(Actual[i]) << " instead of "
                              << int(Expected[i]);
        EXPECT_EQ(differences, 0);
    }

    TOGL* Context = nullptr;
};

} // namespace

TEST_F(FontTest, StartupFontIsIndexZeroAndFreedIndexesAreReusedLowestFirst) {
    ASSERT_GE(Context->Fonts.size(), 1u);
    ASSERT_NE(Context->Fonts[0], nullptr);
    const uint32_t first = TextureOf(0);
    EXPECT_TRUE(glIsTexture(first));
    EXPECT_TRUE(Logged("Texture : Create #" + IntToStr(int32_t(first)) + "\t*Font_FixedSys_0*"));

    EXPECT_EQ(OGL->FontCreate("DejaVu Sans", 12), 1);
    EXPECT_EQ(OGL->FontCreate("FixedSys", 8), 2);
    // The same face and size again still gets a texture of its own.
    EXPECT_NE(TextureOf(2), first);
    EXPECT_TRUE(Logged("Texture : Create #" + IntToStr(int32_t(TextureOf(1))) + "\t*Font_DejaVu Sans_1*"));

    OGL->FontFree(0);
    EXPECT_FALSE(glIsTexture(first));
    EXPECT_TRUE(Logged("Texture : Unload #" + IntToStr(int32_t(first)) + "\t*Font_FixedSys_0*"));
    EXPECT_EQ(OGL->TextWidth(0, "abc"), 0);
    // Freeing a free or unknown index does nothing.
    const size_t lines = LogLines().size();
    for (int32_t index : {0, -1, 3, 1000})
        OGL->FontFree(index);
    EXPECT_EQ(LogLines().size(), lines);

    EXPECT_EQ(OGL->FontCreate("Serif", 10), 0);
    EXPECT_TRUE(Logged("Texture : Create #" + IntToStr(int32_t(TextureOf(0))) + "\t*Font_Serif_0*"));
    EXPECT_EQ(OGL->FontCreate("Serif", 10), 3);
    EXPECT_GT(OGL->TextWidth(3, "abc"), 0);
}

TEST_F(FontTest, TextWidthIsTheSumOfTheAdvances) {
    const int32_t sans = OGL->FontCreate("DejaVu Sans", 14);
    for (int32_t font : {0, sans}) {
        SCOPED_TRACE(font);
        EXPECT_EQ(OGL->TextWidth(font, ""), 0);
        int32_t sum = 0;
        for (const char* c : {"W", "i", "d", "t", "h", " ", "\xC6"}) {
            EXPECT_GT(OGL->TextWidth(font, c), 0) << c;
            sum += OGL->TextWidth(font, c);
        }
        EXPECT_EQ(OGL->TextWidth(font, "Width \xC6"), sum);
    }
    // A proportional face tells its letters apart; the start-up face is fixed-pitch.
    EXPECT_GT(OGL->TextWidth(sans, "W"), OGL->TextWidth(sans, "i"));
    EXPECT_EQ(OGL->TextWidth(0, "W"), OGL->TextWidth(0, "i"));
    EXPECT_EQ(OGL->TextWidth(-1, "W"), 0);
    EXPECT_EQ(OGL->TextWidth(99, "W"), 0);
}

TEST_F(FontTest, TextOutDrawsInsideItsBoxAndLeavesTheTransparencyState) {
    struct Case {
        const char* Text;
        float X, Y;
    };
    // The empty text draws nothing but changes the same state.
    const Case cases[] = {{"HELLO", 40, 30}, {"\xC6\xC6 Ww", 17, 100}, {"", 60, 60}};
    const int32_t font = OGL->FontCreate("DejaVu Sans", 16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        OGL->Set2D();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_LIGHTING);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_ALPHA_TEST);
        glAlphaFunc(GL_ALWAYS, 0);
        glDisable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ZERO);
        Tex->Disable(0);
        glColor3ub(255, 255, 255);

        OGL->TextOut(font, c.Text, c.X, c.Y);

        // Ink only inside the box: the advances across, one 32-pixel cell down.
        const int32_t left = int32_t(c.X), top = int32_t(c.Y), right = left + OGL->TextWidth(font, c.Text);
        std::vector<uint8_t> rgb(size_t(Wnd->Width()) * Wnd->Height() * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, Wnd->Width(), Wnd->Height(), GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        int inside = 0, outside = 0, brightest = 0;
        for (int32_t y = 0; y < Wnd->Height(); ++y)
            for (int32_t x = 0; x < Wnd->Width(); ++x) {
                const uint8_t* p = &rgb[(size_t(Wnd->Height() - 1 - y) * Wnd->Width() + x) * 3];
                if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
                EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << "grey ink at " << x << "," << y;
                if (x >= left && x < right && y >= top && y < top + 32) {
                    ++inside;
                    brightest = std::max<int>(brightest, p[0]);
                } else {
                    ++outside;
                }
            }
        EXPECT_EQ(outside, 0);
        if (*c.Text) {
            EXPECT_GT(inside, 50);
            EXPECT_GE(brightest, 240);
        } else {
            EXPECT_EQ(inside, 0);
        }

        // What glPopAttrib does not restore.
        EXPECT_EQ(Integer(GL_ALPHA_TEST_FUNC), GL_GEQUAL);
        GLfloat reference = 0;
        glGetFloatv(GL_ALPHA_TEST_REF, &reference);
        EXPECT_FLOAT_EQ(reference, 0.1f);
        EXPECT_EQ(Integer(GL_BLEND_SRC), GL_SRC_ALPHA);
        EXPECT_EQ(Integer(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
        EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
        EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), GLint(TextureOf(font)));
        // And what it does.
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_EQ(Integer(GL_MODELVIEW_STACK_DEPTH), 1);
        EXPECT_EQ(Integer(GL_ATTRIB_STACK_DEPTH), 0);
    }
}

TEST_F(FontTest, TextOutOfAFreeFontChangesNothing) {
    OGL->FontFree(0);
    glAlphaFunc(GL_ALWAYS, 0);
    glBlendFunc(GL_ONE, GL_ZERO);
    for (int32_t font : {0, -1, 5})
        OGL->TextOut(font, "HELLO", 10, 10);
    EXPECT_EQ(Integer(GL_ALPHA_TEST_FUNC), GL_ALWAYS);
    EXPECT_EQ(Integer(GL_BLEND_SRC), GL_ONE);
}

TEST_F(FontTest, EachCharacterDrawsItsOwnGlyph) {
    // The sizes FontCreate asks the rasteriser for: 16 and 12 points at 96 pixels per inch.
    struct Face {
        const char* Name;
        int32_t Points, Pixels;
    };
    for (const Face& face : {Face{"DejaVu Sans", 16, 21}, Face{"FixedSys", 12, 16}}) {
        SCOPED_TRACE(face.Name);
        const int32_t font = OGL->FontCreate(face.Name, face.Points);
        os::FontAtlas atlas;
        ASSERT_TRUE(os::RasterizeFont(face.Name, face.Pixels, Cp1251CodePoints(), atlas));
        // Letters in different rows and columns of the atlas, and one each side of the row flip.
        const uint8_t codes[] = {'A', 'g', 'Q', '7', 0xC6, 0xFF};
        std::vector<std::vector<uint8_t>> drawn;
        for (uint8_t code : codes) {
            SCOPED_TRACE(testing::Message() << "code " << int(code));
            ClearForText();
            const char text[] = {char(code), 0};
            OGL->TextOut(font, text, 40, 30);
            drawn.push_back(Reds());
            ExpectSame(drawn.back(), Expected(atlas, code, 40, 30), Wnd->Width());
        }
        // Different characters, different pictures.
        for (size_t i = 0; i < drawn.size(); ++i)
            for (size_t j = i + 1; j < drawn.size(); ++j)
                EXPECT_NE(drawn[i], drawn[j]) << int(codes[i]) << " and " << int(codes[j]);
    }
}

TEST_F(FontTest, GlyphsLargerThanTheirCellDrawOnlyTheirOwnCell) {
    // 40 points are 53 pixels: advances and the line height pass the 32-pixel cell.
    const int32_t font = OGL->FontCreate("DejaVu Sans", 40);
    os::FontAtlas atlas;
    ASSERT_TRUE(os::RasterizeFont("DejaVu Sans", 53, Cp1251CodePoints(), atlas));
    ASSERT_GT(atlas.LineHeight, 32);
    for (uint8_t code : {'W', 'M', 'g'}) {
        SCOPED_TRACE(testing::Message() << "code " << int(code));
        ClearForText();
        const char text[] = {char(code), 0};
        OGL->TextOut(font, text, 20, 10);
        ExpectSame(Reds(), Expected(atlas, code, 20, 10), Wnd->Width());
    }
    // The pen still moves by the whole advance.
    ASSERT_GT(atlas.Advances[uint8_t('W')], 32);
    ClearForText();
    OGL->TextOut(font, "WW", 20, 10);
    std::vector<uint8_t> both = Expected(atlas, 'W', 20, 10);
    const std::vector<uint8_t> second = Expected(atlas, 'W', 20 + atlas.Advances[uint8_t('W')], 10);
    for (size_t i = 0; i < both.size(); ++i)
        both[i] = std::max(both[i], second[i]);
    ExpectSame(Reds(), both, Wnd->Width());
    EXPECT_EQ(OGL->TextWidth(font, "WW"), 2 * atlas.Advances[uint8_t('W')]);
}

TEST_F(FontTest, TextOutInsideAListBeingCompiledDrawsWhenThatListIsCalled) {
    // The font's own glyph lists are made at its first TextOut; here that is inside another list,
    // where GL allows no list to be made.
    const int32_t font = OGL->FontCreate("DejaVu Sans", 16);
    os::FontAtlas atlas;
    ASSERT_TRUE(os::RasterizeFont("DejaVu Sans", 21, Cp1251CodePoints(), atlas));
    ClearForText();
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    OGL->TextOut(font, "g", 40, 30);
    glEndList();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(Reds(), std::vector<uint8_t>(size_t(Wnd->Width()) * Wnd->Height(), 0));

    glCallList(list);
    ExpectSame(Reds(), Expected(atlas, 'g', 40, 30), Wnd->Width());
    // Written outside a list afterwards, the font draws through its own lists the same glyph.
    ClearForText();
    OGL->TextOut(font, "g", 40, 30);
    ExpectSame(Reds(), Expected(atlas, 'g', 40, 30), Wnd->Width());
    glDeleteLists(list, 1);
}

TEST_F(FontTest, AFontMeasuredBeforeItIsFirstWrittenDrawsItsGlyphs) {
    const int32_t font = OGL->FontCreate("DejaVu Sans", 16);
    os::FontAtlas atlas;
    ASSERT_TRUE(os::RasterizeFont("DejaVu Sans", 21, Cp1251CodePoints(), atlas));
    EXPECT_EQ(OGL->TextWidth(font, "Qg"), atlas.Advances[uint8_t('Q')] + atlas.Advances[uint8_t('g')]);
    ClearForText();
    OGL->TextOut(font, "g", 40, 30);
    ExpectSame(Reds(), Expected(atlas, 'g', 40, 30), Wnd->Width());
}

TEST_F(FontTest, ALineDrawsThePixelsOfItsGlyphListsCalledOneByOne) {
    // A face at 40 points passes the 32-pixel cell; the line starts between pixels, under a scale.
    const int32_t font = OGL->FontCreate("DejaVu Sans", 40);
    const char text[] = "Wg, AQ7 \xC6\xFF|";
    for (float scale : {1.0f, 0.7f, 1.3f}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        ClearForText();
        glScalef(scale, scale, 1);
        OGL->TextOut(font, text, 10.5f, 20.25f);
        const std::vector<uint8_t> drawn = Reds();
        ASSERT_TRUE(Context->Fonts.at(size_t(font))->ListsCompiled);
        ClearForText();
        glScalef(scale, scale, 1);
        glPushAttrib(GL_ENABLE_BIT);
        glDisable(GL_CULL_FACE);
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GEQUAL, 0.1f);
        Context->Blend(1);
        Tex->Enable(TextureOf(font), 0);
        glPushMatrix();
        glTranslatef(10.5f, 20.25f, 0);
        glListBase(Context->Fonts.at(size_t(font))->ListBase);
        glCallLists(GLsizei(sizeof(text) - 1), GL_UNSIGNED_BYTE, text);
        glPopMatrix();
        glPopAttrib();
        const std::vector<uint8_t> listed = Reds();
        EXPECT_GT(std::count_if(listed.begin(), listed.end(), [](uint8_t r) { return r > 0; }), 500);
        EXPECT_EQ(drawn, listed);
    }
}
