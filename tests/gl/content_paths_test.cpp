// Content paths that are not ordinary files: a named pipe, a device, a folder and an enormous
// sparse file in place of a texture, a font, a mesh, a scene, a heightmap, a sound or a shader.
// Every loader refuses each of them at once, with its usual log line and failure result, and
// reads next to nothing of it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "audio_support.h"
#include "gl_support.h"
#include "graphics/tex.h"
#include "sound/snd.h"

using namespace testing_support;

namespace {

enum class Kind { Pipe, Device, Folder, Sparse };

/// Each kind as the failure messages say it, and as the test's name does, in the order of Kind.
constexpr const char* KindTexts[] = {"named pipe", "device", "folder", "5 GiB sparse file"};
constexpr const char* KindIds[] = {"Pipe", "Device", "Folder", "Sparse"};

const char* KindName(Kind K) { return KindTexts[static_cast<int>(K)]; }

/// Puts a path of kind K at Path (its folder already exists).
void MakePath(Kind K, const std::string& Path) {
    switch (K) {
    case Kind::Pipe: ASSERT_EQ(mkfifo(Path.c_str(), 0644), 0); break;
    case Kind::Device: std::filesystem::create_symlink("/dev/zero", Path); break;
    case Kind::Folder: std::filesystem::create_directory(Path); break;
    case Kind::Sparse: {
        const int fd = ::open(Path.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(5) << 30), 0);
        ::close(fd);
        break;
    }
    }
}

std::string SavedEnv(const char* Name) {
    const char* v = std::getenv(Name);
    return v ? v : std::string("\x01");
}
void RestoreEnv(const char* Name, const std::string& Value) {
    if (Value == "\x01")
        unsetenv(Name);
    else
        setenv(Name, Value.c_str(), 1);
}

class ContentPathTest : public GLTest, public testing::WithParamInterface<Kind> {
protected:
    void SetUp() override {
        for (const char* name : EnvNames)
            Saved.push_back(SavedEnv(name));
        audio_support::UseDiskAudio();
        GLTest::SetUp();
        if (HasFatalFailure()) return;
        OpenWindow();
        std::filesystem::create_directory("Data");
    }
    void TearDown() override {
        GLTest::TearDown();
        for (size_t i = 0; i < Saved.size(); ++i)
            RestoreEnv(EnvNames[i], Saved[i]);
    }
    static constexpr const char* EnvNames[] = {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIODELAY",
                                               "DBUS_SESSION_BUS_ADDRESS"};
    std::vector<std::string> Saved;
};

struct Loader {
    const char* Family;
    const char* File;
    std::function<bool()> Refused;             ///< loads File; true for the failure result
    std::function<std::string()> ExpectedLine; ///< the log line the refusal writes
};

TEST_P(ContentPathTest, EveryLoaderRefusesItAtOnce) {
    const Kind kind = GetParam();
    ASSERT_NE(Reg.Snd, nullptr);
    ASSERT_TRUE(Reg.Snd->Initialized);
    TTex* manager = static_cast<TTex*>(Tex.Get());
    const std::string fontNotFound = "\xD4\xE0\xE9\xEB \xF8\xF0\xE8\xF4\xF2\xE0 \"";
    const Loader loaders[] = {
        {"picture texture", "Data/wall.jpg",
         [&] { return Tex->LoadFromFile("Data/wall.jpg", false, true, 1) == manager->DefaultTex; },
         [] { return std::string("Texture : Error Loading \"Data/wall.jpg\""); }},
        {"TGA texture", "Data/wall.tga",
         [&] { return Tex->LoadFromFile("Data/wall.tga", false, true, 1) == manager->DefaultTex; },
         [] { return std::string("Texture : Error Loading \"Data/wall.tga\""); }},
        {"font", "Data/font.fon", [&] { return D2D->FontLoad("Data/font.fon") == 0; },
         [&] { return "Draw2D  : " + fontNotFound + "Data/font.fon\" \xED\xE5 \xED\xE0\xE9\xE4\xE5\xED!"; }},
        {"mesh", "Data/box.mxs", [&] { return ASE->LoadMesh("Data/box.mxs", true) == 0; },
         [] { return std::string("Scene   : Error Loading\"Data/box.mxs\" file not found"); }},
        {"vertex-buffer mesh", "Data/rope.mxs", [&] { return VBO->LoadMesh("Data/rope.mxs") == 0; },
         [] { return std::string("VBuffer : Error Loading\"Data/rope.mxs\" file not found"); }},
        {"heightmap", "Data/land.map", [&] { return !MAP->Load("Data/land.map"); },
         [] { return std::string("MAP     : Error Loading \"Data/land.map\""); }},
        {"sound", "Data/step.wav", [&] { return Snd->Load("Data/step.wav", 1) < 0; },
         [] { return std::string("Sound   : Can't load \"Data/step.wav\""); }},
    };
    for (const Loader& loader : loaders) {
        SCOPED_TRACE(std::string(loader.Family) + " as a " + KindName(kind));
        MakePath(kind, loader.File);
        if (HasFatalFailure()) return;
        const long long before = BytesRead();
        EXPECT_TRUE(loader.Refused());
        EXPECT_LT(BytesRead() - before, 1 << 20) << "read more than a header of it";
        EXPECT_GE(IndexOf(LogLines(), loader.ExpectedLine()), 0);
    }
    // A shader program has no log line of its own for a file it cannot read: only its result.
    MakePath(kind, "Data/light.vfp");
    const long long before = BytesRead();
    EXPECT_FALSE(VFP->AddFromFile("Data/light.vfp", nullptr));
    EXPECT_LT(BytesRead() - before, 1 << 20);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ContentPathTest,
                         testing::Values(Kind::Pipe, Kind::Device, Kind::Folder, Kind::Sparse),
                         [](const testing::TestParamInfo<Kind>& I) {
                             return std::string(KindIds[static_cast<int>(I.param)]);
                         });

} // namespace
