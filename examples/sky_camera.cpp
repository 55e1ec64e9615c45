// Example: sky box and fly camera. The six sky images the content step writes ("1_" prefix in
// Data/Textures) around the camera, and a ring of textured pillars to fly between: mouse to turn,
// W/A/S/D to move. Escape quits (the fly camera's key).
#include <orvex/gl.h>

#include <cmath>
#include <cstdio>

#include <orvex/orvex.h>

namespace {

constexpr int32_t Width = 800, Height = 600;
constexpr int Pillars = 12;
// Where the fly camera starts, looking down -z: the pillars stand around it.
constexpr float StartX = 17, StartY = -10;

uint32_t Brick = 0;
uint32_t Clay = 0;
int32_t Font = 0;
int32_t Steps = 0;

void Init() {
    // A missing face keeps the texture manager's default texture, so the sky never stays black.
    D3D->SkyLoad("1_");
    Brick = Tex->LoadFromFile("Data\\Textures\\Brick01.jpg", false, true, 0);
    Clay = Tex->LoadFromFile("Data\\Textures\\Clay.jpg", false, true, 0);
    Font = OGL->FontCreate("Sans", 12);
    glDisable(GL_LIGHTING);
}

void Update() { ++Steps; }

void Render() {
    OGL->Clear(true, true, true);
    OGL->Set3D(60, 0.1f, 1000);
    D3D->FlyCamera();
    // The sky follows the camera, so it is drawn first and the world in front of it.
    glDisable(GL_LIGHTING);
    glColor3f(1, 1, 1);
    D3D->SkyRender();

    for (int i = 0; i < Pillars; ++i) {
        const float angle = 2.0f * 3.14159265f * float(i) / Pillars;
        const float x = StartX + 12 * std::sin(angle), z = -12 * std::cos(angle);
        // Every other pillar bobs with the update steps, which run at a fixed rate.
        const float lift = (i % 2) ? 0.5f * std::sin(Steps * 0.05f + float(i)) : 0.0f;
        Tex->Enable(i % 2 ? Brick : Clay, 0);
        D3D->Box(x - 1, StartY - 3 + lift, z - 1, x + 1, StartY + 3 + lift, z + 1);
    }
    Tex->Disable(0);

    OGL->Set2D();
    char line[64];
    std::snprintf(line, sizeof(line), "%d frames a second", int(OGL->FPS()));
    OGL->TextOut(Font, line, 10, 10);
    OGL->TextOut(Font, "Mouse turns, W/A/S/D move, Escape quits", 10, 30);
}

void Shutdown() {
    OGL->FontFree(Font);
    Tex->Unload(Clay);
    Tex->Unload(Brick);
}

} // namespace

void GameMain() {
    if (!Wnd->Create("Orvex example: sky and camera", false)) return;
    Wnd->SetMode(false, Width, Height, 32, 60);
    Init();
    Eng->SetProc(0, Update);
    Eng->SetProc(1, Render);
    Eng->MainLoop(50);
    Shutdown();
}
