// The texture manager's states and its less travelled paths in a real context: the default
// texture's parameters, pictures handed over in memory, textures allocated without pixels, the
// memory budget of loaded pictures, the render target released while attached, filters without
// anisotropic filtering; the vertex buffers' second texture stage and the swap interval.
#include <cstdlib>
#include <string>
#include <vector>

#include "gl_support.h"
#include "graphics/ogl.h"
#include "graphics/tex.h"
#include "graphics/vbo.h"
#include "os/os.h"
#include "picture_bombs.h"
#include "picture_files.h"
#include "tex_fixture.h"

using namespace testing_support;
using namespace picture_files;

namespace {

class TexStateTest : public TexFixture {};

GLint LevelParam(uint32_t Id, GLint Level, GLenum Name) {
    glBindTexture(GL_TEXTURE_2D, Id);
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, Level, Name, &value);
    return value;
}

} // namespace

// The 16 by 16 frame with diagonals: repeating, linear both ways, one luminance channel,
// modulating, and texels white on the frame and black inside it.
TEST_F(TexStateTest, TheDefaultTextureIsALinearRepeatingLuminanceFrame) {
    const uint32_t id = Manager->DefaultTex;
    ASSERT_NE(id, 0u);
    EXPECT_EQ(TexParam(id, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(TexParam(id, GL_TEXTURE_WRAP_T), GL_REPEAT);
    EXPECT_EQ(TexParam(id, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(TexParam(id, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(LevelParam(id, 0, GL_TEXTURE_WIDTH), 16);
    EXPECT_EQ(LevelParam(id, 0, GL_TEXTURE_HEIGHT), 16);
    EXPECT_EQ(LevelParam(id, 0, GL_TEXTURE_LUMINANCE_SIZE), 8);
    EXPECT_EQ(LevelParam(id, 0, GL_TEXTURE_ALPHA_SIZE), 0);
    std::vector<uint8_t> texels(256);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(texels[0], 255);           // corner
    EXPECT_EQ(texels[5 * 16 + 5], 255);  // diagonal
    EXPECT_EQ(texels[5 * 16 + 10], 255); // other diagonal
    EXPECT_EQ(texels[5 * 16 + 7], 0);    // inside
    Tex->Enable(id, 0);
    GLint env = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    EXPECT_EQ(env, GL_MODULATE);
    // The alpha test the context starts with lets every texel of it through but alpha 0.
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_EQ(Integer(GL_ALPHA_TEST_FUNC), GL_GREATER);
    GLfloat reference = -1;
    glGetFloatv(GL_ALPHA_TEST_REF, &reference);
    EXPECT_EQ(reference, 0.0f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A picture handed over in memory loads as from a file: its pixels, its name shared, its log
// line; undecodable bytes give the default texture. DecodeMemory hands the pixels out instead.
TEST_F(TexStateTest, PicturesInMemoryLoadAndDecode) {
    const Bytes bmp = Bmp2x2();
    const uint32_t id = Tex->LoadFromMemory("mem.bmp", bmp.data(), int32_t(bmp.size()), true, false, 1);
    ASSERT_NE(id, Manager->DefaultTex);
    EXPECT_EQ(Tex->LoadFromMemory("mem.bmp", nullptr, 0, true, false, 1), id);
    std::vector<uint8_t> rgba(16);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    EXPECT_EQ(rgba,
              (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}));
    EXPECT_GE(IndexOf(LogLines(), "Texture : Loaded #" + std::to_string(id) + "\tmem.bmp"), 0);

    const Tga tga = [] {
        Tga t;
        t.Width = 1, t.Height = 2, t.Depth = 32;
        t.Pixels = {1, 2, 3, 4, 5, 6, 7, 8}; // bottom row first
        return t;
    }();
    const Bytes tgaFile = TgaFile(tga);
    int32_t w = 0, h = 0, bpp = 0;
    void* data = nullptr;
    ASSERT_TRUE(Tex->DecodeMemory("mem.TGA", tgaFile.data(), int32_t(tgaFile.size()), w, h, bpp, data));
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(bpp, 32);
    ASSERT_NE(data, nullptr);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    EXPECT_EQ(std::vector<uint8_t>(p, p + 8), (std::vector<uint8_t>{5, 6, 7, 8, 1, 2, 3, 4}));
    Tex->FreeData(data);
    EXPECT_EQ(data, nullptr);

    const Bytes junk = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'};
    data = &w;
    EXPECT_FALSE(Tex->DecodeMemory("junk.png", junk.data(), int32_t(junk.size()), w, h, bpp, data));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(Tex->LoadFromMemory("junk.png", junk.data(), int32_t(junk.size()), false, false, 1),
              Manager->DefaultTex);
    EXPECT_GE(IndexOf(LogLines(), "Texture : Error Loading \"junk.png\""), 0);
}

// Without pixels a texture is storage to draw into: with mipmaps every level down to 1 by 1.
TEST_F(TexStateTest, CreateWithoutPixelsAllocatesEveryLevel) {
    for (bool mipmap : {false, true}) {
        SCOPED_TRACE(mipmap ? "mipmapped" : "one level");
        const std::string name = mipmap ? "rt-mip" : "rt";
        const uint32_t id = Tex->Create(name.c_str(), GL_RGBA8, GL_RGBA, 64, 32, nullptr, true, mipmap, 0);
        ASSERT_NE(id, 0u);
        EXPECT_EQ(LevelParam(id, 0, GL_TEXTURE_WIDTH), 64);
        EXPECT_EQ(LevelParam(id, 0, GL_TEXTURE_HEIGHT), 32);
        EXPECT_EQ(LevelParam(id, 6, GL_TEXTURE_WIDTH), mipmap ? 1 : 0);
        EXPECT_EQ(LevelParam(id, 5, GL_TEXTURE_HEIGHT), mipmap ? 1 : 0);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

// Loaded pictures hold at most the budget of decoded bytes together; what would go over it is
// refused with its line, and unloading makes room again.
TEST_F(TexStateTest, LoadedPicturesStayWithinTheMemoryBudget) {
    EXPECT_EQ(Manager->MemoryBudget, TTex::DefaultMemoryBudget);
    const Bytes bmp = BmpFile(8, 8, 24, Bytes(8 * 8 * 3, 90)); // 256 bytes decoded
    Tex->SetMemoryBudget(600);
    const uint32_t a = Tex->LoadFromMemory("a.bmp", bmp.data(), int32_t(bmp.size()), false, false, 1);
    const uint32_t b = Tex->LoadFromMemory("b.bmp", bmp.data(), int32_t(bmp.size()), false, false, 1);
    EXPECT_NE(a, Manager->DefaultTex);
    EXPECT_NE(b, Manager->DefaultTex);
    EXPECT_EQ(Manager->MemoryInUse(), 512);
    EXPECT_EQ(Tex->LoadFromMemory("c.bmp", bmp.data(), int32_t(bmp.size()), false, false, 1),
              Manager->DefaultTex);
    // The specified failure line, and the reason on the line after it.
    const int failed = IndexOf(LogLines(), "Texture : Error Loading \"c.bmp\"");
    ASSERT_GE(failed, 0);
    EXPECT_EQ(LogLines()[size_t(failed) + 1], "Texture : \"c.bmp\": over the memory budget of 600 bytes");
    // The same name again takes no more memory.
    EXPECT_EQ(Tex->LoadFromMemory("a.bmp", bmp.data(), int32_t(bmp.size()), false, false, 1), a);
    Tex->Unload(a);
    Tex->Unload(a);
    EXPECT_NE(Tex->LoadFromMemory("c.bmp", bmp.data(), int32_t(bmp.size()), false, false, 1),
              Manager->DefaultTex);
    Tex->SetMemoryBudget(0);
    EXPECT_EQ(Manager->MemoryBudget, TTex::DefaultMemoryBudget);
}

// A large picture in a small file becomes a texture of its size; a damaged one padded out with
// comments gives the default texture, the specified failure line and its reason on the next.
TEST_F(TexStateTest, PicturesLoadByTheirDataNotTheirFileSize) {
    Bytes smooth(size_t(4096) * 2048 * 3);
    for (size_t i = 0; i < smooth.size(); ++i)
        smooth[i] = uint8_t(i / 3 % 4096 / 16 + i / 3 / 4096 / 8);
    const Bytes jpeg = JpegFile(4096, 2048, smooth, true, 75);
    ASSERT_LT(jpeg.size(), size_t(4096) * 2048 / 64);
    const uint32_t big = Tex->LoadFromMemory("big.jpg", jpeg.data(), int32_t(jpeg.size()), false, false, 1);
    ASSERT_NE(big, Manager->DefaultTex);
    EXPECT_EQ(LevelParam(big, 0, GL_TEXTURE_WIDTH), 4096);
    EXPECT_EQ(LevelParam(big, 0, GL_TEXTURE_HEIGHT), 2048);
    Tex->Unload(big);

    const Bytes padded = picture_bombs::JpegWithComments(picture_bombs::JpegCut(jpeg, 1000), size_t(1) << 20);
    EXPECT_EQ(Tex->LoadFromMemory("padded.jpg", padded.data(), int32_t(padded.size()), false, false, 1),
              Manager->DefaultTex);
    const int failed = IndexOf(LogLines(), "Texture : Error Loading \"padded.jpg\"");
    ASSERT_GE(failed, 0);
    EXPECT_EQ(LogLines()[size_t(failed) + 1],
              "Texture : \"padded.jpg\": 4096 x 2048 pixels declared, but only 1000 bytes of coded data");
}

// Released while a texture is attached, the render target leaves nothing for the next detach
// to undo, and no GL error.
TEST_F(TexStateTest, ReleasingTheAttachedRenderTargetClearsTheAttachment) {
    ASSERT_TRUE(Tex->RenderTargetInit(32));
    const uint32_t target = Tex->Create("target", GL_RGBA8, GL_RGBA, 32, 32, nullptr, true, false, 0);
    Tex->RenderTargetAttach(target, 1);
    ASSERT_NE(Integer(GL_FRAMEBUFFER_BINDING_EXT), 0);
    EXPECT_FALSE(Tex->RenderTargetInit(0));
    EXPECT_EQ(Manager->RTAttached, 0);
    EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING_EXT), 0);
    Tex->RenderTargetDetach();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// With no anisotropic filtering (maximum 0) every filter mode sets its filters and raises no
// error.
TEST_F(TexStateTest, FiltersWithoutAnisotropyRaiseNoError) {
    const int32_t saved = MaxAnisotropy;
    MaxAnisotropy = 0;
    std::vector<uint8_t> pixels(4 * 4 * 3, 100);
    const uint32_t id = Tex->Create("mip", GL_RGB8, GL_RGB, 4, 4, pixels.data(), false, true, 1);
    for (int32_t mode = 0; mode <= 3; ++mode) {
        SCOPED_TRACE(mode);
        Tex->Filter(mode, 1);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(TexParam(id, GL_TEXTURE_MAG_FILTER), mode == 0 ? GL_NEAREST : GL_LINEAR);
    }
    MaxAnisotropy = saved;
}

// The swap interval follows the VSync switch at the next swap. The window's context is made
// through EGL: Mesa's software GLX under Xvfb offers no swap control, its EGL does, and SDL sets
// the interval the same way for both.
class VSyncTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (HasFatalFailure()) return;
        OpenWindow();
    }
    ScopedEnv Egl{"SDL_VIDEO_X11_FORCE_EGL", "1"};
};

TEST_F(VSyncTest, SetsTheSwapIntervalAtTheNextSwap) {
    ASSERT_TRUE(SwapControlSupported) << "no swap control on the window's context";
    for (bool on : {true, false, true}) {
        SCOPED_TRACE(on);
        OGL->SetVSync(on);
        EXPECT_EQ(OGL->GetVSync(), on);
        OGL->Swap();
        EXPECT_EQ(os::Sys().GetSwapInterval(), on ? 1 : 0);
    }
    OGL->SetVSync(false);
    OGL->Swap();
}

// Kind 5 gives stage 1 its coordinates: a texture on stage 1 alone colours the quad by them, and
// after drawing the client stage is 0 again.
TEST_F(TexStateTest, TheSecondTextureStageTakesKindFiveCoordinates) {
    PlainPixelView(256, 192);
    // Two texels: left red, right blue, nearest filtering.
    const uint8_t texels[6] = {255, 0, 0, 0, 0, 255};
    const uint32_t id = Tex->Create("two", GL_RGB8, GL_RGB, 2, 1, texels, true, false, 0);
    Tex->Filter(0, -1);
    const int32_t indexes[6] = {0, 1, 2, 0, 2, 3};
    const float positions[12] = {10, 10, 0, 110, 10, 0, 110, 60, 0, 10, 60, 0};
    // Stage 0's coordinates would paint the quad blue alone; stage 1's make it half and half.
    const float stage0[8] = {0.9f, 0, 0.9f, 0, 0.9f, 1, 0.9f, 1};
    const float stage1[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    VBO->AddData(0, 6, indexes);
    VBO->AddData(1, 4, positions);
    VBO->AddData(4, 4, stage0);
    VBO->AddData(5, 4, stage1);
    const int32_t unit = VBO->Compile();
    ASSERT_GE(unit, 0);
    Tex->Disable(0);
    Tex->Enable(id, 1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glClear(GL_COLOR_BUFFER_BIT);
    VBO->Render(unit, GL_TRIANGLES, 0);
    EXPECT_EQ(Integer(GL_CLIENT_ACTIVE_TEXTURE_ARB), GL_TEXTURE0_ARB);
    Tex->Disable(1);
    Tex->Disable(0);
    EXPECT_EQ(Pixel(30, 35), (std::vector<uint8_t>{255, 0, 0}));
    EXPECT_EQ(Pixel(90, 35), (std::vector<uint8_t>{0, 0, 255}));
    EXPECT_EQ(Pixel(150, 35), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Without the extension, no maximum is read: the filters then leave the parameter out.
TEST(AnisotropyTest, AHiddenExtensionGivesNoMaximum) {
    const char* saved = std::getenv("ORVEX_GL_DISABLE");
    const std::string previous = saved ? saved : "";
    setenv("ORVEX_GL_DISABLE", "GL_EXT_texture_filter_anisotropic", 1);
    {
        TempDir dir;
        OrvexStartup("XLOG.txt");
        ASSERT_TRUE(Wnd->Create("Orvex GL test", false));
        EXPECT_EQ(MaxAnisotropy, 0);
        EXPECT_GE(IndexOf(
                      [&] {
                          std::vector<std::string> lines;
                          for (const std::string& l : ReadLogLines(dir.Path() + "/XLOG.txt"))
                              lines.push_back(Unstamped(l));
                          return lines;
                      }(),
                      "OpenGL  : MAX_ANISOTROPY : 0"),
                  0);
        OrvexShutdown();
    }
    if (saved)
        setenv("ORVEX_GL_DISABLE", previous.c_str(), 1);
    else
        unsetenv("ORVEX_GL_DISABLE");
}
