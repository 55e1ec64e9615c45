// The options and message windows on the engine's one GUI window, the click sound and the music.
// The GUI window only ever grows, so each opening empties it first; the skin and the glyph font
// are loaded once, with the first window. Check and radio boxes change inside TGuiWin::MouseUp,
// so their effects are found by comparing the boxes before and after it.
#include "vx_gui.h"

#include <GL/gl.h>

#include <orvex/orvex.h>

#include "d3d.h"
#include "vx_menu.h"
#include "win.h"

TSettings GameSettings;

namespace {

enum class TWindowKind { None, Options, Message };

TWindowKind OpenKind = TWindowKind::None;
bool SkinLoaded = false;
int32_t ClickSound = -1;
bool MusicPlaying = false;
// The slow speed keeps the odd counts a halving would lose.
int32_t SlowRestX = 0, SlowRestY = 0;

// The options window's boxes, by index into the window's arrays.
constexpr size_t CheckFullScreen = 0, CheckMusic = 1, CheckSounds = 2;

TGuiWin& Gui() {
    return *static_cast<TGuiWin*>(GuiWin.Get());
}

void Print(const char* Text) {
    Log->Print((std::string("Game    : ") + Text).c_str());
}

// An empty window at the given place, the skin and font loaded the first time.
void OpenWindow(int32_t X, int32_t Y, int32_t W, int32_t H) {
    TGuiWin& gui = Gui();
    gui.Buttons.clear();
    gui.Texts.clear();
    gui.Panels.clear();
    gui.Checks.clear();
    gui.Radios.clear();
    gui.PressHit = {};
    gui.PressSeen = false;
    gui.LeftWasDown = false;
    if (!SkinLoaded) {
        GuiWin->Init("Data\\Gui\\skin.tga", X, Y, W, H);
        GuiWin->LoadFont();
        SkinLoaded = true;
    } else {
        gui.X = X;
        gui.Y = Y;
        gui.Width = W;
        gui.Height = H;
        gui.Visible = true;
    }
}

void CloseClicked(TButton&) {
    Gui().Visible = false;
}

// The fly camera's sums wrap rather than overflow, as the camera's own do.
int32_t Wrapped(int32_t Sum, int32_t Add) {
    return static_cast<int32_t>(static_cast<uint32_t>(Sum) + static_cast<uint32_t>(Add));
}

} // namespace

void PlayClick() {
    if (GameSettings.Sounds && ClickSound >= 0) Snd->Play(ClickSound, false, 0, 0, 0);
}

void ApplyMusic() {
    if (GameSettings.Music && !MusicPlaying) {
        MusicPlaying = Snd->MusicPlay(MusicFile, true) == 0;
    } else if (!GameSettings.Music && MusicPlaying) {
        Snd->MusicStop();
        MusicPlaying = false;
    }
}

bool ApplyFullScreen() {
    if (!Wnd->SetMode(GameSettings.FullScreen, 1024, 768, 32, 100)) GameSettings.FullScreen = false;
    return GameSettings.FullScreen;
}

void GuiLoad() {
    ReadSettings(GameSettings);
    ClickSound = Snd->Load(ClickSoundFile, 0);
    ApplyMusic();
    if (GameSettings.FullScreen) ApplyFullScreen();
}

void OpenOptions() {
    OpenWindow(250, 180, 420, 300);
    GuiWin->AddText(12, 5, "Options");
    GuiWin->AddCheck(28, 48, GameSettings.FullScreen);
    GuiWin->AddText(52, 48, "Full screen");
    GuiWin->AddCheck(28, 78, GameSettings.Music);
    GuiWin->AddText(52, 78, "Music");
    GuiWin->AddCheck(28, 108, GameSettings.Sounds);
    GuiWin->AddText(52, 108, "Sound effects");
    GuiWin->AddText(28, 146, "Fly camera mouse speed");
    const char* speeds[3] = {"Slow", "Normal", "Fast"};
    for (int32_t n = 0; n < 3; ++n) {
        GuiWin->AddRadio(28 + 120 * n, 176, 1, GameSettings.MouseSpeed == n);
        GuiWin->AddText(52 + 120 * n, 176, speeds[n]);
    }
    GuiWin->AddButton(300, 258, 104, 28, "OK");
    Gui().Buttons[0].OnClick = CloseClicked;
    OpenKind = TWindowKind::Options;
}

void ShowMessage(const char* Text) {
    OpenWindow(250, 300, 420, 140);
    GuiWin->AddText(12, 5, "Vexmire 3D");
    GuiWin->AddText(20, 52, Text);
    GuiWin->AddButton(300, 98, 104, 28, "OK");
    Gui().Buttons[0].OnClick = CloseClicked;
    OpenKind = TWindowKind::Message;
}

bool GuiWindowOpen() {
    return OpenKind != TWindowKind::None;
}

void GuiDismiss() {
    if (OpenKind == TWindowKind::Options) WriteSettings(GameSettings);
    Gui().Visible = false;
    OpenKind = TWindowKind::None;
}

void GuiUpdate() {
    if (OpenKind == TWindowKind::None || Gui().Visible) return;
    if (OpenKind == TWindowKind::Options) WriteSettings(GameSettings);
    OpenKind = TWindowKind::None;
    MenuShow();
}

void GuiDraw() {
    if (OpenKind == TWindowKind::None) return;
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    GuiWin->Draw();
    GuiWin->DrawCursor();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
}

void GuiMessage(uint32_t Msg, uint32_t, uint32_t LParam) {
    if (Msg != MSG_LBUTTONUP || OpenKind == TWindowKind::None) return;
    TGuiWin& gui = Gui();
    const std::vector<TGuiCheck> checks = gui.Checks;
    const std::vector<TGuiRadio> radios = gui.Radios;
    const bool wasVisible = gui.Visible;
    GuiWin->MouseUp(static_cast<int16_t>(LParam & 0xFFFF), static_cast<int16_t>(LParam >> 16));

    // The OK button and the close box hide the window; the boxes change their marks.
    bool changed = wasVisible && !gui.Visible;
    for (size_t i = 0; i < checks.size(); ++i)
        changed |= checks[i].Checked != gui.Checks[i].Checked;
    for (size_t i = 0; i < radios.size(); ++i)
        changed |= radios[i].Checked != gui.Radios[i].Checked;
    if (!changed) return;
    PlayClick();
    if (OpenKind != TWindowKind::Options || checks.size() < 3) return;

    if (checks[CheckSounds].Checked != gui.Checks[CheckSounds].Checked)
        GameSettings.Sounds = gui.Checks[CheckSounds].Checked;
    if (checks[CheckMusic].Checked != gui.Checks[CheckMusic].Checked) {
        GameSettings.Music = gui.Checks[CheckMusic].Checked;
        ApplyMusic();
    }
    if (checks[CheckFullScreen].Checked != gui.Checks[CheckFullScreen].Checked) {
        GameSettings.FullScreen = gui.Checks[CheckFullScreen].Checked;
        gui.Checks[CheckFullScreen].Checked = ApplyFullScreen();
        Print(GameSettings.FullScreen ? "Full screen" : "Windowed");
    }
    for (size_t i = 0; i < gui.Radios.size(); ++i)
        if (gui.Radios[i].Checked) GameSettings.MouseSpeed = static_cast<int32_t>(i);
}

void ScaleFlyCamera() {
    if (GameSettings.MouseSpeed == MouseNormal) return;
    auto& d3d = *static_cast<TD3D*>(D3D.Get());
    // FlyCamera has added this pass's movement once; add it again, or take half of it back.
    if (GameSettings.MouseSpeed == MouseFast) {
        d3d.MouseX = Wrapped(d3d.MouseX, d3d.Mouse.X);
        d3d.MouseY = Wrapped(d3d.MouseY, d3d.Mouse.Y);
    } else {
        SlowRestX += d3d.Mouse.X;
        SlowRestY += d3d.Mouse.Y;
        const int32_t halfX = SlowRestX / 2, halfY = SlowRestY / 2;
        SlowRestX -= halfX * 2;
        SlowRestY -= halfY * 2;
        d3d.MouseX = Wrapped(d3d.MouseX, halfX - d3d.Mouse.X);
        d3d.MouseY = Wrapped(d3d.MouseY, halfY - d3d.Mouse.Y);
    }
    d3d.Angle.y = static_cast<float>(d3d.MouseX) / 10.0f;
    d3d.Angle.x = static_cast<float>(d3d.MouseY) / 10.0f;
    d3d.ApplyCamera(d3d.Pos.x, d3d.Pos.y, d3d.Pos.z, d3d.Angle.x, d3d.Angle.y, d3d.Angle.z);
}
