// Vexmire 3D: the game program. Opens the window, registers the update and render procedures
// (vx_main), sets the 1024 by 768 mode, loads the font, sky, buttons, textures, meshes and the
// start-up level, and runs the main loop at 50 updates a second.
#include <GL/gl.h>

#include <orvex/orvex.h>

#include "vx_main.h"

void GameMain() {
    // Without a window there is nothing to play on; the log says why.
    if (!Wnd->Create("Vexmire 3D", true)) return;
    Eng->SetProc(0, GameUpdate);
    Eng->SetProc(1, GameRender);
    Wnd->SetMode(false, 1024, 768, 32, 100);
    OGL->Clear(true, true, true);
    glClearColor(0, 0, 0, 0);
    GameLoad();
    Eng->MainLoop(50);
}
