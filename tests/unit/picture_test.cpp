// The picture path against hostile files: the GIF whose LZW data once made a decoder write past
// its buffer, decompression bombs of every format and coding, padded files, too many scans and
// damaged data, beside valid pictures of every format that must still load. What they cost to
// decode is measured by bench/picture_bench.cpp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "child_cost.h"
#include "graphics/g_bjg.h"
#include "os/os.h"
#include "picture_bombs.h"
#include "picture_files.h"
#include "test_support.h"

using namespace picture_files;
using testing_support::ChildCost;
using testing_support::CostInChild;

namespace {

// The regression inputs of the picture fuzz targets, one folder per format.
const std::string FuzzFixtures = std::string(ORVEX_TEST_FIXTURES) + "/fuzz/";

// 1 when the picture decoded to a whole buffer, 0 when it was refused.
int LoadFromMemory(const Bytes& file) {
    int32_t w = 0, h = 0, bpp = 0;
    void* data = nullptr;
    if (!PictureLoadMemory(file.data(), int32_t(file.size()), 0xFF00FF, w, h, bpp, data)) return data ? 2 : 0;
    const auto* p = static_cast<const volatile uint8_t*>(data);
    (void)p[size_t(w) * size_t(h) * 4 - 1];
    std::free(data);
    return 1;
}

int LoadFromFile(const std::string& name) {
    int32_t w = 0, h = 0, bpp = 0;
    void* data = nullptr;
    if (!PictureLoadFile(name.c_str(), 0xFF00FF, w, h, bpp, data)) return data ? 2 : 0;
    const auto* p = static_cast<const volatile uint8_t*>(data);
    (void)p[size_t(w) * size_t(h) * 4 - 1];
    std::free(data);
    return 1;
}

Bytes ReadBytes(const std::string& path) {
    const std::string s = testing_support::ReadFile(path);
    return Bytes(s.begin(), s.end());
}

// A GIF87a whose LZW codes make two string-table entries each other's prefix: a decoder that
// follows prefixes without a bound writes past its stack of pixels.
TEST(PictureSafety, GifWithCircularLzwTableIsDecodedSafelyFromMemoryAndFile) {
    const std::string path = FuzzFixtures + "picture_gif/gif87a_lzw_cycle.gif";
    const Bytes file = ReadBytes(path);
    ASSERT_FALSE(file.empty()) << path;
    ASSERT_EQ(std::string(file.begin(), file.begin() + 6), "GIF87a");
    const ChildCost fromMemory = CostInChild([&] { return LoadFromMemory(file); });
    const ChildCost fromFile = CostInChild([&] { return LoadFromFile(path); });
    for (const ChildCost& cost : {fromMemory, fromFile}) {
        ASSERT_TRUE(cost.Finished) << "signal " << cost.Signal;
        EXPECT_TRUE(cost.Result == 0 || cost.Result == 1) << cost.Result;
    }
    EXPECT_EQ(fromMemory.Result, fromFile.Result);
}

// Noise on a gradient: a picture that compresses as real content does.
Bytes PhotoLike(int width, int height) {
    Bytes bgr(size_t(width) * size_t(height) * 3);
    uint32_t state = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                state = state * 1664525u + 1013904223u;
                const int value = (x * (c + 1) + y * (3 - c)) / 8 + int(state >> 28);
                bgr[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)] = uint8_t(value);
            }
    return bgr;
}

struct PictureCase {
    const char* Name;
    std::function<Bytes()> Make;
    int32_t Width = 0; ///< 0: refused
    int32_t Height = 0;
    const char* Why = ""; ///< a refusal's reason contains this
};

// Valid pictures of every format, small ones and large ones that code small, and hostile files of
// each kind: what each must give. The valid large ones are what "at most 64 pixels a byte beyond
// 2048 by 2048" refused; the hostile ones are refused for what makes them expensive or damaged,
// and the rest (bombs whose decoding costs what their pixels do, padding) decode.
std::vector<PictureCase> PictureCases() {
    using namespace picture_bombs;
    const JpegSettings progressive{.Scans = -1};
    const JpegSettings arithmetic{.Subsampled = false, .Arithmetic = true};
    const auto busy = [](int scans) {
        return JpegSettings{.Subsampled = false, .Quality = 100, .Arithmetic = true, .Scans = scans};
    };
    const auto gifStripes = [](int x, int y) { return uint8_t((x / 7 + y / 5) & 3); };
    return {
        // Valid files.
        {"4096 square progressive jpeg of a smooth picture",
         [=] { return JpegEncode(4096, 4096, progressive, Smooth); }, 4096, 4096},
        {"4096 square run-length bmp in bands", [] { return BmpRle8(4096, 4096, 64); }, 4096, 4096},
        {"4096 square one-bit png in stripes", [] { return PngStripes(4096, 32); }, 4096, 4096},
        {"1024 square baseline jpeg", [] { return JpegFile(1024, 1024, PhotoLike(1024, 1024), false, 85); },
         1024, 1024},
        {"grey progressive jpeg", [] { return JpegEncode(640, 480, {.Components = 1, .Scans = -1}, Smooth); },
         640, 480},
        {"optimised progressive jpeg",
         [] { return JpegEncode(800, 600, {.Optimize = true, .Scans = -1}, BusyBlocks); }, 800, 600},
        {"arithmetic progressive jpeg",
         [] { return JpegEncode(800, 600, {.Arithmetic = true, .Scans = -1}, BusyBlocks); }, 800, 600},
        {"jpeg of as many scans as allowed",
         [=] { return JpegEncode(512, 512, busy(os::PictureMaxScans), BusyBlocks); }, 512, 512},
        {"1024 square bmp", [] { return BmpPlain(1024, 1024); }, 1024, 1024},
        {"1024 square png", [] { return PngRgb(1024, 1024, PhotoLike(1024, 1024)); }, 1024, 1024},
        {"1024 square gif", [=] { return GifEncode(1024, 1024, 0, 0, 1024, 1024, gifStripes); }, 1024, 1024},
        // Hostile files that decode: each costs what its pixels cost.
        {"gif frame far out on an unset screen", [] { return GifFarFrame(4096); }, 4096, 4096},
        {"gif of one colour",
         [] { return GifEncode(4096, 4096, 0, 0, 4096, 4096, [](int, int) { return 1; }); }, 4096, 4096},
        {"gif with 1 MiB of comments",
         [=] { return GifEncode(64, 64, 0, 0, 64, 64, gifStripes, size_t(1) << 20); }, 64, 64},
        {"rle8 bmp of only its end code", [] { return BmpRle8Empty(4096); }, 4096, 4096},
        {"black one-bit png", [] { return PngOneBit(4096); }, 4096, 4096},
        {"png with 1 MiB of private chunks", [] { return PngWithChunks(PngOneBit(1024), "prIv", 1 << 20); },
         1024, 1024},
        {"black arithmetic jpeg",
         [=] {
             return JpegEncode(4096, 4096, arithmetic, [](uint32_t, uint32_t, int) { return uint8_t(0); });
         },
         4096, 4096},
        // Hostile or damaged files that are refused.
        {"jpeg of one scan more than allowed",
         [=] { return JpegEncode(512, 512, busy(os::PictureMaxScans + 1), BusyBlocks); }, 0, 0,
         "65 scans, more than 64"},
        {"arithmetic jpeg of 500 scans and 1 MiB of comments",
         [=] { return JpegWithComments(JpegEncode(1024, 1024, busy(500), BusyBlocks), size_t(1) << 20); }, 0,
         0, "500 scans"},
        {"huffman jpeg cut short behind 1 MiB of comments",
         [] { return JpegWithComments(JpegCut(JpegEncode(4096, 4096, {}, Smooth), 4000), size_t(1) << 20); },
         0, 0, "4096 x 4096 pixels declared, but only 4000 bytes of coded data"},
        {"jpeg that repeats a scan",
         [=] { return JpegRepeatScan(JpegEncode(256, 256, progressive, BusyBlocks), 2); }, 0, 0,
         "libjpeg: Inconsistent progression sequence"},
        {"jpeg without its Huffman tables",
         [] { return JpegWithoutTables(JpegEncode(256, 256, {}, Smooth)); }, 0, 0,
         "Huffman table no marker defines"},
        {"jpeg with junk between markers", [] { return JpegWithJunk(JpegEncode(256, 256, {}, Smooth)); }, 0,
         0, "libjpeg: Corrupt JPEG data: 3 extraneous bytes"},
        {"jpeg whose data runs out",
         [] {
             Bytes b = JpegEncode(256, 256, {}, BusyBlocks);
             b.resize(b.size() / 2);
             return b;
         },
         0, 0, "libjpeg: "},
        {"png with a damaged private chunk", [] { return PngWithChunks(PngOneBit(256), "prIv", 100, true); },
         0, 0, "libpng: "},
        {"png with more image data than rows", [] { return PngTooMuchData(64); }, 0, 0, "libpng: "},
        {"gif whose data runs out",
         [=] {
             Bytes b = GifEncode(256, 256, 0, 0, 256, 256, gifStripes);
             b.resize(b.size() * 2 / 3);
             return b;
         },
         0, 0, "giflib: "},
        {"bmp over the size limit", [] { return BmpRle8Empty(20000); }, 0, 0,
         "20000 x 20000 pixels declared"},
    };
}

// Every valid picture loads, whatever its size against its file's; every hostile file is refused
// with its reason, or decodes to what it declares.
TEST(PictureSafety, ValidPicturesLoadAndHostileOnesAreRefusedForTheirCost) {
    for (const PictureCase& c : PictureCases()) {
        SCOPED_TRACE(c.Name);
        const Bytes file = c.Make();
        ASSERT_FALSE(file.empty());
        int32_t w = 0, h = 0;
        uint8_t* bgra = nullptr;
        std::string why;
        const bool ok = os::DecodePicture(file.data(), file.size(), w, h, bgra, &why);
        std::free(bgra);
        if (c.Width == 0) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(bgra, nullptr);
            EXPECT_NE(why.find(c.Why), std::string::npos) << why;
            continue;
        }
        ASSERT_TRUE(ok) << why << " (" << file.size() << " bytes)";
        EXPECT_EQ(w, c.Width);
        EXPECT_EQ(h, c.Height);
    }
}

// The large valid files are as small as the pictures they hold allow: the files the old rule
// refused for being small.
TEST(PictureSafety, LargeValidFilesAreSmall) {
    for (const PictureCase& c : PictureCases()) {
        if (std::string(c.Name).rfind("4096 square", 0) != 0) continue;
        SCOPED_TRACE(c.Name);
        EXPECT_LT(c.Make().size(), size_t(4096) * 4096 / 64);
    }
}

// Refused from what the file's headers and markers say: nothing of the picture's size is
// allocated for a JPEG with too many scans or too little coded data.
TEST(PictureSafety, JpegIsRefusedBeforeAnythingIsAllocated) {
    using namespace picture_bombs;
    const Bytes scans =
        JpegEncode(4096, 4096, {.Arithmetic = true, .Scans = os::PictureMaxScans + 1}, Smooth);
    const Bytes cut = JpegWithComments(JpegCut(JpegEncode(4096, 4096, {}, Smooth), 4000), size_t(1) << 20);
    for (const Bytes* file : {&scans, &cut}) {
        const ChildCost cost = CostInChild([&] {
            int32_t w = 0, h = 0;
            uint8_t* bgra = nullptr;
            return os::DecodePicture(file->data(), file->size(), w, h, bgra) ? 1 : 0;
        });
        ASSERT_TRUE(cost.Finished) << "signal " << cost.Signal;
        EXPECT_EQ(cost.Result, 0);
        EXPECT_LT(cost.PeakGrowth, int64_t(8) << 20);
    }
}

TEST(PictureSafety, DeclaredSizeIsKnownBeforeDecoding) {
    using namespace picture_bombs;
    const struct {
        const char* Name;
        Bytes File;
        int32_t Width, Height;
    } rows[] = {
        {"gif canvas from its far frame", GifFarFrame(8192), 8192, 8192},
        {"gif screen", GifFile(4, 2, {255, 0, 0}, {{0, 0, 0, 0, 0, 0, 0, 0}}), 4, 2},
        {"rle8 bmp", BmpRle8Empty(8192), 8192, 8192},
        {"png", PngOneBit(4096), 4096, 4096},
        {"jpeg", JpegFile(16, 8, Bytes(16 * 8 * 3, 9), false), 16, 8},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        int32_t w = 0, h = 0;
        ASSERT_TRUE(os::PictureDeclaredSize(row.File.data(), row.File.size(), w, h));
        EXPECT_EQ(w, row.Width);
        EXPECT_EQ(h, row.Height);
    }
}

// A load held to a budget is refused from the size the file declares, before anything is decoded
// or allocated for it; within the budget the same file loads.
TEST(PictureSafety, BudgetIsCheckedBeforeDecoding) {
    const Bytes png = picture_bombs::PngOneBit(2048); // 16 MiB decoded
    const ChildCost refused = CostInChild([&] {
        TPictureLimit limit;
        limit.MaxBytes = 1 << 20;
        int32_t w = 0, h = 0, bpp = 0;
        void* data = nullptr;
        const bool ok = PictureLoadMemory(png.data(), int32_t(png.size()), 0, limit, w, h, bpp, data);
        std::free(data);
        return !ok && data == nullptr && limit.OverBudget && limit.DeclaredWidth == 2048 &&
               limit.DeclaredHeight == 2048;
    });
    ASSERT_TRUE(refused.Finished) << "signal " << refused.Signal;
    EXPECT_EQ(refused.Result, 1);
    EXPECT_LT(refused.PeakGrowth, int64_t(4) << 20);

    TPictureLimit enough;
    enough.MaxBytes = int64_t(2048) * 2048 * 4;
    int32_t w = 0, h = 0, bpp = 0;
    void* data = nullptr;
    EXPECT_TRUE(PictureLoadMemory(png.data(), int32_t(png.size()), 0, enough, w, h, bpp, data));
    EXPECT_FALSE(enough.OverBudget);
    std::free(data);

    // A refusal for another cause is told apart from over the budget, with its reason.
    const Bytes scans = picture_bombs::JpegEncode(
        64, 64, {.Arithmetic = true, .Scans = os::PictureMaxScans + 1}, picture_bombs::Smooth);
    TPictureLimit any;
    EXPECT_FALSE(PictureLoadMemory(scans.data(), int32_t(scans.size()), 0, any, w, h, bpp, data));
    EXPECT_FALSE(any.OverBudget);
    EXPECT_EQ(any.Why, "65 scans, more than 64");
}

} // namespace
