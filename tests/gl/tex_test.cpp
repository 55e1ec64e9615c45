// The texture manager in a real context: shared names and reference counts, the decoder chosen by
// the name, the default texture for what cannot load, group marking, filter modes, stage binding,
// the render target, copying the frame into a texture, and its log lines up to shut-down.
#include <filesystem>

#include "gl_support.h"
#include "graphics/ogl.h"
#include "picture_files.h"
#include "graphics/tex.h"
#include "tex_fixture.h"

using namespace testing_support;
using namespace picture_files;

namespace {

class TexTest : public TexFixture {
protected:
    const TTexData* Entry(uint32_t Id) const {
        for (const TTexData& t : Manager->Textures)
            if (t.ID == Id) return &t;
        return nullptr;
    }

    const TTexData* EntryNamed(const std::string& Name) const {
        for (const TTexData& t : Manager->Textures)
            if (t.Name == Name) return &t;
        return nullptr;
    }

    int CountLines(const std::string& Text) const {
        int n = 0;
        for (const std::string& line : LogLines())
            n += line == Text;
        return n;
    }

    /// A 4 by 4 RGB texture made from a caller's buffer.
    uint32_t Make(const std::string& Name, int32_t Group, bool MipMap = false) {
        std::vector<uint8_t> pixels(4 * 4 * 3, 200);
        return Tex->Create(Name.c_str(), GL_RGB8, GL_RGB, 4, 4, pixels.data(), false, MipMap, Group);
    }
};

/// Level 0 of a texture as RGBA bytes, rows from the first texture row on.
std::vector<uint8_t> TexelsOf(uint32_t Id, int32_t Width, int32_t Height) {
    std::vector<uint8_t> rgba(size_t(Width) * Height * 4);
    glBindTexture(GL_TEXTURE_2D, Id);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

void WriteBytes(const std::string& Path, const Bytes& B) {
    const std::filesystem::path folder = std::filesystem::path(Path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder);
    WriteFile(Path, std::string(B.begin(), B.end()));
}

// A 2 by 2 picture: red, green on the top row, blue, white below (RGBA as OpenGL returns it).
const std::vector<uint8_t> ExpectedRgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};

Bytes Tga2x2(uint8_t Depth) {
    Tga t;
    t.Width = t.Height = 2;
    t.Depth = Depth;
    // Stored bottom row first, as the descriptor 0 says.
    t.Pixels = Depth == 24 ? Bytes{255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0}
                           : Bytes{255, 0, 0, 30, 255, 255, 255, 40, 0, 0, 255, 10, 0, 255, 0, 20};
    return TgaFile(t);
}

} // namespace

TEST_F(TexTest, OneNameSharesOneTextureUntilItsLastUnload) {
    const std::string clay = "Data\\Textures\\Clay.jpg", lower = "Data\\Textures\\clay.jpg";
    // The picture decoder recognises a file by its bytes, so a bitmap serves under the game's name.
    WriteBytes("Data/Textures/Clay.jpg", Bmp2x2());
    const size_t before = Manager->Textures.size();

    const uint32_t id = Tex->LoadFromFile(clay.c_str(), false, true, 0);
    ASSERT_NE(id, Manager->DefaultTex);
    EXPECT_EQ(Tex->LoadFromFile(clay.c_str(), false, true, 0), id);
    ASSERT_NE(Entry(id), nullptr);
    EXPECT_EQ(Entry(id)->RefCount, 2);
    // File names resolve without regard to case, but the table key is the name as given.
    const uint32_t other = Tex->LoadFromFile(lower.c_str(), false, true, 0);
    EXPECT_NE(other, Manager->DefaultTex);
    EXPECT_NE(other, id);
    EXPECT_EQ(Manager->Textures.size(), before + 2);
    EXPECT_EQ(CountLines("Texture : Loaded #" + IntToStr(int32_t(id)) + "\t" + clay), 1);
    EXPECT_EQ(CountLines("Texture : Loaded #" + IntToStr(int32_t(other)) + "\t" + lower), 1);

    const std::string unloadLine = "Texture : Unload #" + IntToStr(int32_t(id)) + "\t" + clay;
    Tex->Unload(id);
    EXPECT_TRUE(glIsTexture(id));
    ASSERT_NE(Entry(id), nullptr);
    EXPECT_EQ(Entry(id)->RefCount, 1);
    EXPECT_EQ(CountLines(unloadLine), 0);
    Tex->Unload(id);
    EXPECT_FALSE(glIsTexture(id));
    EXPECT_EQ(Entry(id), nullptr);
    EXPECT_EQ(CountLines(unloadLine), 1);

    // A deleted id, 0, an id that never was a texture and the default texture: nothing at all.
    const size_t lines = LogLines().size();
    for (uint32_t gone : {id, 0u, 987654u, Manager->DefaultTex})
        Tex->Unload(gone);
    EXPECT_EQ(LogLines().size(), lines);
    EXPECT_EQ(Manager->Textures.size(), before + 1);
    EXPECT_TRUE(glIsTexture(Manager->DefaultTex));
    EXPECT_TRUE(glIsTexture(other));
}

TEST_F(TexTest, CreateLogsOnceAndAnswersItsNameAgain) {
    const uint32_t id = Make("made", 0);
    EXPECT_EQ(Make("made", 0), id);
    EXPECT_EQ(Entry(id)->RefCount, 2);
    EXPECT_EQ(CountLines("Texture : Create #" + IntToStr(int32_t(id)) + "\tmade"), 1);
    EXPECT_EQ(TexParam(id, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(TexParam(id, GL_TEXTURE_MIN_FILTER), GL_LINEAR);

    const uint32_t clamped =
        Tex->Create("clamped", GL_RGB8, GL_RGB, 4, 4, std::vector<uint8_t>(48).data(), true, true, 0);
    EXPECT_EQ(TexParam(clamped, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(TexParam(clamped, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(TexParam(clamped, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
}

struct DecoderCase {
    const char* Name; ///< as passed to LoadFromFile
    const char* Path; ///< where the file is written; null: no file
    Bytes File;
    GLint InternalFormat; ///< 0: the load fails
};

TEST_F(TexTest, TheNameChoosesTheDecoderAndAFailureGivesTheDefaultTexture) {
    // "tga" after the last dot, in any case, goes to the TGA decoder and everything else to the
    // picture decoder: a file given to the wrong one does not load.
    const DecoderCase cases[] = {
        {"Data\\Textures\\Upper.TGA", "Data/Textures/Upper.TGA", Tga2x2(24), GL_RGB8},
        {"lower.tga", "lower.tga", Tga2x2(32), GL_RGBA8},
        {"picture", "picture", Bmp2x2(), GL_RGBA8},
        {"bitmap.bmp", "bitmap.bmp", Bmp2x2(), GL_RGBA8},
        {"targa", "targa", Tga2x2(24), 0},
        {"bitmap.tga", "bitmap.tga", Bmp2x2(), 0},
        {"targa.tga.bmp", "targa.tga.bmp", Tga2x2(24), 0},
        {"Data\\Textures\\missing.jpg", nullptr, {}, 0},
    };
    for (const DecoderCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Path) WriteBytes(c.Path, c.File);
        const size_t before = Manager->Textures.size();
        const uint32_t id = Tex->LoadFromFile(c.Name, false, false, 0);
        const std::string error = std::string("Texture : Error Loading \"") + c.Name + "\"";
        if (!c.InternalFormat) {
            EXPECT_EQ(id, Manager->DefaultTex);
            EXPECT_EQ(Manager->Textures.size(), before);
            EXPECT_EQ(CountLines(error), 1);
            continue;
        }
        ASSERT_NE(id, Manager->DefaultTex);
        EXPECT_EQ(CountLines(error), 0);
        ASSERT_NE(EntryNamed(c.Name), nullptr);
        EXPECT_EQ(EntryNamed(c.Name)->ID, id);
        glBindTexture(GL_TEXTURE_2D, id);
        GLint format = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        EXPECT_EQ(format, c.InternalFormat);
        // The first texture row is the top of the picture, in the right channel order.
        const std::vector<uint8_t> texels = TexelsOf(id, 2, 2);
        for (int p = 0; p < 4; ++p)
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_EQ(texels[p * 4 + ch], ExpectedRgb[p * 3 + ch]) << p;
        const bool ownAlpha = c.File == Tga2x2(32);
        const uint8_t alphas[4] = {10, 20, 30, 40};
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(texels[p * 4 + 3], ownAlpha ? alphas[p] : 255) << p;
    }

    // The default texture is not the caller's to give back.
    const size_t lines = LogLines().size();
    Tex->Unload(Manager->DefaultTex);
    EXPECT_TRUE(glIsTexture(Manager->DefaultTex));
    EXPECT_EQ(LogLines().size(), lines);

    // The decode-only path reports the same failure and hands out nothing.
    int32_t w = 0, h = 0, bpp = 0;
    void* data = &w;
    EXPECT_FALSE(Tex->DecodeFile("nothing.bmp", w, h, bpp, data));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(CountLines("Texture : Error Loading \"nothing.bmp\""), 1);
}

TEST_F(TexTest, TallTgaFileArrivesWithItsTopRowFirst) {
    // More rows than one scattered read of a file takes, stored bottom row first: each row's
    // colour names the picture row it belongs to.
    constexpr int Height = 1500;
    Tga t;
    t.Width = 2;
    t.Height = Height;
    for (int stored = 0; stored < Height; ++stored) {
        const int row = Height - 1 - stored;
        for (int x = 0; x < 2; ++x)
            t.Pixels.insert(t.Pixels.end(), {uint8_t(row), uint8_t(row >> 8), uint8_t(7 + x)});
    }
    WriteBytes("tall.tga", TgaFile(t));
    const uint32_t id = Tex->LoadFromFile("tall.tga", true, false, 0);
    ASSERT_NE(id, Manager->DefaultTex);
    const std::vector<uint8_t> texels = TexelsOf(id, 2, Height);
    for (int row = 0; row < Height; ++row)
        for (int x = 0; x < 2; ++x) {
            const uint8_t* p = &texels[(size_t(row) * 2 + x) * 4];
            ASSERT_EQ((std::vector<uint8_t>{p[0], p[1], p[2]}),
                      (std::vector<uint8_t>{uint8_t(7 + x), uint8_t(row >> 8), uint8_t(row)}))
                << "row " << row << " column " << x;
        }
}

TEST_F(TexTest, GroupReloadCycleKeepsOnlyWhatWasRequestedAgain) {
    const uint32_t a = Make("a", 0), b = Make("b", 1), c = Make("c", 2);
    Tex->MarkGroup(-1);
    for (const TTexData& t : Manager->Textures) {
        EXPECT_TRUE(t.Marked) << t.Name;
        EXPECT_EQ(t.RefCount, 0) << t.Name;
    }
    EXPECT_EQ(Make("b", 1), b);
    Tex->UnloadGroup(-1);

    // Everything else goes, the system font's texture included.
    ASSERT_EQ(Manager->Textures.size(), 1u);
    EXPECT_EQ(Manager->Textures[0].ID, b);
    EXPECT_EQ(Manager->Textures[0].RefCount, 1);
    EXPECT_FALSE(Manager->Textures[0].Marked);
    EXPECT_TRUE(glIsTexture(b));
    EXPECT_FALSE(glIsTexture(a));
    EXPECT_FALSE(glIsTexture(c));
    EXPECT_EQ(CountLines("Texture : Unload #" + IntToStr(int32_t(a)) + "\ta"), 1);
    EXPECT_EQ(CountLines("Texture : Unload #" + IntToStr(int32_t(c)) + "\tc"), 1);
}

TEST_F(TexTest, GroupMasksMatchByCommonBitsAndGroupZeroOnlyByMinusOne) {
    const uint32_t g0 = Make("g0", 0), g3 = Make("g3", 3), g4 = Make("g4", 4), g6 = Make("g6", 6);
    Tex->MarkGroup(4);
    EXPECT_FALSE(Entry(g0)->Marked);
    EXPECT_EQ(Entry(g0)->RefCount, 1);
    EXPECT_FALSE(Entry(g3)->Marked);
    EXPECT_EQ(Entry(g3)->RefCount, 1);
    EXPECT_TRUE(Entry(g4)->Marked);
    EXPECT_TRUE(Entry(g6)->Marked);

    // Only marked entries of the mask go, whatever else the call's mask covers.
    Tex->UnloadGroup(-1);
    EXPECT_EQ(Entry(g4), nullptr);
    EXPECT_EQ(Entry(g6), nullptr);
    ASSERT_NE(Entry(g0), nullptr);
    ASSERT_NE(Entry(g3), nullptr);
    EXPECT_TRUE(glIsTexture(g0) && glIsTexture(g3));

    // Marked through one of its bits, unloaded through the other; a mask sharing none keeps it.
    Tex->MarkGroup(2);
    Tex->UnloadGroup(4);
    EXPECT_NE(Entry(g3), nullptr);
    Tex->UnloadGroup(1);
    EXPECT_EQ(Entry(g3), nullptr);
    EXPECT_NE(Entry(g0), nullptr);
}

TEST_F(TexTest, FilterModesSetTheFiltersOfTheMatchingGroups) {
    struct Expect {
        int32_t Mode;
        GLint MipMin, MipMag, PlainMin, PlainMag;
        bool MaxAnisotropy;
    };
    const Expect modes[] = {
        {0, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, GL_NEAREST, GL_NEAREST, false},
        {1, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, GL_LINEAR, GL_LINEAR, false},
        {2, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_LINEAR, GL_LINEAR, false},
        {3, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_LINEAR, GL_LINEAR, true},
    };
    ASSERT_GT(MaxAnisotropy, 1) << "llvmpipe offers anisotropic filtering";
    const uint32_t mip = Make("mip", 2, true), plain = Make("plain", 2), outside = Make("outside", 1, true);
    // Textures without mipmaps never get an anisotropy call: a value set here must survive.
    glBindTexture(GL_TEXTURE_2D, plain);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 2);
    for (const Expect& e : modes) {
        SCOPED_TRACE(e.Mode);
        Tex->Filter(e.Mode, 2);
        EXPECT_EQ(TexParam(mip, GL_TEXTURE_MIN_FILTER), e.MipMin);
        EXPECT_EQ(TexParam(mip, GL_TEXTURE_MAG_FILTER), e.MipMag);
        EXPECT_EQ(TexParam(mip, GL_TEXTURE_MAX_ANISOTROPY_EXT), e.MaxAnisotropy ? MaxAnisotropy : 1);
        EXPECT_EQ(TexParam(plain, GL_TEXTURE_MIN_FILTER), e.PlainMin);
        EXPECT_EQ(TexParam(plain, GL_TEXTURE_MAG_FILTER), e.PlainMag);
        EXPECT_EQ(TexParam(plain, GL_TEXTURE_MAX_ANISOTROPY_EXT), 2);
        EXPECT_EQ(TexParam(outside, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
        EXPECT_EQ(TexParam(outside, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    }
}

TEST_F(TexTest, FilterWithAnUnknownModeChangesNoFilterButReappliesStageZero) {
    const uint32_t first = Make("first", 2, true), last = Make("last", 2);
    Tex->Filter(0, -1);
    Tex->Disable(0);
    Tex->Filter(7, -1);
    EXPECT_EQ(TexParam(first, GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_NEAREST);
    EXPECT_EQ(TexParam(last, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    // The walk binds each match on stage 0, so stage 0 ends enabled with the last one.
    Tex->Filter(7, 2);
    EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), GLint(Manager->Textures.back().ID));
    EXPECT_EQ(Manager->Textures.back().ID, last);

    // Nothing matches: stage 0 is re-applied from what it held, the default texture, disabled.
    Tex->Disable(0);
    glEnable(GL_TEXTURE_2D);
    Tex->Filter(7, 64);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), GLint(Manager->DefaultTex));
    EXPECT_EQ(TexParam(first, GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_NEAREST);
}

TEST_F(TexTest, EnableAndDisableBindPerStageAndIgnoreStagesAbove16) {
    const uint32_t a = Make("a", 0), b = Make("b", 0);
    Tex->Enable(a, 1);
    EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), GLint(a));

    // Creating binds the new texture on the active stage; enabling the old one must bind it again.
    const uint32_t c = Make("c", 0);
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), GLint(c));
    Tex->Enable(a, 1);
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), GLint(a));

    // 0 and ids that are no texture bind the default texture.
    for (uint32_t invalid : {0u, 987654u}) {
        Tex->Enable(invalid, 1);
        EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), GLint(Manager->DefaultTex)) << invalid;
    }
    Tex->Enable(b, 1);
    Tex->Disable(1);
    EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), GLint(Manager->DefaultTex));

    Tex->Enable(b, 0);
    for (uint32_t stage : {17u, 100u, 0xFFFFFFFFu}) {
        Tex->Enable(c, stage);
        Tex->Disable(stage);
        EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0) << stage;
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << stage;
        EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), GLint(b)) << stage;
    }

    // Deleting a texture unbinds it from its stage: re-applying stage 0 then finds nothing bound
    // there and leaves texturing off instead of enabling the default texture.
    Tex->Unload(b);
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), 0);
    Tex->Filter(7, 64);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), GLint(Manager->DefaultTex));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TexTest, RenderTargetDrawsIntoTheAttachedTexture) {
    EXPECT_FALSE(Tex->RenderTargetInit(0));
    ASSERT_TRUE(Tex->RenderTargetInit(64));
    EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING_EXT), 0);
    const uint32_t target = Tex->Create("target", GL_RGBA8, GL_RGBA, 64, 64, nullptr, true, false, 0);
    // Not sampled while it is drawn into.
    Tex->Disable(0);

    Tex->RenderTargetAttach(target, 1);
    ASSERT_NE(Integer(GL_FRAMEBUFFER_BINDING_EXT), 0);
    glViewport(0, 0, 64, 64);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 64, 0, 64, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3ub(255, 128, 0);
    glBegin(GL_QUADS);
    glVertex2f(0, 0);
    glVertex2f(32, 0);
    glVertex2f(32, 64);
    glVertex2f(0, 64);
    glEnd();
    Tex->RenderTargetDetach();
    EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING_EXT), 0);

    const std::vector<uint8_t> texels = TexelsOf(target, 64, 64);
    for (int x : {0, 31, 32, 63}) {
        const uint8_t* p = &texels[(size_t(20) * 64 + x) * 4];
        const std::vector<uint8_t> expected =
            x < 32 ? std::vector<uint8_t>{255, 128, 0} : std::vector<uint8_t>{0, 0, 255};
        EXPECT_EQ(std::vector<uint8_t>(p, p + 3), expected) << x;
    }

    // A colour texture as the depth buffer is incomplete: back to the window at once.
    Tex->RenderTargetAttach(target, 2);
    EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING_EXT), 0);
    // Released, it still answers false, and there is nothing left to attach to.
    EXPECT_FALSE(Tex->RenderTargetInit(0));
    EXPECT_EQ(Manager->RTFramebuffer, 0u);
    EXPECT_EQ(Manager->RTDepth, 0u);
    Tex->RenderTargetAttach(target, 1);
    EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING_EXT), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TexTest, CopyToTextureTakesARectangleOfTheFrame) {
    // Left half green, right half red, in the back buffer the copy reads.
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(128, 0, 128, 192);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    const uint32_t id = Make("copy", 0);
    Tex->Disable(0);
    Tex->CopyToTexture(id, 120, 10, 16, 8, GL_RGB8, 0);
    glBindTexture(GL_TEXTURE_2D, id);
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 8);
    const std::vector<uint8_t> texels = TexelsOf(id, 16, 8);
    for (int x = 0; x < 16; ++x) {
        const uint8_t* p = &texels[(size_t(4) * 16 + x) * 4];
        EXPECT_EQ(p[0], x < 8 ? 0 : 255) << x;
        EXPECT_EQ(p[1], x < 8 ? 255 : 0) << x;
    }
    // The copy binds on stage 0, and stage 0 is re-applied with that texture afterwards.
    EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), GLint(id));
}

TEST_F(TexTest, EveryTextureLeftAtShutdownIsUnloadedBeforeTheWindowGoes) {
    WriteBytes("Data/Textures/Clay.jpg", Bmp2x2());
    const uint32_t made = Make("made", 4);
    const uint32_t loaded = Tex->LoadFromFile("Data\\Textures\\Clay.jpg", false, true, 0);
    EXPECT_EQ(Tex->LoadFromFile("Data\\Textures\\Clay.jpg", false, true, 0), loaded);
    const uint32_t font = static_cast<TOGL*>(OGL.Get())->Fonts.at(0)->TexID;
    EXPECT_EQ(CountLines("Texture : Create #" + IntToStr(int32_t(font)) + "\t*Font_FixedSys_0*"), 1);

    OrvexShutdown();
    const std::vector<std::string> lines = LogLines();
    const int destroy = IndexOf(lines, "Window  : Destroy main window");
    ASSERT_GE(destroy, 0);
    for (const std::string& unload :
         {"Texture : Unload #" + IntToStr(int32_t(made)) + "\tmade",
          "Texture : Unload #" + IntToStr(int32_t(loaded)) + "\tData\\Textures\\Clay.jpg",
          "Texture : Unload #" + IntToStr(int32_t(font)) + "\t*Font_FixedSys_0*"}) {
        const int at = IndexOf(lines, unload);
        EXPECT_GE(at, 0) << unload;
        EXPECT_LT(at, destroy) << unload;
    }
    // A texture loaded twice is still deleted once.
    int loadedUnloads = 0;
    for (const std::string& line : lines)
        loadedUnloads += line.rfind("Texture : Unload #" + IntToStr(int32_t(loaded)) + "\t", 0) == 0;
    EXPECT_EQ(loadedUnloads, 1);
}
