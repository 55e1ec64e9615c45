// The Orvex engine as a game sees it: the fifteen interface globals of the facade and the
// program entry. A game defines GameMain(); the engine creates itself before it and shuts
// down in order after it (also when it throws: exit code 217).
#pragma once

#include "interfaces.h"
#include "keys.h"
#include "messages.h"
#include "sys_main.h"
#include "types.h"

extern Ref<ILog> Log;
extern Ref<IEng> Eng;
extern Ref<IVec> Vec;
extern Ref<IWnd> Wnd;
extern Ref<IOGL> OGL;
extern Ref<IVBO> VBO;
extern Ref<ITex> Tex;
extern Ref<IVFP> VFP;
extern Ref<ISnd> Snd;
extern Ref<IInp> Inp;
extern Ref<ID2D> D2D;
extern Ref<ID3D> D3D;
extern Ref<IASE> ASE;
extern Ref<IGuiWin> GuiWin;
extern Ref<IMAP> MAP;

/// Process exit codes besides 0 (a normal end) and 217 (an escaped exception or a fatal signal).
constexpr int OrvexExitNoWindow = 3;    ///< the main window could not be created (log and stderr say why)
constexpr int OrvexExitDisplayLost = 4; ///< the display went away under the running game

/// Creates the engine ("XLOG.txt" log) and fills the globals. Safe to call once per process.
void OrvexStartup(const char* LogName = "XLOG.txt");
/// Releases the globals in shut-down order: MAP, GuiWin, D2D, D3D, ASE, Snd, VFP, Tex, VBO, OGL, Wnd, Inp, Vec, Eng, Log.
void OrvexShutdown();
/// Start-up, Program, shut-down. Returns 0; 217 when Program let an exception escape;
/// OrvexExitNoWindow when Program ended after the main window could not be created.
int OrvexRun(void (*Program)(), const char* LogName = "XLOG.txt");

/// The game's program; the engine's process entry (library Orvex::main) calls it through OrvexRun.
void GameMain();
