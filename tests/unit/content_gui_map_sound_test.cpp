// The GUI skin and font, the terrain heightmap and the sounds, read by the engine's own loaders
// under the paths the example programs use: every region the GUI window cuts from the skin is
// opaque where it is drawn and the rest transparent; each glyph's ink stays inside the columns the
// window cuts for it; the heightmap loads and has hills; both WAV files read as 16-bit PCM.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "content_support.h"
#include "sound/snd.h"

using namespace content_support;

namespace {

using ContentGuiMapSoundTest = ContentEngineTest;

struct TSkinPoint {
    const char* Region;
    int X, Y;
    bool Opaque;
};

// Skin pixels (from the top-left corner) that the window draws, and some it never cuts.
const TSkinPoint SkinPoints[] = {
    {"title bar, left end", 20, 15, true},
    {"title bar, middle", 128, 15, true},
    {"title bar, right end", 230, 15, true},
    {"left border", 3, 140, true},
    {"right border", 253, 140, true},
    {"client area", 55, 200, true},
    {"bottom", 128, 253, true},
    {"close box", 88, 42, true},
    {"button", 30, 43, true},
    {"button, pressed", 30, 65, true},
    {"panel, corner", 110, 154, true},
    {"panel, middle", 130, 230, true},
    {"check box", 160, 80, true},
    {"check box, checked", 192, 80, true},
    {"radio box", 160, 112, true},
    {"radio box, checked", 192, 112, true},
    {"cursor, near the tip", 86, 84, true},
    {"cursor, beside the arrow", 140, 70, false},
    {"cursor, below the arrow", 82, 126, false},
    {"check cell, corner", 145, 65, false},
    {"radio cell, bottom corner", 207, 127, false},
    {"unused", 230, 100, false},
};

TEST_F(ContentGuiMapSoundTest, TheSkinIsOpaqueWhereTheWindowDrawsItAndTransparentElsewhere) {
    const TPicture skin = Decode("Data\\Gui\\skin.tga");
    ASSERT_TRUE(skin.Ok);
    ASSERT_EQ(skin.Width, 256);
    ASSERT_EQ(skin.Height, 256);
    ASSERT_EQ(skin.BPP, 32);
    for (const TSkinPoint& point : SkinPoints) {
        const uint8_t alpha = skin.At(point.X, point.Y)[3];
        if (point.Opaque)
            EXPECT_EQ(alpha, 255) << point.Region;
        else
            EXPECT_EQ(alpha, 0) << point.Region;
    }
    // The panel's middle, stretched over any panel, is one flat colour.
    const uint8_t* face = skin.At(115, 159);
    for (int y = 159; y < 243; ++y)
        for (int x = 115; x < 198; ++x)
            ASSERT_EQ(std::memcmp(skin.At(x, y), face, 4), 0) << "panel middle at " << x << "," << y;
    // A checked box differs from an unchecked one at its middle (the tick, the dot).
    for (int row : {80, 112}) {
        const uint8_t* off = skin.At(160, row);
        const uint8_t* on = skin.At(192, row);
        EXPECT_GT(std::abs(int(off[0]) - int(on[0])) + std::abs(int(off[1]) - int(on[1])), 100)
            << "row " << row;
    }
}

TEST_F(ContentGuiMapSoundTest, EachGlyphInksOnlyTheColumnsTheWindowCutsForIt) {
    const std::string widths = testing_support::ReadFile(BuildData() + "/font.fnt");
    ASSERT_EQ(widths.size(), 256u);
    const TPicture atlas = Decode("Data\\font.tga");
    ASSERT_TRUE(atlas.Ok);
    ASSERT_EQ(atlas.Width, 256);
    ASSERT_EQ(atlas.Height, 256);
    ASSERT_EQ(atlas.BPP, 32);
    for (int code = 0; code < 256; ++code) {
        const int width = uint8_t(widths[size_t(code)]);
        ASSERT_LE(width, 16) << "code " << code;
        if (code >= ' ' && code < 127) {
            EXPECT_GE(width, 3) << "code " << code;
        }
        // The window cuts columns (16 - width) / 2 .. + width of the cell: the texel centres
        // inside that are whole columns from (16 - width) div 2 on.
        const int first = (16 - width) / 2;
        const int cellX = (code % 16) * 16, cellY = (code / 16) * 16;
        int inked = 0, outside = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                if (!atlas.At(cellX + x, cellY + y)[3]) continue;
                ++inked;
                if (x < first || x >= first + width) ++outside;
            }
        EXPECT_EQ(outside, 0) << "code " << code << ", width " << width;
        if (code > ' ' && code < 127) {
            EXPECT_GT(inked, 0) << "code " << code;
        } else if (code < ' ') {
            EXPECT_EQ(width + inked, 0) << "control code " << code;
        }
    }
    // Ink is dark, for text on the light client area and buttons.
    const uint8_t* ink = atlas.At(('H' % 16) * 16 + 8, ('H' / 16) * 16 + 6);
    EXPECT_LT(ink[0] + ink[1] + ink[2], 200);
}

TEST_F(ContentGuiMapSoundTest, TheHeightmapLoadsAndRisesFromAValleyToHills) {
    ASSERT_TRUE(MAP->Load("Data\\Maps\\hills.raw"));
    EXPECT_EQ(LogLinesWith("MAP     : Error"), std::vector<std::string>{});
    const std::string file = testing_support::ReadFile(BuildData() + "/Maps/hills.raw");
    ASSERT_EQ(file.size(), 18u + 513u * 513u);
    const auto heights = file.substr(18);
    const auto [low, high] = std::minmax_element(heights.begin(), heights.end(),
                                                 [](char a, char b) { return uint8_t(a) < uint8_t(b); });
    EXPECT_LT(uint8_t(*low), 60);
    EXPECT_GT(uint8_t(*high), 180);
    // No cliffs: neighbouring samples, 16 units apart, differ by a few tenths of a unit.
    int steepest = 0;
    for (size_t b = 0; b < 513; ++b)
        for (size_t a = 0; a + 1 < 513; ++a)
            steepest = std::max(steepest, std::abs(int(uint8_t(heights[b * 513 + a])) -
                                                   int(uint8_t(heights[b * 513 + a + 1]))));
    EXPECT_LE(steepest, 12);
}

struct TSoundFile {
    const char* Path;
    size_t Frames;
};

TEST_F(ContentGuiMapSoundTest, TheSoundAndTheMusicReadAsSixteenBitMonoPcm) {
    const TSoundFile files[] = {{"Data\\Sounds\\chime.wav", 11025}, {"Data\\Music\\loop.wav", 44100}};
    for (const TSoundFile& f : files) {
        TFileStream stream(f.Path);
        ASSERT_TRUE(stream.Valid()) << f.Path;
        TPcmFormat format;
        std::vector<uint8_t> data;
        ASSERT_EQ(ReadWav(stream, format, data), WavResult::Ok) << f.Path;
        EXPECT_EQ(format.Channels, 1) << f.Path;
        EXPECT_EQ(format.BitsPerSample, 16) << f.Path;
        EXPECT_EQ(format.Rate, 22050) << f.Path;
        ASSERT_EQ(data.size(), f.Frames * 2) << f.Path;
        std::vector<int16_t> samples(f.Frames);
        std::memcpy(samples.data(), data.data(), data.size());
        int peak = 0;
        for (int16_t s : samples)
            peak = std::max(peak, std::abs(int(s)));
        EXPECT_GT(peak, 6000) << f.Path << " is too quiet";
        EXPECT_LT(peak, 32767) << f.Path << " clips";
        // Both ends at rest, so neither the chime's end nor the music's loop clicks.
        EXPECT_LE(std::abs(int(samples.front())), 64) << f.Path;
        EXPECT_LE(std::abs(int(samples.back())), 64) << f.Path;
    }
}

} // namespace
