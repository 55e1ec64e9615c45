// Example: an animated character. The build converts content/models/walker.gltf (a skinned figure
// on five bones with the clips "idle" and "walk") with orvex-import into Data/Imported/walker.mxa;
// this program plays it, cross-fading between the two clips on Space or a pad's A button, with a
// sword held in its hand (drawn at the arm bone's placed transform). Escape quits.
#include <orvex/gl.h>

#include <cstdio>
#include <string>

#include <orvex/anim.h>
#include <orvex/input.h>
#include <orvex/orvex.h>

namespace {

constexpr int32_t Width = 800, Height = 600, UpdatesPerSecond = 50;
constexpr float FadeSeconds = 0.4f;

int32_t Model = 0, Walker = 0, Hand = -1, Idle = -1, Walk = -1, Font = 0;
bool Walking = true;

void Init() {
    // The model, its character and its textures stay until the engine shuts down.
    Model = AnimLoad("Data\\Imported\\walker.mxa");
    Walker = AnimCreate(Model);
    Hand = AnimFindBone(Model, "arm");
    Idle = AnimFindClip(Model, "idle");
    Walk = AnimFindClip(Model, "walk");
    AnimPlay(Walker, Walk, true, 1);
    Font = OGL->FontCreate("Sans", 12);

    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT1);
    OGL->LightDefault(GL_LIGHT1);
    OGL->LightColor(GL_LIGHT1, 1.0f, 0.95f, 0.85f);
    const GLfloat ambient[4] = {0.35f, 0.35f, 0.4f, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glEnable(GL_NORMALIZE);
    glClearColor(0.12f, 0.14f, 0.2f, 0);
    const std::string line = "Example : walker with " + std::to_string(AnimClipCount(Model)) + " clips";
    Log->Print(line.c_str());
}

void Update() {
    bool toggle = false;
    while (InpKeyPressed(KEY_SPACE))
        toggle = !toggle;
    for (int32_t pad = 0; pad < PAD_SLOTS; ++pad)
        while (InpPadPressed(pad, PAD_A))
            toggle = !toggle;
    if (toggle) {
        Walking = !Walking;
        AnimCrossFade(Walker, Walking ? Walk : Idle, FadeSeconds, true, 1);
        Log->Print(Walking ? "Example : cross-fade to walk" : "Example : cross-fade to idle");
    }
    AnimAdvance(Walker, 1.0f / UpdatesPerSecond);
    if (Inp->KeyDown(KEY_ESCAPE, false)) Eng->Quit();
}

// A sword held forward from the fist: a long thin box along +z.
void DrawSword() {
    const float blade[2][3] = {{-0.025f, -0.025f, -0.08f}, {0.025f, 0.025f, 0.7f}};
    GLfloat steel[4] = {0.8f, 0.82f, 0.9f, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, steel);
    // Where colour material is on, the current colour stands for the material.
    glColor3fv(steel);
    glBegin(GL_QUADS);
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            float n[3] = {0, 0, 0};
            n[axis] = side ? 1.0f : -1.0f;
            glNormal3fv(n);
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            for (int corner = 0; corner < 4; ++corner) {
                float p[3];
                p[axis] = blade[side][axis];
                p[u] = blade[corner == 1 || corner == 2][u];
                p[v] = blade[corner >= 2][v];
                glVertex3fv(p);
            }
        }
    glEnd();
}

void Render() {
    OGL->Clear(true, true, true);
    OGL->Set3D(40, 0.1f, 100);
    glLoadIdentity();
    glTranslatef(0, -1.1f, -4.2f);
    glRotatef(15, 1, 0, 0);
    glRotatef(-35, 0, 1, 0);
    OGL->LightPosition(GL_LIGHT1, 3, 5, 4);

    glDisable(GL_LIGHTING);
    glColor3f(0.3f, 0.35f, 0.45f);
    glBegin(GL_LINES);
    for (int i = -4; i <= 4; ++i) {
        glVertex3f(float(i) * 0.5f, 0, -2);
        glVertex3f(float(i) * 0.5f, 0, 2);
        glVertex3f(-2, 0, float(i) * 0.5f);
        glVertex3f(2, 0, float(i) * 0.5f);
    }
    glEnd();
    glEnable(GL_LIGHTING);

    AnimRender(Walker);
    float hand[16];
    if (AnimBoneMatrix(Walker, Hand, hand)) {
        glPushMatrix();
        glMultMatrixf(hand);
        // The arm's bone sits at the shoulder, in the model's own axes (y up); the fist is half a
        // unit down the arm.
        glTranslatef(0, -0.5f, 0);
        DrawSword();
        glPopMatrix();
    }

    OGL->Set2D();
    glDisable(GL_LIGHTING);
    glColor3f(1, 1, 1);
    char line[96];
    std::snprintf(line, sizeof(line), "%s, %.2f s  (%d frames a second)", Walking ? "walk" : "idle",
                  double(AnimTime(Walker)), int(OGL->FPS()));
    OGL->TextOut(Font, line, 10, 10);
    OGL->TextOut(Font, "Space or pad A: walk / idle (cross-fade)   Escape quits", 10, 30);
    glEnable(GL_LIGHTING);
}

void Shutdown() {
    OGL->FontFree(Font);
    AnimUnload(Model);
}

} // namespace

void GameMain() {
    if (!Wnd->Create("Orvex example: animated character", false)) return;
    Wnd->SetMode(false, Width, Height, 32, 60);
    Init();
    Eng->SetProc(0, Update);
    Eng->SetProc(1, Render);
    Eng->MainLoop(UpdatesPerSecond);
    Shutdown();
}
