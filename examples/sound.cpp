// Example: positioned sound and music. A chime loops from a source that circles the listener, so
// its pan and volume follow it round; Left/Right move the listener, Space plays one more chime
// where the source is, and a short piece of music loops underneath. The screen shows the scene
// from above with the channel and positions. Reads Data/ from the working folder; Escape quits.
#include <orvex/gl.h>

#include <cmath>
#include <cstdio>

#include <orvex/orvex.h>

namespace {

constexpr int32_t Width = 800, Height = 600;
constexpr float Radius = 20;    // the source's circle round the origin, in world units
constexpr float PixelsPer = 10; // world units to pixels on the screen
constexpr int32_t CentreX = Width / 2, CentreY = Height / 2 + 20;

int32_t Chime = -1;
int32_t Channel = -1;
int32_t MusicResult = -1;
int32_t Font = 0;
float Angle = 0;
float ListenerX = 0;
float SourceX = 0, SourceZ = -Radius;

void Init() {
    // -1 when the file is missing or damaged, or when there is no audio device; the log says which.
    Chime = Snd->Load("Data\\Sounds\\chime.wav", 1);
    Snd->SetListenerPosition(ListenerX, 0, 0);
    Snd->SetListenerOrientation(0, 0, -1, 0, 1, 0); // facing -z, up +y
    if (Chime >= 0) Channel = Snd->Play(Chime, true, SourceX, 0, SourceZ);
    // 0 when it plays; see README for the other codes.
    MusicResult = Snd->MusicPlay("Data\\Music\\loop.wav", true);
    char line[96];
    std::snprintf(line, sizeof(line), "Example : chime on channel %d, music started with result %d", Channel,
                  MusicResult);
    Log->Print(line);
    Font = OGL->FontCreate("Sans", 14);
}

void Update() {
    if (Inp->KeyDown(KEY_ESCAPE, false)) Eng->Quit();
    // The source goes round once every eight seconds (the update runs 50 times a second).
    Angle += 2 * 3.14159265f / 400;
    if (Angle > 2 * 3.14159265f) Angle -= 2 * 3.14159265f;
    SourceX = Radius * std::sin(Angle);
    SourceZ = -Radius * std::cos(Angle);
    if (Channel >= 0) Snd->SetPosition(Channel, SourceX, 0, SourceZ);

    if (Inp->KeyDown(KEY_LEFT, false)) ListenerX -= 0.5f;
    if (Inp->KeyDown(KEY_RIGHT, false)) ListenerX += 0.5f;
    Snd->SetListenerPosition(ListenerX, 0, 0);
    // A second play of a playing sound takes a channel of its own, released 3 s after it ends.
    if (Chime >= 0 && Inp->KeyDown(KEY_SPACE, true)) Snd->Play(Chime, false, SourceX, 0, SourceZ);
}

void Render() {
    OGL->Clear(true, true, true);
    OGL->Set2D();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    D2D->GradientQuad(0, 0, Width, Height, 0x302010, 0x100804, 0x100804, 0x302010, 255); // top to bottom

    // Seen from above: x to the right, -z (the listener's front) up the screen.
    const int32_t radius = int32_t(Radius * PixelsPer);
    D2D->Circle(CentreX, CentreY, radius, radius, 64, 0x806040, 255);
    const int32_t lx = CentreX + int32_t(ListenerX * PixelsPer);
    D2D->Quad(lx - 8, CentreY - 8, 16, 16, 0x40FF40, 255, true, false); // colours are 0x00BBGGRR
    D2D->Line(lx, CentreY, lx, CentreY - 24, 0x40FF40, 255, 2.0f, true);
    const int32_t sx = CentreX + int32_t(SourceX * PixelsPer), sy = CentreY + int32_t(SourceZ * PixelsPer);
    D2D->Circle(sx, sy, 10, 10, 24, 0x30C0FF, 255);

    glColor3f(1, 1, 1);
    char line[128];
    if (Channel >= 0)
        std::snprintf(line, sizeof(line), "chime.wav looping on channel %d at x %.1f z %.1f", Channel,
                      SourceX, SourceZ);
    else
        std::snprintf(line, sizeof(line), "no chime: see XLOG.txt");
    OGL->TextOut(Font, line, 10, 10);
    std::snprintf(line, sizeof(line), "listener at x %.1f (Left/Right), Space plays a chime", ListenerX);
    OGL->TextOut(Font, line, 10, 30);
    std::snprintf(line, sizeof(line), "music loop.wav: %s", MusicResult == 0 ? "looping" : "not playing");
    OGL->TextOut(Font, line, 10, 50);
    OGL->TextOut(Font, "Escape quits", 10, 70);
}

void Shutdown() {
    OGL->FontFree(Font);
    Snd->MusicStop();
    Snd->Stop(-1);
    if (Chime >= 0 && Snd->Free(Chime)) Log->Print("Example : chime stopped and freed, music stopped");
}

} // namespace

void GameMain() {
    if (!Wnd->Create("Orvex example: sound", false)) return;
    Wnd->SetMode(false, Width, Height, 32, 60);
    Init();
    Eng->SetProc(0, Update);
    Eng->SetProc(1, Render);
    Eng->MainLoop(50);
    Shutdown();
}
