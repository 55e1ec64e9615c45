// Example: heightmap terrain. MAP loads the 513 by 513 heightmap the content step writes
// (Data/Maps/hills.raw) and draws it as a green wireframe under a gradient sky, seen from above
// by a camera that circles it: Left/Right turn it faster either way, Up/Down tilt it. Escape quits.
#include <orvex/gl.h>

#include <cstdio>

#include <orvex/orvex.h>

namespace {

constexpr int32_t Width = 800, Height = 600;
constexpr const char* MapFile = "Data\\Maps\\hills.raw";

bool Loaded = false;
int32_t Font = 0;
float Turn = 0;  // degrees round the terrain's middle
float Tilt = 20; // degrees down from the horizon

void Init() {
    // A failed load is logged ("MAP     : Error Loading ...") and draws nothing.
    Loaded = MAP->Load(MapFile);
    if (Loaded) Log->Print("Example : terrain from Data\\Maps\\hills.raw");
    Font = OGL->FontCreate("Sans", 14);
}

void Update() {
    if (Inp->KeyDown(KEY_ESCAPE, false)) Eng->Quit();
    // A slow turn on its own; the keys speed it up or reverse it.
    float speed = 0.2f;
    if (Inp->KeyDown(KEY_LEFT, false)) speed -= 1.5f;
    if (Inp->KeyDown(KEY_RIGHT, false)) speed += 1.5f;
    Turn += speed;
    if (Turn >= 360) Turn -= 360;
    if (Turn < 0) Turn += 360;
    if (Inp->KeyDown(KEY_UP, false) && Tilt < 85) Tilt += 0.5f;
    if (Inp->KeyDown(KEY_DOWN, false) && Tilt > 5) Tilt -= 0.5f;
}

void Render() {
    OGL->Clear(true, true, true);

    // The sky: a gradient behind everything, drawn without depth.
    OGL->Set2D();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // Corners: top-left, bottom-left, bottom-right, top-right; colours are 0x00BBGGRR.
    D2D->GradientQuad(0, 0, Width, Height, 0x804020, 0xE0B090, 0xE0B090, 0x804020, 255);

    // The terrain: the grid covers 0..528 along x and z, heights up to 25.5. The camera stands
    // 650 units from its middle and looks at it from Tilt degrees above, turned by Turn.
    OGL->Set3D(45, 1, 2000);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glTranslatef(0, 0, -650);
    glRotatef(Tilt, 1, 0, 0);
    glRotatef(Turn, 0, 1, 0);
    // Heights five times as tall: at their own scale the hills hardly rise off the grid.
    glScalef(1, 5, 1);
    glTranslatef(-264, -13, -264);
    MAP->Draw();
    glColor3f(1, 1, 1);

    OGL->Set2D();
    glDisable(GL_DEPTH_TEST);
    char line[96];
    if (Loaded)
        std::snprintf(line, sizeof(line), "hills.raw: 513 x 513 samples, %d frames a second",
                      int(OGL->FPS()));
    else
        std::snprintf(line, sizeof(line), "%s did not load: see XLOG.txt", MapFile);
    OGL->TextOut(Font, line, 10, 10);
    OGL->TextOut(Font, "Left/Right turn, Up/Down tilt, Escape quits", 10, 30);
}

void Shutdown() { OGL->FontFree(Font); }

} // namespace

void GameMain() {
    if (!Wnd->Create("Orvex example: terrain", false)) return;
    Wnd->SetMode(false, Width, Height, 32, 60);
    Init();
    Eng->SetProc(0, Update);
    Eng->SetProc(1, Render);
    Eng->MainLoop(50);
    Shutdown();
}
