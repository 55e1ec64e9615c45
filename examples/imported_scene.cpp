// Example: content made elsewhere. The build converts the glTF and OBJ models of content/models
// with orvex-import into Data/Imported (a textured crate, a lamp post placed by a node tree, a
// pyramid with its material); this program loads the three scenes and draws them lit, the crate
// turning. Mouse and W/A/S/D fly the camera; Escape quits (the fly camera's key).
#include <orvex/gl.h>

#include <cstdio>

#include <orvex/orvex.h>

namespace {

constexpr int32_t Width = 800, Height = 600;
// Where the fly camera starts, looking down -z: the scene is set out in front of it.
constexpr float StartX = 17, StartY = -10;

struct TShown {
    const char* File;
    int32_t Scene;
    float X, Z;
    bool Turning;
};
TShown Shown[] = {
    {"Data\\Imported\\crate.mxss", 0, -1.6f, 0.0f, true},
    {"Data\\Imported\\lamp.mxss", 0, 0.4f, -1.0f, false},
    {"Data\\Imported\\pyramid.mxss", 0, 1.8f, 0.3f, false},
};
int32_t Font = 0;
float Turn = 0;

void Init() {
    // The mesh manager owns scenes, their meshes and textures until the engine shuts down.
    for (TShown& shown : Shown)
        shown.Scene = ASE->LoadScene(shown.File);
    Font = OGL->FontCreate("Sans", 12);

    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT1);
    OGL->LightDefault(GL_LIGHT1);
    OGL->LightColor(GL_LIGHT1, 1.0f, 0.95f, 0.85f);
    const GLfloat ambient[4] = {0.3f, 0.3f, 0.35f, 1.0f};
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
    glTranslatef(StartX, StartY - 0.8f, -5);
    OGL->LightPosition(GL_LIGHT1, 3, 4, 3);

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
        glPushMatrix();
        // The crate's cube is centred on its origin: lift it onto the floor.
        glTranslatef(shown.X, shown.Turning ? 0.5f : 0.0f, shown.Z);
        if (shown.Turning) glRotatef(Turn, 0, 1, 0);
        ASE->RenderScene(shown.Scene);
        glPopMatrix();
    }

    OGL->Set2D();
    // The last material drawn left its colour current; the text is white.
    glDisable(GL_LIGHTING);
    glColor3f(1, 1, 1);
    char line[64];
    std::snprintf(line, sizeof(line), "%d frames a second", int(OGL->FPS()));
    OGL->TextOut(Font, line, 10, 10);
    OGL->TextOut(Font, "Models converted by orvex-import. Mouse turns, W/A/S/D move, Escape quits", 10, 30);
    glEnable(GL_LIGHTING);
}

void Shutdown() { OGL->FontFree(Font); }

} // namespace

void GameMain() {
    if (!Wnd->Create("Orvex example: imported models", false)) return;
    Wnd->SetMode(false, Width, Height, 32, 60);
    Init();
    Eng->SetProc(0, Update);
    Eng->SetProc(1, Render);
    Eng->MainLoop(50);
    Shutdown();
}
