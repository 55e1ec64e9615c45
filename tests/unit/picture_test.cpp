// The picture path against hostile files: the GIF whose LZW data once made a decoder write past
// its buffer, and decompression bombs of every format and coding, each decoded in a forked child
// whose processor time and peak memory are measured. Real pictures of the same sizes still decode.
#include <gtest/gtest.h>

#include <cstdlib>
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

struct Bomb {
    const char* Name;
    Bytes File;
};

std::vector<Bomb> Bombs() {
    using namespace picture_bombs;
    std::vector<Bomb> bombs = {
        {"gif frame far out on an unset screen", GifFarFrame(8192)},
        {"rle8 bmp of only its end code", BmpRle8Empty(8192)},
        {"one-bit png", PngOneBit(8192)},
        {"arithmetic jpeg", JpegArithmetic(8192, false)},
        {"progressive arithmetic jpeg", JpegArithmetic(4096, true)},
        // The largest of each that any file may declare.
        {"gif at the free size", GifFarFrame(2048)},
        {"rle8 bmp at the free size", BmpRle8Empty(2048)},
        {"one-bit png at the free size", PngOneBit(2048)},
        {"arithmetic jpeg at the free size", JpegArithmetic(2048, false)},
        {"progressive arithmetic jpeg at the free size", JpegArithmetic(2048, true)},
    };
    // The same kinds kept as the picture fuzz targets' regression inputs.
    for (const char* file : {"picture_gif/bomb_gif_far_frame.gif", "picture_bmp/bomb_bmp_rle8_empty.bmp",
                             "picture_png/bomb_png_one_bit.png", "picture_jpeg/bomb_jpeg_arithmetic.jpg",
                             "picture_jpeg/bomb_jpeg_progressive_arithmetic.jpg"})
        bombs.push_back({file, ReadBytes(FuzzFixtures + file)});
    return bombs;
}

// Every picture file under 64 KB is refused or decoded within a quarter second of processor time
// and 64 MB of memory, whatever its header declares.
TEST(PictureSafety, DecompressionBombsAreRefusedOrCheap) {
    constexpr double CpuLimit = 0.25;
    constexpr int64_t MemoryLimit = int64_t(64) << 20;
    for (const Bomb& bomb : Bombs()) {
        SCOPED_TRACE(bomb.Name);
        ASSERT_FALSE(bomb.File.empty());
        ASSERT_LT(bomb.File.size(), 64u * 1024u);
        const ChildCost cost = CostInChild([&] { return LoadFromMemory(bomb.File); });
        ASSERT_TRUE(cost.Finished) << "signal " << cost.Signal;
        EXPECT_TRUE(cost.Result == 0 || cost.Result == 1) << cost.Result;
        EXPECT_LT(cost.CpuSeconds, CpuLimit) << bomb.File.size() << " bytes";
        EXPECT_LT(cost.PeakGrowth, MemoryLimit) << bomb.File.size() << " bytes";
    }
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

// The proportion rule leaves real content alone: large pictures whose files are what such
// pictures weigh decode at their full size.
TEST(PictureSafety, LargeRealPicturesStillDecode) {
    const struct {
        const char* Name;
        Bytes File;
        int32_t Width, Height;
    } rows[] = {
        {"1024 square photo-like jpeg", JpegFile(1024, 1024, PhotoLike(1024, 1024), false, 85), 1024, 1024},
        {"4096 by 2048 progressive jpeg", JpegFile(4096, 2048, PhotoLike(4096, 2048), true, 75), 4096, 2048},
        {"flat png at the free size", picture_bombs::PngOneBit(2048), 2048, 2048},
        {"1024 square photo-like png", picture_bombs::PngRgb(1024, 1024, PhotoLike(1024, 1024)), 1024, 1024},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        int32_t w = 0, h = 0;
        std::vector<uint8_t> bgra;
        ASSERT_TRUE(os::DecodePicture(row.File.data(), row.File.size(), w, h, bgra)) << row.File.size();
        EXPECT_EQ(w, row.Width);
        EXPECT_EQ(h, row.Height);
        EXPECT_EQ(bgra.size(), size_t(w) * size_t(h) * 4);
    }
}

TEST(PictureSafety, DeclaredSizeIsKnownBeforeDecoding) {
    using namespace picture_bombs;
    const struct {
        const char* Name;
        Bytes File;
        int32_t Width, Height;
        bool InProportion;
    } rows[] = {
        {"gif canvas from its far frame", GifFarFrame(8192), 8192, 8192, false},
        {"gif screen", GifFile(4, 2, {255, 0, 0}, {{0, 0, 0, 0, 0, 0, 0, 0}}), 4, 2, true},
        {"rle8 bmp", BmpRle8Empty(8192), 8192, 8192, false},
        {"png", PngOneBit(4096), 4096, 4096, false},
        {"jpeg", JpegFile(16, 8, Bytes(16 * 8 * 3, 9), false), 16, 8, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        int32_t w = 0, h = 0;
        ASSERT_TRUE(os::PictureDeclaredSize(row.File.data(), row.File.size(), w, h));
        EXPECT_EQ(w, row.Width);
        EXPECT_EQ(h, row.Height);
        EXPECT_EQ(os::PictureInProportion(w, h, row.File.size()), row.InProportion);
    }
    // The rule itself: free up to 2048 by 2048, then 64 pixels a byte.
    EXPECT_TRUE(os::PictureInProportion(2048, 2048, 1));
    EXPECT_FALSE(os::PictureInProportion(2048, 2049, 1));
    EXPECT_TRUE(os::PictureInProportion(8192, 8192, 1 << 20));
    EXPECT_FALSE(os::PictureInProportion(8192, 8192, (1 << 20) - 1));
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
        return !ok && data == nullptr && limit.OverBudget && !limit.OutOfProportion &&
               limit.DeclaredWidth == 2048 && limit.DeclaredHeight == 2048;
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

    // Out of proportion is told apart from over the budget.
    const Bytes bomb = picture_bombs::GifFarFrame(8192);
    TPictureLimit any;
    EXPECT_FALSE(PictureLoadMemory(bomb.data(), int32_t(bomb.size()), 0, any, w, h, bpp, data));
    EXPECT_TRUE(any.OutOfProportion);
    EXPECT_FALSE(any.OverBudget);
}

} // namespace
