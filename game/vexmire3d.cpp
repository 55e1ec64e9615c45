// Vexmire 3D: the game program. Takes the number format from the user's locale, opens the window,
// registers the update, render and message procedures (vx_main), sets the 1024 by 768 mode, loads
// the font, sky, buttons, textures, meshes, the start-up level, the settings and the sound, runs
// the main loop at 50 updates a second, and saves a game in progress when it ends, however it ends
// short of a kill: Escape, the window closed, SIGTERM or SIGINT, or the display lost.
#include <orvex/gl.h>

#include <orvex/orvex.h>

#include "vx_main.h"
#include "vx_save.h"

void GameMain() {
    UseLocaleNumbers();
    // Without a window there is nothing to play on; the log says why.
    if (!Wnd->Create("Vexmire 3D", true)) return;
    Eng->SetProc(0, GameUpdate);
    Eng->SetProc(1, GameRender);
    Eng->SetProc(2, ProcPtr(GameMessage));
    // Run by the engine should it have to end without returning here (the display was lost).
    Eng->SetProc(4, [] { GameQuit(); });
    Wnd->SetMode(false, 1024, 768, 32, 100);
    OGL->Clear(true, true, true);
    glClearColor(0, 0, 0, 0);
    GameLoad();
    Eng->MainLoop(50);
    Eng->SetProc(2, nullptr);
    Eng->SetProc(4, nullptr);
    // A write that failed is told to the player, who would otherwise believe it was done; not
    // when a signal ended the game (nobody may be there to close the box).
    if (!GameQuit() && !OrvexQuitSignal())
        Log->Msg("Vexmire 3D: not saved", ("Not saved: " + LastWriteFailure() + ". See XLOG.txt.").c_str(),
                 0x30);
}
