// TEng: the engine object (main loop, clock, quit flag, the game's procedures) and the
// registry of plain references through which the subsystems reach each other.
#pragma once

#include <exception>
#include <string>

#include "core/com.h"
#include "orvex/interfaces.h"
#include "orvex/version.h"

class TLog;
class TVec;
class TASE;
class TEng;
class TSnd;
class TInp;
class TOGL;
class TVBO;
class TTex;
class TWnd;
class TVFP;
class TD2D;
class TD3D;
class TMAP;
class TGuiWin;

/// Plain, uncounted references to every subsystem object; each is cleared when its object goes.
struct TRegistry {
    TLog* Log = nullptr;
    TVec* Vec = nullptr;
    TASE* ASE = nullptr;
    TEng* Eng = nullptr;
    TSnd* Snd = nullptr;
    TInp* Inp = nullptr;
    TOGL* OGL = nullptr;
    TVBO* VBO = nullptr;
    TTex* Tex = nullptr;
    TWnd* Wnd = nullptr;
    TVFP* VFP = nullptr;
    TD2D* D2D = nullptr;
    TD3D* D3D = nullptr;
    TMAP* MAP = nullptr;
    TGuiWin* GuiWin = nullptr;
};
extern TRegistry Reg;

/// The process-wide quit flag: set by IEng::Quit and by the window's destruction, never cleared.
extern bool QuitFlag;
/// Set by OrvexFindData when the state folder it chose could not be made: where the log and the
/// screenshots went instead, for the log once it is open. Empty otherwise.
const std::string& StateFolderNote();

/// Set when shut-down begins (OrvexShutdown), cleared when an engine is created: from then on the
/// operations that need the window refuse, whoever still holds a reference to their subsystem.
extern bool ShutdownBegun;

/// The one guard of the interface operations that need the main window and its OpenGL context
/// (each subsystem calls it through its own Ready): true while the context made by IWnd::Create
/// exists and shut-down has not begun; otherwise logs "<Tag><Call> refused: <why>" and returns
/// false, and the operation returns its failure result.
bool WindowReady(const char* Tag, const char* Call);

/// WindowReady without the line: whether the context made by IWnd::Create is up and shut-down has
/// not begun, for work that can run either way and only waits for the context (a GL upload).
bool WindowUp();

/// The guard of the interface operations that need no window (recording a mode, reading mesh
/// files): false once shut-down has begun, with the line "<Tag><Call> refused: the engine is
/// shutting down"; true otherwise.
bool EngineRunning(const char* Tag, const char* Call);

/// Creates every subsystem object once, in order (log first, opened on LogName when given),
/// and returns the engine. A second call creates nothing and returns the same engine.
Ref<IEng> CreateEngine(const char* LogName);

/// The text of an exception for the log: what() of a std::exception, else "unknown exception".
std::string ExceptionText(std::exception_ptr Error);

/// Writes Tag followed by Text through the log, when a log exists.
void LogLine(const char* Tag, const std::string& Text);

class TEng : public TInterface<IEng> {
public:
    TEng();
    ~TEng() override;

    Ref<ILog> Log() override;
    Ref<IWnd> Wnd() override;
    Ref<IInp> Inp() override;
    Ref<IOGL> OGL() override;
    Ref<IVBO> VBO() override;
    Ref<ITex> Tex() override;
    Ref<IVFP> VFP() override;
    Ref<ISnd> Snd() override;
    Ref<IVec> Vec() override;
    Ref<ID2D> D2D() override;
    Ref<ID3D> D3D() override;
    Ref<IASE> ASE() override;
    Ref<IGuiWin> GuiWin() override;
    Ref<IMAP> MAP() override;
    const char* Version() override { return "Orvex " ORVEX_VERSION_STRING; }
    void SetProc(int32_t Index, TProc Proc) override;
    void SetActiveUpdate(bool Value) override { ActiveUpdate = Value; }
    int32_t GetTime() override;
    void ResetTimer() override;
    void MainLoop(int32_t UPS) override;
    void Update() override;
    void Render() override;
    void Quit() override { QuitFlag = true; }

    /// Passes the window's activation state to ProcActive, guarded.
    void CallActive();
    /// Calls ProcEnd once, guarded: the program is about to end without returning to the game.
    void CallEnd();
    /// Calls ProcMessage, guarded.
    void CallMessage(uint32_t Msg, uint32_t WParam, uint32_t LParam);

    TProc ProcUpdate = nullptr;
    TProc ProcRender = nullptr;
    TMessageProc ProcMessage = nullptr;
    TActiveProc ProcActive = nullptr;
    TProc ProcEnd = nullptr;
    int32_t LastUpdate = 0;
    bool ActiveUpdate = false;

    /// The guarded procedures, in the order of their failure records.
    enum { GuardUpdate, GuardRender, GuardActive, GuardMessage, GuardCount };

private:
    /// The last failure logged for one procedure and how often it came again since.
    struct TFailure {
        bool Logged = false;
        std::string Text;
        int32_t Repeats = 0;
    };

    void Print(const char* Text);
    /// Runs Call; an exception it lets out is logged as the failure of procedure Proc.
    template <typename F> void Guard(int32_t Proc, F&& Call);
    /// Logs "Error in ProcX" and the exception's text on the next line, or only counts a repeat
    /// of the text last logged for that procedure.
    void Failed(int32_t Proc, const std::string& Text);
    /// Writes "Error in ProcX repeated N times" for repeats not yet reported.
    void ReportRepeats(int32_t Proc);
    void ReportAllRepeats();

    TFailure Failures[GuardCount];
};
