// Tests of the image decoders g_tga and g_bjg and the OS layer's DecodePicture: TGA layouts and
// refusals, BMP, JPEG, GIF and PNG pixels, the colour key, and the file forms through real files.
// Every fixture is written by the tests themselves (tests/support/picture_files.h).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/g_bjg.h"
#include "graphics/g_tga.h"
#include "os/os.h"
#include "picture_files.h"
#include "test_support.h"

using namespace picture_files;

namespace {

// Carries the outcome of one decoder call to the checks. After a refusal only DataNullOnFailure is
// filled in and the sizes stay 0. After a success Pixels holds a copy, so a test can compare it
// after the decoder's own buffer is gone.
struct Decoded {
    bool Ok = false;
    int32_t Width = 0, Height = 0, BPP = 0;
    Bytes Pixels;
    // Has a meaning only when Ok is false. It stays false after a success, so it must not be
    // checked there.
    bool DataNullOnFailure = false;
};

// Takes over a decoder's result: copies the pixels out and frees the buffer as FreeData would.
Decoded Collect(bool ok, int32_t width, int32_t height, int32_t bpp, void* data) {
    Decoded d;
    d.Ok = ok;
    // A refusal must return before the free below: data may still point at Sentinel's static,
    // which was never allocated on the heap.
    if (!ok) {
        d.DataNullOnFailure = data == nullptr;
        return d;
    }
    d.Width = width;
    d.Height = height;
    d.BPP = bpp;
    // A success that comes with no buffer leaves Pixels empty, so the comparison with the expected
    // bytes fails instead of the copy crashing.
    if (data) {
        const auto* p = static_cast<const uint8_t*>(data);
        // Rows are taken as tightly packed: 3 by 2 at 24 bits is 3 * 2 * 3 = 18 bytes. The length
        // comes from the reported size alone, so the buffer must really be that large. Widening
        // each factor first keeps the product out of 32-bit arithmetic.
        d.Pixels.assign(p, p + size_t(width) * size_t(height) * size_t(bpp / 8));
        std::free(data);
    }
    return d;
}

// Data starts non-null so that a failure has to clear it.
void* Sentinel() {
    // Static, so the address stays valid after the return. Only the address matters; the value is
    // not read.
    static int dummy;
    return &dummy;
}

// Runs the TGA decoder on bytes in memory. Because data starts at the sentinel, a null after a
// refusal proves that the decoder itself wrote it.
Decoded DecodeTga(const Bytes& file) {
    int32_t w = 0, h = 0, bpp = 0;
    void* data = Sentinel();
    bool ok = TGALoadMemory(file.data(), int32_t(file.size()), w, h, bpp, data);
    return Collect(ok, w, h, bpp, data);
}

// Same path as DecodeTga for the picture loader, with the colour key passed through. A key of 0
// makes nothing transparent, which the colour key test checks with a black pixel.
Decoded DecodePictureBytes(const Bytes& file, uint32_t colorKey) {
    int32_t w = 0, h = 0, bpp = 0;
    void* data = Sentinel();
    bool ok = PictureLoadMemory(file.data(), int32_t(file.size()), colorKey, w, h, bpp, data);
    return Collect(ok, w, h, bpp, data);
}

// Adds an opaque alpha byte after every blue, green, red triple.
Bytes Opaque(const Bytes& bgr) {
    Bytes out;
    // The bound stops before an incomplete triple, so stray bytes at the end are dropped. 18 bytes
    // in give 24 out.
    for (size_t i = 0; i + 2 < bgr.size(); i += 3)
        out.insert(out.end(), {bgr[i], bgr[i + 1], bgr[i + 2], 255});
    return out;
}

// ---- TGA --------------------------------------------------------------------------------------

// A 3 by 2 picture, blue, green, red per pixel, rows from the top, and its stored variants.
const Bytes TopDown = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
// The two 9-byte rows of TopDown change places; the order within a row stays.
const Bytes BottomFirst = {10, 11, 12, 13, 14, 15, 16, 17, 18, 1, 2, 3, 4, 5, 6, 7, 8, 9};
// Pixels run right to left within each row, but the three bytes of a pixel keep their blue, green,
// red order: 7, 8, 9 comes first, not 9, 8, 7.
const Bytes MirroredTopFirst = {7, 8, 9, 4, 5, 6, 1, 2, 3, 16, 17, 18, 13, 14, 15, 10, 11, 12};
const Bytes MirroredBottomFirst = {16, 17, 18, 13, 14, 15, 10, 11, 12, 7, 8, 9, 4, 5, 6, 1, 2, 3};

// Sets only size, descriptor and pixels, leaving image type and depth at the defaults of Tga. In
// the descriptor, 0x20 means the top row is stored first and 0x10 means pixels run right to left;
// 0x30 is both.
Tga TrueColour(uint8_t descriptor, const Bytes& pixels) {
    Tga t;
    t.Width = 3;
    t.Height = 2;
    t.Descriptor = descriptor;
    t.Pixels = pixels;
    return t;
}

// One row of the TGA table. Name becomes part of the test's name, so it must be unique and hold
// only letters, digits and underscores. The sizes and Expected are compared only when Ok is true.
struct TgaCase {
    std::string Name;
    Bytes File;
    bool Ok;
    int32_t Width = 0, Height = 0, BPP = 0;
    Bytes Expected;
};

std::vector<TgaCase> TgaCases() {
    std::vector<TgaCase> cases;
    // Turns the description into file bytes at once, so later changes to the same Tga do not reach
    // a case already added. Several blocks below rely on this and alter one Tga step by step,
    // which makes the order of their statements matter.
    auto good = [&](std::string name, const Tga& t, int32_t w, int32_t h, int32_t bpp, Bytes expected) {
        cases.push_back({std::move(name), TgaFile(t), true, w, h, bpp, std::move(expected)});
    };
    // Takes finished bytes rather than a Tga, so a case can also damage the file after it was
    // built.
    auto bad = [&](std::string name, Bytes file) {
        cases.push_back({std::move(name), std::move(file), false, 0, 0, 0, {}});
    };

    // Four storage orders of one picture: whatever the descriptor says, the output must be the
    // same rows from the top, left to right.
    good("BottomFirst", TrueColour(0x00, BottomFirst), 3, 2, 24, TopDown);
    good("TopFirst", TrueColour(0x20, TopDown), 3, 2, 24, TopDown);
    good("RightToLeftTopFirst", TrueColour(0x30, MirroredTopFirst), 3, 2, 24, TopDown);
    good("RightToLeftBottomFirst", TrueColour(0x10, MirroredBottomFirst), 3, 2, 24, TopDown);
    {
        Tga t = TrueColour(0x20, TopDown);
        t.Footer = Bytes(26, 0);
        good("FooterIgnored", t, 3, 2, 24, TopDown);
    }
    {
        // The alpha values 0, 128, 255 and 7 must come back untouched, and the colours beside them
        // must not be scaled by them.
        const Bytes bgra = {10, 20, 30, 0, 40, 50, 60, 128, 70, 80, 90, 255, 1, 2, 3, 7};
        Tga t;
        t.Width = t.Height = 2;
        t.Depth = 32;
        // 0x20 for top row first, plus 8 in the low four bits, the number of alpha bits per pixel.
        t.Descriptor = 0x28;
        t.Pixels = bgra;
        good("AlphaKept32", t, 2, 2, 32, bgra);
    }
    {
        Tga t;
        t.ImageType = 3;
        t.Depth = 8;
        t.Width = 3;
        t.Height = 2;
        t.Descriptor = 0x20;
        t.Pixels = {0, 50, 100, 150, 200, 255};
        // Each grey byte is repeated for blue, green and red, so 50 becomes 50, 50, 50 and 8-bit
        // input comes out as 24-bit.
        good("Greyscale8", t, 3, 2, 24,
             {0, 0, 0, 50, 50, 50, 100, 100, 100, 150, 150, 150, 200, 200, 200, 255, 255, 255});
    }
    {
        Tga t;
        t.ImageType = 1;
        t.MapType = 1;
        t.MapLength = 3;
        t.MapEntrySize = 24;
        t.Palette = {255, 0, 0, 0, 255, 0, 9, 8, 7};
        t.Depth = 8;
        t.Width = 2;
        t.Height = 2;
        // The identification text lies between header and palette, so the decoder has to skip
        // these 4 bytes or it would read the palette from the wrong place.
        t.Id = "tile";
        t.Pixels = {2, 0, 1, 2}; // bottom row first
        // The stored rows are 2, 0 and then 1, 2. The top row is the second one: index 1 gives 0,
        // 255, 0 and index 2 gives 9, 8, 7. The bottom row follows with 9, 8, 7 and 255, 0, 0.
        good("ColourMapped8", t, 2, 2, 24, {0, 255, 0, 9, 8, 7, 9, 8, 7, 255, 0, 0});
    }
    {
        Tga t;
        t.Depth = 16;
        t.Width = 3;
        t.Height = 2;
        t.Descriptor = 0x20;
        // Five bits per channel with blue lowest, widened by a shift of three: 31 becomes 248, not
        // 255. The top bit has no effect, so 0x8000 is black and 0xFFFF equals 0x7FFF.
        for (uint32_t v : {0x7FFFu, 0x001Fu, 0x03E0u, 0x7C00u, 0x8000u, 0xFFFFu})
            Put16(t.Pixels, v);
        good("Packed16", t, 3, 2, 24,
             {248, 248, 248, 248, 0, 0, 0, 248, 0, 0, 0, 248, 0, 0, 0, 248, 248, 248});
    }

    {
        Tga t = TrueColour(0x20, TopDown);
        t.ImageType = 10;
        bad("RunLengthType10", TgaFile(t));
    }
    {
        Tga t;
        t.ImageType = 1;
        t.MapType = 1;
        t.MapLength = 2;
        t.MapEntrySize = 16;
        // Two complete 2-byte entries, and index 1 lies inside the map, so the entry size is what
        // the refusal has to come from.
        t.Palette = {0, 0, 0xFF, 0x7F};
        t.Depth = 8;
        t.Width = t.Height = 1;
        t.Pixels = {1};
        bad("ColourMapOf16Bits", TgaFile(t));
        t.MapEntrySize = 24;
        t.Palette = {1, 2, 3, 4, 5, 6};
        t.MapType = 0;
        bad("ColourMappedWithoutMap", TgaFile(t));
        t.MapType = 1;
        // With two entries the valid indexes are 0 and 1, so 2 is the first one past the end.
        t.Pixels = {2};
        bad("IndexPastMap", TgaFile(t));
        // Two 24-bit entries need 6 bytes and only 3 remain. The pixels go too, so that the file
        // ends inside the palette.
        t.Palette.resize(3);
        t.Pixels.clear();
        bad("TruncatedPalette", TgaFile(t));
    }
    {
        Tga t = TrueColour(0x20, TopDown);
        t.Pixels.pop_back();
        bad("PixelDataOneByteShort", TgaFile(t));
    }
    {
        // 12 bytes are enough for six pixels of 2 bytes, as 30 are for six of 5 bytes below. The
        // refusals thus come from the depth, not from missing data.
        Tga t = TrueColour(0x20, Bytes(12, 0));
        t.Depth = 15;
        bad("Depth15", TgaFile(t));
        t.Depth = 40;
        t.Pixels.resize(30);
        bad("Depth40", TgaFile(t));
    }
    {
        Tga t = TrueColour(0x20, {});
        t.Width = 0;
        bad("ZeroWidth", TgaFile(t));
        // Restored so that the height is the only zero in the next case.
        t.Width = 3;
        t.Height = 0;
        bad("ZeroHeight", TgaFile(t));
        // 20000 pixels of 3 bytes are exactly the 60000 bytes supplied, so the picture is complete
        // and only its width can be refused.
        t.Width = 20000;
        t.Height = 1;
        t.Pixels.resize(60000);
        bad("SideOverLimit", TgaFile(t));
        // 16384 * 16384 * 4 is 2^30 bytes; the case carries the header alone instead of a fixture
        // of that size.
        t.Width = t.Height = 16384;
        t.Depth = 32;
        t.Pixels.clear();
        bad("BufferOverLimit", TgaFile(t));
    }
    {
        Bytes file = TgaFile(TrueColour(0x20, TopDown));
        // A TGA header takes 18 bytes, so this cut falls inside it.
        file.resize(10);
        bad("TruncatedHeader", file);
    }
    return cases;
}

class TgaTable : public testing::TestWithParam<TgaCase> {};

TEST_P(TgaTable, DecodesOrRefuses) {
    const TgaCase& c = GetParam();
    Decoded d = DecodeTga(c.File);
    // Stops here on a mismatch, since the fields below mean nothing when the outcome is not the
    // expected one.
    ASSERT_EQ(d.Ok, c.Ok);
    if (!c.Ok) {
        EXPECT_TRUE(d.DataNullOnFailure);
        return;
    }
    EXPECT_EQ(d.Width, c.Width);
    EXPECT_EQ(d.Height, c.Height);
    EXPECT_EQ(d.BPP, c.BPP);
    EXPECT_EQ(d.Pixels, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Decoders, TgaTable, testing::ValuesIn(TgaCases()),
                         [](const testing::TestParamInfo<TgaCase>& info) { return info.param.Name; });

TEST(TgaDecoder, RefusesMissingMemory) {
    const Bytes file = TgaFile(TrueColour(0x20, TopDown));
    int32_t w = 0, h = 0, bpp = 0;
    void* data = Sentinel();
    EXPECT_FALSE(TGALoadMemory(nullptr, 100, w, h, bpp, data));
    EXPECT_EQ(data, nullptr);
    // The call before has cleared data, so it is set again; otherwise the next null check would
    // prove nothing.
    data = Sentinel();
    EXPECT_FALSE(TGALoadMemory(file.data(), 0, w, h, bpp, data));
    EXPECT_EQ(data, nullptr);
    EXPECT_FALSE(TGALoadMemory(file.data(), -5, w, h, bpp, data));
}

TEST(TgaDecoder, LoadsFileUnderAnySpellingOfItsPath) {
    testing_support::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const Bytes file = TgaFile(TrueColour(0x00, BottomFirst));
    ASSERT_EQ(mkdir("Textures", 0755), 0);
    testing_support::WriteFile("Textures/Tile.tga", std::string(file.begin(), file.end()));

    int32_t w = 0, h = 0, bpp = 0;
    void* data = nullptr;
    // The request differs from the name on disk in letter case and in its separator, so both must
    // be resolved. It is an assertion because Collect is then told that the load succeeded.
    ASSERT_TRUE(TGALoadFile("textures\\TILE.TGA", w, h, bpp, data));
    Decoded d = Collect(true, w, h, bpp, data);
    EXPECT_EQ(d.Width, 3);
    EXPECT_EQ(d.Height, 2);
    EXPECT_EQ(d.BPP, 24);
    EXPECT_EQ(d.Pixels, TopDown);

    // Collect has freed the earlier buffer, so the old pointer must not be used again.
    data = Sentinel();
    EXPECT_FALSE(TGALoadFile("Textures\\Missing.tga", w, h, bpp, data));
    EXPECT_EQ(data, nullptr);
}

// ---- Pictures ---------------------------------------------------------------------------------

// Blue, green, red of a 3 by 2 picture with an odd row length, so BMP rows carry padding.
const Bytes PictureBgr = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 0, 0, 0, 10, 20, 30};

const Bytes GifPalette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}; // red, green, blue, white
// The two frames differ, so a decoder that returned the last frame would fail the comparison.
const Bytes GifFrame1 = {0, 1, 2, 3, 3, 2, 1, 0};
const Bytes GifFrame2 = {3, 3, 3, 3, 0, 0, 0, 0};

// Looks up each index in the red, green, blue palette and writes the entry backwards: index 0
// becomes 0, 0, 255, 255.
Bytes GifBgra(const Bytes& indices) {
    Bytes out;
    for (uint8_t i : indices)
        out.insert(out.end(), {GifPalette[i * 3 + 2], GifPalette[i * 3 + 1], GifPalette[i * 3], 255});
    return out;
}

// Has no Ok field because each picture in this table must decode; refusals have their own test.
struct PictureCase {
    std::string Name;
    Bytes File;
    int32_t Width, Height;
    Bytes Expected; // BGRA with the key 0, so alpha 255 throughout
};

std::vector<PictureCase> PictureCases() {
    std::vector<PictureCase> cases;
    cases.push_back({"Bmp24BottomUp", BmpFile(3, 2, 24, PictureBgr), 3, 2, Opaque(PictureBgr)});
    // A negative height marks rows stored from the top. The expected pixels equal those of the
    // bottom-up case, so the sign must affect only the reading order.
    cases.push_back({"Bmp24TopDown", BmpFile(3, -2, 24, PictureBgr), 3, 2, Opaque(PictureBgr)});
    {
        // Entries are blue, green, red and a reserved byte. Index 3 starts at byte 12 and gives
        // 40, 50, 60; the reserved 0 must not turn into the alpha.
        const Bytes palette = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 40, 50, 60, 0};
        const Bytes indices = {3, 2, 1, 0, 0, 1};
        Bytes expected;
        for (uint8_t i : indices)
            expected.insert(expected.end(), {palette[i * 4], palette[i * 4 + 1], palette[i * 4 + 2], 255});
        cases.push_back({"Bmp8Palette", BmpFile(3, 2, 8, indices, palette), 3, 2, expected});
    }
    {
        // The fourth byte of a 32-bit bitmap is reserved: whatever it holds, pixels stay opaque
        // and keep their colour.
        const Bytes bgrx = {0, 0, 255, 0, 0, 255, 0, 7, 255, 0, 0, 128, 30, 20, 10, 255};
        cases.push_back(
            {"Bmp32", BmpFile(2, 2, 32, bgrx), 2, 2, Opaque({0, 0, 255, 0, 255, 0, 255, 0, 0, 30, 20, 10})});
    }
    cases.push_back(
        {"GifFirstFrameOfTwo", GifFile(4, 2, GifPalette, {GifFrame1, GifFrame2}), 4, 2, GifBgra(GifFrame1)});
    {
        // PNG stores red first, so 10, 20, 30 must come out as 30, 20, 10. Full alpha throughout
        // keeps blending out of this case.
        const Bytes rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 255};
        cases.push_back({"Png",
                         PngFile(2, 2, rgba),
                         2,
                         2,
                         {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 30, 20, 10, 255}});
    }
    return cases;
}

class PictureTable : public testing::TestWithParam<PictureCase> {};

TEST_P(PictureTable, DecodesTo32BitTopDownRows) {
    const PictureCase& c = GetParam();
    Decoded d = DecodePictureBytes(c.File, 0);
    ASSERT_TRUE(d.Ok);
    EXPECT_EQ(d.Width, c.Width);
    EXPECT_EQ(d.Height, c.Height);
    // Holds for 8-bit, 24-bit and 32-bit sources alike.
    EXPECT_EQ(d.BPP, 32);
    EXPECT_EQ(d.Pixels, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Decoders, PictureTable, testing::ValuesIn(PictureCases()),
                         [](const testing::TestParamInfo<PictureCase>& info) { return info.param.Name; });

// Four flat 8 by 8 quadrants: each is one JPEG block, so only colour conversion rounding remains.
Bytes QuadrantsBgr() {
    const uint8_t colours[4][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {200, 150, 100}};
    Bytes bgr;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Picks the quadrant from the block row and column: x = 3, y = 9 gives 1 * 2 + 0 = 2,
            // the pure blue one.
            const uint8_t* c = colours[(y / 8) * 2 + x / 8];
            bgr.insert(bgr.end(), c, c + 3);
        }
    return bgr;
}

// Searches for the byte pair without parsing segments. Compressed JPEG data follows an FF byte
// with 00 or a restart marker, so it does not produce a false start of frame. An empty file gives
// false.
bool HasMarker(const Bytes& file, uint8_t marker) {
    for (size_t i = 0; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == marker) return true;
    return false;
}

class JpegDecoding : public testing::TestWithParam<bool> {};

TEST_P(JpegDecoding, MatchesTheSourceColours) {
    const bool progressive = GetParam();
    const Bytes source = QuadrantsBgr();
    const Bytes file = JpegFile(16, 16, source, progressive);
    ASSERT_FALSE(file.empty());
    // Start of frame: C2 for progressive, C0 for baseline.
    ASSERT_TRUE(HasMarker(file, progressive ? 0xC2 : 0xC0));

    Decoded d = DecodePictureBytes(file, 0);
    ASSERT_TRUE(d.Ok);
    ASSERT_EQ(d.Width, 16);
    ASSERT_EQ(d.Height, 16);
    EXPECT_EQ(d.BPP, 32);
    // Must hold before the loop, which indexes Pixels without a bounds check.
    ASSERT_EQ(d.Pixels.size(), 16u * 16u * 4u);
    int worst = 0;
    for (size_t i = 0; i < 16 * 16; ++i) {
        for (size_t c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(d.Pixels[i * 4 + c] - source[i * 3 + c]));
        ASSERT_EQ(d.Pixels[i * 4 + 3], 255);
    }
    // JPEG is lossy, so channels may be off by up to 6: a source value of 200 passes from 194 to
    // 206.
    EXPECT_LE(worst, 6);
}

INSTANTIATE_TEST_SUITE_P(Decoders, JpegDecoding, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Progressive" : "Baseline");
                         });

// A 3 by 2 bitmap: magenta, almost magenta, red, then black, white, magenta.
const Bytes KeyedBgr = {255, 0, 255, 255, 0, 254, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 255};

TEST(PictureDecoder, ColourKeyMakesExactMatchesTransparent) {
    const Bytes file = BmpFile(3, 2, 24, KeyedBgr);
    // Alpha expected per pixel for each key. Key 0 leaves even the black pixel opaque. 0xFF00FF
    // clears both magenta pixels but not the one whose red is 254. That key reads the same in
    // either byte order, so the last row is needed to settle the order.
    struct {
        uint32_t Key;
        Bytes Alpha;
    } const rows[] = {
        {0x000000, {255, 255, 255, 255, 255, 255}},
        {0xFF00FF, {0, 255, 255, 255, 255, 0}},
        // Red is the low byte of a key: only the red pixel goes.
        {0x0000FF, {255, 255, 0, 255, 255, 255}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Key);
        Decoded d = DecodePictureBytes(file, row.Key);
        ASSERT_TRUE(d.Ok);
        ASSERT_EQ(d.Pixels.size(), 6u * 4u);
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(d.Pixels[i * 4 + 3], row.Alpha[i]) << "pixel " << i;
            // The key changes alpha only: a transparent pixel keeps its stored colour.
            for (size_t c = 0; c < 3; ++c)
                EXPECT_EQ(d.Pixels[i * 4 + c], KeyedBgr[i * 3 + c]);
        }
    }
}

TEST(PictureDecoder, RefusesWhatItCannotDecode) {
    Bytes truncatedBmp = BmpFile(3, 2, 24, PictureBgr);
    // The cut falls inside the 54 bytes of headers, before any pixel.
    truncatedBmp.resize(30);
    Bytes hugeBmp = BmpFile(1, 1, 24, {1, 2, 3});
    hugeBmp[18] = hugeBmp[22] = 0x20; // 20000-odd pixels a side, with no pixels behind them
    // The sizes are little-endian at bytes 18 and 22, so 0x20 followed by 0x4E reads as 0x4E20,
    // which is 20000.
    hugeBmp[19] = hugeBmp[23] = 0x4E;
    Bytes hugePng = PngFile(1, 1, {1, 2, 3, 255});
    hugePng[17] = hugePng[21] = 0x7F; // 8 million pixels a side
    // A 1 by 1 screen without a palette, followed directly by the trailer byte: well formed at the
    // start but with no frame to return.
    Bytes noImageGif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'};
    // The first entry is a file that the TGA decoder accepts, which shows that the picture loader
    // does not take that format.
    const struct {
        const char* Name;
        Bytes File;
    } rows[] = {
        {"tga", TgaFile(TrueColour(0x20, TopDown))}, {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"jpeg signature only", {0xFF, 0xD8, 0xFF}}, {"truncated bmp", truncatedBmp},
        {"bmp over the size limit", hugeBmp},        {"png over the size limit", hugePng},
        {"gif without an image", noImageGif},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Decoded d = DecodePictureBytes(row.File, 0xFF00FF);
        EXPECT_FALSE(d.Ok);
        EXPECT_TRUE(d.DataNullOnFailure);
    }
    int32_t w = 0, h = 0, bpp = 0;
    void* data = Sentinel();
    EXPECT_FALSE(PictureLoadMemory(nullptr, 10, 0, w, h, bpp, data));
    EXPECT_EQ(data, nullptr);
}

TEST(PictureDecoder, LoadsFileUnderAnySpellingOfItsPath) {
    testing_support::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const Bytes file = BmpFile(3, 2, 24, KeyedBgr);
    ASSERT_EQ(mkdir("Data", 0755), 0);
    testing_support::WriteFile("Data/Keyed.bmp", std::string(file.begin(), file.end()));

    int32_t w = 0, h = 0, bpp = 0;
    void* data = nullptr;
    ASSERT_TRUE(PictureLoadFile("data\\KEYED.BMP", 0xFF00FF, w, h, bpp, data));
    Decoded fromFile = Collect(true, w, h, bpp, data);
    // Decoding the same bytes with the same key from memory gives the reference, so the file form
    // must add nothing of its own.
    Decoded fromMemory = DecodePictureBytes(file, 0xFF00FF);
    EXPECT_EQ(fromFile.Width, 3);
    EXPECT_EQ(fromFile.Height, 2);
    EXPECT_EQ(fromFile.BPP, 32);
    EXPECT_EQ(fromFile.Pixels, fromMemory.Pixels);

    data = Sentinel();
    EXPECT_FALSE(PictureLoadFile("Data\\Missing.bmp", 0, w, h, bpp, data));
    EXPECT_EQ(data, nullptr);
}

// What the OS layer hands up before the key: transparency as if drawn over black.
TEST(DecodePicture, TransparentPixelsComeOutBlack) {
    // The last argument makes index 3, white in the palette, transparent. Those pixels must come
    // out as four zeros rather than white with alpha 0.
    const Bytes gif = GifFile(4, 2, GifPalette, {GifFrame1, GifFrame2}, 3);
    // Colours are scaled by alpha while alpha itself is kept: 200 * 128 / 255 is about 100, so
    // 200, 100, 50 becomes 25, 50, 100 in output order. Alpha 0 leaves nothing.
    const Bytes png = PngFile(3, 1, {200, 100, 50, 255, 200, 100, 50, 128, 200, 100, 50, 0});
    const struct {
        const char* Name;
        Bytes File;
        Bytes Expected;
    } rows[] = {
        {"gif transparent index", gif, {0, 0, 255, 255, 0,   255, 0, 255, 255, 0,   0, 255, 0, 0, 0,   0,
                                        0, 0, 0,   0,   255, 0,   0, 255, 0,   255, 0, 255, 0, 0, 255, 255}},
        {"png alpha", png, {50, 100, 200, 255, 25, 50, 100, 128, 0, 0, 0, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // This level takes no colour key and fills a vector, so there is no buffer to release and
        // Collect is not needed.
        int32_t w = 0, h = 0;
        std::vector<uint8_t> bgra;
        ASSERT_TRUE(os::DecodePicture(row.File.data(), row.File.size(), w, h, bgra));
        EXPECT_EQ(bgra, row.Expected);
    }
}

} // namespace
