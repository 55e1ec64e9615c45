// Example: shaders. One text with a vertex and a fragment section builds a GLSL program; uniforms
// carry the time, the mouse and a tint, and a vertex attribute gives each tile its phase. Without
// shader support it draws the same tiles with the fixed-function pipeline. Escape quits.
#include <orvex/gl.h>

#include <cmath>
#include <cstring>

#include <orvex/orvex.h>

namespace {

constexpr int32_t Width = 800, Height = 600;
constexpr int32_t Tile = 25;

// Shader texts use CR LF line breaks; "[VP name]" and "[FP name]" open the sections.
const char* const WaveSource = "[VP wave]\r\n"
                               "uniform float Time;\r\n"
                               "attribute float Phase;\r\n"
                               "varying float Light;\r\n"
                               "void main() {\r\n"
                               "    vec4 p = gl_Vertex;\r\n"
                               "    p.y += 6.0 * sin(Time * 2.0 + Phase);\r\n"
                               "    Light = 0.6 + 0.4 * sin(Time * 3.0 + Phase);\r\n"
                               "    gl_Position = gl_ModelViewProjectionMatrix * p;\r\n"
                               "}\r\n"
                               "[FP wave]\r\n"
                               "uniform vec2 Mouse;\r\n"
                               "uniform vec3 Tint;\r\n"
                               "varying float Light;\r\n"
                               "void main() {\r\n"
                               "    float d = distance(gl_FragCoord.xy, Mouse);\r\n"
                               "    float ring = 0.5 + 0.5 * cos(d * 0.08);\r\n"
                               "    gl_FragColor = vec4(Tint * Light * (0.4 + 0.6 * ring), 1.0);\r\n"
                               "}\r\n";

int32_t Program = 0;
int32_t TimeLoc = -1, MouseLoc = -1, TintLoc = -1, PhaseLoc = -1;
int32_t Font = 0;
int32_t Steps = 0;

void Init() {
    // Sources go into the program under construction; Compile links it and hands it to us.
    if (VFP->AddFromMemory(WaveSource, int32_t(std::strlen(WaveSource)), "wave")) Program = VFP->Compile();
    if (Program) {
        TimeLoc = VFP->GetUniform(Program, "Time");
        MouseLoc = VFP->GetUniform(Program, "Mouse");
        TintLoc = VFP->GetUniform(Program, "Tint");
        PhaseLoc = VFP->GetAttrib(Program, "Phase");
    } else {
        // Nothing half-built is kept for the next program.
        VFP->Reset();
    }
    Font = OGL->FontCreate("Sans", 12);
    glClearColor(0.05f, 0.05f, 0.08f, 0);
}

void Update() {
    ++Steps;
    if (Inp->KeyDown(KEY_ESCAPE, false)) Eng->Quit();
}

void DrawTiles(float Time) {
    glBegin(GL_QUADS);
    for (int32_t y = 2; y < Height / Tile - 1; ++y)
        for (int32_t x = 1; x < Width / Tile - 1; ++x) {
            const float phase = float(x) * 0.4f + float(y) * 0.25f;
            // Attribute 0 would be the position itself, and -1 is no attribute at all.
            if (Program && PhaseLoc > 0)
                VFP->Attrib1f(PhaseLoc, phase);
            else if (!Program)
                glColor3f(0.3f + 0.3f * std::sin(Time * 3 + phase), 0.5f, 0.8f);
            const float x0 = float(x * Tile), y0 = float(y * Tile), s = Tile - 3;
            glVertex2f(x0, y0);
            glVertex2f(x0, y0 + s);
            glVertex2f(x0 + s, y0 + s);
            glVertex2f(x0 + s, y0);
        }
    glEnd();
}

void Render() {
    const float time = float(Steps) / 50.0f;
    OGL->Clear(true, true, true);
    OGL->Set2D();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    Tex->Disable(0);

    if (Program) {
        TMouseState mouse{};
        Inp->MouseState(mouse);
        VFP->Enable(Program);
        VFP->Uniform1f(TimeLoc, time);
        // gl_FragCoord counts rows from the bottom, the mouse from the top.
        VFP->Uniform2f(MouseLoc, float(mouse.X), float(Wnd->Height() - mouse.Y));
        VFP->Uniform3f(TintLoc, 0.4f + 0.3f * std::sin(time * 0.7f), 0.7f, 1.0f);
    }
    DrawTiles(time);
    // Text and the other 2D drawing use the fixed-function pipeline again.
    VFP->Disable();

    OGL->TextOut(Font,
                 Program ? "GLSL program: move the mouse over the tiles" : "No shaders here: fixed function",
                 10, 10);
    OGL->TextOut(Font, "Escape quits", 10, 28);
}

void Shutdown() {
    OGL->FontFree(Font);
    // Programs handed out by Compile belong to the caller.
    if (Program) VFP->Free(Program);
}

} // namespace

void GameMain() {
    if (!Wnd->Create("Orvex example: shaders", false)) return;
    Wnd->SetMode(false, Width, Height, 32, 60);
    Init();
    Eng->SetProc(0, Update);
    Eng->SetProc(1, Render);
    Eng->MainLoop(50);
    Shutdown();
}
