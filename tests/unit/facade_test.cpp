// The facade and the registry: creation order, one counted reference per subsystem, ordered
// shut-down ending with the log's close line, exit code 217 for escaped exceptions and faults.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "scene/ase.h"
#include "scene/d2d.h"
#include "scene/d3d.h"
#include "core/eng.h"
#include "platform/inp.h"
#include "core/log.h"
#include "scene/map.h"
#include "graphics/ogl.h"
#include "orvex/orvex.h"
#include "sound/snd.h"
#include "graphics/tex.h"
#include "test_support.h"
#include "graphics/vbo.h"
#include "core/vec.h"
#include "graphics/vfp.h"
#include "scene/win.h"
#include "platform/wnd.h"

namespace {

using testing_support::ReadFile;
using testing_support::ReadLogLines;
using testing_support::Unstamped;

const std::string StartLine = "\"Orvex 4.0.0\" log start";
const std::string CloseLine = "\"Orvex 4.0.0\" log close";

class FacadeTest : public testing::Test {
protected:
    testing_support::TempDir dir;
    os::HeadlessPlatform* platform = testing_support::UseHeadlessPlatform();
};

// A global, the registry's object behind it, and that object's reference count.
struct Subsystem {
    const char* name;
    const void* global;
    const void* registered;
    int32_t references;
};

template <typename I, typename T> Subsystem Describe(const char* name, const Ref<I>& global, T* registered) {
    return {name, global.Get(), static_cast<I*>(registered), registered ? registered->References() : -1};
}

std::vector<Subsystem> Subsystems() {
    return {
        Describe("Log", Log, Reg.Log), Describe("Eng", Eng, Reg.Eng),          Describe("Vec", Vec, Reg.Vec),
        Describe("Wnd", Wnd, Reg.Wnd), Describe("OGL", OGL, Reg.OGL),          Describe("VBO", VBO, Reg.VBO),
        Describe("Tex", Tex, Reg.Tex), Describe("VFP", VFP, Reg.VFP),          Describe("Snd", Snd, Reg.Snd),
        Describe("Inp", Inp, Reg.Inp), Describe("D2D", D2D, Reg.D2D),          Describe("D3D", D3D, Reg.D3D),
        Describe("ASE", ASE, Reg.ASE), Describe("GuiWin", GuiWin, Reg.GuiWin), Describe("MAP", MAP, Reg.MAP)};
}

TEST_F(FacadeTest, StartupLogsTheConstructorsInCreationOrder) {
    platform->Clock = 7000;
    OrvexStartup();
    const std::vector<std::string> expected = {
        StartLine,           "Engine  : Initial", "DXInput : Initial", "OpenGL  : Initial",
        "Window  : Initial", "Draw2D  : Initial", "Draw3D  : Initial", "MAP     : Initial",
    };
    auto lines = ReadLogLines("XLOG.txt");
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i], "[------0] " + expected[i]) << "line " << i;
    }
    OrvexShutdown();
}

TEST_F(FacadeTest, EachSubsystemHasExactlyOneCountedReferenceHeldByItsGlobal) {
    OrvexStartup();
    for (const Subsystem& s : Subsystems()) {
        SCOPED_TRACE(s.name);
        ASSERT_NE(s.registered, nullptr);
        EXPECT_EQ(s.global, s.registered);
        EXPECT_EQ(s.references, 1);
    }
    {
        // The engine's getters hand out new references to the same objects.
        Ref<ILog> log = Eng->Log();
        Ref<IMAP> map = Eng->MAP();
        EXPECT_EQ(log.Get(), Log.Get());
        EXPECT_EQ(map.Get(), MAP.Get());
        EXPECT_EQ(Reg.Log->References(), 2);
    }
    EXPECT_EQ(Reg.Log->References(), 1);
    EXPECT_STREQ(Eng->Version(), "Orvex 4.0.0");

    OrvexShutdown();
    // Releasing the globals destroyed every object, which also clears its registry entry.
    for (const Subsystem& s : Subsystems()) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.global, nullptr);
        EXPECT_EQ(s.registered, nullptr);
    }
}

TEST_F(FacadeTest, ASecondCreateEngineReturnsTheSameEngineAndLeavesTheLogAlone) {
    OrvexStartup();
    const std::string logBefore = ReadFile("XLOG.txt");
    TLog* logObject = Reg.Log;
    {
        platform->Clock += 50;
        Ref<IEng> again = CreateEngine("other.txt");
        EXPECT_EQ(again.Get(), Eng.Get());
        EXPECT_EQ(Reg.Eng->References(), 2);
        EXPECT_EQ(Reg.Log, logObject);
    }
    EXPECT_EQ(Reg.Eng->References(), 1);
    EXPECT_EQ(ReadFile("XLOG.txt"), logBefore);
    EXPECT_FALSE(std::filesystem::exists("other.txt"));
    OrvexShutdown();
}

TEST_F(FacadeTest, ShutdownEndsTheLogWithTheStampedCloseLine) {
    platform->Clock = 100;
    OrvexStartup();
    Eng->Quit();
    Eng->MainLoop(50);
    platform->Clock = 135;
    OrvexShutdown();
    auto lines = ReadLogLines("XLOG.txt");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "[-----35] " + CloseLine);
    EXPECT_EQ(ReadFile("XLOG.txt").substr(ReadFile("XLOG.txt").size() - 2), "\r\n");
}

// A headless platform whose window can be made (its GL context still cannot) and whose window
// destruction delivers MSG_DESTROY to the window procedure, as a real window's does.
class WindowPlatform : public os::HeadlessPlatform {
public:
    void SetWindowProc(os::WindowProc Proc) override {
        Routed = Proc;
        HeadlessPlatform::SetWindowProc(Proc);
    }
    bool WindowCreate(const char*, bool, int32_t) override { return Exists = true; }
    bool WindowExists() override { return Exists; }
    void WindowDestroy() override {
        if (Routed) Routed({MSG_DESTROY, 0, 0});
        Exists = false;
    }

    os::WindowProc Routed = nullptr;
    bool Exists = false;
};

TEST(FacadeShutdownTest, DestroysTheWindowWhileTheEngineAndTheLogStillExist) {
    testing_support::TempDir dir;
    auto owned = std::make_unique<WindowPlatform>();
    WindowPlatform* platform = owned.get();
    os::SetPlatform(std::move(owned));
    OrvexStartup();
    EXPECT_FALSE(Wnd->Create("Vexmire 3D", true)); // no GL context headless, but a window
    ASSERT_TRUE(platform->Exists);
    OrvexShutdown();

    EXPECT_FALSE(platform->Exists);
    EXPECT_TRUE(QuitFlag); // the window procedure saw MSG_DESTROY during destruction
    auto lines = ReadLogLines("XLOG.txt");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(Unstamped(lines[lines.size() - 2]), "Window  : Destroy main window");
    EXPECT_EQ(Unstamped(lines.back()), CloseLine);
}

TEST_F(FacadeTest, StartsAndRunsWithoutALogWhenTheFileCannotBeCreated) {
    OrvexStartup("no-such-folder/XLOG.txt");
    for (const Subsystem& s : Subsystems())
        EXPECT_NE(s.registered, nullptr) << s.name;
    Eng->Quit();
    Eng->MainLoop(50);
    OrvexShutdown();
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

struct RunCase {
    const char* name;
    void (*program)();
    int exitCode;
    const char* text; ///< what the log and stderr give as the exception's text; null for none
};
void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

void ReturningProgram() { Log->Print("program ran"); }
void ThrowingProgram() {
    Log->Print("program ran");
    throw std::runtime_error("escaped");
}
void ThrowingAnythingProgram() {
    Log->Print("program ran");
    throw 5;
}

class OrvexRunTest : public FacadeTest, public testing::WithParamInterface<RunCase> {};

TEST_P(OrvexRunTest, ShutsDownNormallyAndReports217ForAnEscapedExceptionWithItsText) {
    const RunCase c = GetParam();
    // A Data folder here keeps the program in this test's own folder: without one, OrvexRun would
    // take the build folder's Data beside the test program and move to the user's state folder,
    // which every test running beside this one shares.
    std::filesystem::create_directory("Data");
    testing::internal::CaptureStderr();
    const int code = OrvexRun(c.program);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, c.exitCode);
    EXPECT_EQ(Eng.Get(), nullptr);
    EXPECT_EQ(Reg.Log, nullptr);
    auto lines = ReadLogLines("XLOG.txt");
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(Unstamped(lines.front()), StartLine);
    std::vector<std::string> tail = {"program ran"};
    if (c.text) {
        tail.push_back("Engine  : Error in GameMain");
        tail.push_back(std::string("Engine  : ") + c.text);
    }
    tail.push_back(CloseLine);
    ASSERT_GE(lines.size(), tail.size() + 1);
    std::vector<std::string> last;
    for (size_t i = lines.size() - tail.size(); i < lines.size(); ++i)
        last.push_back(Unstamped(lines[i]));
    EXPECT_EQ(last, tail);
    // One line on stderr, for the person at the terminal; nothing after a normal end.
    const std::string said = c.text ? std::string("Orvex: an exception escaped GameMain: ") + c.text : "";
    EXPECT_EQ(err, c.text ? said + " (exit code 217)\n" : std::string());
}

INSTANTIATE_TEST_SUITE_P(Programs, OrvexRunTest,
                         testing::Values(RunCase{"Returns", ReturningProgram, 0, nullptr},
                                         RunCase{"ThrowsAStdException", ThrowingProgram, 217, "escaped"},
                                         RunCase{"ThrowsAnInt", ThrowingAnythingProgram, 217,
                                                 "unknown exception"}));

// Compiled without the sanitizer's check so that the processor itself raises the fault.
__attribute__((no_sanitize("undefined"))) void DivideByZero() {
    volatile int dividend = 7;
    volatile int divisor = 0;
    volatile int quotient = dividend / divisor;
    (void)quotient;
}
void RaiseSegmentationFault() { raise(SIGSEGV); }
// Recurses until the stack runs out (no depth reaches the volatile limit); the frame's buffer
// keeps the compiler from turning the recursion into a loop.
volatile int NeverReached = -1;
__attribute__((noinline)) int RecurseWithoutEnd(int depth) {
    volatile char frame[256];
    frame[0] = static_cast<char>(depth);
    if (depth == NeverReached) return 0;
    return RecurseWithoutEnd(depth + 1) + frame[0];
}
void OverflowTheStack() { RecurseWithoutEnd(0); }

struct FaultCase {
    const char* what;
    const char* signalName;
    void (*fault)();
};

TEST_F(FacadeTest, AFatalSignalWritesALastLogLineAndExitsWith217) {
    const FaultCase cases[] = {{"raised SIGSEGV", "SIGSEGV", RaiseSegmentationFault},
                               {"division by zero", "SIGFPE", DivideByZero},
                               {"stack overflow", "SIGSEGV", OverflowTheStack}};
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove("XLOG.txt");
        pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            OrvexStartup();
            Log->Print("before the fault");
            c.fault();
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 217);

        auto lines = ReadLogLines("XLOG.txt");
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], "[------0] before the fault");
        const std::string last = lines.back();
        EXPECT_NE(Unstamped(last), last) << "the last line carries a time stamp";
        EXPECT_EQ(Unstamped(last).rfind("Engine  : ", 0), 0u) << last;
        EXPECT_NE(last.find(c.signalName), std::string::npos) << last;
        EXPECT_EQ(ReadFile("XLOG.txt").substr(ReadFile("XLOG.txt").size() - 2), "\r\n");
    }
}

} // namespace
