// System fonts rasterised through fontconfig and FreeType, with a configuration that knows only
// a small 1-bit bitmap face made for the test: its glyphs come out as full coverage exactly where
// their bits are set, whatever strike size is asked for.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/codepage.h"
#include "os/os.h"
#include "test_support.h"

using namespace testing_support;

namespace {

// The fixture's glyphs, rows from the top of each glyph's box, which starts one pixel in from the
// cell's left edge at the top of the line.
struct MonoGlyph {
    char Code;
    std::vector<std::string> Rows;
};

const MonoGlyph Glyphs[] = {
    {'A',
     {"..##..", ".#..#.", "#....#", "#....#", "#....#", "######", "#....#", "#....#", "#....#", "#....#",
      "#....#", "#....#"}},
    {'B', std::vector<std::string>(12, "#####")},
    {'C',
     {"#.#.#.#", ".#.#.#.", "#.#.#.#", ".#.#.#.", "#.#.#.#", ".#.#.#.", "#.#.#.#", ".#.#.#.", "#.#.#.#",
      ".#.#.#.", "#.#.#.#", ".#.#.#."}},
};

/// Differences between the atlas and the fixture's bits, printed; the count of them.
int CompareCells(const os::FontAtlas& Atlas) {
    int differences = 0;
    for (const MonoGlyph& g : Glyphs) {
        const int cellX = 32 * (g.Code % 16), cellY = 32 * (g.Code / 16);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const bool set = y < int(g.Rows.size()) && x >= 1 && x - 1 < int(g.Rows[size_t(y)].size()) &&
                                 g.Rows[size_t(y)][size_t(x - 1)] == '#';
                const uint8_t got = Atlas.Coverage[size_t(cellY + y) * 512 + size_t(cellX + x)];
                if (got != (set ? 255 : 0) && ++differences <= 5)
                    std::fprintf(stderr, "'%c' at %d,%d: %d\n", g.Code, x, y, got);
            }
        if (Atlas.Advances[uint8_t(g.Code)] != 8) {
            std::fprintf(stderr, "'%c' advances %d\n", g.Code, int(Atlas.Advances[uint8_t(g.Code)]));
            ++differences;
        }
    }
    return differences;
}

/// In a process of its own: fontconfig reads its configuration once per process.
[[noreturn]] void RasterizeTheFixture(const std::string& Config) {
    setenv("FONTCONFIG_FILE", Config.c_str(), 1);
    int failures = 0;
    // 16 is the face's only strike; other sizes take the nearest one.
    for (int pixels : {16, 20, 9}) {
        os::FontAtlas atlas;
        if (!os::RasterizeFont("Orvex Test Mono", pixels, Cp1251CodePoints(), atlas)) {
            std::fprintf(stderr, "no font at %d pixels\n", pixels);
            ++failures;
            continue;
        }
        if (atlas.Face != "Orvex Test Mono") {
            std::fprintf(stderr, "face \"%s\" at %d pixels\n", atlas.Face.c_str(), pixels);
            ++failures;
        }
        failures += CompareCells(atlas);
    }
    std::fflush(stderr);
    std::_Exit(failures ? 1 : 0);
}

TEST(SystemFontTest, OneBitGlyphBitmapsBecomeFullCoverage) {
    // A fresh process whatever this one has loaded.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    WriteFile("fonts.conf",
              "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
              "  <dir>" ORVEX_TEST_FIXTURES "/fonts</dir>\n  <cachedir>" +
                  dir.Path() + "/cache</cachedir>\n</fontconfig>\n");
    EXPECT_EXIT(RasterizeTheFixture(dir.Path() + "/fonts.conf"), testing::ExitedWithCode(0), "");
}

} // namespace
