// Heightmap files on the headless platform: the exact size that loads, every kind of short file,
// hostile headers and random damage from a fixed-seed generator, and the height lookup at and
// past the map's edges. Meant for the AddressSanitizer/UBSan build as well.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "scene/map.h"
#include "orvex/orvex.h"
#include "test_support.h"

using namespace testing_support;

namespace {

constexpr size_t Samples = 513 * 513;
constexpr size_t FullSize = 18 + Samples;

/// A heightmap file: an 18-byte header, then Size - 18 bytes where byte i of the samples is Sample(i).
std::string MapFile(
    size_t Size, uint8_t (*Sample)(size_t) = [](size_t i) { return uint8_t(i * 7 + i / 513); }) {
    std::string b(Size, '\0');
    for (size_t i = 0; i < Size && i < 18; ++i)
        b[i] = char(0xA0 + i);
    for (size_t i = 18; i < Size; ++i)
        b[i] = char(Sample(i - 18));
    return b;
}

class MapTest : public testing::Test {
protected:
    void SetUp() override {
        UseHeadlessPlatform();
        OrvexStartup();
        Map = static_cast<TMAP*>(MAP.Get());
    }
    void TearDown() override { OrvexShutdown(); }

    bool Logged(const std::string& Text) const {
        for (const std::string& line : ReadLogLines("XLOG.txt"))
            if (Unstamped(line) == Text) return true;
        return false;
    }

    /// The heights equal the bytes after the header of File.
    void ExpectHeightsOf(const std::string& File) const {
        ASSERT_EQ(Map->Heights.size(), Samples);
        EXPECT_EQ(std::memcmp(Map->Heights.data(), File.data() + 18, Samples), 0);
    }

    TempDir Dir;
    TMAP* Map = nullptr;
};

TEST_F(MapTest, OnlyAFileWithEverySampleLoads) {
    struct Case {
        const char* Name;
        size_t Size;
        bool Loads;
    };
    const Case cases[] = {
        {"empty", 0, false},
        {"one byte", 1, false},
        {"header less one", 17, false},
        {"header only", 18, false},
        {"one sample", 19, false},
        {"one row", 18 + 513, false},
        {"one sample short", FullSize - 1, false},
        {"exact", FullSize, true},
        {"with bytes after", FullSize + 4096, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string name = std::string(c.Name) + ".raw";
        const std::string file = MapFile(c.Size);
        WriteFile(name, file);
        Map->Heights.clear();
        EXPECT_EQ(MAP->Load(name.c_str()), c.Loads);
        if (c.Loads)
            ExpectHeightsOf(file);
        else
            EXPECT_TRUE(Map->Heights.empty());
        EXPECT_EQ(Logged("MAP     : Error Loading \"" + name + "\""), !c.Loads);
    }
}

TEST_F(MapTest, FilesThatCannotBeReadAreRefusedAndKeepTheLoadedMap) {
    const std::string good = MapFile(FullSize);
    WriteFile("good.raw", good);
    ASSERT_TRUE(MAP->Load("good.raw"));
    std::filesystem::create_directory("folder.raw");
    WriteFile("short.raw", MapFile(FullSize - 1));
    for (const char* name : {"missing.raw", "folder.raw", "", "short.raw"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(MAP->Load(name));
        EXPECT_TRUE(Logged("MAP     : Error Loading \"" + std::string(name) + "\""));
        ExpectHeightsOf(good);
    }
    EXPECT_FALSE(MAP->Load(nullptr));
    ExpectHeightsOf(good);

    // Names reach the file through the engine's file functions: "\" and any letter case.
    std::filesystem::create_directories("Data/Maps");
    const std::string other = MapFile(FullSize, [](size_t i) { return uint8_t(255 - i % 251); });
    WriteFile("Data/Maps/Hills.raw", other);
    EXPECT_TRUE(MAP->Load("data\\maps\\hills.RAW"));
    ExpectHeightsOf(other);
}

TEST_F(MapTest, TheHeaderIsNeverTrusted) {
    // TGA headers claiming huge pictures, a long id and a colour map: all skipped unread.
    const std::vector<std::vector<uint8_t>> headers = {
        {255, 1, 9, 0, 0, 255, 255, 32, 0, 0, 0, 0, 255, 255, 255, 255, 32, 0x28},
        {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0x80, 8, 0},
        std::vector<uint8_t>(18, 0xFF),
    };
    for (size_t h = 0; h < headers.size(); ++h) {
        SCOPED_TRACE(h);
        std::string file = MapFile(FullSize);
        std::copy(headers[h].begin(), headers[h].end(), file.begin());
        WriteFile("hostile.raw", file);
        Map->Heights.clear();
        EXPECT_TRUE(MAP->Load("hostile.raw"));
        ExpectHeightsOf(file);
    }
}

TEST_F(MapTest, RandomDamageLoadsWholeOrNotAtAll) {
    std::mt19937 random(20261215);
    const std::string good = MapFile(FullSize);
    for (int round = 0; round < 48; ++round) {
        std::string file = good;
        // Flipped bits anywhere, and every other round a cut at a random length.
        for (int flips = int(random() % 64); flips > 0; --flips)
            file[random() % file.size()] ^= char(1u << (random() % 8));
        if (round % 2) file.resize(random() % FullSize);
        WriteFile("damaged.raw", file);
        Map->Heights.clear();
        const bool loaded = MAP->Load("damaged.raw");
        EXPECT_EQ(loaded, file.size() >= FullSize) << "round " << round << ", " << file.size() << " bytes";
        if (loaded) ExpectHeightsOf(file);
        // Every lookup the drawing makes stays inside the block (without a context the GL calls go nowhere).
        MAP->Draw();
    }
}

TEST_F(MapTest, HeightLookupReadsEachSampleAndRepeatsTheEdges) {
    EXPECT_EQ(Map->Height(0, 0), 0);
    MAP->Draw(); // nothing loaded: nothing to read
    const std::string file =
        MapFile(FullSize, [](size_t i) { return uint8_t((i % 513) * 3 + (i / 513) * 5); });
    WriteFile("ramp.raw", file);
    ASSERT_TRUE(MAP->Load("ramp.raw"));
    const auto sample = [](int a, int b) { return uint8_t(a * 3 + b * 5); };
    struct Case {
        int32_t A, B;
        uint8_t Expected;
    };
    const Case cases[] = {
        {0, 0, sample(0, 0)},
        {1, 0, sample(1, 0)},
        {0, 1, sample(0, 1)},
        {200, 17, sample(200, 17)},
        {512, 0, sample(512, 0)},
        {0, 512, sample(0, 512)},
        {512, 512, sample(512, 512)},
        // The row and column just past the map, which the drawing asks for, repeat the edge.
        {513, 40, sample(512, 40)},
        {40, 513, sample(40, 512)},
        {513, 513, sample(512, 512)},
        {-1, -1, sample(0, 0)},
        {100000, -7, sample(512, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Map->Height(c.A, c.B), c.Expected) << c.A << "," << c.B;
}

} // namespace
