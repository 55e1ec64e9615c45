// TGA files written by another program (Pillow): greyscale with alpha at 16 bits a pixel, and
// colour-mapped, decoded to the pixels Pillow itself reads from them; and a true-colour file
// that carries a colour map it does not use.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "graphics/g_tga.h"
#include "picture_files.h"
#include "test_support.h"

using namespace picture_files;

namespace {

// Writes grey-alpha.tga, mapped.tga and, for each, a .bgra file of the pixels Pillow reads back
// (blue, green, red, alpha, rows from the top). The Debian interpreter is the one deps.sh gives Pillow to.
const char* const Writer = R"(
from PIL import Image
la = Image.new("LA", (3, 2))
la.putdata([(0, 255), (60, 128), (120, 0), (180, 40), (240, 200), (255, 255)])
la.save("grey-alpha.tga")
p = Image.new("P", (2, 2))
p.putpalette([10, 20, 30, 200, 100, 50, 0, 255, 0] + [0] * (3 * 253))
p.putdata([0, 1, 2, 1])
p.save("mapped.tga")
for name in ("grey-alpha", "mapped"):
    rgba = Image.open(name + ".tga").convert("RGBA")
    with open(name + ".bgra", "wb") as out:
        for r, g, b, a in rgba.getdata():
            out.write(bytes((b, g, r, a)))
)";

struct Picture {
    bool Ok = false;
    int32_t Width = 0, Height = 0, BPP = 0;
    std::string Pixels;
};

Picture Load(const std::string& Path) {
    Picture p;
    void* data = nullptr;
    p.Ok = TGALoadFile(Path.c_str(), p.Width, p.Height, p.BPP, data);
    if (p.Ok && data)
        p.Pixels.assign(static_cast<const char*>(data), size_t(p.Width) * p.Height * (p.BPP / 8));
    std::free(data);
    return p;
}

// Drops the alpha byte of each pixel.
std::string Bgr(const std::string& Bgra) {
    std::string out;
    for (size_t i = 0; i + 3 < Bgra.size(); i += 4)
        out.append(Bgra, i, 3);
    return out;
}

} // namespace

TEST(TgaFromAnotherTool, DecodesAsPillowReadsIt) {
    testing_support::TempDir dir;
    testing_support::WriteFile("write.py", Writer);
    ASSERT_EQ(std::system("/usr/bin/python3 write.py"), 0)
        << "the system python3 with Pillow (scripts/deps.sh) writes the fixtures";

    const Picture greyAlpha = Load("grey-alpha.tga");
    ASSERT_TRUE(greyAlpha.Ok);
    EXPECT_EQ(greyAlpha.Width, 3);
    EXPECT_EQ(greyAlpha.Height, 2);
    EXPECT_EQ(greyAlpha.BPP, 32);
    EXPECT_EQ(greyAlpha.Pixels, testing_support::ReadFile("grey-alpha.bgra"));

    const Picture mapped = Load("mapped.tga");
    ASSERT_TRUE(mapped.Ok);
    EXPECT_EQ(mapped.BPP, 24);
    EXPECT_EQ(mapped.Pixels, Bgr(testing_support::ReadFile("mapped.bgra")));
}

// The map is skipped: the pixels are what follows it, whatever its entries hold.
TEST(TgaDecoder, TrueColourAndGreyscaleSkipTheirColourMap) {
    for (uint8_t type : {2, 3}) {
        SCOPED_TRACE(int(type));
        Tga t;
        t.ImageType = type;
        t.MapType = 1;
        t.MapLength = 3;
        t.MapEntrySize = 15; // two bytes an entry
        t.Palette = {9, 9, 9, 9, 9, 9};
        t.Width = 2;
        t.Height = 1;
        t.Depth = type == 2 ? 24 : 8;
        t.Pixels = type == 2 ? Bytes{1, 2, 3, 4, 5, 6} : Bytes{70, 80};
        void* data = nullptr;
        int32_t w = 0, h = 0, bpp = 0;
        const Bytes file = TgaFile(t);
        ASSERT_TRUE(TGALoadMemory(file.data(), int32_t(file.size()), w, h, bpp, data));
        const auto* p = static_cast<const uint8_t*>(data);
        const Bytes expected = type == 2 ? Bytes{1, 2, 3, 4, 5, 6} : Bytes{70, 70, 70, 80, 80, 80};
        EXPECT_EQ(Bytes(p, p + 6), expected);
        std::free(data);
        // A map that reaches past the end of the file is a damaged file.
        t.MapLength = 60000;
        t.Palette.clear();
        const Bytes cut = TgaFile(t);
        data = nullptr;
        EXPECT_FALSE(TGALoadMemory(cut.data(), int32_t(cut.size()), w, h, bpp, data));
        EXPECT_EQ(data, nullptr);
    }
}
