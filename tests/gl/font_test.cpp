// System fonts rasterised from the installed faces: the start-up font, index reuse and texture
// names, text widths, and the pixels and state TextOut leaves.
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
