// Example: a GUI window over a 3D scene. The skinned window holds a panel, texts, a check box that
// stops and starts the box turning behind it, two radio boxes that choose the box's colour, and a
// button that turns the box the other way. Clicks end through MouseUp, called from the message
// procedure on the left button's release. G shows the window again after its close box hid it.
// Reads Data/ from the working folder; Escape quits.
#include <orvex/gl.h>

#include <cstdio>

#include <orvex/gui.h>
#include <orvex/orvex.h>

namespace {

constexpr int32_t Width = 800, Height = 600;
// Where the window stands and how big it is, in window pixels.
constexpr int32_t GuiX = 380, GuiY = 140, GuiWidth = 360, GuiHeight = 260;

int32_t Font = 0;
float Turn = 0;
float Direction = 1;
int32_t Clicks = 0;

void Message(uint32_t Msg, uint32_t, uint32_t LParam) {
    // The release ends a click on whatever the press began on.
    if (Msg == MSG_LBUTTONUP) GuiWin->MouseUp(int16_t(LParam & 0xFFFF), int16_t(LParam >> 16));
}

void Reverse() {
    Direction = -Direction;
    ++Clicks;
    char line[64];
    std::snprintf(line, sizeof(line), "Example : \"Reverse\" clicked, the box turns %s",
                  Direction > 0 ? "left" : "right");
    Log->Print(line);
}

void Init() {
    GuiWin->Init("Data\\Gui\\skin.tga", GuiX, GuiY, GuiWidth, GuiHeight);
    GuiWin->LoadFont(); // Data\font.fnt and Data\font.tga
    // The panel is placed in the client area; every other element in the window.
    GuiWin->AddPanel(8, 8, 336, 150);
    GuiWin->AddText(24, 42, "Box behind this window");
    GuiWin->AddCheck(24, 72, true);
    GuiWin->AddText(48, 72, "Turning");
    GuiWin->AddRadio(24, 108, 1, true);
    GuiWin->AddText(48, 108, "Orange");
    GuiWin->AddRadio(24, 136, 1, false);
    GuiWin->AddText(48, 136, "Blue");
    GuiWin->AddText(16, 198, "Close box hides, G shows");
    GuiWin->AddButton(236, 214, 104, 28, "Reverse");

    GuiOnClick(GuiWin.Get(), 0, Reverse);
    Eng->SetProc(2, ProcPtr(Message));

    Font = OGL->FontCreate("Sans", 14);
    glClearColor(0.12f, 0.14f, 0.2f, 0);
}

void Update() {
    if (Inp->KeyDown(KEY_ESCAPE, false)) Eng->Quit();
    if (Inp->KeyDown(KEY_G, true)) GuiSetVisible(GuiWin.Get(), true);
    if (GuiChecked(GuiWin.Get(), 0)) {
        Turn += Direction;
        if (Turn >= 360) Turn -= 360;
        if (Turn < 0) Turn += 360;
    }
}

void Render() {
    OGL->Clear(true, true, true);

    // The scene: one box, lit by nothing, in the colour the radio boxes choose.
    OGL->Set3D(45, 0.1f, 100);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glTranslatef(-1.2f, 0, -8);
    glRotatef(25, 1, 0, 0);
    glRotatef(Turn, 0, 1, 0);
    // Each face a shade of the chosen colour, so the box reads as solid without lighting.
    const float colour[3] = {GuiRadioChecked(GuiWin.Get(), 0) ? 0.95f : 0.25f,
                             GuiRadioChecked(GuiWin.Get(), 0) ? 0.55f : 0.5f,
                             GuiRadioChecked(GuiWin.Get(), 0) ? 0.15f : 0.95f};
    // Per face: the axis it faces along, its side, and its shade.
    const struct {
        int Axis;
        float Side, Shade;
    } faces[6] = {{0, 1, 0.8f}, {0, -1, 0.6f}, {1, 1, 1.0f}, {1, -1, 0.4f}, {2, 1, 0.9f}, {2, -1, 0.7f}};
    glBegin(GL_QUADS);
    for (const auto& face : faces) {
        glColor3f(colour[0] * face.Shade, colour[1] * face.Shade, colour[2] * face.Shade);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            float v[3];
            v[face.Axis] = face.Side;
            v[(face.Axis + 1) % 3] = c[0];
            v[(face.Axis + 2) % 3] = c[1];
            glVertex3fv(v);
        }
    }
    glEnd();

    // The overlay: the window, then the cursor over everything.
    OGL->Set2D();
    glDisable(GL_DEPTH_TEST);
    glColor3f(1, 1, 1);
    char line[64];
    std::snprintf(line, sizeof(line), "Reverse clicked %d times", Clicks);
    OGL->TextOut(Font, line, 20, 20);
    OGL->TextOut(Font, "Click the window's boxes and button; Escape quits", 20, 44);
    GuiWin->Draw();
    GuiWin->DrawCursor();
}

void Shutdown() {
    Eng->SetProc(2, nullptr);
    OGL->FontFree(Font);
    // The window's skin and glyphs go back when the engine shuts down.
}

} // namespace

void GameMain() {
    if (!Wnd->Create("Orvex example: GUI window", false)) return;
    Wnd->SetMode(false, Width, Height, 32, 60);
    Init();
    Eng->SetProc(0, Update);
    Eng->SetProc(1, Render);
    Eng->MainLoop(50);
    Shutdown();
}
