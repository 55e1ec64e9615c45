// The heads-up font bb.fon, parsed as the 2D drawing reads it (loading it needs a GL context):
// the header and sizes, and the layout the text drawing depends on: for every glyph, the atlas
// rectangle the drawing cuts (columns X - 1 .. X + Width - 5, X for the space; rows Y .. Y +
// Height - 2) holds the whole glyph and nothing of a neighbour, even after bilinear filtering.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "content_support.h"

using namespace content_support;

namespace {

struct TCell {
    int32_t X, Y, Width, Height;
};

struct TRect {
    int Left, Top, Right, Bottom; // half-open texel ranges
    bool Contains(int x, int y, int margin = 0) const {
        return x >= Left - margin && x < Right + margin && y >= Top - margin && y < Bottom + margin;
    }
};

class ContentFontTest : public testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_CONTENT();
        File = testing_support::ReadFile(BuildData() + "/Fonts/bb.fon");
        ASSERT_GE(File.size(), 3596u);
        ASSERT_EQ(uint8_t(File[0]), 2) << "version";
        Height = Int(4);
        Width = Int(8);
        ASSERT_EQ(File.size(), 3596u + size_t(Width) * size_t(Height))
            << "header, cells and pixels, nothing else";
        for (int i = 0; i < 224; ++i)
            Cells[i] = {Int(12 + 16 * i), Int(16 + 16 * i), Int(20 + 16 * i), Int(24 + 16 * i)};
    }
    int32_t Int(size_t at) const {
        int32_t v;
        std::memcpy(&v, File.data() + at, 4);
        return v;
    }
    uint8_t Pixel(int x, int y) const { return uint8_t(File[3596 + size_t(y) * size_t(Width) + size_t(x)]); }
    const TCell& Cell(int code) const { return Cells[code - 32]; }
    TRect Cut(int code) const {
        const TCell& g = Cell(code);
        return {code == 32 ? g.X : g.X - 1, g.Y, g.X + g.Width - 4, g.Y + g.Height - 1};
    }
    // Lowest and highest inked rows of a glyph, relative to its cell's top.
    std::pair<int, int> InkRows(int code) const {
        TRect r = Cut(code);
        int first = -1, last = -1;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                if (Pixel(x, y)) {
                    if (first < 0) first = y - r.Top;
                    last = y - r.Top;
                }
        return {first, last};
    }

    std::string File;
    int32_t Width = 0, Height = 0;
    TCell Cells[224] = {};
};

bool PowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

// Codes that print ink: all but the space, the no-break space and the unassigned code 0x98.
bool Visible(int code) { return code != 32 && code != 0xA0 && code != 0x98; }

} // namespace

TEST_F(ContentFontTest, AtlasIsAPowerOfTwoAndEveryRectangleLiesInIt) {
    EXPECT_TRUE(PowerOfTwo(Width) && PowerOfTwo(Height)) << Width << " x " << Height;
    for (int code = 32; code < 256; ++code) {
        TRect r = Cut(code);
        EXPECT_GE(r.Left, 1) << code; // one clear texel beyond, for filtering and wrap-around
        EXPECT_GE(r.Top, 1) << code;
        EXPECT_LE(r.Right, Width - 1) << code;
        EXPECT_LE(r.Bottom, Height - 1) << code;
    }
}

TEST_F(ContentFontTest, EveryGlyphIsDrawnAndFitsTheHeadsUpLineSpacing) {
    // The drawing skips cells narrower than 4 (5 for the space) or lower than 2; the heads-up
    // lines are 20 pixels apart.
    for (int code = 33; code < 256; ++code) {
        EXPECT_GE(Cell(code).Width, 4) << code;
        EXPECT_EQ(Cell(code).Height, Cell('A').Height) << code << ": one line height for all";
    }
    EXPECT_GE(Cell(32).Width, 4);
    EXPECT_LE(Cell('A').Height - 1, 20);
    EXPECT_GE(Cell('A').Height - 1, 12);
}

TEST_F(ContentFontTest, EachCutHoldsItsWholeGlyphAndNothingOfANeighbour) {
    // Every inked texel lies in exactly one glyph's cut, and within one texel around a cut (what
    // bilinear filtering reaches) there is no ink of another glyph.
    std::vector<int> owner(size_t(Width) * size_t(Height), -1);
    for (int code = 32; code < 256; ++code) {
        TRect r = Cut(code);
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x) {
                int& o = owner[size_t(y) * size_t(Width) + size_t(x)];
                ASSERT_EQ(o, -1) << "cuts of " << o << " and " << code << " overlap at " << x << "," << y;
                o = code;
            }
    }
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            if (!Pixel(x, y)) continue;
            int o = owner[size_t(y) * size_t(Width) + size_t(x)];
            ASSERT_GE(o, 0) << "ink outside every cut at " << x << "," << y;
            for (int code = 32; code < 256; ++code)
                if (code != o) {
                    ASSERT_FALSE(Cut(code).Contains(x, y, 1))
                        << "ink of " << o << " within reach of " << code;
                }
        }
}

TEST_F(ContentFontTest, VisibleGlyphsFillTheirCutFromEdgeToEdge) {
    // The drawing adds four empty columns after every cut; a cut wider than its ink would space
    // the text out further still.
    for (int code = 33; code < 256; ++code) {
        if (!Visible(code)) continue;
        TRect r = Cut(code);
        bool left = false, right = false;
        for (int y = r.Top; y < r.Bottom; ++y) {
            left = left || Pixel(r.Left, y);
            right = right || Pixel(r.Right - 1, y);
        }
        EXPECT_TRUE(left && right) << "code " << code;
    }
}

TEST_F(ContentFontTest, LatinCyrillicAndDigitsShareOneBaseline) {
    const int baseline = InkRows('H').second;
    for (int code : {int('A'), int('x'), int('0'), int('7'), 0xC6 /* Ж */, 0xEC /* м */, 0xA8 /* Ё */})
        EXPECT_EQ(InkRows(code).second, baseline) << code;
    for (int code : {int('g'), int('p'), 0xF0 /* р */, 0xF3 /* у */})
        EXPECT_GT(InkRows(code).second, baseline + 1) << code << " descends";
    EXPECT_LT(InkRows(0xA8).first, InkRows('E').first) << "Ё carries its dots above E";
    EXPECT_LT(InkRows('-').second, baseline - 2);
}
