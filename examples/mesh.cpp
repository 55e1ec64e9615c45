// Example: meshes. Loads .mxs meshes written by the content step (the game's hero, chest and
// ladder), lights them, turns them on their stands, and lets a fly camera look around: mouse to
// turn, W/A/S/D to move. Reads Data/ from the working folder; Escape quits (the fly camera's key).
#include <orvex/gl.h>

#include <cstdio>
#include <string>

#include <orvex/orvex.h>

namespace {

constexpr int32_t Width = 800, Height = 600;
// Where the fly camera starts, looking down -z: the scene is set out in front of it.
constexpr float StartX = 17, StartY = -10;

struct TShown {
    const char* File;
    int32_t Mesh;
    float X;
};
TShown Shown[] = {
    {"Data\\Mesh\\chel\\chel.mxs", 0, -2.0f},
    {"Data\\Mesh\\sunduk1\\box.mxs", 0, 0.0f},
    {"Data\\Mesh\\lest\\Plane.mxs", 0, 2.0f},
};
uint32_t Gold = 0;
int32_t Font = 0;
float Turn = 0;

void Init() {
    // The manager owns the meshes until the engine shuts down. LoadMesh gives 0 both for the first
    // mesh and for a failure; TryLoadMesh gives -1 for a failure, which MeshValid refuses.
    for (TShown& shown : Shown) {
        shown.Mesh = TryLoadMesh(ASE.Get(), shown.File, false);
        if (!MeshValid(ASE.Get(), shown.Mesh))
            Log->Print((std::string("Example : no mesh from ") + shown.File).c_str());
    }
    Gold = Tex->LoadFromFile("Data\\Mesh\\sunduk1\\Gold Bar.bmp", false, true, 0);
    Font = OGL->FontCreate("Sans", 12);

    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT1);
    OGL->LightDefault(GL_LIGHT1);
    OGL->LightColor(GL_LIGHT1, 1.0f, 0.95f, 0.85f);
    const GLfloat ambient[4] = {0.25f, 0.25f, 0.3f, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glClearColor(0.1f, 0.12f, 0.18f, 0);
}

void Update() {
    Turn += 1.0f;
    if (Turn >= 360) Turn -= 360;
}

void Render() {
    OGL->Clear(true, true, true);
    OGL->Set3D(45, 0.1f, 1000);
    // Loads the view matrix from the mouse and the keys.
    D3D->FlyCamera();
    glTranslatef(StartX, StartY - 0.5f, -5);
    OGL->LightPosition(GL_LIGHT1, 3, 4, 2);

    // A floor of lines, unlit.
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor3f(0.3f, 0.35f, 0.45f);
    glBegin(GL_LINES);
    for (int i = -5; i <= 5; ++i) {
        glVertex3f(float(i), 0, -5);
        glVertex3f(float(i), 0, 5);
        glVertex3f(-5, 0, float(i));
        glVertex3f(5, 0, float(i));
    }
    glEnd();
    glEnable(GL_LIGHTING);

    for (const TShown& shown : Shown) {
        if (!MeshValid(ASE.Get(), shown.Mesh)) continue;
        glPushMatrix();
        glTranslatef(shown.X, 0, 0);
        glRotatef(Turn, 0, 1, 0);
        // Meshes bind no texture of their own: the chest is drawn with its gold, the others plain.
        if (shown.X == 0.0f)
            Tex->Enable(Gold, 0);
        else
            Tex->Disable(0);
        glColor3f(1, 1, 1);
        ASE->RenderMesh(shown.Mesh, true);
        glPopMatrix();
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
    Tex->Unload(Gold);
}

} // namespace

void GameMain() {
    if (!Wnd->Create("Orvex example: meshes", false)) return;
    Wnd->SetMode(false, Width, Height, 32, 60);
    Init();
    Eng->SetProc(0, Update);
    Eng->SetProc(1, Render);
    Eng->MainLoop(50);
    Shutdown();
}
