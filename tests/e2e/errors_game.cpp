// A game that goes wrong in the ways a game developer meets first: it loads a texture before its
// window exists, its update procedure throws on every step, and its GameMain lets an exception
// escape. errors_test.sh reads what the log, stderr and the exit code say about each.
#include <stdexcept>
#include <string>

#include <orvex/orvex.h>

namespace {
int Updates = 0;

void Update() {
    ++Updates;
    throw std::runtime_error("update failed");
}

void Render() {
    OGL->Clear(true, true, true);
    // The update cannot end the game: it throws first.
    if (Updates >= 30) Eng->Quit();
}
} // namespace

void GameMain() {
    const uint32_t early = Tex->LoadFromFile("Data\\Textures\\Brick01.jpg", false, true, 0);
    Log->Print(("Game    : texture before the window: " + std::to_string(early)).c_str());
    if (!Wnd->Create("Orvex errors", false)) return;
    Wnd->SetMode(false, 320, 240, 32, 60);
    Eng->SetProc(0, Update);
    Eng->SetProc(1, Render);
    Eng->MainLoop(50);
    Log->Print(("Game    : updates " + std::to_string(Updates)).c_str());
    throw std::runtime_error("the level file is missing");
}
