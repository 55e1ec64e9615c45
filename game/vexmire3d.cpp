// Vexmire 3D: the game program. Opens the window, sets the 1024 by 768 windowed mode and runs
// the main loop at 50 updates a second; Escape or closing the window ends it.
#include <orvex/orvex.h>

namespace {

void GameUpdate() {
    if (Inp->KeyDown(KEY_ESCAPE, false)) Eng->Quit();
}

void GameRender() { OGL->Clear(true, true, true); }

} // namespace

void GameMain() {
    if (!Wnd->Create("Vexmire 3D", true)) return;
    Eng->SetProc(0, GameUpdate);
    Eng->SetProc(1, GameRender);
    Wnd->SetMode(false, 1024, 768, 32, 100);
    Eng->MainLoop(50);
}
