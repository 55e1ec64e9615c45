/// @file
/// The Orvex engine as a game sees it: the fifteen interface globals of the facade and the
/// program entry. A game defines GameMain(); the engine creates itself before it and shuts
/// down in order after it (also when it throws: exit code 217).
#pragma once

#include <string>

#include "interfaces.h"
#include "export.h"
#include "keys.h"
#include "messages.h"
#include "sys_main.h"
#include "types.h"
#include <orvex/version.h> // generated from the project's version

/// The text log "XLOG.txt"; set by OrvexStartup, null before it and after OrvexShutdown.
extern ORVEX_API Ref<ILog> Log;
/// The engine object: main loop, clock, quit; set by OrvexStartup, null before it and after OrvexShutdown.
extern ORVEX_API Ref<IEng> Eng;
/// Vector math; set by OrvexStartup, null before it and after OrvexShutdown.
extern ORVEX_API Ref<IVec> Vec;
/// The main window and display modes; set by OrvexStartup, null before it and after OrvexShutdown.
extern ORVEX_API Ref<IWnd> Wnd;
/// The OpenGL context, projections, fonts, screenshots; set by OrvexStartup, null before it and after
/// OrvexShutdown.
extern ORVEX_API Ref<IOGL> OGL;
/// Vertex buffers; set by OrvexStartup, null before it and after OrvexShutdown.
extern ORVEX_API Ref<IVBO> VBO;
/// The texture manager; set by OrvexStartup, null before it and after OrvexShutdown.
extern ORVEX_API Ref<ITex> Tex;
/// GLSL shader programs; set by OrvexStartup, null before it and after OrvexShutdown.
extern ORVEX_API Ref<IVFP> VFP;
/// Sound effects and music; set by OrvexStartup, null before it and after OrvexShutdown.
extern ORVEX_API Ref<ISnd> Snd;
/// Keyboard and mouse; set by OrvexStartup, null before it and after OrvexShutdown.
extern ORVEX_API Ref<IInp> Inp;
/// 2D drawing and bitmap fonts; set by OrvexStartup, null before it and after OrvexShutdown.
extern ORVEX_API Ref<ID2D> D2D;
/// The fly camera and the sky box; set by OrvexStartup, null before it and after OrvexShutdown.
extern ORVEX_API Ref<ID3D> D3D;
/// Meshes and scenes; set by OrvexStartup, null before it and after OrvexShutdown.
extern ORVEX_API Ref<IASE> ASE;
/// The GUI window; set by OrvexStartup, null before it and after OrvexShutdown.
extern ORVEX_API Ref<IGuiWin> GuiWin;
/// The heightmap terrain; set by OrvexStartup, null before it and after OrvexShutdown.
extern ORVEX_API Ref<IMAP> MAP;

/// Process exit codes besides 0 (a normal end) and 217 (an escaped exception or a fatal signal).
constexpr int OrvexExitNoWindow = 3;    ///< the main window could not be created (log and stderr say why)
constexpr int OrvexExitDisplayLost = 4; ///< the display went away under the running game

/// Creates the engine ("XLOG.txt" log) and fills the globals. Safe to call once per process.
ORVEX_API void OrvexStartup(const char* LogName = "XLOG.txt");
/// Releases the globals in shut-down order: MAP, GuiWin, D2D, D3D, ASE, Snd, VFP, Tex, VBO, OGL, Wnd, Inp,
/// Vec, Eng, Log.
ORVEX_API void OrvexShutdown();
/// For a game started outside its own folder: when the working folder holds no "Data" folder but
/// the program's folder or PREFIX/share/PROGRAM (beside the program's bin/ folder) does,
/// content is read from there and the working folder becomes $XDG_STATE_HOME/PROGRAM (else
/// ~/.local/state/PROGRAM), made if missing, where the log and screenshots go. Returns the
/// folder content is read from; empty when that is the working folder (nothing changes).
ORVEX_API std::string OrvexFindData();
/// OrvexFindData, start-up, Program, shut-down. Returns 0; 217 when Program let an exception escape;
/// OrvexExitNoWindow when Program ended after the main window could not be created.
ORVEX_API int OrvexRun(void (*Program)(), const char* LogName = "XLOG.txt");

/// The quit signal ("SIGTERM", "SIGINT") that ended the main loop; null when none has arrived. The
/// engine takes both: the main loop ends after its current pass, and a second signal ends the
/// process at once.
ORVEX_API const char* OrvexQuitSignal();

/// The game's program; the engine's process entry (library Orvex::main) calls it through OrvexRun.
void GameMain();
