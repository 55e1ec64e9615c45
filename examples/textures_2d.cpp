// Example: textures and 2D drawing. A texture made from pixels in memory, another loaded from a
// file, filled, outlined, gradient and textured quads, a circle, and text in a .fon font and in
// a system font. Reads Data/ (the content step writes it into the build folder); Escape quits.
#include <orvex/gl.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include <orvex/orvex.h>

namespace {

constexpr int32_t Width = 800, Height = 600;

uint32_t Checker = 0; // made from pixels in memory
uint32_t Brick = 0;   // loaded from a file; the default texture when the file is missing
int32_t BitmapFont = 0;
int32_t SystemFont = 0;
int32_t Frame = 0;

void Init() {
    // A 64 by 64 checkerboard, RGBA bytes, rows from the top.
    std::vector<uint8_t> pixels(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = &pixels[size_t(y * 64 + x) * 4];
            const bool light = ((x / 8) + (y / 8)) % 2 == 0;
            p[0] = light ? 240 : 40;
            p[1] = light ? 200 : 60;
            p[2] = light ? 80 : 140;
            p[3] = 255;
        }
    Checker = Tex->Create("checker", GL_RGBA8, GL_RGBA, 64, 64, pixels.data(), false, true, 0);
    Brick = Tex->LoadFromFile("Data\\Textures\\Brick01.jpg", false, true, 0);
    // FontLoad gives 0 both for the first font and for a failure; TryFontLoad gives -1 for a failure.
    BitmapFont = TryFontLoad(D2D.Get(), "Data\\Fonts\\bb.fon");
    if (!FontValid(D2D.Get(), BitmapFont)) Log->Print("Example : no bitmap font from Data\\Fonts\\bb.fon");
    SystemFont = OGL->FontCreate("Sans", 14);
}

void Update() {
    ++Frame;
    if (Inp->KeyDown(KEY_ESCAPE, false)) Eng->Quit();
}

void Render() {
    OGL->Clear(true, true, true);
    OGL->Set2D();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);

    // Untextured shapes: the 2D routines switch texturing off and on around themselves.
    D2D->GradientQuad(0, 0, Width, Height, 0x402010, 0x402010, 0x100804, 0x100804, 255);
    D2D->Quad(40, 60, 200, 140, 0xC06030, 255, true, false); // colours are 0x00BBGGRR
    D2D->Quad(40, 60, 200, 140, 0xFFFFFF, 255, false, false);
    D2D->Circle(140, 300, 80, 60, 48, 0x40C0FF, 255);
    D2D->Line(40, 420, 240, 480, 0x00FF00, 255, 3.0f, true);

    // Textured quads draw with whatever texture is bound on stage 0.
    Tex->Enable(Checker, 0);
    D2D->Quad(280, 60, 200, 200, 0xFFFFFF, 255, true, true);
    Tex->Enable(Brick, 0);
    D2D->Quad(520, 60, 200, 200, 0xFFFFFF, 255, true, true);
    // Tinted and half transparent over the checkerboard.
    D2D->Quad(380, 160, 200, 200, 0x8080FF, 128, true, true);
    Tex->Disable(0);

    // A sliding bar shows the update steps running at their fixed rate.
    const int32_t x = 280 + int32_t(200 + 200 * std::sin(Frame * 0.05));
    D2D->Quad(x, 400, 40, 40, 0x20FFFF, 255, true, false);

    D2D->TextOut(BitmapFont, 280, 470, "Bitmap font from Data\\Fonts\\bb.fon", 0x00FFFF, 255, 1.0, 1);
    char line[64];
    std::snprintf(line, sizeof(line), "System font, %d frames a second", int(OGL->FPS()));
    OGL->TextOut(SystemFont, line, 280, 520);
    OGL->TextOut(SystemFont, "Escape quits", 280, 550);
}

void Shutdown() {
    OGL->FontFree(SystemFont);
    Tex->Unload(Brick);
    Tex->Unload(Checker);
}

} // namespace

void GameMain() {
    if (!Wnd->Create("Orvex example: textures and 2D", false)) return;
    Wnd->SetMode(false, Width, Height, 32, 60);
    Init();
    Eng->SetProc(0, Update);
    Eng->SetProc(1, Render);
    Eng->MainLoop(50);
    Shutdown();
}
