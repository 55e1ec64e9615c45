// The engine object and the registry: creation order, the fixed-step main loop and the
// guards around the game's procedures. Depends on every subsystem's class header.
#include "core/eng.h"

#include <exception>
#include <string>

#include "scene/ase.h"
#include "scene/d2d.h"
#include "scene/d3d.h"
#include "platform/inp.h"
#include "core/log.h"
#include "scene/map.h"
#include "graphics/ogl.h"
#include "os/os.h"
#include "sound/snd.h"
#include "graphics/tex.h"
#include "graphics/vbo.h"
#include "core/vec.h"
#include "graphics/vfp.h"
#include "scene/win.h"
#include "platform/wnd.h"

TRegistry Reg;
// The TEng constructor sets this back to false, so a newly created engine can run its loop after
// an earlier one has quit.
bool QuitFlag = false;
bool ShutdownBegun = false;

namespace {
// Updates per second outside 1..1000 would divide by zero or make a step of 0 ms, which never
// lets the loop reach a render; they are clamped into that range.
int32_t ClampUPS(int32_t ups) { return ups < 1 ? 1 : ups > 1000 ? 1000 : ups; }

// Milliseconds from then to now, right even when the clock wraps: then 2147483640 and now
// -2147483646 give 10. Subtracting as signed numbers would overflow, which is undefined. A then
// that lies ahead of now gives a negative result.
int32_t Since(int32_t now, int32_t then) {
    return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(then));
}

template <typename I, typename T> Ref<I> RefTo(T* object) { return Ref<I>(object); }
} // namespace

void LogLine(const char* Tag, const std::string& Text) {
    if (Reg.Log) Reg.Log->Print((std::string(Tag) + Text).c_str());
}

bool WindowUp() { return !ShutdownBegun && Reg.OGL && Reg.OGL->Ready; }

bool WindowReady(const char* Tag, const char* Call) {
    if (WindowUp()) return true;
    // Shut-down is tested first because the context may still be up at that point, and "no window
    // yet" would then mislead.
    const char* why =
        ShutdownBegun ? "the engine is shutting down" : "no window yet (IWnd::Create has not succeeded)";
    LogLine(Tag, std::string(Call) + " refused: " + why);
    return false;
}

bool EngineRunning(const char* Tag, const char* Call) {
    if (!ShutdownBegun) return true;
    LogLine(Tag, std::string(Call) + " refused: the engine is shutting down");
    return false;
}

Ref<IEng> CreateEngine(const char* LogName) {
    // Reg.Eng alone decides whether the engine exists; the TEng destructor clears it, after which
    // a call here builds a new set.
    if (!Reg.Eng) {
        ShutdownBegun = false;
        Reg.Log = CreateObject<TLog>();
        // A failed open is not fatal: without a valid file the log drops its lines and the engine
        // runs on.
        if (LogName) Reg.Log->Open(LogName);
        Reg.Vec = CreateObject<TVec>();
        Reg.ASE = CreateObject<TASE>();
        // The constructor prints a line, so the log must exist by now. Reg.Eng is set only once
        // the constructor returns; objects made above this line find it null in their own
        // constructors.
        Reg.Eng = CreateObject<TEng>();
        Reg.Snd = CreateObject<TSnd>();
        Reg.Inp = CreateObject<TInp>();
        Reg.OGL = CreateObject<TOGL>();
        Reg.VBO = CreateObject<TVBO>();
        Reg.Tex = CreateObject<TTex>();
        Reg.Wnd = CreateObject<TWnd>();
        Reg.VFP = CreateObject<TVFP>();
        Reg.D2D = CreateObject<TD2D>();
        Reg.D3D = CreateObject<TD3D>();
        Reg.MAP = CreateObject<TMAP>();
        Reg.GuiWin = CreateObject<TGuiWin>();
    }
    // Every object so far has count 0. This reference is the first on the engine, and the caller
    // must keep it: releasing the last one destroys the engine.
    return Ref<IEng>(Reg.Eng);
}

TEng::TEng() {
    QuitFlag = false;
    Print("Initial");
}

TEng::~TEng() {
    // Update and Render can also be called without MainLoop, so repeats may still be waiting here.
    ReportAllRepeats();
    Reg.Eng = nullptr;
}

void TEng::Print(const char* Text) { LogLine("Engine  : ", Text); }

Ref<ILog> TEng::Log() { return RefTo<ILog>(Reg.Log); }
Ref<IWnd> TEng::Wnd() { return RefTo<IWnd>(Reg.Wnd); }
Ref<IInp> TEng::Inp() { return RefTo<IInp>(Reg.Inp); }
Ref<IOGL> TEng::OGL() { return RefTo<IOGL>(Reg.OGL); }
Ref<IVBO> TEng::VBO() { return RefTo<IVBO>(Reg.VBO); }
Ref<ITex> TEng::Tex() { return RefTo<ITex>(Reg.Tex); }
Ref<IVFP> TEng::VFP() { return RefTo<IVFP>(Reg.VFP); }
Ref<ISnd> TEng::Snd() { return RefTo<ISnd>(Reg.Snd); }
Ref<IVec> TEng::Vec() { return RefTo<IVec>(Reg.Vec); }
Ref<ID2D> TEng::D2D() { return RefTo<ID2D>(Reg.D2D); }
Ref<ID3D> TEng::D3D() { return RefTo<ID3D>(Reg.D3D); }
Ref<IASE> TEng::ASE() { return RefTo<IASE>(Reg.ASE); }
Ref<IGuiWin> TEng::GuiWin() { return RefTo<IGuiWin>(Reg.GuiWin); }
Ref<IMAP> TEng::MAP() { return RefTo<IMAP>(Reg.MAP); }

// Procedures 2 and 3 take arguments but arrive as a plain TProc; each is cast back to its real
// type before it is called. A null Proc removes the procedure, and an unknown Index is ignored.
void TEng::SetProc(int32_t Index, TProc Proc) {
    switch (Index) {
    case 0: ProcUpdate = Proc; break;
    case 1: ProcRender = Proc; break;
    case 2: ProcMessage = reinterpret_cast<TMessageProc>(Proc); break;
    case 3: ProcActive = reinterpret_cast<TActiveProc>(Proc); break;
    case 4: ProcEnd = Proc; break;
    default: break;
    }
}

int32_t TEng::GetTime() { return os::Sys().TimeMs(); }

// Drops the time owed to the main loop. After 3000 ms of loading at a 20 ms step, the loop would
// otherwise run 150 updates before the next frame.
void TEng::ResetTimer() { LastUpdate = GetTime(); }

void TEng::MainLoop(int32_t UPS) {
    Print("Main Loop start");
    // Whole milliseconds: 60 updates a second give a step of 16 ms, which is really 62.5 a second.
    const int32_t step = 1000 / ClampUPS(UPS);
    // Starting one step in the past makes an update due at once, so the game updates before its
    // first frame.
    LastUpdate = static_cast<int32_t>(static_cast<uint32_t>(GetTime()) - static_cast<uint32_t>(step));
    while (!QuitFlag) {
        if (const char* signal = os::QuitSignal()) {
            Print((std::string("Quit asked by ") + signal).c_str());
            QuitFlag = true;
            break;
        }
        while (os::Sys().DispatchNext()) {}
        // While the window is inactive nothing is updated or drawn, and the loop sleeps until a
        // message comes. LastUpdate does not move here, so the time away counts as owed steps
        // unless ResetTimer is called.
        if (ActiveUpdate && Reg.Wnd && !Reg.Wnd->Active()) {
            os::Sys().WaitMessage();
            continue;
        }
        // Catch up every whole step that has passed, without a cap, then draw once.
        while (Since(GetTime(), LastUpdate) >= step) {
            Update();
            // Moves on by one step, not to the present, so the remainder is kept: 50 ms at a step
            // of 20 gives two updates and leaves 10 ms for the next pass.
            LastUpdate =
                static_cast<int32_t>(static_cast<uint32_t>(LastUpdate) + static_cast<uint32_t>(step));
        }
        Render();
    }
    ReportAllRepeats();
    Print("Main Loop stop");
}

// Rethrowing is the way to get at the type behind the pointer. Error must not be null.
std::string ExceptionText(std::exception_ptr Error) {
    try {
        std::rethrow_exception(Error);
    } catch (const std::exception& e) {
        const char* text = e.what();
        return text && *text ? text : "exception with an empty message";
    } catch (...) {
        return "unknown exception";
    }
}

template <typename F> void TEng::Guard(int32_t Proc, F&& Call) {
    try {
        Call();
    } catch (...) {
        Failed(Proc, ExceptionText(std::current_exception()));
    }
}

void TEng::Update() {
    // A quit in the middle of catching up turns the remaining steps into empty calls, and Render
    // then draws nothing.
    if (QuitFlag) return;
    if (ProcUpdate) Guard(GuardUpdate, [this] { ProcUpdate(); });
    // Outside the guard, so sound goes on even when ProcUpdate has just failed.
    if (Reg.Snd) Reg.Snd->Update();
}

void TEng::Render() {
    if (QuitFlag) return;
    if (ProcRender) Guard(GuardRender, [this] { ProcRender(); });
    if (Reg.OGL) Reg.OGL->SwapFrame();
}

void TEng::CallActive() {
    if (!ProcActive) return;
    Guard(GuardActive, [this] { ProcActive(Reg.Wnd && Reg.Wnd->Active()); });
}

void TEng::CallEnd() {
    // Kept in a local, since the member is cleared before the call. The end procedure has no
    // failure record, hence its own try block in place of Guard.
    const TProc proc = ProcEnd;
    // Once: the procedure may itself be where the end was noticed.
    ProcEnd = nullptr;
    if (!proc) return;
    try {
        proc();
    } catch (...) {
        Print("Error in ProcEnd");
    }
}

void TEng::CallMessage(uint32_t Msg, uint32_t WParam, uint32_t LParam) {
    if (!ProcMessage) return;
    Guard(GuardMessage, [&] { ProcMessage(Msg, WParam, LParam); });
}

namespace {
// Indexed by the Guard enum of TEng, so the order must match and a new entry there needs its name
// here.
const char* const GuardNames[TEng::GuardCount] = {"Error in ProcUpdate", "Error in ProcRender",
                                                  "Error in ProcActive", "Error in ProcMessage"};
} // namespace

void TEng::Failed(int32_t Proc, const std::string& Text) {
    TFailure& last = Failures[Proc];
    // A procedure that fails on every step would write 50 lines a second: the same text again is
    // only counted, and the count is written when the text changes or the loop ends.
    if (last.Logged && last.Text == Text) {
        ++last.Repeats;
        return;
    }
    // Must come before the new text is stored, so the count stands under the failure it belongs
    // to. Text A three times and then B logs A, "repeated 2 times", then B.
    ReportRepeats(Proc);
    Print(GuardNames[Proc]);
    Print(Text.c_str());
    last.Logged = true;
    last.Text = Text;
}

void TEng::ReportRepeats(int32_t Proc) {
    TFailure& last = Failures[Proc];
    if (last.Repeats > 0) {
        const std::string count = std::to_string(last.Repeats) + (last.Repeats == 1 ? " time" : " times");
        Print((std::string(GuardNames[Proc]) + " repeated " + count).c_str());
    }
    // Cleared once written, so the destructor does not report again what the end of the main loop
    // already did.
    last.Repeats = 0;
}

void TEng::ReportAllRepeats() {
    for (int32_t proc = 0; proc < GuardCount; ++proc)
        ReportRepeats(proc);
}
