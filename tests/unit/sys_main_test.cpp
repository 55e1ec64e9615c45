// The shared services of sys_main: text and file-name helpers, the file functions with their
// case-insensitive path resolution, the file and memory streams the loaders read through, and the
// test aid's request for a frame picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "os/os.h"
#include "orvex/sys_main.h"
#include "test_support.h"

namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

// INT32_MIN is the edge that matters: its magnitude, 2147483648, does not fit in int32_t, so a
// conversion that negates the value first and then takes the digits would overflow.
TEST(TextTest, IntToStrWritesDecimalDigitsWithALeadingMinus) {
    const std::pair<int32_t, const char*> cases[] = {
        {0, "0"},
        {7, "7"},
        {-15, "-15"},
        {1024, "1024"},
        {INT32_MAX, "2147483647"},
        {INT32_MIN, "-2147483648"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(IntToStr(value), text) << value;
}

TEST(TextTest, LowerCaseLowersOnlyLatinAndCodePage1251Capitals) {
    // The string is built with an explicit size so that byte 0 is part of the input. The size
    // check below then also proves that LowerCase does not stop at a zero byte.
    std::string all(256, '\0');
    for (int b = 0; b < 256; ++b)
        all[b] = static_cast<char>(b);

    const std::string lowered = LowerCase(all);
    ASSERT_EQ(lowered.size(), 256u);
    for (int b = 0; b < 256; ++b) {
        // In both ranges the small letter lies exactly 32 above the capital: 'A' 65 becomes 97,
        // 192 becomes 224 and 223 becomes 255. Code page 1251 also has capitals outside them, such
        // as 168, whose small form is 184; those must come back unchanged.
        const bool capital = (b >= 'A' && b <= 'Z') || (b >= 192 && b <= 223);
        // Where char is signed, byte 224 would read as -32 and never equal the expected int, hence
        // the cast.
        EXPECT_EQ(static_cast<unsigned char>(lowered[b]), capital ? b + 32 : b) << "byte " << b;
    }
    EXPECT_EQ(LowerCase("Data\\Mesh\\CHEL.MXS"), "data\\mesh\\chel.mxs");
}

TEST(TextTest, FileExtIsEverythingAfterTheLastDot) {
    const std::pair<const char*, const char*> cases[] = {
        {"Data\\Textures\\ground1.jpg", "jpg"},
        {"Data\\Levels\\l0", ""},
        {"Data\\old.v2\\readme", "v2\\readme"}, // the search does not stop at a folder separator
        {"name.", ""},
        {"archive.tar.gz", "gz"},
        {".hidden", "hidden"},
        {"", ""},
    };
    for (const auto& [name, ext] : cases)
        EXPECT_EQ(FileExt(name), ext) << name;
}

// Either separator ends the folder part. Because it is kept, a bare file name can be appended
// directly, and a name without a folder gives an empty prefix that leaves the appended name
// relative.
TEST(TextTest, FilePathKeepsTheFolderWithItsTrailingSeparator) {
    const std::pair<const char*, const char*> cases[] = {
        {"Data\\Mesh\\chel\\chel.mxs", "Data\\Mesh\\chel\\"},
        {"chel.mxs", ""},
        {"Data\\", "Data\\"},
        {"Data/Mesh/chel.mxs", "Data/Mesh/"},
        {"", ""},
    };
    for (const auto& [name, path] : cases)
        EXPECT_EQ(FilePath(name), path) << name;
}

class FileTest : public testing::Test {
protected:
    // The tests use relative names and expect unknown ones to be absent, so each needs an empty
    // folder of its own. The framework builds a new fixture for every test, which creates this
    // member before the body runs and destroys it afterwards.
    testing_support::TempDir dir;
};

TEST_F(FileTest, WritesSeeksAndReadsThroughAHandle) {
    TFileHandle f = FileOpen("data.bin", true);
    ASSERT_TRUE(FileValid(f));
    EXPECT_EQ(FileWrite(f, "0123456789", 10), 10);
    EXPECT_EQ(FileSize(f), 10);
    EXPECT_EQ(FilePos(f), 10);

    // Reads and writes share one position, which the write left at 10. Without this seek the next
    // read would find nothing.
    EXPECT_EQ(FileSeek(f, 4), 4);
    char buffer[16] = {};
    EXPECT_EQ(FileRead(f, buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "456");
    EXPECT_EQ(FilePos(f), 7);
    // A read across the end reports only what was there.
    EXPECT_EQ(FileRead(f, buffer, 16), 3);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(FileRead(f, buffer, 16), 0);

    FileFlush(f);
    FileClose(f);
    // FileClose resets the caller's variable as well as closing the file, and that is what makes a
    // second close harmless.
    EXPECT_EQ(f, InvalidFile);
    FileClose(f); // closing an invalid handle does nothing
    EXPECT_EQ(ReadFile("data.bin"), "0123456789");
}

TEST_F(FileTest, RewriteTruncatesAndPlainOpenKeepsTheContents) {
    WriteFile("level.txtx", "old contents");

    TFileHandle f = FileOpen("level.txtx", false);
    ASSERT_TRUE(FileValid(f));
    EXPECT_EQ(FileSize(f), 12);
    // Writing starts at position 0 and replaces bytes in place: three of the twelve change and the
    // other nine, " contents", stay.
    EXPECT_EQ(FileWrite(f, "OLD", 3), 3); // opened for reading and writing
    FileClose(f);
    EXPECT_EQ(ReadFile("level.txtx"), "OLD contents");

    f = FileOpen("level.txtx", true);
    ASSERT_TRUE(FileValid(f));
    // Truncation happens on opening, before anything is written.
    EXPECT_EQ(FileSize(f), 0);
    FileClose(f);
    EXPECT_EQ(ReadFile("level.txtx"), "");
}

TEST_F(FileTest, FailuresGiveTheInvalidHandleWhichEveryFunctionRefuses) {
    std::filesystem::create_directory("Folder");
    EXPECT_EQ(FileOpen("missing.bin", false), InvalidFile);
    EXPECT_FALSE(std::filesystem::exists("missing.bin"));
    // Some systems let a folder be opened for reading, so success of the underlying open is not
    // proof of a usable file.
    EXPECT_EQ(FileOpen("Folder", false), InvalidFile);
    // Rewrite mode creates a missing file but not the folders leading to it.
    EXPECT_EQ(FileOpen("no-such-folder/new.bin", true), InvalidFile);
    EXPECT_EQ(FileOpen("", true), InvalidFile);
    EXPECT_EQ(FileOpen(nullptr, false), InvalidFile);
    EXPECT_FALSE(FileValid(InvalidFile));

    char buffer[4] = {};
    EXPECT_EQ(FileRead(InvalidFile, buffer, 4), 0);
    EXPECT_EQ(FileWrite(InvalidFile, buffer, 4), 0);
    EXPECT_EQ(FileSize(InvalidFile), 0);
    // Seek and position report failure as -1 because 0 is a real position, while the byte counts
    // and the size above use 0.
    EXPECT_EQ(FileSeek(InvalidFile, 0), -1);
    EXPECT_EQ(FilePos(InvalidFile), -1);
}

TEST_F(FileTest, ResolvesBackslashesAndPathComponentsIgnoringCase) {
    std::filesystem::create_directories("Data/Textures");
    WriteFile("Data/Textures/x.jpg", "jpeg bytes");

    // Each pair holds the name asked for and the spelling expected on disk. Components are matched
    // one at a time, and "." and ".." stay in the result instead of being collapsed.
    const std::pair<std::string, std::string> cases[] = {
        {"Data\\textures\\x.jpg", "Data/Textures/x.jpg"},
        {"DATA\\TEXTURES\\X.JPG", "Data/Textures/x.jpg"},
        {"data/Textures/X.jpg", "Data/Textures/x.jpg"},
        {".\\data\\textures\\x.jpg", "./Data/Textures/x.jpg"},
        {"Data\\textures\\..\\TEXTURES\\x.jpg", "Data/Textures/../Textures/x.jpg"},
        // A component found under no spelling is kept as given, so new files can be made.
        {"data\\textures\\New.tga", "Data/Textures/New.tga"},
        {"Data\\Sounds\\boom.wav", "Data/Sounds/boom.wav"},
        {dir.Path() + "/DATA/textures/x.JPG", dir.Path() + "/Data/Textures/x.jpg"},
    };
    for (const auto& [name, resolved] : cases)
        EXPECT_EQ(os::ResolvePath(name.c_str()), resolved) << name;

    TFileHandle f = FileOpen("Data\\textures\\X.JPG", false);
    ASSERT_TRUE(FileValid(f));
    char buffer[16] = {};
    EXPECT_EQ(FileRead(f, buffer, sizeof(buffer)), 10);
    EXPECT_EQ(std::string(buffer, 10), "jpeg bytes");
    FileClose(f);

    // A new file lands in the existing folder, not in a second "data/textures".
    f = FileOpen("data\\TEXTURES\\shot.tga", true);
    ASSERT_TRUE(FileValid(f));
    FileClose(f);
    EXPECT_TRUE(std::filesystem::exists("Data/Textures/shot.tga"));
    // This check needs a case-sensitive file system; elsewhere "data" would find "Data".
    EXPECT_FALSE(std::filesystem::exists("data"));
}

TEST_F(FileTest, ResolvePathPrefersTheExactSpelling) {
    WriteFile("readme", "lower");
    WriteFile("README", "upper");
    // Both spellings are asked for, since a search taking the first match regardless of case would
    // return the same file twice and fail one of the two.
    EXPECT_EQ(os::ResolvePath("README"), "README");
    EXPECT_EQ(os::ResolvePath("readme"), "readme");
    EXPECT_EQ(ReadFile(os::ResolvePath("README")), "upper");
}

// How the TGA reader walks a stream: a header, a skip, then everything that is left.
std::string ReadHeaderSkipRest(TStream& s) {
    // The ASSERT macros return without a value and so cannot be used in a function that returns a
    // string.
    EXPECT_TRUE(s.Valid());
    std::vector<char> header(4);
    EXPECT_EQ(s.Read(header.data(), 4), 4);
    // SetPosition is absolute: after the 4-byte header it moves to 6, passing the two dashes of
    // the test data.
    s.SetPosition(6);
    EXPECT_EQ(s.Position(), 6);
    // For the 13-byte input this is 13 - 6 = 7 bytes, the length of "payload".
    std::vector<char> rest(static_cast<size_t>(s.Size() - s.Position()));
    EXPECT_EQ(s.Read(rest.data(), static_cast<int32_t>(rest.size())), static_cast<int32_t>(rest.size()));
    EXPECT_EQ(s.Position(), s.Size());
    return std::string(header.begin(), header.end()) + "|" + std::string(rest.begin(), rest.end());
}

TEST_F(FileTest, FileAndMemoryStreamsReadOnWhereTheLastReadStopped) {
    const std::string bytes = "HEAD--payload";
    WriteFile("image.tga", bytes);

    TFileStream file("IMAGE.TGA");
    TMemoryStream memory(bytes.data(), static_cast<int32_t>(bytes.size()));
    // The casts give both list elements the same type, without which the braced list could not be
    // deduced.
    for (TStream* s : {static_cast<TStream*>(&file), static_cast<TStream*>(&memory)}) {
        EXPECT_EQ(s->Size(), 13);
        EXPECT_EQ(s->Position(), 0);
        EXPECT_EQ(ReadHeaderSkipRest(*s), "HEAD|payload");
    }
}

// ORVEX_TEST_SHOT's value: a frame number from 1 and a file name after spaces, or no request at all.
TEST(ShotRequestTest, OnlyAFrameFromOneAndAFileMakeARequest) {
    // A refused value must equal a default-constructed request. Spaces after the number only
    // separate, while later ones belong to the file name. The frame must fit in int32_t, so
    // 2147483647 passes and 2147483648 is refused.
    const std::pair<const char*, os::ShotRequest> cases[] = {
        {"60 /tmp/frame.bmp", {60, "/tmp/frame.bmp"}},
        {"1   name with spaces.bmp", {1, "name with spaces.bmp"}},
        {"2147483647 f", {INT32_MAX, "f"}},
        {nullptr, {}},
        {"", {}},
        {"60", {}},
        {"60 ", {}},
        {"60x /tmp/frame.bmp", {}},
        {"  +60 /tmp/frame.bmp", {60, "/tmp/frame.bmp"}},
        {"0 /tmp/frame.bmp", {}},
        {"-5 /tmp/frame.bmp", {}},
        {"2147483648 f", {}},
        {"/tmp/frame.bmp 60", {}},
    };
    for (const auto& [value, want] : cases) {
        const os::ShotRequest got = os::ParseShotRequest(value);
        // Streaming a null char pointer is undefined, so the unset case is given a printable text.
        EXPECT_EQ(got.Frame, want.Frame) << (value ? value : "(unset)");
        EXPECT_EQ(got.File, want.File) << (value ? value : "(unset)");
    }
}

TEST(StreamTest, MemoryStreamDeliversAWavHeaderThenItsData) {
    std::vector<uint8_t> block(44 + 100);
    // Since 7 is odd, the pattern repeats only after 256 bytes. All 144 values therefore differ,
    // and data read from a wrong offset cannot match by chance.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i * 7);
    TMemoryStream s(block.data(), static_cast<int32_t>(block.size()));

    std::vector<uint8_t> header(44), data(100);
    EXPECT_EQ(s.Read(header.data(), 44), 44);
    EXPECT_EQ(s.Read(data.data(), 100), 100);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), block.begin()));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), block.begin() + 44));
    EXPECT_EQ(s.Position(), s.Size());
}

TEST(StreamTest, MemoryStreamReadsAreClampedToTheBlock) {
    const char block[] = {'a', 'b', 'c', 'd', 'e'};
    char buffer[8] = {};
    TMemoryStream s(block, 5);

    // Two of the five bytes remain from here, so the request for eight is cut to two.
    s.SetPosition(3);
    EXPECT_EQ(s.Read(buffer, 8), 2);
    EXPECT_EQ(std::string(buffer, 2), "de");
    EXPECT_EQ(s.Position(), 5);
    EXPECT_EQ(s.Read(buffer, 1), 0);

    // Positions outside the block may be set, and the read has to check both ends before copying.
    s.SetPosition(-2);
    EXPECT_EQ(s.Read(buffer, 4), 0);
    s.SetPosition(100);
    EXPECT_EQ(s.Read(buffer, 4), 0);
    s.SetPosition(0);
    EXPECT_EQ(s.Read(buffer, 0), 0);
    EXPECT_EQ(s.Read(buffer, -3), 0);
    EXPECT_EQ(s.Position(), 0);

    // A null block makes the stream invalid whatever size is given with it, and reading must not
    // touch the pointer.
    TMemoryStream none(nullptr, 10);
    EXPECT_FALSE(none.Valid());
    EXPECT_EQ(none.Read(buffer, 4), 0);
}

TEST_F(FileTest, FileStreamOnAMissingFileIsNotValid) {
    // Held by pointer so that the stream can be destroyed before the last check, which then covers
    // the destructor with an invalid handle too.
    auto s = std::make_unique<TFileStream>("Data\\missing.wav");
    EXPECT_FALSE(s->Valid());
    EXPECT_EQ(s->Handle, InvalidFile);
    char buffer[4];
    EXPECT_EQ(s->Read(buffer, 4), 0);
    EXPECT_EQ(s->Size(), 0);
    s.reset();
    EXPECT_FALSE(std::filesystem::exists("Data"));
}

} // namespace
