// The bounded reader the loaders read through: exact reads, little-endian fields, skips and
// scattered reads, each over a memory block, a file stream, a borrowed file handle and a stream
// that hands out one byte per read.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/reader.h"
#include "orvex/sys_main.h"
#include "test_support.h"

namespace {

using testing_support::WriteFile;

// A stream that gives at most one byte per read, as a pipe or a slow device might.
class TTrickleStream : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;
    // Caps a request at one byte and passes zero or less through unchanged. A caller that wants
    // ten bytes has to loop, since taking the first short count for the end of the data would fail
    // under this stream.
    int32_t Read(void* Buffer, int32_t Count) override {
        return TMemoryStream::Read(Buffer, Count > 1 ? 1 : Count);
    }
};

// The order matters: KindName uses the value as an index into its names. A new kind needs a case
// in Source, a name at the same index and an entry in the suite's Values.
enum class Kind { Memory, Trickle, File, FileView };

// The same bytes through one kind of stream; the stream starts at Start.
class Source {
public:
    // The memory streams are built over the member copy, not the parameter, so the bytes last as
    // long as the Source does. Both file kinds write the same source.bin, so a later Source
    // replaces the file of an earlier one.
    Source(Kind kind, const std::string& bytes, int32_t start = 0) : Bytes(bytes) {
        switch (kind) {
        case Kind::Memory:
            Stream = std::make_unique<TMemoryStream>(Bytes.data(), int32_t(Bytes.size()));
            break;
        case Kind::Trickle:
            Stream = std::make_unique<TTrickleStream>(Bytes.data(), int32_t(Bytes.size()));
            break;
        case Kind::File:
            WriteFile("source.bin", Bytes);
            Stream = std::make_unique<TFileStream>("source.bin");
            break;
        case Kind::FileView:
            WriteFile("source.bin", Bytes);
            Handle = FileOpen("source.bin", false);
            Stream = std::make_unique<TFileView>(Handle);
            break;
        }
        Stream->SetPosition(start);
    }
    // The stream goes first because a file view only borrows the handle. For the other three kinds
    // the handle is still InvalidFile when it reaches FileClose.
    ~Source() {
        Stream.reset();
        FileClose(Handle);
    }
    TStream& operator*() { return *Stream; }

private:
    std::string Bytes;
    TFileHandle Handle = InvalidFile;
    std::unique_ptr<TStream> Stream;
};

class ReaderTest : public testing::TestWithParam<Kind> {
protected:
    testing_support::TempDir dir;
};

// Each digit is its own offset, so the text that was read also shows where the read began.
const std::string Ten = "0123456789";

std::string Text(const std::vector<char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST_P(ReaderTest, ExactReadsFillAllOrFailBeforeTouchingTheStream) {
    struct Case {
        int32_t Start;        // where the stream stands when the reader is made
        size_t First, Second; // two reads in a row
        bool FirstOk, SecondOk;
        std::string Got; // the bytes of the reads that succeeded
        // Zero after any refusal, whatever the stream still holds: reads of 4 and then 7 leave six
        // bytes unread, yet Left is 0.
        int64_t Left;    // after both
    };
    const Case cases[] = {
        {0, 10, 0, true, true, "0123456789", 0},
        {0, 4, 6, true, true, "0123456789", 0},
        {0, 4, 7, true, false, "0123", 0}, // one past the end: refused, and the reader is spent
        {0, 11, 1, false, false, "", 0},   // a failed read is not followed by a lucky one
        {0, 0, 3, true, true, "012", 7},
        {6, 4, 0, true, true, "6789", 0}, // the reader starts where the stream stands
        {6, 5, 0, false, false, "", 0},
        {10, 0, 1, true, false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.Start << ", reads " << c.First << " + " << c.Second);
        Source source(GetParam(), Ten, c.Start);
        TReader in(*source);
        EXPECT_EQ(in.Left(), 10 - c.Start);
        // The '#' filling makes untouched bytes visible, so a refused read that wrote part of its
        // data would show.
        std::vector<char> first(c.First, '#'), second(c.Second, '#');
        EXPECT_EQ(in.Read(first.data(), first.size()), c.FirstOk);
        // Looked at before the second read, while the position can only reflect the first. With
        // start 6 and five bytes asked, four are left, so the stream must still stand at 6.
        if (!c.FirstOk) {
            EXPECT_EQ((*source).Position(), c.Start) << "a refused read must not consume the stream";
            EXPECT_EQ(Text(first), std::string(c.First, '#'));
        }
        // After a refusal even a read of zero bytes fails, as in the case of 5 + 0 from start 6;
        // on a good reader at the very end, zero bytes succeed.
        EXPECT_EQ(in.Read(second.data(), second.size()), c.SecondOk);
        std::string got = c.FirstOk ? Text(first) : "";
        if (c.SecondOk) got += Text(second);
        EXPECT_EQ(got, c.Got);
        EXPECT_EQ(in.Left(), c.Left);
        EXPECT_EQ(in.Ok(), c.FirstOk && c.SecondOk);
    }
}

// One field read with Field, its bits given back widened to 32 (a float's bits as they are).
template <typename T, bool (TReader::*Field)(T&)> bool ReadBits(TReader& Reader, uint32_t& Bits) {
    T value{};
    const bool ok = (Reader.*Field)(value);
    // A cast would convert the number, turning 1.5f into 1, so a float's bytes are copied instead.
    // Integers are cast, and -2 becomes 0xFFFFFFFE.
    if constexpr (std::is_same_v<T, float>)
        std::memcpy(&Bits, &value, sizeof value);
    else
        Bits = static_cast<uint32_t>(value);
    return ok;
}

TEST_P(ReaderTest, FieldsAreLittleEndianAndFailWhenTheStreamEndsInsideThem) {
    // 0x3FC00000 is 1.5f.
    const std::string bytes("\x01\x02\x03\x04\xFE\xFF\xFF\xFF\x00\x00\xC0\x3F\x80", 13);
    // The length 13 is spelled out because the bytes contain zeros, where a plain C string would
    // end. The fields take 2 + 1 + 1 + 4 + 4 = 12 of them, which leaves one for the failing reads.
    Source source(GetParam(), bytes);
    TReader in(*source);
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    int32_t i32 = 0;
    float f32 = 0;
    ASSERT_TRUE(in.U16(u16));
    EXPECT_EQ(u16, 0x0201);
    ASSERT_TRUE(in.U8(u8));
    EXPECT_EQ(u8, 0x03);
    ASSERT_TRUE(in.U8(u8));
    EXPECT_EQ(u8, 0x04);
    ASSERT_TRUE(in.I32(i32));
    EXPECT_EQ(i32, -2);
    ASSERT_TRUE(in.F32(f32));
    EXPECT_EQ(f32, 1.5f);
    EXPECT_EQ(in.Left(), 1);
    EXPECT_FALSE(in.U16(u16)); // one byte left
    EXPECT_FALSE(in.U8(u8));   // and the reader is spent

    struct Width {
        const char* Name;
        int32_t Bytes;
        // A plain function pointer fits all five rows, since ReadBits has the same signature
        // whatever field it is instantiated for.
        bool (*ReadOne)(TReader&, uint32_t&);
        uint32_t Expected; // of "\x01\x02\x03\x04"
    };
    const Width widths[] = {
        {"U8", 1, ReadBits<uint8_t, &TReader::U8>, 0x01},
        {"U16", 2, ReadBits<uint16_t, &TReader::U16>, 0x0201},
        {"U32", 4, ReadBits<uint32_t, &TReader::U32>, 0x04030201},
        {"I32", 4, ReadBits<int32_t, &TReader::I32>, 0x04030201},
        {"F32", 4, ReadBits<float, &TReader::F32>, 0x04030201},
    };
    for (const Width& w : widths) {
        SCOPED_TRACE(w.Name);
        {
            Source whole(GetParam(), "\x01\x02\x03\x04");
            TReader r(*whole);
            uint32_t v = 0;
            ASSERT_TRUE(w.ReadOne(r, v));
            EXPECT_EQ(v, w.Expected);
            EXPECT_EQ(r.Left(), 4 - w.Bytes);
        }
        {
            // One byte fewer than the field needs: U8 meets an empty stream, U32 one of three
            // bytes.
            Source shortOne(GetParam(), std::string("\x01\x02\x03\x04", size_t(w.Bytes - 1)));
            TReader r(*shortOne);
            uint32_t v = 0;
            EXPECT_FALSE(w.ReadOne(r, v));
        }
    }
}

TEST_P(ReaderTest, SkipMovesOnWithinTheStreamOnly) {
    struct Case {
        int64_t Skip;
        bool Ok;
        // Empty for a refused skip, and also for the skip of 10, which lands exactly on the end
        // and succeeds with nothing after it.
        std::string Next; // the two bytes after a successful skip
    };
    const Case cases[] = {{0, true, "01"}, {3, true, "34"}, {8, true, "89"},
                          {10, true, ""},  {11, false, ""}, {-1, false, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Skip);
        // Two ways to the same place: the reader skips the two dots itself, or the stream already
        // stands past them. Both leave ten bytes, so the expectations are shared.
        for (int32_t start : {0, 2}) {
            Source source(GetParam(), "..0123456789", start);
            TReader in(*source);
            if (start == 0) {
                ASSERT_TRUE(in.Skip(2));
            }
            EXPECT_EQ(in.Skip(c.Skip), c.Ok);
            // A refused skip spends the reader just as a refused read does, and -1 is refused
            // rather than moving back.
            if (!c.Ok) {
                EXPECT_EQ(in.Left(), 0);
                continue;
            }
            EXPECT_EQ(in.Left(), 10 - c.Skip);
            if (c.Next.empty()) continue;
            char next[2] = {};
            ASSERT_TRUE(in.Read(next, 2));
            EXPECT_EQ(std::string(next, 2), c.Next);
        }
    }
}

TEST_P(ReaderTest, ScatteredReadsFillTheSpansInOrder) {
    struct Case {
        std::vector<size_t> Spans;
        bool Ok;
        std::vector<std::string> Got;
    };
    const Case cases[] = {
        {{3, 0, 4, 3}, true, {"012", "", "3456", "789"}},
        {{1, 1, 1}, true, {"0", "1", "2"}},
        {{}, true, {}},
        {{5, 6}, false, {"#####", "######"}}, // one byte too many: nothing is read
        {{10, 1}, false, {"##########", "#"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Spans.size() << " spans");
        Source source(GetParam(), Ten);
        TReader in(*source);
        std::vector<std::vector<char>> buffers;
        std::vector<TReadSpan> spans;
        for (size_t count : c.Spans)
            buffers.emplace_back(count, '#');
        // An empty buffer may give a null pointer with its zero size, so ReadScatter has to accept
        // such a span in the middle of a list.
        for (auto& buffer : buffers)
            spans.push_back({buffer.data(), buffer.size()});
        EXPECT_EQ(in.ReadScatter(spans.data(), spans.size()), c.Ok);
        for (size_t i = 0; i < buffers.size(); ++i)
            EXPECT_EQ(Text(buffers[i]), c.Got[i]) << "span " << i;
        // The stream must stand right after the last span, with nothing read ahead: spans of 1, 1
        // and 1 leave the position at 3 and seven bytes to go.
        if (c.Ok) {
            size_t total = 0;
            for (size_t count : c.Spans)
                total += count;
            EXPECT_EQ(in.Left(), int64_t(10 - total));
            EXPECT_EQ((*source).Position(), int32_t(total));
        }
    }
}

TEST_P(ReaderTest, ArraysAreCheckedAgainstTheBytesLeftBeforeTheyAreSized) {
    Source source(GetParam(), std::string("\x01\x00\x02\x00\x03\x00\x04\x00\x05", 9));
    TReader in(*source);
    std::vector<uint16_t> values;
    EXPECT_FALSE(in.ReadArray(values, 5)); // ten bytes, nine there
    EXPECT_TRUE(values.empty());

    // Each attempt gets a fresh source, because the refusal before it has spent its reader and
    // would make the next call fail for the wrong reason.
    Source again(GetParam(), std::string("\x01\x00\x02\x00\x03\x00\x04\x00\x05", 9));
    TReader next(*again);
    // A negative count must be refused as it is, not turned into a huge unsigned size.
    EXPECT_FALSE(next.ReadArray(values, -1));
    Source third(GetParam(), std::string("\x01\x00\x02\x00\x03\x00\x04\x00\x05", 9));
    TReader last(*third);
    ASSERT_TRUE(last.ReadArray(values, 4));
    EXPECT_EQ(values, (std::vector<uint16_t>{1, 2, 3, 4}));
    EXPECT_EQ(last.Left(), 1);
}

// Unlike Read, a short count here is no failure. From position 3 seven bytes remain: the first
// call takes 4, the second asks for 12 and gets 3, the third gets 0, and the reader is still Ok.
TEST_P(ReaderTest, ReadUpToTakesWhatTheStreamHolds) {
    Source source(GetParam(), Ten, 3);
    TReader in(*source);
    std::vector<char> buffer(16, '#');
    EXPECT_EQ(in.ReadUpTo(buffer.data(), 4), 4u);
    EXPECT_EQ(in.ReadUpTo(buffer.data() + 4, 12), 3u);
    EXPECT_EQ(Text(buffer).substr(0, 8), "3456789#");
    EXPECT_EQ(in.ReadUpTo(buffer.data(), 12), 0u);
    EXPECT_TRUE(in.Ok());
}

// GoogleTest puts this in the test's name, so it must be unique within the suite and hold only
// letters, digits or underscores.
std::string KindName(const testing::TestParamInfo<Kind>& info) {
    const char* names[] = {"Memory", "Trickle", "File", "FileView"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Streams, ReaderTest,
                         testing::Values(Kind::Memory, Kind::Trickle, Kind::File, Kind::FileView), KindName);

class ReaderFileTest : public testing::Test {
protected:
    testing_support::TempDir dir;
};

// The reader counts ten bytes before the file is cut to six, so the check against Left passes and
// the failure has to come from the read itself. In the scattered round the first span of five
// could still be filled; the second finds one byte.
TEST_F(ReaderFileTest, AFileThatShrinksUnderTheReaderIsAShortReadNotData) {
    WriteFile("shrinks.bin", Ten);
    for (bool scattered : {false, true}) {
        SCOPED_TRACE(scattered ? "scattered" : "plain");
        TFileStream stream("shrinks.bin");
        TReader in(stream);
        ASSERT_EQ(in.Left(), 10);
        std::filesystem::resize_file("shrinks.bin", 6);
        char whole[10] = {};
        TReadSpan spans[] = {{whole, 5}, {whole + 5, 5}};
        EXPECT_FALSE(scattered ? in.ReadScatter(spans, 2) : in.Read(whole, sizeof(whole)));
        EXPECT_FALSE(in.Ok());
        EXPECT_EQ(in.Left(), 0);
        // Puts the ten bytes back for the second round, whose check of Left would otherwise find
        // six.
        WriteFile("shrinks.bin", Ten);
    }
}

TEST_F(ReaderFileTest, AFileThatDidNotOpenHasNothingToRead) {
    TFileStream stream("missing.bin");
    TReader in(stream);
    char byte = 0;
    EXPECT_EQ(in.Left(), 0);
    EXPECT_FALSE(in.Read(&byte, 1));
    EXPECT_FALSE(in.Skip(1));
    EXPECT_FALSE(in.Ok());
}

TEST_F(ReaderFileTest, AFileViewLeavesItsHandleOpen) {
    WriteFile("kept.bin", Ten);
    TFileHandle file = FileOpen("kept.bin", false);
    ASSERT_TRUE(FileValid(file));
    {
        // The inner block ends the view before the handle is used again, so the read below proves
        // that the view's destructor did not close it.
        TFileView view(file);
        TReader in(view);
        ASSERT_TRUE(in.Skip(4));
    }
    char next[2] = {};
    // Reading "45" also shows that the skip of 4 moved the handle's own position, which the view
    // shares with its owner.
    EXPECT_EQ(FileRead(file, next, 2), 2);
    EXPECT_EQ(std::string(next, 2), "45");
    FileClose(file);
}

} // namespace
