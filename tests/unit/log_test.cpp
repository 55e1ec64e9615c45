// The text log: the time-stamp field, CR LF lines written through to disk, the start and
// close lines, a log that is closed or could not be opened, and a log held by another process.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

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

// A link in the log's place is never written through: its target keeps its bytes, the link
// stays, and the log goes to the next free name, as when another copy holds it. A dangling link
// makes nothing at its target either.
TEST_F(LogTest, ALinkInTheLogsPlaceIsNotFollowed) {
    testing_support::WriteFile("precious.txt", "the user's own text\n");
    std::filesystem::create_symlink("precious.txt", "XLOG.txt");
    std::filesystem::create_symlink("nowhere.txt", "XLOG-2.txt");
    ASSERT_TRUE(log->Open("XLOG.txt"));
    log->Print("a line");
    ref = nullptr;
    EXPECT_EQ(ReadFile("precious.txt"), "the user's own text\n");
    EXPECT_TRUE(std::filesystem::is_symlink("XLOG.txt"));
    EXPECT_FALSE(std::filesystem::exists("nowhere.txt"));
    EXPECT_EQ(ReadLogLines("XLOG-3.txt").size(), 3u);
}

// Line breaks and other control bytes inside a text (a path with a newline in it) are written
// escaped, so one Print is always one line; tabs, which the engine's own lines use, stay.
TEST_F(LogTest, ControlBytesInATextAreEscapedSoEachPrintIsOneLine) {
    ASSERT_TRUE(log->Open("XLOG.txt"));
    log->Print("Game    : saved to /tmp/a\nb\r\x01"
               "c\td");
    ref = nullptr;
    const auto lines = ReadLogLines("XLOG.txt");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "[------0] Game    : saved to /tmp/a\\nb\\r\\x01c\td");
}

// A second process that opens the same log while the first holds it leaves the first one's
// file alone and writes to the next free name; once the holder is gone the name is free again.
TEST_F(LogTest, ALogHeldByAnotherProcessIsLeftAloneAndTheNextNameIsUsed) {
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t holder = fork();
    ASSERT_NE(holder, -1);
    if (holder == 0) {
        TLog* first = CreateObject<TLog>();
        Ref<ILog> keep{first};
        const bool opened = first->Open("XLOG.txt");
        first->Print("the first copy's line");
        char byte = opened ? 1 : 0;
        (void)!write(ready[1], &byte, 1);
        close(done[1]);
        // Returns when the parent closes its end: the lock is held until then.
        (void)!read(done[0], &byte, 1);
        _exit(0);
    }
    // However this test ends, the holder is let go and waited for.
    struct Holder {
        pid_t Pid;
        int Ready[2], Done[2];
        void Release() {
            if (Pid <= 0) return;
            for (int fd : {Ready[0], Ready[1], Done[0], Done[1]})
                close(fd);
            int status = 0;
            waitpid(Pid, &status, 0);
            Pid = 0;
        }
        ~Holder() { Release(); }
    } guard{holder, {ready[0], ready[1]}, {done[0], done[1]}};
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 1);

    ASSERT_TRUE(log->Open("XLOG.txt"));
    log->Print("the second copy's line");
    TLog* third = CreateObject<TLog>();
    Ref<ILog> keepThird{third};
    ASSERT_TRUE(third->Open("XLOG.txt"));
    log->Close();
    third->Close();
    EXPECT_EQ(ReadLogLines("XLOG.txt").back(), "[------0] the first copy's line");
    EXPECT_EQ(ReadLogLines("XLOG-2.txt").back(), "[------0] the second copy's line");
    EXPECT_EQ(ReadLogLines("XLOG-3.txt").size(), 1u);

    guard.Release();
    ASSERT_TRUE(log->Open("XLOG.txt"));
    log->Print("after the first copy ended");
    EXPECT_EQ(ReadLogLines("XLOG.txt").size(), 2u);
}

} // namespace
