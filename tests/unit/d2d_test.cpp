// 2D drawing without a context, where the GL calls go nowhere: what the .fon loader accepts, and
// the arithmetic of text and ellipses at the ends of the integer range (run under
// UndefinedBehaviorSanitizer in the sanitizer build).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "child_cost.h"
#include "core/com.h"
#include "core/eng.h"
#include "graphics/ogl.h"
#include "scene/d2d.h"
#include "test_support.h"

using namespace testing_support;

namespace {

constexpr int32_t Max = std::numeric_limits<int32_t>::max();
constexpr int32_t Min = std::numeric_limits<int32_t>::min();

struct Glyph {
    int32_t X, Y, Width, Height;
};

void Put32(std::string& B, int32_t V) {
    for (int i = 0; i < 4; ++i)
        B.push_back(char(uint32_t(V) >> (8 * i)));
}

/// A version-2 .fon file, Width by Height (64 by 16 unless told), every code's cell at (2, 2),
/// 11 by 9, except Code's; its pixels are all there unless PixelBytes says how many are.
std::string FonFile(uint8_t Code, Glyph Special, int32_t Width = 64, int32_t Height = 16,
                    size_t PixelBytes = 64 * 16) {
    std::string b = {2, 0, 0, 0};
    Put32(b, Height);
    Put32(b, Width);
    for (int code = 32; code < 256; ++code) {
        const Glyph g = code == Code ? Special : Glyph{2, 2, 11, 9};
        for (int32_t v : {g.X, g.Y, g.Width, g.Height})
            Put32(b, v);
    }
    b.append(PixelBytes, char(255));
    return b;
}

// The 2D object alone, with no texture manager and no window: fonts load without a texture and
// text is measured and laid out without anything drawn. An OpenGL object stands in for the
// window, so the window guard lets the calls through.
class D2DTest : public testing::Test {
protected:
    D2DTest() {
        Reg.OGL = Gl;
        StandInForTheWindow();
    }

    /// The font file written and loaded; -1 when the loader refuses it.
    int32_t Load(const std::string& Name, const std::string& Bytes) {
        WriteFile(Name, Bytes);
        const int32_t font = Draw->FontLoad(Name.c_str());
        return Draw->Fonts.back().Loaded ? font : -1;
    }

    TempDir Dir;
    TOGL* Gl = CreateObject<TOGL>();
    Ref<IOGL> GlRef{Gl};
    TD2D* Draw = CreateObject<TD2D>();
    Ref<ID2D> D2D{Draw};
};

TEST_F(D2DTest, GlyphRecordsThatLeaveTheDrawableRangeAreRefused) {
    struct Case {
        const char* Name;
        Glyph G;
        bool Loads;
    };
    const Case cases[] = {
        {"ordinary", {30, 4, 12, 10}, true},
        {"unused", {0, 0, 0, 0}, true},
        {"at the texture's edge", {64, 16, 0, 0}, true},
        // Position plus width past the top of the integer range.
        {"x and width overflow", {Max - 2, 2, Max, 9}, false},
        {"y and height overflow", {2, Max - 1, 11, Max}, false},
        {"x below the range", {Min, 2, 11, 9}, false},
        {"negative width", {2, 2, Min, 9}, false},
        {"negative height", {2, 2, 11, -5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const int32_t font = Load("glyph.fon", FonFile('B', c.G));
        EXPECT_EQ(font >= 0, c.Loads);
        // Whatever was refused, printing with the record draws nothing and stays in range.
        D2D->TextOut(int32_t(Draw->Fonts.size()) - 1, 5, 5, "ABBA", 0xFFFFFF, 255, 1.0, 1);
    }
}

TEST_F(D2DTest, TextWidthsSaturateAtTheEndsOfTheRange) {
    const int32_t font = Load("plain.fon", FonFile('B', {2, 2, 11, 9}));
    ASSERT_GE(font, 0);
    struct Case {
        double Scale;
        int32_t Width;
    };
    const Case cases[] = {
        {1.0, 22}, {1e300, Max}, {-1e300, Min}, {1e9, Max}, {-1e9, Min}, {std::nan(""), 0}, {INFINITY, Max},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Draw->TextWidth(font, "AB", c.Scale), c.Width) << c.Scale;
}

TEST_F(D2DTest, ExtremePositionsStepsAndScalesDrawWithoutOverflow) {
    const int32_t font = Load("plain.fon", FonFile('B', {2, 2, 11, 9}));
    ASSERT_GE(font, 0);
    for (int32_t x : {Max, Min, Max - 3})
        for (int32_t step : {Max, Min, 1})
            for (double scale : {1.0, 1e300, -1e300, 3e9})
                D2D->TextOut(font, x, x, "ABAB", 0xFFFFFF, 255, scale, step);
    for (int32_t at : {Max, Min})
        for (int32_t radius : {Max, Min, 1}) {
            D2D->Circle(at, at, radius, radius, 8, 0xFFFFFF, 255);
            D2D->Circle(at, ~at, radius, ~radius, 3, 0xFFFFFF, 255); // ~v is -v - 1, without overflow
        }
    D2D->Quad(Max, Max, Max, Max, 0xFFFFFF, 255, false, false);
    D2D->GradientQuad(Min, Min, Max, Max, 1, 2, 3, 4, 128);
}

// A header that claims the largest texture over a file that holds a few pixels is refused before
// anything is allocated for its pixels: measured as the peak memory of a child doing the load.
TEST_F(D2DTest, ShortPixelBlockIsRefusedBeforeItsTextureIsAllocated) {
    WriteFile("huge.fon", FonFile('B', {2, 2, 11, 9}, 8192, 8192, 100));
    const ChildCost cost =
        CostInChild([&] { return Draw->FontLoad("huge.fon") == 0 && !Draw->Fonts.back().Loaded ? 1 : 0; });
    ASSERT_TRUE(cost.Finished) << "signal " << cost.Signal;
    EXPECT_EQ(cost.Result, 1);
    EXPECT_LT(cost.PeakGrowth, int64_t(16) << 20);
    // The same size with all its pixels loads.
    EXPECT_GE(Load("whole.fon", FonFile('B', {2, 2, 11, 9}, 2048, 2048, 2048 * 2048)), 0);
}

TEST_F(D2DTest, TryFontLoadAndFontValidTellTheFirstFontFromAFailure) {
    WriteFile("good.fon", FonFile(65, {2, 2, 11, 9}));
    WriteFile("damaged.fon", FonFile(65, {2, 2, -1, 9}));
    struct Case {
        const char* File;
        int32_t Tried; ///< what TryFontLoad returns
    };
    // In order: the first font is 0; after it, every failure would also be 0 from FontLoad. Every
    // load takes a record, loaded or not.
    const Case cases[] = {{"good.fon", 0}, {"missing.fon", -1}, {"damaged.fon", -1}, {"good.fon", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        const int32_t font = TryFontLoad(D2D.Get(), c.File);
        EXPECT_EQ(font, c.Tried);
        EXPECT_EQ(FontValid(D2D.Get(), font), c.Tried >= 0);
    }
    ASSERT_EQ(Draw->Fonts.size(), 4u);
    EXPECT_FALSE(FontValid(D2D.Get(), 1));
    EXPECT_FALSE(FontValid(D2D.Get(), 2));
    EXPECT_FALSE(FontValid(D2D.Get(), 4));
    EXPECT_FALSE(FontValid(nullptr, 0));
    EXPECT_EQ(TryFontLoad(nullptr, "good.fon"), -1);
    EXPECT_EQ(D2D->FontLoad("missing.fon"), 0);
}

} // namespace
