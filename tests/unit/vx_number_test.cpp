// The game's float texts against the C++ library's fixed-notation conversions: the same bytes
// for every kind of float, the same float for every text, exactly on and beside the points
// midway between two floats.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "vx_number.h"

namespace {

float FromBits(uint32_t Bits) {
    float f;
    std::memcpy(&f, &Bits, sizeof(f));
    return f;
}

uint32_t BitsOf(float F) {
    uint32_t bits;
    std::memcpy(&bits, &F, sizeof(bits));
    return bits;
}

std::string LibraryText(float Value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), Value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

// The floats where conversions go wrong: zeros, the ends of the subnormal and normal ranges,
// every power of two and of ten and their neighbours, whole numbers past 2^24, short decimals,
// and values a seeded generator spreads over every exponent and over the game's own ranges.
std::vector<float> AwkwardFloats() {
    std::vector<float> floats = {0.0f,        -0.0f,  0.1f,    6.9f,        1.0f / 3.0f, 0.5f,
                                 2.5f,        1e30f,  123e22f, 9.999999e9f, 16777216.0f, 33554432.0f,
                                 17.3000011f, -12.3f, 3.4e38f, 1e-20f};
    const auto withNeighbours = [&](uint32_t Bits) {
        for (uint32_t b : {Bits - 1, Bits, Bits + 1})
            if (b <= 0x7f7fffffu) floats.insert(floats.end(), {FromBits(b), -FromBits(b)});
    };
    for (uint32_t bits : {0x1u, 0x2u, 0x7fffffu, 0x800000u, 0x7f7fffffu})
        withNeighbours(bits);
    for (int e = -149; e <= 127; ++e)
        withNeighbours(BitsOf(std::ldexp(1.0f, e)));
    for (int e = -45; e <= 38; ++e)
        withNeighbours(BitsOf(std::strtof(("1e" + std::to_string(e)).c_str(), nullptr)));
    for (int whole = 0; whole <= 1000; ++whole)
        floats.push_back(float(whole));
    std::mt19937 random(29);
    std::uniform_int_distribution<uint32_t> anyBits(0, 0x7f7fffffu);
    std::uniform_real_distribution<float> level(0.85f, 32.15f), view(-1000.0f, 1000.0f);
    for (int k = 0; k < 20000; ++k)
        floats.insert(floats.end(),
                      {FromBits(anyBits(random) | (k % 2 ? 0x80000000u : 0u)), level(random), view(random)});
    return floats;
}

// A double's exact decimal in fixed notation (the C library prints every digit), without the
// zeros at its end.
std::string ExactText(double Value) {
    std::vector<char> buffer(1200);
    std::snprintf(buffer.data(), buffer.size(), "%.1100f", Value);
    std::string text = buffer.data();
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

} // namespace

TEST(FloatTextTest, TextIsTheLibrarysShortestAndReadsBackToTheSameBits) {
    for (float value : AwkwardFloats()) {
        const std::string text = FloatText(value);
        ASSERT_EQ(text, LibraryText(value)) << "bits " << std::hex << BitsOf(value);
        float back = 42.0f;
        ASSERT_TRUE(FloatRead(text, back)) << text;
        ASSERT_EQ(BitsOf(back), BitsOf(value)) << text;
    }
    EXPECT_EQ(FloatText(std::numeric_limits<float>::infinity()), "");
    EXPECT_EQ(FloatText(std::numeric_limits<float>::quiet_NaN()), "");
}

TEST(FloatTextTest, ReadingRoundsAsTheLibraryDoes) {
    // Each text is read as the library reads it (the whole text, to a finite float) or refused as
    // it is refused; Out stays as it was when a text is refused.
    const auto readsAsLibrary = [](const std::string& Text) {
        float library = 42.0f, ours = 42.0f;
        const auto [end, error] =
            std::from_chars(Text.data(), Text.data() + Text.size(), library, std::chars_format::fixed);
        const bool libraryTakes =
            error == std::errc() && end == Text.data() + Text.size() && std::isfinite(library);
        const bool read = FloatRead(Text, ours);
        EXPECT_EQ(read, libraryTakes) << Text;
        EXPECT_EQ(BitsOf(ours), BitsOf(libraryTakes ? library : 42.0f)) << Text;
    };
    for (const std::string& text : std::vector<std::string>{"",
                                                            "-",
                                                            ".",
                                                            "-.",
                                                            "+1",
                                                            "1e5",
                                                            " 1",
                                                            "1 ",
                                                            "1.2.3",
                                                            "inf",
                                                            "nan",
                                                            "0x1",
                                                            "1,5",
                                                            "-0",
                                                            "0",
                                                            "000",
                                                            ".5",
                                                            "5.",
                                                            "-.25",
                                                            "00012.5000",
                                                            "1" + std::string(39, '0'),
                                                            "1" + std::string(40, '0'),
                                                            std::string(60, '0') + "1.5",
                                                            "34028235677973366163753939545814256844",
                                                            "340282356779733661637539395458142568447",
                                                            "340282356779733661637539395458142568448",
                                                            "0." + std::string(44, '0') + "7",
                                                            "0." + std::string(45, '0') + "7006",
                                                            "0." + std::string(400, '0') + "1"})
        readsAsLibrary(text);

    // Beside and on the midpoints: a midpoint between two floats is exact in a double, and so are
    // the doubles just below and above it; one digit far past the last place a float needs
    // tips a midpoint up.
    std::mt19937 random(29);
    std::uniform_int_distribution<uint32_t> anyBits(0, 0x7f7ffffeu);
    std::vector<uint32_t> bits = {0x0u, 0x1u, 0x7fffffu, 0x800000u, 0x7f7ffffeu, BitsOf(1.0f), BitsOf(6.9f)};
    for (int k = 0; k < 3000; ++k)
        bits.push_back(anyBits(random));
    for (uint32_t b : bits) {
        const double low = FromBits(b), high = FromBits(b + 1), middle = (low + high) / 2;
        const std::string exact = ExactText(middle);
        for (const std::string& text :
             {exact, exact + (exact.find('.') == std::string::npos ? ".0" : "") + std::string(200, '0') + "1",
              ExactText(std::nextafter(middle, 0.0)), ExactText(std::nextafter(middle, 1e300)),
              ExactText(low), "-" + exact})
            readsAsLibrary(text);
    }
}
