// The smallest whole game on an installed Orvex: a window, a texture made from pixels, text in a
// system font, and Escape to quit. It logs each second's frame count so a test can see it run.
#include <orvex/gl.h>

#include <cstdio>
#include <vector>

#include <orvex/orvex.h>

namespace {

uint32_t Tile = 0;
int32_t Font = 0;
int32_t Frames = 0;

void Update() {
    if (Inp->KeyDown(KEY_ESCAPE, false)) Eng->Quit();
}

void Render() {
    OGL->Clear(true, true, true);
    OGL->Set2D();
    Tex->Enable(Tile, 0);
    D2D->Quad(100, 100, 256, 256, 0xFFFFFF, 255, true, true);
    Tex->Disable(0);
    OGL->TextOut(Font, "Hello from a game on Orvex. Escape quits.", 100, 400);
    if (++Frames == 10) Log->Print("Consumer: 10 frames drawn");
}

} // namespace

void GameMain() {
    if (!Wnd->Create("Orvex consumer", false)) return;
    Wnd->SetMode(false, 640, 480, 32, 60);

    // A 2 by 2 texture, RGBA bytes: red, green, blue, white.
    const std::vector<uint8_t> pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    Tile = Tex->Create("tile", GL_RGBA8, GL_RGBA, 2, 2, pixels.data(), false, false, 0);
    Font = OGL->FontCreate("Sans", 18);

    Eng->SetProc(0, Update);
    Eng->SetProc(1, Render);
    Eng->MainLoop(50);

    OGL->FontFree(Font);
    Tex->Unload(Tile);
}
