// The facade: the fifteen interface globals a game calls, ordered start-up and shut-down,
// and the last log line of a fatal signal.
#include "orvex/orvex.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/eng.h"
#include "core/log.h"
#include "os/os.h"
#include "platform/wnd.h"
#include "scene/actors.h"

Ref<ILog> Log;
Ref<IEng> Eng;
Ref<IVec> Vec;
Ref<IWnd> Wnd;
Ref<IOGL> OGL;
Ref<IVBO> VBO;
Ref<ITex> Tex;
Ref<IVFP> VFP;
Ref<ISnd> Snd;
Ref<IInp> Inp;
Ref<ID2D> D2D;
Ref<ID3D> D3D;
Ref<IASE> ASE;
Ref<IGuiWin> GuiWin;
Ref<IMAP> MAP;

namespace {

// Runs inside the signal handler: no allocation, no locks.
void OnFault(const char* SignalName) {
    if (!Reg.Log) return;
    char text[96] = "Engine  : Fatal signal ";
    size_t len = std::strlen(text);
    for (const char* p = SignalName; *p && len < sizeof(text) - 24; ++p)
        text[len++] = *p;
    const char tail[] = ", exit code 217";
    std::memcpy(text + len, tail, sizeof(tail));
    Reg.Log->PrintFromSignal(text);
}

// The display went away: nothing can be drawn or read any more, so the game ends here, the way
// a normal end would, with a code that says why.
void OnDisplayLost() {
    LogLine("Window  : ", "Display lost");
    // The game's end of play (saving what the player did) runs before anything goes.
    if (Reg.Eng) Reg.Eng->CallEnd();
    OrvexShutdown();
    std::fflush(nullptr);
    std::exit(OrvexExitDisplayLost);
}

} // namespace

void OrvexStartup(const char* LogName) {
    if (Eng) return;
    os::InstallFaultHandler(OnFault);
    os::InstallDisplayLostHandler(OnDisplayLost);
    os::InstallQuitSignalHandler();
    // A process that ends without OrvexShutdown (exit() anywhere, a return from main) still
    // shuts down in order: the platform exists before the handler is registered, so the handler
    // runs while it still does, and the globals are empty by the time their destructors run.
    static bool shutdownAtExit = false;
    os::Sys();
    if (!shutdownAtExit) shutdownAtExit = std::atexit(OrvexShutdown) == 0;
    Eng = CreateEngine(LogName);
    Log = Eng->Log();
    Vec = Eng->Vec();
    Inp = Eng->Inp();
    Wnd = Eng->Wnd();
    OGL = Eng->OGL();
    VBO = Eng->VBO();
    Tex = Eng->Tex();
    VFP = Eng->VFP();
    Snd = Eng->Snd();
    D2D = Eng->D2D();
    D3D = Eng->D3D();
    ASE = Eng->ASE();
    GuiWin = Eng->GuiWin();
    MAP = Eng->MAP();
}

void OrvexShutdown() {
    // Whoever still holds a subsystem (a game's own Ref, a message procedure running while the
    // window goes) can no longer draw or load through it.
    if (Eng) ShutdownBegun = true;
    // Characters' vertex buffers and textures go with their managers below.
    AnimReleaseAll();
    // Textures go while the GL context exists, the context before the window, the window while
    // the engine and the log still exist, and the log last, so its close line ends the file.
    MAP = nullptr;
    GuiWin = nullptr;
    D2D = nullptr;
    D3D = nullptr;
    ASE = nullptr;
    Snd = nullptr;
    VFP = nullptr;
    Tex = nullptr;
    VBO = nullptr;
    OGL = nullptr;
    Wnd = nullptr;
    Inp = nullptr;
    Vec = nullptr;
    Eng = nullptr;
    Log = nullptr;
}

const char* OrvexQuitSignal() { return os::QuitSignal(); }

int OrvexRun(void (*Program)(), const char* LogName) {
    int code = 0;
    const std::string data = OrvexFindData();
    OrvexStartup(LogName);
    if (!data.empty() && Log) Log->Print(("Engine  : Data folder " + data).c_str());
    if (!StateFolderNote().empty() && Log) Log->Print(("Engine  : " + StateFolderNote()).c_str());
    try {
        Program();
    } catch (...) {
        code = 217;
        const std::string text = ExceptionText(std::current_exception());
        LogLine("Engine  : ", "Error in GameMain");
        LogLine("Engine  : ", text);
        // The log may lie in a folder the person at the terminal never opens.
        std::fprintf(stderr, "Orvex: an exception escaped GameMain: %s (exit code 217)\n", text.c_str());
    }
    if (code == 0 && Reg.Wnd && Reg.Wnd->CreateFailed) code = OrvexExitNoWindow;
    OrvexShutdown();
    os::EndProgram(code);
    return code;
}
