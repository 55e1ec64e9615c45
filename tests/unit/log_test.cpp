// The text log: the time-stamp field, CR LF lines written through to disk, the start and
// close lines, and a log that is closed or could not be opened.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/log.h"
#include "test_support.h"

namespace {

using testing_support::ReadFile;
using testing_support::ReadLogLines;

const std::string StartLine = "\"Orvex 4.0.0\" log start";
const std::string CloseLine = "\"Orvex 4.0.0\" log close";

int32_t Plus(int32_t clock, int32_t ms) {
    return static_cast<int32_t>(static_cast<uint32_t>(clock) + static_cast<uint32_t>(ms));
}

class LogTest : public testing::Test {
protected:
    testing_support::TempDir dir;
    os::HeadlessPlatform* platform = testing_support::UseHeadlessPlatform();
    TLog* log = CreateObject<TLog>();
    Ref<ILog> ref{log};
};

struct StampCase {
    int32_t openedAt;
    int32_t elapsed;
    const char* stamp;
};

TEST_F(LogTest, StampsEachLineWithTheElapsedMillisecondsPaddedToSevenCharacters) {
    const StampCase cases[] = {
        {1000, 0, "[------0] "},
        {1000, 15, "[-----15] "},
        {1000, 123456, "[-123456] "},
        {1000, 1234567, "[1234567] "},
        {1000, 12345678, "[12345678] "},
        // Five pad characters, then "-5": the same bytes as +5 would give.
        {1000, -5, "[------5] "},
        {1000, -1234567, "[-1234567] "},
        {0, INT32_MIN, "[-2147483648] "},
        // Differences are taken modulo 2^32, across the clock's sign change and its wrap.
        {INT32_MAX - 2, 5, "[------5] "},
        {-3, 10, "[-----10] "},
    };
    for (const StampCase& c : cases) {
        SCOPED_TRACE(c.stamp);
        platform->Clock = c.openedAt;
        ASSERT_TRUE(log->Open("XLOG.txt"));
        platform->Clock = Plus(c.openedAt, c.elapsed);
        log->Print("Engine  : Initial");

        auto lines = ReadLogLines("XLOG.txt");
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "[------0] " + StartLine);
        EXPECT_EQ(lines[1], std::string(c.stamp) + "Engine  : Initial");
    }
}

TEST_F(LogTest, WritesEveryLineToDiskWithCrLfBeforePrintReturns) {
    platform->Clock = 500;
    ASSERT_TRUE(log->Open("XLOG.txt"));
    std::string expected = "[------0] " + StartLine + "\r\n";
    EXPECT_EQ(ReadFile("XLOG.txt"), expected);

    platform->Clock = 520;
    log->Print("one");
    expected += "[-----20] one\r\n";
    EXPECT_EQ(ReadFile("XLOG.txt"), expected);

    // Without the flush to the device the line must still be in the file, not in a buffer.
    log->SetFlush(false);
    platform->Clock = 523;
    log->Print("two");
    expected += "[------3] two\r\n";
    EXPECT_EQ(ReadFile("XLOG.txt"), expected);

    platform->Clock = 600;
    ref = nullptr;
    expected += "[-----77] " + CloseLine + "\r\n";
    EXPECT_EQ(ReadFile("XLOG.txt"), expected);
}

TEST_F(LogTest, LinesWithoutTimeStampKeepTheLastStampedTime) {
    platform->Clock = 100;
    ASSERT_TRUE(log->Open("XLOG.txt"));
    log->SetTimeStamp(false);
    platform->Clock = 130;
    log->Print("plain");
    platform->Clock = 170;
    log->Print("");
    EXPECT_EQ(log->LastTime, 100);

    log->SetTimeStamp(true);
    platform->Clock = 207;
    log->Print("stamped");
    EXPECT_EQ(ReadFile("XLOG.txt"), "[------0] " + StartLine + "\r\nplain\r\n\r\n[----107] stamped\r\n");
}

TEST_F(LogTest, PrintWritesNothingBeforeOpenOrAfterClose) {
    log->Print("before open");
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));

    ASSERT_TRUE(log->Open("XLOG.txt"));
    log->Print("kept");
    const std::string written = ReadFile("XLOG.txt");
    log->Close();
    log->Print("after close");
    log->Close();
    ref = nullptr; // no close line once closed
    EXPECT_EQ(ReadFile("XLOG.txt"), written);
}

TEST_F(LogTest, OpenTruncatesAnExistingFile) {
    testing_support::WriteFile("XLOG.txt", "an earlier run\r\nwith two lines\r\n");
    ASSERT_TRUE(log->Open("XLOG.txt"));
    EXPECT_EQ(ReadFile("XLOG.txt"), "[------0] " + StartLine + "\r\n");
}

TEST_F(LogTest, OpenOnASecondNameClosesTheFirstWithoutACloseLine) {
    ASSERT_TRUE(log->Open("first.txt"));
    log->Print("one");
    platform->Clock = 40;
    ASSERT_TRUE(log->Open("second.txt"));
    platform->Clock = 45;
    log->Print("two");
    ref = nullptr;

    EXPECT_EQ(ReadFile("first.txt"), "[------0] " + StartLine + "\r\n[------0] one\r\n");
    EXPECT_EQ(ReadFile("second.txt"),
              "[------0] " + StartLine + "\r\n[------5] two\r\n[------0] " + CloseLine + "\r\n");
}

TEST_F(LogTest, StaysSilentWhenTheFileCannotBeCreated) {
    EXPECT_FALSE(log->Open("no-such-folder/XLOG.txt"));
    log->Print("lost");
    ref = nullptr;
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST_F(LogTest, AFailedOpenClosesTheFileThatWasOpen) {
    ASSERT_TRUE(log->Open("XLOG.txt"));
    EXPECT_FALSE(log->Open("no-such-folder/XLOG.txt"));
    log->Print("lost");
    ref = nullptr;
    EXPECT_EQ(ReadFile("XLOG.txt"), "[------0] " + StartLine + "\r\n");
}

} // namespace
