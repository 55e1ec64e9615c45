// The engine's main loop on the headless platform's scripted clock: the fixed-step schedule and
// its catch-up, quitting, the guards around the game's procedures and the window procedure.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <ostream>
#include <string>
#include <vector>

#include "core/eng.h"
#include "orvex/orvex.h"
#include "test_support.h"
#include "platform/inp.h"
#include "platform/wnd.h"

namespace {

using testing_support::ReadLogLines;
using testing_support::Unstamped;

// Records the buffer swaps that the headless platform otherwise drops, and ends the process
// when the clock is read so often that the loop cannot be stopping any more.
class SwapCountingPlatform : public os::HeadlessPlatform {
public:
    void GLSwap() override;
    int32_t TimeMs() override {
        if (++Reads > 50'000'000) {
            std::fprintf(stderr, "the main loop does not stop\n");
            std::abort();
        }
        return HeadlessPlatform::TimeMs();
    }
    int64_t Reads = 0;
};

SwapCountingPlatform* Platform = nullptr;
// One letter per event, in order: U update, R render, S swap, M message, A/a activated/deactivated.
std::string Trace;
std::vector<uint32_t> Messages;
int Updates = 0;
int Renders = 0;
std::function<void()> OnUpdate;
std::function<void()> OnRender;

void SwapCountingPlatform::GLSwap() { Trace += 'S'; }

// Ends a loop that would otherwise never stop, so that a fault shows as a failure, not a hang.
constexpr int RunawaySteps = 100000;

void RecordUpdate() {
    Trace += 'U';
    if (++Updates > RunawaySteps) Eng->Quit();
    if (OnUpdate) OnUpdate();
}
void RecordRender() {
    Trace += 'R';
    if (++Renders > RunawaySteps) Eng->Quit();
    if (OnRender) OnRender();
}
void RecordMessage(uint32_t Msg, uint32_t, uint32_t) {
    Trace += 'M';
    Messages.push_back(Msg);
}
void RecordActive(bool Active) { Trace += Active ? 'A' : 'a'; }

void AdvanceClock(int32_t ms) {
    Platform->Clock =
        static_cast<int32_t>(static_cast<uint32_t>(Platform->Clock) + static_cast<uint32_t>(ms));
}

std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

class EngTest : public testing::Test {
protected:
    void SetUp() override {
        // What an earlier test recorded or scheduled must not reach this one.
        Trace.clear();
        Messages.clear();
        Updates = Renders = 0;
        OnUpdate = nullptr;
        OnRender = nullptr;
        auto platform = std::make_unique<SwapCountingPlatform>();
        Platform = platform.get();
        os::SetPlatform(std::move(platform));
        Platform->Clock = 1000;
        OrvexStartup("XLOG.txt");
        // What IWnd.Create does first: route the platform's messages to the window procedure.
        Platform->SetWindowProc(TWnd::WindowProc);
        Eng->SetProc(0, RecordUpdate);
        Eng->SetProc(1, RecordRender);
        Eng->SetProc(2, ProcPtr(RecordMessage));
        Eng->SetProc(3, ProcPtr(RecordActive));
    }
    void TearDown() override { OrvexShutdown(); }

    /// The log without time stamps, read while the engine runs.
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : ReadLogLines("XLOG.txt"))
            lines.push_back(Unstamped(line));
        return lines;
    }
    int CountInLog(const std::string& text) const {
        int n = 0;
        for (const std::string& line : LogLines())
            n += line == text;
        return n;
    }

    testing_support::TempDir dir;
};

template <typename Param> class EngLoopTest : public EngTest, public testing::WithParamInterface<Param> {};

// ---- Schedule ------------------------------------------------------------------------------

struct StallCase {
    int32_t firstUpdateMs; ///< time spent in the first update: the remainder before the stall
    int32_t stallMs;       ///< time spent in the first render
    int catchUp;           ///< updates of the next pass
};
void PrintTo(const StallCase& c, std::ostream* out) { *out << c.firstUpdateMs << "ms+" << c.stallMs << "ms"; }

using StallTest = EngLoopTest<StallCase>;

TEST_P(StallTest, CatchesUpEveryWholeStepBackToBackThenRendersOnce) {
    const StallCase c = GetParam();
    ASSERT_FALSE(Wnd->Active()); // the loop runs on while the window is inactive
    OnUpdate = [&] {
        if (Updates == 1) AdvanceClock(c.firstUpdateMs);
        // Posted during the catch-up: it must wait for the next pass, which never comes.
        if (Updates == 3) Platform->Post({MSG_KEYUP, 0, 0});
    };
    OnRender = [&] {
        if (Renders == 1) {
            AdvanceClock(c.stallMs);
            Platform->Post({MSG_KEYDOWN, 0, 0});
        } else {
            Eng->Quit();
        }
    };
    Eng->MainLoop(50);
    EXPECT_EQ(Trace, "URS"
                     "M" +
                         std::string(static_cast<size_t>(c.catchUp), 'U') + "RS");
    EXPECT_EQ(Messages, std::vector<uint32_t>{MSG_KEYDOWN});
}

INSTANTIATE_TEST_SUITE_P(Stalls, StallTest,
                         testing::Values(StallCase{0, 1000, 50}, StallCase{19, 1000, 50},
                                         StallCase{5, 1015, 51}, StallCase{0, 1020, 51}));

// The clock wraps at 2^32 ms and changes sign at 2^31; the loop compares differences only.
using ClockWrapTest = EngLoopTest<int32_t>;

TEST_P(ClockWrapTest, KeepsTheStepAcrossTheWrap) {
    Platform->Clock = GetParam();
    OnRender = [] {
        AdvanceClock(10);
        if (Renders == 30) Eng->Quit();
    };
    Eng->MainLoop(50);
    EXPECT_EQ(Trace, Repeat("URSRS", 15));
}

INSTANTIATE_TEST_SUITE_P(Starts, ClockWrapTest, testing::Values(1000, -150, -1, INT32_MAX - 150, INT32_MAX));

struct UpsCase {
    int32_t ups;
    int catchUp; ///< updates after a 3 s stall
};
void PrintTo(const UpsCase& c, std::ostream* out) { *out << "UPS" << c.ups; }

using UpsTest = EngLoopTest<UpsCase>;

TEST_P(UpsTest, StepIsAThousandDividedByUpsClampedToOneThroughAThousand) {
    const UpsCase c = GetParam();
    OnRender = [] {
        if (Renders == 1)
            AdvanceClock(3000);
        else
            Eng->Quit();
    };
    Eng->MainLoop(c.ups);
    EXPECT_EQ(Trace, "URS" + std::string(static_cast<size_t>(c.catchUp), 'U') + "RS");
}

INSTANTIATE_TEST_SUITE_P(Rates, UpsTest,
                         testing::Values(UpsCase{50, 150}, UpsCase{60, 187}, UpsCase{1, 3},
                                         UpsCase{1000, 3000}, UpsCase{0, 3}, UpsCase{-7, 3},
                                         UpsCase{5000, 3000}, UpsCase{INT32_MAX, 3000}));

// ---- Quitting ------------------------------------------------------------------------------

TEST_F(EngTest, QuitDuringACatchUpSkipsTheRestOfThePass) {
    OnUpdate = [] {
        if (Updates == 11) {
            Eng->Quit();
            Platform->Post({MSG_KEYDOWN, 0, 0});
        }
    };
    OnRender = [] { AdvanceClock(1000); };
    Eng->MainLoop(50);

    // 10 of the 50 catch-up updates ran; the other 40, the render and its swap did nothing,
    // and no further pass pumped the message.
    EXPECT_EQ(Trace, "URS" + std::string(10, 'U'));
    auto lines = LogLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Engine  : Main Loop start");
    EXPECT_EQ(lines.back(), "Engine  : Main Loop stop");

    // The quit flag stays set: a second loop runs no pass.
    Eng->MainLoop(50);
    EXPECT_EQ(Trace, "URS" + std::string(10, 'U'));
    EXPECT_EQ(CountInLog("Engine  : Main Loop start"), 2);
    EXPECT_EQ(LogLines().back(), "Engine  : Main Loop stop");
}

TEST_F(EngTest, QuitBeforeTheLoopCallsNothing) {
    Platform->Post({MSG_KEYDOWN, 0, 0});
    Eng->Quit();
    const size_t before = LogLines().size();
    Eng->MainLoop(50);

    EXPECT_EQ(Trace, "");
    EXPECT_EQ(Platform->Waits, 0);
    auto lines = LogLines();
    ASSERT_EQ(lines.size(), before + 2);
    EXPECT_EQ(lines[before], "Engine  : Main Loop start");
    EXPECT_EQ(lines[before + 1], "Engine  : Main Loop stop");

    Eng->Update();
    Eng->Render();
    EXPECT_EQ(Trace, "");
}

// ---- Procedures ----------------------------------------------------------------------------

void Other() {}

TEST_F(EngTest, SetProcIgnoresIndexesOutsideZeroToFour) {
    Eng->SetProc(5, Other);
    Eng->SetProc(-1, Other);
    Eng->SetProc(INT32_MIN, Other);
    TEng& eng = *Reg.Eng;
    EXPECT_EQ(eng.ProcUpdate, &RecordUpdate);
    EXPECT_EQ(eng.ProcRender, &RecordRender);
    EXPECT_EQ(eng.ProcMessage, &RecordMessage);
    EXPECT_EQ(eng.ProcActive, &RecordActive);
    EXPECT_EQ(eng.ProcEnd, nullptr);
    Eng->Update();
    Eng->Render();
    EXPECT_EQ(Trace, "URS");

    // Null removes a procedure; the swap still follows the render step.
    Eng->SetProc(0, nullptr);
    Eng->SetProc(1, nullptr);
    Eng->Update();
    Eng->Render();
    EXPECT_EQ(Trace, "URSS");
}

void ThrowingUpdate() {
    RecordUpdate();
    throw 1;
}
void ThrowingRender() {
    RecordRender();
    throw 2;
}
void ThrowingMessage(uint32_t Msg, uint32_t WParam, uint32_t LParam) {
    RecordMessage(Msg, WParam, LParam);
    throw 3;
}
void ThrowingActive(bool Active) {
    RecordActive(Active);
    throw 4;
}

struct GuardCase {
    int32_t index;
    TProc proc;
    const char* logLine;
    int calls;
};
void PrintTo(const GuardCase& c, std::ostream* out) {
    const std::string line = c.logLine;
    *out << line.substr(line.rfind(' ') + 1);
}

using GuardTest = EngLoopTest<GuardCase>;

TEST_P(GuardTest, AnExceptionInAProcedureIsLoggedOnceWithItsTextAndTheLoopCarriesOn) {
    const GuardCase c = GetParam();
    Eng->SetProc(c.index, c.proc);
    Platform->Post({MSG_ACTIVATEAPP, 0, 0});
    OnRender = [] {
        AdvanceClock(20);
        if (Renders == 3) Eng->Quit();
    };
    Eng->MainLoop(50);

    // The same run as without the exceptions: every render is still swapped.
    EXPECT_EQ(Trace, "aM" + Repeat("URS", 3));
    // The first failure is logged with the exception's text; its repeats are counted, and the
    // count is written when the loop ends.
    std::vector<std::string> expected = {c.logLine, "Engine  : unknown exception"};
    if (c.calls > 1)
        expected.push_back(std::string(c.logLine) + " repeated " + std::to_string(c.calls - 1) + " times");
    expected.push_back("Engine  : Main Loop stop");
    const std::vector<std::string> lines = LogLines();
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - expected.size(), lines.end()), expected);
    EXPECT_EQ(CountInLog(c.logLine), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Procs, GuardTest,
    testing::Values(GuardCase{0, ThrowingUpdate, "Engine  : Error in ProcUpdate", 3},
                    GuardCase{1, ThrowingRender, "Engine  : Error in ProcRender", 3},
                    GuardCase{2, ProcPtr(ThrowingMessage), "Engine  : Error in ProcMessage", 1},
                    GuardCase{3, ProcPtr(ThrowingActive), "Engine  : Error in ProcActive", 1}));

// What each update throws, in turn: a text (std::runtime_error), "" for an empty one, or null
// for something that is not a std::exception.
std::vector<const char*> Throws;
void ThrowingInTurn() {
    RecordUpdate();
    const char* text = Throws[size_t(Updates - 1) % Throws.size()];
    if (!text) throw 42;
    throw std::runtime_error(text);
}

TEST_F(EngTest, AFailureIsLoggedOncePerDistinctTextWithTheCountOfItsRepeats) {
    Throws = {"level 3 missing",
              "level 3 missing",
              "level 3 missing",
              "bad cell",
              "bad cell",
              nullptr,
              "level 3 missing",
              "",
              "",
              ""};
    Eng->SetProc(0, ThrowingInTurn);
    OnRender = [] {
        AdvanceClock(20);
        if (Renders == 10) Eng->Quit();
    };
    Eng->MainLoop(50);
    ASSERT_EQ(Updates, 10);

    const std::vector<std::string> expected = {
        "Engine  : Main Loop start",
        "Engine  : Error in ProcUpdate",
        "Engine  : level 3 missing",
        "Engine  : Error in ProcUpdate repeated 2 times",
        "Engine  : Error in ProcUpdate",
        "Engine  : bad cell",
        "Engine  : Error in ProcUpdate repeated 1 time",
        "Engine  : Error in ProcUpdate",
        "Engine  : unknown exception",
        "Engine  : Error in ProcUpdate",
        "Engine  : level 3 missing",
        "Engine  : Error in ProcUpdate",
        "Engine  : exception with an empty message",
        "Engine  : Error in ProcUpdate repeated 2 times",
        "Engine  : Main Loop stop",
    };
    const std::vector<std::string> lines = LogLines();
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - expected.size(), lines.end()), expected);
}

TEST_F(EngTest, RepeatsNotYetCountedAreWrittenWhenTheEngineGoes) {
    // Failures outside the loop (a game calling Update itself) are counted until shut-down.
    Throws = {"no sky"};
    Eng->SetProc(0, ThrowingInTurn);
    for (int i = 0; i < 4; ++i)
        Eng->Update();
    OrvexShutdown();
    std::vector<std::string> lines;
    for (const std::string& line : ReadLogLines("XLOG.txt"))
        lines.push_back(Unstamped(line));
    const std::vector<std::string> expected = {"Engine  : Error in ProcUpdate", "Engine  : no sky",
                                               "Engine  : Error in ProcUpdate repeated 3 times"};
    ASSERT_GE(lines.size(), expected.size() + 1);
    EXPECT_EQ(std::vector<std::string>(lines.end() - expected.size() - 1, lines.end() - 1), expected);
}

// ---- Window procedure and activation -------------------------------------------------------

struct QuitMessageCase {
    const char* name;
    uint32_t msg;
    std::vector<uint32_t> seen; ///< what ProcMessage receives
};
void PrintTo(const QuitMessageCase& c, std::ostream* out) { *out << c.name; }

using QuitMessageTest = EngLoopTest<QuitMessageCase>;

TEST_P(QuitMessageTest, EndsTheLoopAfterThePassThatPumpedIt) {
    const QuitMessageCase c = GetParam();
    Platform->Post({c.msg, 0, 0});
    Platform->Post({MSG_KEYDOWN, 0, 0});
    Eng->MainLoop(50);

    // The whole queue is pumped; the update and render steps of that pass then do nothing.
    EXPECT_EQ(Messages, c.seen);
    EXPECT_EQ(Trace, std::string(c.seen.size(), 'M'));
    EXPECT_EQ(LogLines().back(), "Engine  : Main Loop stop");
}

INSTANTIATE_TEST_SUITE_P(WindowMessages, QuitMessageTest,
                         testing::Values(
                             // Destroy sets the quit flag and goes no further.
                             QuitMessageCase{"MSG_DESTROY", MSG_DESTROY, {MSG_KEYDOWN}},
                             // Close reaches the game, and the default procedure destroys the window.
                             QuitMessageCase{"MSG_CLOSE", MSG_CLOSE, {MSG_CLOSE, MSG_KEYDOWN}}));

// ---- Keys and characters -------------------------------------------------------------------

namespace {

std::vector<os::Message> Named;
void RecordNamed(uint32_t Msg, uint32_t WParam, uint32_t LParam) { Named.push_back({Msg, WParam, LParam}); }

struct NameCase {
    const char* name;
    os::InputEvent event;          ///< as the platform posts it
    std::vector<os::Message> game; ///< what the game's message procedure receives
};

constexpr uint32_t Extended = 1u << 24;

} // namespace

// The platform gives keys as scan codes, characters as code points and the mouse in client pixels;
// the window procedure makes the game's messages of them: virtual-key codes with the scan code and
// extended bit in LParam, code-page-1251 bytes, points packed in LParam, the wheel's distance in
// WParam's high word.
TEST_F(EngTest, TheWindowProcedureMakesTheGamesMessagesOfInputEvents) {
    const NameCase cases[] = {
        {"A", os::KeyEvent{0x1E, true, false}, {{MSG_KEYDOWN, 'A', 0x1Eu << 16}}},
        {"A repeated", os::KeyEvent{0x1E, true, true}, {{MSG_KEYDOWN, 'A', 0x1Eu << 16}}},
        {"Escape released", os::KeyEvent{0x01, false, false}, {{MSG_KEYUP, 0x1B, 0x01u << 16}}},
        {"keypad 4", os::KeyEvent{0x4B, true, false}, {{MSG_KEYDOWN, 0x25, 0x4Bu << 16}}},
        {"Left", os::KeyEvent{0xCB, true, false}, {{MSG_KEYDOWN, 0x25, 0x4Bu << 16 | Extended}}},
        {"keypad Enter", os::KeyEvent{0x9C, true, false}, {{MSG_KEYDOWN, 0x0D, 0x1Cu << 16 | Extended}}},
        {"right Ctrl", os::KeyEvent{0x9D, false, false}, {{MSG_KEYUP, 0x11, 0x1Du << 16 | Extended}}},
        {"slash", os::KeyEvent{0x35, true, false}, {{MSG_KEYDOWN, 0xBF, 0x35u << 16}}},
        {"keypad divide", os::KeyEvent{0xB5, true, false}, {{MSG_KEYDOWN, 0x6F, 0x35u << 16 | Extended}}},
        {"left Windows key", os::KeyEvent{0xDB, true, false}, {{MSG_KEYDOWN, 0x5B, 0x5Bu << 16 | Extended}}},
        {"a key with no virtual key", os::KeyEvent{0x59, true, false}, {{MSG_KEYDOWN, 0, 0x59u << 16}}},
        {"x", os::TextEvent{"x"}, {{MSG_CHAR, 'x', 0}}},
        {"Cyrillic Zhe", os::TextEvent{"\xD0\x96"}, {{MSG_CHAR, 0xC6, 0}}},
        {"euro sign", os::TextEvent{"\xE2\x82\xAC"}, {{MSG_CHAR, 0x88, 0}}},
        {"a character the code page lacks", os::TextEvent{"\xE4\xB8\xAD"}, {}},
        {"beyond the basic plane", os::TextEvent{"\xF0\x9F\x98\x80"}, {}},
        {"two characters committed at once", os::TextEvent{"ab"}, {}},
        {"a cut sequence", os::TextEvent{"\xD0"}, {}},
        {"a composition", os::CompositionEvent{"\xD0\x96", 1}, {}},
        {"pointer", os::MouseMoveEvent{320, 17, 5, -2}, {{MSG_MOUSEMOVE, 0, 17u << 16 | 320}}},
        {"pointer left of the window",
         os::MouseMoveEvent{-3, 2, -4, 0},
         {{MSG_MOUSEMOVE, 0, 2u << 16 | 0xFFFD}}},
        {"left button", os::MouseButtonEvent{0, true, 4, 5}, {{MSG_LBUTTONDOWN, 0, 5u << 16 | 4}}},
        {"left button up", os::MouseButtonEvent{0, false, 4, 5}, {{MSG_LBUTTONUP, 0, 5u << 16 | 4}}},
        {"right button", os::MouseButtonEvent{1, true, 6, 7}, {{MSG_RBUTTONDOWN, 0, 7u << 16 | 6}}},
        {"right button up", os::MouseButtonEvent{1, false, 6, 7}, {{MSG_RBUTTONUP, 0, 7u << 16 | 6}}},
        {"middle button", os::MouseButtonEvent{2, true, 8, 9}, {{MSG_MBUTTONDOWN, 0, 9u << 16 | 8}}},
        {"middle button up", os::MouseButtonEvent{2, false, 8, 9}, {{MSG_MBUTTONUP, 0, 9u << 16 | 8}}},
        {"a button beyond the third", os::MouseButtonEvent{3, true, 8, 9}, {}},
        {"wheel away", os::MouseWheelEvent{2, 10, 11}, {{MSG_MOUSEWHEEL, 240u << 16, 11u << 16 | 10}}},
        {"wheel back", os::MouseWheelEvent{-1, 10, 11}, {{MSG_MOUSEWHEEL, 0xFF88u << 16, 11u << 16 | 10}}},
        {"pad connected", os::PadDeviceEvent{3, true, "pad"}, {{MSG_GAMEPAD, 1, 3}}},
        {"pad removed", os::PadDeviceEvent{3, false, ""}, {{MSG_GAMEPAD, 0, 3}}},
        {"pad button", os::PadButtonEvent{0, 0, true}, {}},
    };
    static_cast<TInp*>(Inp.Get())->MouseStartup();
    static_cast<TInp*>(Inp.Get())->KeyboardStartup();
    Eng->SetProc(2, ProcPtr(RecordNamed));
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        Named.clear();
        Platform->Post(c.event);
        while (Platform->DispatchNext()) {}
        ASSERT_EQ(Named.size(), c.game.size());
        for (size_t i = 0; i < Named.size(); ++i) {
            EXPECT_EQ(Named[i].Msg, c.game[i].Msg);
            EXPECT_EQ(Named[i].WParam, c.game[i].WParam);
            EXPECT_EQ(Named[i].LParam, c.game[i].LParam);
        }
    }
}

TEST_F(EngTest, WithActiveUpdateAnInactiveWindowWaitsForMessagesAndSkipsTheTimeAway) {
    Eng->SetActiveUpdate(true);
    Platform->OnWait = [](os::HeadlessPlatform& p) {
        AdvanceClock(300);
        if (p.Waits == 3) p.Post({MSG_ACTIVATEAPP, 1, 0});
        if (p.Waits > RunawaySteps) Eng->Quit();
    };
    OnRender = [] { Eng->Quit(); };
    Eng->MainLoop(50);

    // Three passes only waited. On activation the timer restarts, so the 900 ms away are not
    // caught up: the pass renders without an update.
    EXPECT_EQ(Platform->Waits, 3);
    EXPECT_TRUE(Wnd->Active());
    EXPECT_EQ(Trace, "AMRS");
    EXPECT_EQ(Messages, std::vector<uint32_t>{MSG_ACTIVATEAPP});
}

TEST_F(EngTest, ActivationMessagesSetTheWindowStateAndReachProcActive) {
    Platform->Post({MSG_ACTIVATEAPP, 1, 0});
    Platform->Post({MSG_ACTIVATEAPP, 0, 0});
    // Only the low 16 bits of WParam tell activation.
    Platform->Post({MSG_ACTIVATEAPP, 0x00010001, 0});
    Platform->Post({MSG_ACTIVATEAPP, 0x00010000, 0});
    OnRender = [] { Eng->Quit(); };
    Eng->MainLoop(50);
    EXPECT_EQ(Trace, "AMaMAMaMURS");
    EXPECT_FALSE(Wnd->Active());
}

// ---- Ending -------------------------------------------------------------------------------

int EndCalls = 0;
void CountEnd() { ++EndCalls; }
void ThrowingEnd() { throw 1; }

// The end procedure runs once, however often the engine reaches an end, and a throw from it is
// caught and logged like any procedure's.
TEST_F(EngTest, TheEndProcedureRunsOnceAndIsGuarded) {
    EndCalls = 0;
    Eng->SetProc(4, CountEnd);
    Reg.Eng->CallEnd();
    Reg.Eng->CallEnd();
    EXPECT_EQ(EndCalls, 1);
    Eng->SetProc(4, ThrowingEnd);
    Reg.Eng->CallEnd();
    EXPECT_EQ(CountInLog("Engine  : Error in ProcEnd"), 1);
}

// SIGTERM and SIGINT only ask: the pass in progress finishes, the loop ends with a line naming
// the signal, and the program goes on to its own end. Run in a child, whose signal state cannot
// reach the other tests.
TEST_F(EngTest, AQuitSignalEndsTheLoopAfterItsPass) {
    for (int sig : {SIGTERM, SIGINT}) {
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            alarm(10);
            OnUpdate = [sig] {
                if (Updates == 1) raise(sig);
            };
            OnRender = [] {
                if (Renders == 50) Eng->Quit();
            };
            Eng->MainLoop(50);
            const std::string name = sig == SIGTERM ? "SIGTERM" : "SIGINT";
            const bool ok = CountInLog("Engine  : Quit asked by " + name) == 1 && Renders == 1 &&
                            OrvexQuitSignal() == name;
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "signal " << sig << ", status " << status;
    }
}

} // namespace
