// A GIF whose first frame covers only part of its logical screen decodes to the whole screen,
// the frame at its offset and the rest transparent.
#include <gtest/gtest.h>

#include <vector>

#include "os/os.h"
#include "picture_files.h"

using namespace picture_files;

TEST(GifDecoder, TheFirstFrameLandsAtItsOffsetOnTheLogicalScreen) {
    const Bytes palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}; // red, green, blue, white
    const struct {
        const char* Name;
        uint16_t ScreenW, ScreenH, Left, Top;
        int32_t Width, Height; // the decoded canvas
    } rows[] = {
        {"offset inside a larger screen", 4, 3, 1, 1, 4, 3},
        {"at the corner of a larger screen", 5, 2, 0, 0, 5, 2},
        {"a screen too small for the frame", 0, 0, 2, 0, 4, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Bytes gif = GifFile(2, 1, palette, {{0, 2}}); // red, blue
        gif[6] = uint8_t(row.ScreenW), gif[7] = 0, gif[8] = uint8_t(row.ScreenH), gif[9] = 0;
        size_t descriptor = 0;
        for (size_t i = 13; i + 1 < gif.size() && !descriptor; ++i)
            if (gif[i] == 0x21 && gif[i + 1] == 0xF9)
                descriptor = i + 9; // after the 8-byte extension and ','
        ASSERT_GT(descriptor, 0u);
        gif[descriptor] = uint8_t(row.Left);
        gif[descriptor + 2] = uint8_t(row.Top);

        int32_t w = 0, h = 0;
        std::vector<uint8_t> bgra;
        ASSERT_TRUE(os::DecodePicture(gif.data(), gif.size(), w, h, bgra));
        ASSERT_EQ(w, row.Width);
        ASSERT_EQ(h, row.Height);
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                SCOPED_TRACE(testing::Message() << x << "," << y);
                const uint8_t* p = &bgra[(size_t(y) * w + x) * 4];
                std::vector<uint8_t> expected = {0, 0, 0, 0};
                if (y == row.Top && x == row.Left) expected = {0, 0, 255, 255};
                if (y == row.Top && x == row.Left + 1) expected = {255, 0, 0, 255};
                EXPECT_EQ(std::vector<uint8_t>(p, p + 4), expected);
            }
        }
    }
}
