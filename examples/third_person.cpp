// Example: a small third-person game. The animated walker (Data/Imported/walker.mxa) walks over a
// textured ground among models of Debian's assimp-testmodels that the build converts with
// orvex-import (a Collada duck, a glTF crate, an OBJ whale and a 3DS rock), one loaded scene
// standing in several places. Arrow keys or W/A/S/D, or a pad's left stick, walk and turn; the
// camera follows; the walker is kept out of what it meets and steps up onto the low platform.
// A click picks the object under the pointer and lights it up. The heads-up text counts the meshes
// drawn and culled in the last frame. Escape quits.
#include <orvex/gl.h>

#include <cmath>
#include <cstdio>
#include <string>

#include <orvex/anim.h>
#include <orvex/camera.h>
#include <orvex/collide.h>
#include <orvex/input.h>
#include <orvex/orvex.h>
#include <orvex/scene.h>
#include <orvex/shapes.h>

namespace {

constexpr int32_t Width = 800, Height = 600, UpdatesPerSecond = 50;
constexpr float Step = 1.0f / UpdatesPerSecond;
constexpr float WalkSpeed = 4;   // units a second
constexpr float TurnSpeed = 150; // degrees a second
constexpr float Gravity = 20;    // units a second, each second
constexpr float Radius = 0.4f;   // of the sphere the walker collides as, its feet at the bottom
constexpr float StepHeight = 0.45f;

// What stands in the world: a loaded scene at a placement. Several may share one scene.
struct TObstacle {
    const char* Name;
    const char* File;
    TPlace Place;
    int32_t Scene = -1;
};
TObstacle Obstacles[] = {
    {"crate", "crate", {{-2.5f, 1, -6}, {0, 0, 0}, 2}},
    {"crate", "crate", {{-4.5f, 1, -6}, {0, 0, 0}, 2}},
    {"crate", "crate", {{4, 1, -4}, {0, 25, 0}, 2}},
    {"duck", "duck", {{0.8f, 0.3f, -11}, {0, -30, 0}, 1.2f}},
    {"whale", "wuson", {{-7, 0, -1}, {0, 60, 0}, 1.5f}},
    {"rock", "rock", {{1, 0, 12}, {0, 0, 0}, 1}},
    {"crate", "crate", {{8, 1, 9}, {0, 10, 0}, 2}},
};
// The low platform the walker steps up onto, a made box.
const TPlace PlatformPlace = {{0, 0.15f, -10}, {0, 0, 0}, 1};

int32_t Ground = -1, Platform = -1, Model = 0, Walker = 0, Walk = -1, Idle = -1, Font = 0;
uint32_t GroundTexture = 0, PlatformTexture = 0;
TVec3 Feet = {0, 0, 0};
float Heading = 0, Fall = 0;
bool Walking = false;
TFollowCamera Follow;
int32_t Picked = -1;

void Init() {
    // Many small meshes: the log's lines need not reach the disk one by one while they load.
    Log->SetFlush(false);
    int32_t models = 0;
    for (TObstacle& obstacle : Obstacles) {
        for (const TObstacle& other : Obstacles)
            if (&other != &obstacle && other.Scene >= 0 && std::string(other.File) == obstacle.File)
                obstacle.Scene = other.Scene;
        if (obstacle.Scene >= 0) continue;
        const std::string file = std::string("Data\\Imported\\third_person\\") + obstacle.File + ".mxss";
        // Smooth normals as the converter wrote them; -1 for a scene that did not load whole.
        obstacle.Scene = TryLoadScene(ASE.Get(), file.c_str(), {true});
        models += obstacle.Scene >= 0;
    }
    Log->SetFlush(true);
    Ground = ShapePlane(ASE.Get(), 80, 80, 16, 4);
    Platform = ShapeBox(ASE.Get(), 4, 0.3f, 4);
    GroundTexture = Tex->LoadFromFile("Data\\Textures\\ground1.jpg", false, true, 0);
    PlatformTexture = Tex->LoadFromFile("Data\\Textures\\Clay.jpg", false, true, 0);
    Model = AnimLoad("Data\\Imported\\walker.mxa");
    Walker = AnimCreate(Model);
    Walk = AnimFindClip(Model, "walk");
    Idle = AnimFindClip(Model, "idle");
    AnimPlay(Walker, Idle, true, 1);
    D3D->SkyLoad("1_");
    Font = OGL->FontCreate("Sans", 12);

    glEnable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
    OGL->LightDefault(GL_LIGHT0);
    OGL->LightColor(GL_LIGHT0, 1.0f, 0.95f, 0.85f);
    const GLfloat ambient[4] = {0.35f, 0.35f, 0.4f, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    const std::string line = "Example : third person among " +
                             std::to_string(sizeof(Obstacles) / sizeof(Obstacles[0])) + " obstacles from " +
                             std::to_string(models) + " models";
    Log->Print(line.c_str());
}

// Moves the walker's sphere by Motion through the platform and every obstacle in turn, each
// taking from the motion what it stops, and onto the ground at y = 0.
void Move(TVec3 Motion) {
    const TSphere body = {{Feet.x, Feet.y + Radius, Feet.z}, Radius};
    bool onGround = false;
    auto through = [&](const TMove& Moved) {
        Motion = {Moved.Position.x - body.Center.x, Moved.Position.y - body.Center.y,
                  Moved.Position.z - body.Center.z};
        onGround = onGround || Moved.OnGround;
    };
    through(MeshSlide(ASE.Get(), Platform, body, Motion, StepHeight, &PlatformPlace));
    for (const TObstacle& obstacle : Obstacles)
        if (obstacle.Scene >= 0)
            through(SceneSlide(ASE.Get(), obstacle.Scene, body, Motion, StepHeight, &obstacle.Place));
    Feet = {body.Center.x + Motion.x, body.Center.y + Motion.y - Radius, body.Center.z + Motion.z};
    if (Feet.y <= 0) Feet.y = 0, onGround = true;
    if (onGround && Fall < 0) Fall = 0;
}

void Update() {
    if (Inp->KeyDown(KEY_ESCAPE, false)) Eng->Quit();
    float turn = 0, ahead = 0;
    if (Inp->KeyDown(KEY_LEFT, false) || Inp->KeyDown(KEY_A, false)) turn -= 1;
    if (Inp->KeyDown(KEY_RIGHT, false) || Inp->KeyDown(KEY_D, false)) turn += 1;
    if (Inp->KeyDown(KEY_UP, false) || Inp->KeyDown(KEY_W, false)) ahead += 1;
    if (Inp->KeyDown(KEY_DOWN, false) || Inp->KeyDown(KEY_S, false)) ahead -= 1;
    for (int32_t pad = 0; pad < PAD_SLOTS; ++pad) {
        turn += InpPadAxis(pad, PAD_LEFTX);
        ahead -= InpPadAxis(pad, PAD_LEFTY);
    }
    turn = std::fmax(-1.0f, std::fmin(turn, 1.0f));
    ahead = std::fmax(-1.0f, std::fmin(ahead, 1.0f));
    Heading += turn * TurnSpeed * Step;
    // Heading 0 looks along -z and grows turning right, as the follow camera counts it.
    const float a = Heading * 3.14159265f / 180;
    Fall -= Gravity * Step;
    Move({std::sin(a) * ahead * WalkSpeed * Step, Fall * Step, -std::cos(a) * ahead * WalkSpeed * Step});

    const bool walking = ahead != 0 || turn != 0;
    if (walking != Walking) AnimCrossFade(Walker, walking ? Walk : Idle, 0.25f, true, 1);
    Walking = walking;
    AnimAdvance(Walker, Step);
    CameraFollow(D3D.Get(), Follow, Feet, Heading, Step);
}

// A click: the nearest obstacle on the ray through the pixel is picked.
void Message(uint32_t Msg, uint32_t, uint32_t LParam) {
    if (Msg != MSG_LBUTTONUP) return;
    const TRay ray = CameraScreenRay(D3D.Get(), float(int16_t(LParam & 0xFFFF)) + 0.5f,
                                     float(int16_t(LParam >> 16)) + 0.5f);
    float nearest = INFINITY;
    Picked = -1;
    for (int32_t i = 0; i < int32_t(sizeof(Obstacles) / sizeof(Obstacles[0])); ++i) {
        THit hit;
        if (RayScene(ASE.Get(), Obstacles[i].Scene, ray, hit, &Obstacles[i].Place) &&
            hit.Distance < nearest) {
            nearest = hit.Distance;
            Picked = i;
        }
    }
    const std::string line =
        std::string("Example : picked ") + (Picked >= 0 ? Obstacles[Picked].Name : "nothing");
    Log->Print(line.c_str());
}

void Render() {
    OGL->Clear(true, true, true);
    CameraApply(D3D.Get());
    // The sky box stands around the camera's eye, wherever it is.
    glDisable(GL_LIGHTING);
    D3D->SkyRender();
    glEnable(GL_LIGHTING);
    OGL->LightPosition(GL_LIGHT0, 20, 40, 30);

    Tex->Enable(GroundTexture, 0);
    ASE->RenderMesh(Ground, true);
    glPushMatrix();
    glTranslatef(PlatformPlace.Position.x, PlatformPlace.Position.y, PlatformPlace.Position.z);
    Tex->Enable(PlatformTexture, 0);
    ASE->RenderMesh(Platform, true);
    glPopMatrix();
    Tex->Disable(0);

    for (int32_t i = 0; i < int32_t(sizeof(Obstacles) / sizeof(Obstacles[0])); ++i) {
        // The picked obstacle is lit in yellow.
        if (i == Picked) OGL->LightColor(GL_LIGHT0, 1.0f, 0.8f, 0.0f);
        RenderScenePlaced(ASE.Get(), Obstacles[i].Scene, Obstacles[i].Place);
        if (i == Picked) OGL->LightColor(GL_LIGHT0, 1.0f, 0.95f, 0.85f);
    }

    // A scene's last material leaves its specular colour behind; the walker has none.
    const GLfloat black[4] = {0, 0, 0, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glPushMatrix();
    glTranslatef(Feet.x, Feet.y, Feet.z);
    // The walker faces +z in its file; heading 0 is -z.
    glRotatef(180 - Heading, 0, 1, 0);
    AnimRender(Walker);
    glPopMatrix();

    OGL->Set2D();
    glDisable(GL_LIGHTING);
    glColor3f(1, 1, 1);
    const TDrawCounts counts = SceneDrawCounts(ASE.Get());
    char line[128];
    std::snprintf(line, sizeof(line), "%d meshes drawn, %d culled  (%d frames a second)", counts.Drawn,
                  counts.Skipped, int(OGL->FPS()));
    OGL->TextOut(Font, line, 10, 10);
    std::snprintf(line, sizeof(line), "Picked: %s", Picked >= 0 ? Obstacles[Picked].Name : "nothing");
    OGL->TextOut(Font, line, 10, 30);
    OGL->TextOut(Font, "Arrows, W/A/S/D or a pad's stick walk; click picks; Escape quits", 10, 50);
    glEnable(GL_LIGHTING);
}

void Shutdown() {
    OGL->FontFree(Font);
    Tex->Unload(GroundTexture);
    Tex->Unload(PlatformTexture);
    AnimUnload(Model);
}

} // namespace

void GameMain() {
    if (!Wnd->Create("Orvex example: third person", false)) return;
    Wnd->SetMode(false, Width, Height, 32, 60);
    Init();
    Eng->SetProc(0, Update);
    Eng->SetProc(1, Render);
    Eng->SetProc(2, ProcPtr(Message));
    Eng->MainLoop(UpdatesPerSecond);
    Eng->SetProc(2, nullptr);
    Shutdown();
}
