// The generated Data folder: every image the game loads is there under the game's own paths and
// decodes through the texture manager at its size; the generator writes the same bytes on every
// run; the textures tile and never hold the colour key; the buttons are keyed, readable and lit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "content_support.h"

using namespace content_support;

namespace {

struct TImageFile {
    const char* Path; ///< exactly as the game or the sky box asks for it
    int32_t Width, Height;
};

const TImageFile Images[] = {
    {"Data\\Textures\\Clay.jpg", 256, 256},
    {"Data\\textures\\Brick01.jpg", 256, 256},
    {"Data\\Mesh\\sunduk1\\Gold Bar.bmp", 256, 256},
    {"Data\\Textures\\brick03.jpg", 256, 256},
    {"Data\\Textures\\ground1.jpg", 256, 256},
    {"Data\\Textures\\1_back.jpg", 512, 512},
    {"Data\\Textures\\1_front.jpg", 512, 512},
    {"Data\\Textures\\1_down.jpg", 512, 512},
    {"Data\\Textures\\1_up.jpg", 512, 512},
    {"Data\\Textures\\1_left.jpg", 512, 512},
    {"Data\\Textures\\1_rigth.jpg", 512, 512},
    {"Data\\Button\\new.bmp", 512, 64},
    {"Data\\Button\\save.bmp", 512, 64},
    {"Data\\Button\\load.bmp", 512, 64},
    {"Data\\Button\\options.bmp", 512, 64},
    {"Data\\Button\\exit.bmp", 512, 64},
    {"Data\\Gui\\skin.tga", 256, 256},
    {"Data\\font.tga", 256, 256},
    {"Data\\Button\\new_on.bmp", 512, 64},
    {"Data\\Button\\save_on.bmp", 512, 64},
    {"Data\\Button\\load_on.bmp", 512, 64},
    {"Data\\Button\\options_on.bmp", 512, 64},
    {"Data\\Button\\exit_on.bmp", 512, 64},
};

const char* const Buttons[] = {"new", "load", "save", "options", "exit"};

bool PowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

// Mean absolute difference per channel between two lines of texels (columns or rows).
double LineDifference(const TPicture& p, bool columns, int a, int b) {
    const int n = columns ? p.Height : p.Width;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const uint8_t* pa = columns ? p.At(a, i) : p.At(i, a);
        const uint8_t* pb = columns ? p.At(b, i) : p.At(i, b);
        for (int c = 0; c < 3; ++c)
            sum += std::abs(int(pa[c]) - int(pb[c]));
    }
    return sum / (3.0 * n);
}

double Luminance(const uint8_t* bgra) { return 0.114 * bgra[0] + 0.587 * bgra[1] + 0.299 * bgra[2]; }

std::map<std::string, std::string> ReadTree(const std::filesystem::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), root).string()] =
                testing_support::ReadFile(entry.path());
    return files;
}

class ContentTest : public ContentEngineTest {};

} // namespace

TEST_F(ContentTest, EveryImageTheGameLoadsDecodesAtItsPowerOfTwoSize) {
    Tex->SetColorKey(0xFF00FF);
    for (const TImageFile& image : Images) {
        TPicture p = Decode(image.Path);
        ASSERT_TRUE(p.Ok) << image.Path;
        EXPECT_EQ(p.Width, image.Width) << image.Path;
        EXPECT_EQ(p.Height, image.Height) << image.Path;
        EXPECT_TRUE(PowerOfTwo(p.Width) && PowerOfTwo(p.Height)) << image.Path;
    }
    EXPECT_EQ(LogLinesWith("Error Loading"), std::vector<std::string>{});
}

TEST_F(ContentTest, TheFontAndBothLevelsAreWhereTheGameOpensThem) {
    const std::pair<const char*, int32_t> files[] = {
        {"Data\\Fonts\\bb.fon", -1}, {"Data\\Levels\\l0.txtx", 704}, {"Data\\Levels\\l1.txtx", 704}};
    for (auto [path, size] : files) {
        TFileHandle file = FileOpen(path, false);
        ASSERT_TRUE(FileValid(file)) << path;
        EXPECT_TRUE(size < 0 || FileSize(file) == size) << path;
        FileClose(file);
    }
}

TEST(ContentGeneratorTest, WritesTheSameBytesOnEveryRunAndTheBuildStepWroteThem) {
    SKIP_WITHOUT_CONTENT();
    testing_support::TempDir dir;
    for (const char* out : {"first", "second"}) {
        TRun run = RunGenerator(out);
        ASSERT_EQ(run.Status, 0) << run.Output;
    }
    auto first = ReadTree("first/Data"), second = ReadTree("second/Data");
    // 4 textures and the gold bar bitmap, 6 sky faces, 10 buttons, the font, 4 models, 5 levels (the menu's, the walk's and three arcade ones);
    // the GUI skin and its font (widths and glyphs), the heightmap, the example's sound and music,
    // and the game's click and music.
    ASSERT_EQ(first.size(), 39u);
    for (const auto& [name, bytes] : first) {
        ASSERT_TRUE(second.count(name)) << name;
        EXPECT_TRUE(bytes == second[name]) << name << " differs between two runs";
    }
    EXPECT_EQ(first.size(), second.size());
    // The build step ran this same generator over the same level texts.
    auto built = ReadTree(BuildData());
    for (const auto& [name, bytes] : first)
        EXPECT_TRUE(built.count(name) && built[name] == bytes) << name;
}

TEST_F(ContentTest, TiledTexturesJoinTheirOppositeEdges) {
    // Across the wrap, neighbouring texels should differ no more than neighbours inside do; a
    // texture that does not tile shows a step there several times the usual difference.
    for (const char* path :
         {"Data\\textures\\Brick01.jpg", "Data\\Textures\\Clay.jpg", "Data\\Textures\\brick03.jpg",
          "Data\\Textures\\ground1.jpg", "Data\\Mesh\\sunduk1\\Gold Bar.bmp"}) {
        TPicture p = Decode(path);
        ASSERT_TRUE(p.Ok) << path;
        for (bool columns : {true, false}) {
            const int n = columns ? p.Width : p.Height;
            double inside = 0;
            for (int i = 0; i + 1 < n; ++i)
                inside += LineDifference(p, columns, i, i + 1);
            inside /= n - 1;
            double seam = LineDifference(p, columns, n - 1, 0);
            EXPECT_LT(seam, 1.6 * inside + 1.0) << path << (columns ? " left and right" : " top and bottom");
        }
    }
}

TEST_F(ContentTest, NoTextureHoldsAPixelTheColourKeyWouldRemove) {
    Tex->SetColorKey(0xFF00FF);
    for (const TImageFile& image : Images) {
        // Buttons are keyed on purpose; the GUI's TGA pictures carry transparency of their own.
        const std::string path = image.Path;
        if (path.find("Button") != std::string::npos || path.ends_with(".tga")) continue;
        TPicture p = Decode(image.Path);
        ASSERT_TRUE(p.Ok) << image.Path;
        size_t keyed = 0;
        for (size_t i = 3; i < p.Pixels.size(); i += 4)
            keyed += p.Pixels[i] == 0;
        EXPECT_EQ(keyed, 0u) << image.Path;
    }
}

TEST_F(ContentTest, ButtonsAreOpaqueOverTheirHitAreaAndKeyedAroundIt) {
    // The menu draws 512 by 64 images at 384 by 48 and takes clicks in rows 6..44 and columns
    // 11..229 of that: rows 8..59 and columns 14..306 of the image.
    Tex->SetColorKey(0xFF00FF);
    for (const char* name : Buttons)
        for (const char* suffix : {"", "_on"}) {
            const std::string path = std::string("Data\\Button\\") + name + suffix + ".bmp";
            TPicture p = Decode(path);
            ASSERT_TRUE(p.Ok) << path;
            size_t holes = 0, transparent = 0;
            for (int y = 0; y < p.Height; ++y)
                for (int x = 0; x < p.Width; ++x) {
                    bool clear = p.At(x, y)[3] == 0;
                    transparent += clear;
                    if (clear && y >= 8 && y <= 59 && x >= 14 && x <= 306) ++holes;
                }
            EXPECT_EQ(holes, 0u) << path;
            const std::pair<int, int> outside[] = {{0, 0}, {0, 63}, {511, 0}, {511, 63}, {1, 32}};
            for (auto [x, y] : outside)
                EXPECT_EQ(p.At(x, y)[3], 0) << path << " at " << x << "," << y;
            double share = double(transparent) / double(p.Width * p.Height);
            EXPECT_GT(share, 0.05) << path;
            EXPECT_LT(share, 0.4) << path;
        }
}

TEST_F(ContentTest, LabelsLieInsideThePartOfTheButtonInTheWindow) {
    // Where two buttons of the same look differ is where their labels are.
    for (const char* suffix : {"", "_on"}) {
        TPicture first = Decode(std::string("Data\\Button\\new") + suffix + ".bmp");
        for (const char* name : Buttons) {
            if (std::string(name) == "new") continue;
            TPicture other = Decode(std::string("Data\\Button\\") + name + suffix + ".bmp");
            ASSERT_TRUE(first.Ok && other.Ok);
            int minX = 512, maxX = -1, minY = 64, maxY = -1;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 512; ++x)
                    if (std::equal(first.At(x, y), first.At(x, y) + 3, other.At(x, y)) == false) {
                        minX = std::min(minX, x), maxX = std::max(maxX, x);
                        minY = std::min(minY, y), maxY = std::max(maxY, y);
                    }
            ASSERT_GE(maxX, 0) << name << suffix << " looks the same as new" << suffix;
            EXPECT_GE(minX, 14) << name << suffix;
            EXPECT_LE(maxX, 306) << name << suffix;
            EXPECT_GE(minY, 8) << name << suffix;
            EXPECT_LE(maxY, 59) << name << suffix;
        }
    }
}

TEST_F(ContentTest, HighlightedButtonsAreClearlyBrighter) {
    Tex->SetColorKey(0xFF00FF);
    for (const char* name : Buttons) {
        TPicture normal = Decode(std::string("Data\\Button\\") + name + ".bmp");
        TPicture on = Decode(std::string("Data\\Button\\") + name + "_on.bmp");
        ASSERT_TRUE(normal.Ok && on.Ok);
        auto mean = [](const TPicture& p) {
            double sum = 0;
            int count = 0;
            for (int y = 8; y <= 59; ++y)
                for (int x = 14; x <= 306; ++x)
                    sum += Luminance(p.At(x, y)), ++count;
            return sum / count;
        };
        EXPECT_GT(mean(on), mean(normal) + 25.0) << name;
    }
}
