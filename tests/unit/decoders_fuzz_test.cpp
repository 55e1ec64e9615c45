// Damaged-input tests of the image decoders: every truncation, thousands of deterministic bit flips
// and hostile header fields of valid TGA, BMP, JPEG, GIF and PNG files. Each input must decode to a
// sane buffer or be refused; the sanitizer build proves that nothing reads out of bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/g_bjg.h"
#include "graphics/g_tga.h"
#include "os/os.h"
#include "picture_files.h"

using namespace picture_files;

namespace {

// Where a header field sits, so that hostile values can be written into it.
struct Field {
    const char* Name;
    size_t Offset;
    int Size; // bytes: 1, 2 or 4
    bool BigEndian;
};

// One valid file together with the places worth corrupting. Offsets in Fields count from the start
// of File and hold only for the exact bytes stored there, so a change to how a fixture is built
// can move them. Tga only picks the header length in the truncation test, since each input goes
// through both decoders anyway.
struct FuzzFixture {
    std::string Name;
    Bytes File;
    bool Tga; // the decoder the texture manager would choose
    std::vector<Field> Fields;
    bool PngCrc = false; // header changes get a fresh CRC, so they reach the PNG reader itself
};

// Rows are packed without padding and each sum wraps at a byte: x 6, y 4, c 2 gives 222 + 44 + 142
// = 408, stored as 152. With a height of 1 it also serves as a palette of width entries.
Bytes Gradient(int width, int height, int channels) {
    Bytes b;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                b.push_back(uint8_t(x * 37 + y * 11 + c * 71));
    return b;
}

// Gives the first place where the two bytes stand together. When they are absent it gives the
// file's size, so offsets built on it lie past the end and the bounds check in
// HostileHeaderFieldsAreSafe reports the field.
size_t FindMarker(const Bytes& file, uint8_t a, uint8_t b) {
    for (size_t i = 0; i + 1 < file.size(); ++i)
        if (file[i] == a && file[i + 1] == b) return i;
    return file.size();
}

// Each file added here must be accepted by exactly one of the two decoders when intact, or
// IntactFileDecodes fails for it.
std::vector<FuzzFixture> Fixtures() {
    std::vector<FuzzFixture> f;
    const std::vector<Field> tgaFields = {
        {"id length", 0, 1, false},  {"map type", 1, 1, false},       {"image type", 2, 1, false},
        {"map length", 5, 2, false}, {"map entry size", 7, 1, false}, {"width", 12, 2, false},
        {"height", 14, 2, false},    {"depth", 16, 1, false},         {"descriptor", 17, 1, false}};
    {
        Tga t;
        t.Width = 7;
        t.Height = 5;
        t.Pixels = Gradient(7, 5, 3);
        f.push_back({"Tga24", TgaFile(t), true, tgaFields});
        // The same Tga object is changed step by step, so size and anything not set again carry
        // over from the fixture before. Depth and the channel count of the pixels have to change
        // together: 32 bits need 4 bytes a pixel, 16 bits need 2.
        t.Depth = 32;
        // In the TGA descriptor 0x20 means the top row comes first, 0x10 that rows run right to
        // left, and the low bits give 8 bits of alpha.
        t.Descriptor = 0x38;
        t.Pixels = Gradient(7, 5, 4);
        f.push_back({"Tga32RightToLeft", TgaFile(t), true, tgaFields});
        t.Depth = 16;
        t.Descriptor = 0x20;
        t.Pixels = Gradient(7, 5, 2);
        f.push_back({"Tga16", TgaFile(t), true, tgaFields});
    }
    {
        Tga t;
        t.ImageType = 1;
        t.MapType = 1;
        t.MapLength = 16;
        t.MapEntrySize = 24;
        t.Palette = Gradient(16, 1, 3);
        t.Depth = 8;
        t.Width = 6;
        t.Height = 4;
        // A non-empty id puts two bytes between the 18-byte header and the palette, so a decoder
        // must skip them to find its colours.
        t.Id = "id";
        for (int i = 0; i < 24; ++i)
            t.Pixels.push_back(uint8_t(i % 16));
        f.push_back({"TgaColourMapped", TgaFile(t), true, tgaFields});
    }
    const std::vector<Field> bmpFields = {{"file size", 2, 4, false},    {"pixel offset", 10, 4, false},
                                          {"header size", 14, 4, false}, {"width", 18, 4, false},
                                          {"height", 22, 4, false},      {"planes", 26, 2, false},
                                          {"bit count", 28, 2, false},   {"compression", 30, 4, false},
                                          {"image size", 34, 4, false},  {"colours used", 46, 4, false}};
    f.push_back({"Bmp24", BmpFile(5, 3, 24, Gradient(5, 3, 3)), false, bmpFields});
    // A negative height in a BMP means the rows are stored from the top down; the pixel data still
    // covers 3 rows.
    f.push_back({"Bmp24TopDown", BmpFile(5, -3, 24, Gradient(5, 3, 3)), false, bmpFields});
    f.push_back({"Bmp32", BmpFile(4, 3, 32, Gradient(4, 3, 4)), false, bmpFields});
    {
        Bytes indices;
        for (int i = 0; i < 15; ++i)
            indices.push_back(uint8_t(i % 8));
        f.push_back({"Bmp8", BmpFile(5, 3, 8, indices, Gradient(8, 1, 4)), false, bmpFields});
    }
    for (bool progressive : {false, true}) {
        Bytes jpeg = JpegFile(16, 16, Gradient(16, 16, 3), progressive, 90);
        // The frame header marker is FF C0 for baseline and FF C2 for progressive files. The
        // offsets that follow count from the marker's FF, and JPEG stores its numbers high byte
        // first.
        size_t sof = FindMarker(jpeg, 0xFF, progressive ? 0xC2 : 0xC0);
        std::vector<Field> fields = {{"frame length", sof + 2, 2, true}, {"precision", sof + 4, 1, true},
                                     {"height", sof + 5, 2, true},       {"width", sof + 7, 2, true},
                                     {"components", sof + 9, 1, true},   {"sampling", sof + 11, 1, true},
                                     {"table", sof + 12, 1, true}};
        size_t sos = FindMarker(jpeg, 0xFF, 0xDA);
        fields.push_back({"scan length", sos + 2, 2, true});
        fields.push_back({"scan components", sos + 4, 1, true});
        size_t dht = FindMarker(jpeg, 0xFF, 0xC4);
        fields.push_back({"huffman length", dht + 2, 2, true});
        size_t dqt = FindMarker(jpeg, 0xFF, 0xDB);
        fields.push_back({"quant length", dqt + 2, 2, true});
        f.push_back({progressive ? "JpegProgressive" : "JpegBaseline", jpeg, false, fields});
    }
    {
        Bytes frame1, frame2;
        for (int i = 0; i < 30; ++i) {
            frame1.push_back(uint8_t(i % 4));
            frame2.push_back(uint8_t((i / 3) % 4));
        }
        const Bytes palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
        Bytes gif = GifFile(6, 5, palette, {frame1, frame2}, 2);
        // The graphic control extension found here is 8 bytes long, so this is the start of the
        // first frame's image descriptor. The code size directly follows the frame flags because
        // the frame has no palette of its own.
        size_t image = FindMarker(gif, 0x21, 0xF9) + 8;
        f.push_back({"Gif",
                     gif,
                     false,
                     {{"screen width", 6, 2, false},
                      {"screen height", 8, 2, false},
                      {"screen flags", 10, 1, false},
                      {"frame width", image + 5, 2, false},
                      {"frame height", image + 7, 2, false},
                      {"frame flags", image + 9, 1, false},
                      {"code size", image + 10, 1, false},
                      {"first data block", image + 11, 1, false}}});
    }
    // The first chunk starts after the 8-byte signature. IHDR takes 4 + 4 + 13 + 4 = 25 bytes,
    // which puts the next chunk's length at 33.
    f.push_back({"Png",
                 PngFile(5, 3, Gradient(5, 3, 4)),
                 false,
                 {{"ihdr length", 8, 4, true},
                  {"width", 16, 4, true},
                  {"height", 20, 4, true},
                  {"bit depth", 24, 1, true},
                  {"colour type", 25, 1, true},
                  {"interlace", 28, 1, true},
                  {"idat length", 33, 4, true}},
                 true});
    return f;
}

// splitmix64: the same sequence on every platform and library, unlike the standard distributions.
struct Prng {
    uint64_t State;
    uint64_t Next() {
        uint64_t z = (State += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Needs n above zero, as the remainder is undefined otherwise. Results run from 0 to n - 1.
    size_t Below(size_t n) { return size_t(Next() % n); }
};

// A seed per fixture (FNV-1a of its name), so that adding a fixture leaves the others' inputs alone.
uint64_t SeedOf(const std::string& name) {
    // The cast to uint8_t in the loop keeps the seed the same whether char is signed or not.
    // Renaming a fixture changes its seed and therefore its flips.
    uint64_t h = 0xCBF29CE484222325ull;
    for (char c : name)
        h = (h ^ uint8_t(c)) * 0x100000001B3ull;
    return h;
}

// Runs both decoders over the bytes (the texture manager picks by name, so either can meet any
// file); a success must be a sane, fully readable buffer.
void DecodeEither(const Bytes& bytes, int& successes) {
    for (bool tga : {true, false}) {
        // Starting at -1 makes a decoder that reports success without setting a size or depth fail
        // the checks below.
        int32_t w = -1, h = -1, bpp = -1;
        void* data = nullptr;
        const int32_t size = int32_t(bytes.size());
        const bool ok = tga ? TGALoadMemory(bytes.data(), size, w, h, bpp, data)
                            : PictureLoadMemory(bytes.data(), size, 0xFF00FF, w, h, bpp, data);
        if (!ok) {
            // A refusal must leave no buffer behind, because nothing is freed on this path.
            ASSERT_EQ(data, nullptr);
            continue;
        }
        ASSERT_NE(data, nullptr);
        ASSERT_GT(w, 0);
        ASSERT_GT(h, 0);
        ASSERT_LE(w, os::PictureMaxSide);
        ASSERT_LE(h, os::PictureMaxSide);
        ASSERT_TRUE(bpp == 24 || bpp == 32) << bpp;
        // The sides are checked against their limit before they are multiplied. A 7 by 5 picture
        // at 24 bits comes to 7 * 5 * 3 = 105 bytes.
        const size_t total = size_t(w) * size_t(h) * size_t(bpp / 8);
        ASSERT_LE(total, os::PictureMaxBytes);
        // Reading both ends lets AddressSanitizer prove the buffer is as long as its size says.
        const auto* p = static_cast<const volatile uint8_t*>(data);
        (void)p[0];
        (void)p[total - 1];
        // A successful decode hands its buffer to the caller, who releases it with free.
        std::free(data);
        ++successes;
    }
}

// Walks the chunks and rewrites each checksum in place. With an IHDR length of 13 the first one
// goes to 8 + 8 + 13 = 29 and the walk moves on to 33. A small hostile length is followed as it
// stands: 0 puts the checksum at 16, over the width.
void FixPngCrcs(Bytes& png) {
    size_t pos = 8;
    while (pos + 12 <= png.size()) {
        const uint32_t length = uint32_t(png[pos]) << 24 | uint32_t(png[pos + 1]) << 16 |
                                uint32_t(png[pos + 2]) << 8 | png[pos + 3];
        // The loop condition keeps this subtraction from wrapping. A chunk that claims more than
        // the file holds ends the walk, leaving its checksum and those after it as they were.
        if (length > png.size() - pos - 12) return;
        // A PNG checksum covers the chunk's type and data but not its length, hence the start at
        // pos + 4 and the 4 extra bytes.
        const uint32_t crc = Crc32(png.data() + pos + 4, length + 4);
        for (int i = 0; i < 4; ++i)
            png[pos + 8 + length + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
        pos += 12 + length;
    }
}

class DamagedInput : public testing::TestWithParam<FuzzFixture> {};

TEST_P(DamagedInput, IntactFileDecodes) {
    int successes = 0;
    DecodeEither(GetParam().File, successes);
    // Exactly one means that the file's own decoder takes it and the other one refuses it.
    EXPECT_EQ(successes, 1);
}

TEST_P(DamagedInput, EveryTruncationIsSafe) {
    const Bytes& file = GetParam().File;
    // A file cut inside its header can never decode.
    const size_t headerBytes = GetParam().Tga ? 18 : 26;
    int successes = 0;
    for (size_t length = 0; length < file.size(); ++length) {
        const int before = successes;
        // An ASSERT inside DecodeEither only leaves that function, so this wrapper is what stops
        // the test at the first bad input. Each prefix is copied to its own buffer, so a read past
        // the cut leaves the allocation instead of finding the rest of the file.
        ASSERT_NO_FATAL_FAILURE(
            DecodeEither(Bytes(file.begin(), file.begin() + ptrdiff_t(length)), successes))
            << "length " << length;
        // Longer prefixes may decode or be refused; only those inside the header must add no
        // success.
        if (length < headerBytes) {
            EXPECT_EQ(successes, before) << "length " << length;
        }
    }
}

TEST_P(DamagedInput, BitFlipsAreSafe) {
    const FuzzFixture& fixture = GetParam();
    Prng prng{SeedOf(fixture.Name)};
    int successes = 0;
    for (int round = 0; round < 2000; ++round) {
        Bytes damaged = fixture.File;
        const size_t flips = 1 + prng.Below(4);
        for (size_t i = 0; i < flips; ++i) {
            // Headers hold most of what a decoder trusts: half the flips land in the first 64 bytes.
            const size_t span = (prng.Next() & 1) ? std::min<size_t>(64, damaged.size()) : damaged.size();
            // The right side of a compound assignment is evaluated first since C++17, so the bit
            // is drawn before the byte and the sequence stays the same everywhere. Two flips can
            // hit the same bit and cancel out.
            damaged[prng.Below(span)] ^= uint8_t(1u << prng.Below(8));
        }
        ASSERT_NO_FATAL_FAILURE(DecodeEither(damaged, successes)) << "round " << round;
    }
    // Most flips land in pixel data or are tolerated, so plenty still decode.
    EXPECT_GT(successes, 0);
}

TEST_P(DamagedInput, HostileHeaderFieldsAreSafe) {
    const FuzzFixture& fixture = GetParam();
    const std::vector<uint32_t> values = {0,       1,          0x7F,       0x80,       0xFF,
                                          16384,   16385,      0x7FFF,     0x8000,     0xFFFF,
                                          0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
    int successes = 0;
    // One field is damaged at a time, in a fresh copy, so a failure names the field and value that
    // caused it.
    for (const Field& field : fixture.Fields) {
        ASSERT_LE(field.Offset + size_t(field.Size), fixture.File.size()) << field.Name;
        for (uint32_t value : values) {
            Bytes damaged = fixture.File;
            for (int i = 0; i < field.Size; ++i) {
                // Puts the value in the field's byte order: 16385 is 0x4001, written as 40 01 when
                // big-endian and 01 40 otherwise. Narrow fields keep only the low bytes, so 0x8000
                // becomes 0 in a one-byte field.
                const int shift = 8 * (field.BigEndian ? field.Size - 1 - i : i);
                damaged[field.Offset + size_t(i)] = uint8_t(value >> shift);
            }
            if (fixture.PngCrc) FixPngCrcs(damaged);
            ASSERT_NO_FATAL_FAILURE(DecodeEither(damaged, successes)) << field.Name << " = " << value;
        }
    }
}

// Fixture names become test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Decoders, DamagedInput, testing::ValuesIn(Fixtures()),
                         [](const testing::TestParamInfo<FuzzFixture>& info) { return info.param.Name; });

} // namespace
