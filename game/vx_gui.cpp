// The options and message windows on the engine's one GUI window, the click sound and the music.
// A gamepad works the windows too: up and down move a highlight over the boxes and the OK button,
// A presses the lit one, B closes the window as its close box does.
// The GUI window only ever grows, so each opening empties it first; the skin and the glyph font
// are loaded once, with the first window. Check and radio boxes change inside the window's MouseUp,
// so their effects are found by comparing the boxes before and after it.
#include "vx_gui.h"

#include <orvex/gl.h>

#include <orvex/camera.h>
#include <orvex/gui.h>
#include <orvex/input.h>
#include <orvex/orvex.h>

#include <cmath>
#include <vector>

#include "vx_menu.h"
#include "vx_pad.h"
#include "vx_var.h"

TSettings GameSettings;

namespace {

enum class TWindowKind { None, Options, Message, NewGame };

TWindowKind OpenKind = TWindowKind::None;
bool OpenedInPlay = false; ///< the open window came from the menu called back during play
bool SkinLoaded = false;
int32_t ClickSound = -1;
int32_t ChestSound = -1;
bool MusicPlaying = false;

// The options window's boxes, numbered in the order they are added.
constexpr int32_t CheckFullScreen = 0, CheckMusic = 1, CheckSounds = 2, CheckCount = 3;
// Radio boxes 0 to 2 are the mouse speeds, 3 and 4 the rules.
constexpr int32_t RadioCount = 5;
constexpr int32_t SpeedRadios = 3, RadioWalk = 3;

// What the gamepad's highlight can rest on, in the order up and down go through them, with the
// rectangle it draws (window pixels, from the window's top-left corner).
struct TPadItem {
    enum { Check, Radio, Ok, Yes } Kind;
    int32_t Index;
    int32_t X, Y, W, H;
};
std::vector<TPadItem> PadItems;
size_t PadFocus = 0;
int32_t WinX = 0, WinY = 0;

IGuiWin* Gui() { return GuiWin.Get(); }

// The chest's chime, made here rather than read: two rising bell tones, a fifth apart, as a
// 16-bit mono WAV file of a quarter of a second.
std::vector<uint8_t> ChestChime() {
    constexpr int32_t Rate = 22050, Count = Rate / 4;
    std::vector<uint8_t> wav;
    auto put = [&wav](uint32_t Value, int Bytes) {
        for (int i = 0; i < Bytes; ++i)
            wav.push_back(uint8_t(Value >> (8 * i)));
    };
    auto tag = [&wav](const char* Text) { wav.insert(wav.end(), Text, Text + 4); };
    tag("RIFF");
    put(36 + Count * 2, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4), put(1, 2), put(1, 2), put(Rate, 4), put(Rate * 2, 4), put(2, 2), put(16, 2);
    tag("data");
    put(Count * 2, 4);
    for (int32_t i = 0; i < Count; ++i) {
        const double t = double(i) / Rate, half = Count / 2.0;
        const double pitch = i < half ? 988.0 : 1480.0, since = i < half ? t : t - half / Rate;
        const double value = std::sin(2 * 3.14159265358979 * pitch * since) * std::exp(-since * 18.0) * 0.5;
        put(uint32_t(int32_t(value * 32767) & 0xFFFF), 2);
    }
    return wav;
}

void Print(const char* Text) { Log->Print((std::string("Game    : ") + Text).c_str()); }

// An empty window at the given place, the skin and font loaded the first time.
void OpenWindow(int32_t X, int32_t Y, int32_t W, int32_t H) {
    WinX = X, WinY = Y;
    OpenedInPlay = PlayStarted;
    PadItems.clear();
    GuiClear(Gui());
    if (!SkinLoaded) {
        GuiWin->Init("Data\\Gui\\skin.tga", X, Y, W, H);
        GuiWin->LoadFont();
        SkinLoaded = true;
    } else {
        GuiPlace(Gui(), X, Y, W, H);
    }
}

bool NewGameYes = false; ///< Yes was the answer to the new-game question

void CloseClicked() { GuiSetVisible(Gui(), false); }

void YesClicked() {
    NewGameYes = true;
    GuiSetVisible(Gui(), false);
}

// Saves the settings; a failure is shown in the message window, with the reason.
bool SaveSettingsShown() {
    if (WriteSettings(GameSettings)) return true;
    ShowMessage(("Settings not saved: " + LastWriteFailure()).c_str());
    return false;
}

// After a click or a gamepad press in a window, given the boxes and the window as they were before
// it: a click sound for any change, and the options window's settings follow its boxes.
void TakeChanges(const bool (&Checks)[CheckCount], const bool (&Radios)[RadioCount], bool WasVisible) {
    IGuiWin* gui = Gui();
    // The OK button and the close box hide the window; the boxes change their marks.
    bool changed = WasVisible && !GuiVisible(gui);
    for (int32_t i = 0; i < CheckCount; ++i)
        changed |= Checks[i] != GuiChecked(gui, i);
    for (int32_t i = 0; i < RadioCount; ++i)
        changed |= Radios[i] != GuiRadioChecked(gui, i);
    if (!changed) return;
    PlayClick();
    if (OpenKind != TWindowKind::Options) return;

    if (Checks[CheckSounds] != GuiChecked(gui, CheckSounds))
        GameSettings.Sounds = GuiChecked(gui, CheckSounds);
    if (Checks[CheckMusic] != GuiChecked(gui, CheckMusic)) {
        GameSettings.Music = GuiChecked(gui, CheckMusic);
        ApplyMusic();
    }
    if (Checks[CheckFullScreen] != GuiChecked(gui, CheckFullScreen)) {
        GameSettings.FullScreen = GuiChecked(gui, CheckFullScreen);
        GuiSetChecked(gui, CheckFullScreen, ApplyFullScreen());
        Print(GameSettings.FullScreen ? "Full screen" : "Windowed");
    }
    for (int32_t i = 0; i < SpeedRadios; ++i)
        if (GuiRadioChecked(gui, i)) GameSettings.MouseSpeed = i;
    ApplyMouseSpeed();
    // The rules steer the next New; a game in progress goes on by its own.
    GameSettings.Rules = GuiRadioChecked(gui, RadioWalk + RulesArcade) ? RulesArcade : RulesWalk;
}

// Runs Change on the open window and takes what it changed.
template <typename F> void ChangeWindow(F Change) {
    IGuiWin* gui = Gui();
    bool checks[CheckCount], radios[RadioCount];
    for (int32_t i = 0; i < CheckCount; ++i)
        checks[i] = GuiChecked(gui, i);
    for (int32_t i = 0; i < RadioCount; ++i)
        radios[i] = GuiRadioChecked(gui, i);
    const bool wasVisible = GuiVisible(gui);
    Change(gui);
    TakeChanges(checks, radios, wasVisible);
}

// Up and down move the highlight round the window's items, A presses the lit one, B closes it.
void PadWindow() {
    if (OpenKind == TWindowKind::None || PadItems.empty() || !GuiVisible(Gui())) return;
    const size_t count = PadItems.size();
    if (PadControls.UpPressed) PadFocus = (PadFocus + count - 1) % count;
    if (PadControls.DownPressed) PadFocus = (PadFocus + 1) % count;
    if (PadControls.Back) {
        ChangeWindow([](IGuiWin* gui) { GuiSetVisible(gui, false); });
        return;
    }
    if (!PadControls.Confirm) return;
    const TPadItem item = PadItems[PadFocus];
    ChangeWindow([&item](IGuiWin* gui) {
        switch (item.Kind) {
        case TPadItem::Check: GuiSetChecked(gui, item.Index, !GuiChecked(gui, item.Index)); break;
        case TPadItem::Radio: GuiSetRadio(gui, item.Index); break;
        case TPadItem::Ok: CloseClicked(); break;
        case TPadItem::Yes: YesClicked(); break;
        }
    });
}

} // namespace

void PlayClick() {
    if (GameSettings.Sounds && ClickSound >= 0) Snd->Play(ClickSound, false, 0, 0, 0);
}

void PlayChest() {
    if (GameSettings.Sounds && ChestSound >= 0) Snd->Play(ChestSound, false, 0, 0, 0);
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
    RemoveUnfinishedWrites();
    ReadSettings(GameSettings);
    ClickSound = Snd->Load(ClickSoundFile, 0);
    const std::vector<uint8_t> chime = ChestChime();
    ChestSound = Snd->LoadFromMemory("chest chime", chime.data(), int32_t(chime.size()), 0);
    ApplyMusic();
    ApplyMouseSpeed();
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
    GuiWin->AddText(250, 48, "Rules:");
    const char* rules[2] = {"Walk", "Arcade"};
    for (int32_t n = 0; n < 2; ++n) {
        GuiWin->AddRadio(250, 78 + 30 * n, 2, GameSettings.Rules == n);
        GuiWin->AddText(274, 78 + 30 * n, rules[n]);
    }
    GuiWin->AddButton(300, 258, 104, 28, "OK");
    GuiOnClick(Gui(), 0, CloseClicked);
    for (int32_t i = 0; i < CheckCount; ++i)
        PadItems.push_back({TPadItem::Check, i, 22, 42 + 30 * i, 180, 28});
    // Down the boxes on the left, then the rules beside them, the speeds and OK.
    for (int32_t n = 0; n < 2; ++n)
        PadItems.push_back({TPadItem::Radio, RadioWalk + n, 244, 72 + 30 * n, 120, 28});
    for (int32_t i = 0; i < SpeedRadios; ++i)
        PadItems.push_back({TPadItem::Radio, i, 22 + 120 * i, 170, 100, 28});
    PadItems.push_back({TPadItem::Ok, 0, 294, 252, 116, 40});
    PadFocus = PadItems.size() - 1;
    OpenKind = TWindowKind::Options;
}

void ShowMessage(const char* Text) {
    OpenWindow(250, 300, 420, 140);
    GuiWin->AddText(12, 5, "Vexmire 3D");
    GuiWin->AddText(20, 52, Text);
    GuiWin->AddButton(300, 98, 104, 28, "OK");
    GuiOnClick(Gui(), 0, CloseClicked);
    PadItems.push_back({TPadItem::Ok, 0, 294, 92, 116, 40});
    PadFocus = 0;
    OpenKind = TWindowKind::Message;
}

void AskNewGame() {
    OpenWindow(250, 280, 420, 180);
    GuiWin->AddText(12, 5, "Vexmire 3D");
    GuiWin->AddText(20, 44, "A saved game exists. A new game");
    GuiWin->AddText(20, 70, "replaces it when you quit.");
    GuiWin->AddText(20, 96, "Start a new game?");
    GuiWin->AddButton(180, 138, 104, 28, "Yes");
    GuiWin->AddButton(300, 138, 104, 28, "No");
    GuiOnClick(Gui(), 0, YesClicked);
    GuiOnClick(Gui(), 1, CloseClicked);
    PadItems.push_back({TPadItem::Yes, 0, 174, 132, 116, 40});
    PadItems.push_back({TPadItem::Ok, 0, 294, 132, 116, 40});
    PadFocus = 1; // No: keeping the saved game is the safe answer
    NewGameYes = false;
    OpenKind = TWindowKind::NewGame;
}

bool GuiAskingNewGame() { return OpenKind == TWindowKind::NewGame; }

bool GuiTakeNewGameYes() {
    // Handed over once the window has gone (GuiUpdate saw it close).
    if (OpenKind != TWindowKind::None || !NewGameYes) return false;
    NewGameYes = false;
    return true;
}

bool GuiEnd() { return OpenKind != TWindowKind::Options || WriteSettings(GameSettings); }

bool GuiWindowOpen() { return OpenKind != TWindowKind::None; }

bool GuiOpenedInPlay() { return OpenKind != TWindowKind::None && OpenedInPlay; }

void GuiDismiss() {
    if (OpenKind == TWindowKind::Options) WriteSettings(GameSettings);
    GuiSetVisible(Gui(), false);
    OpenKind = TWindowKind::None;
}

void GuiUpdate() {
    PadWindow();
    if (OpenKind == TWindowKind::None || GuiVisible(Gui())) return;
    const TWindowKind closed = OpenKind;
    OpenKind = TWindowKind::None;
    // A failed write opens the message window in its place; the menu comes back after that one.
    if (closed == TWindowKind::Options && !SaveSettingsShown()) return;
    // Yes starts play (the game takes the answer); the menu has gone already. A window of a game
    // in progress gives the play back.
    if (closed == TWindowKind::NewGame && NewGameYes) return;
    if (!OpenedInPlay) MenuShow();
}

void GuiDraw() {
    if (OpenKind == TWindowKind::None) return;
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    GuiWin->Draw();
    if (InpPadCount() > 0 && PadFocus < PadItems.size() && GuiVisible(Gui())) {
        // The gamepad's highlight, two pixels wide, in the heads-up text's orange.
        const TPadItem& item = PadItems[PadFocus];
        Tex->Disable(0);
        for (int32_t edge = 0; edge < 2; ++edge)
            D2D->Quad(WinX + item.X + edge, WinY + item.Y + edge, item.W - 2 * edge, item.H - 2 * edge,
                      0x0099FF, 255, false, false);
    }
    GuiWin->DrawCursor();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
}

void GuiMessage(uint32_t Msg, uint32_t, uint32_t LParam) {
    if (Msg != MSG_LBUTTONUP || OpenKind == TWindowKind::None) return;
    ChangeWindow([LParam](IGuiWin* gui) {
        gui->MouseUp(static_cast<int16_t>(LParam & 0xFFFF), static_cast<int16_t>(LParam >> 16));
    });
}

void ApplyMouseSpeed() {
    const float speeds[3] = {0.5f, 1.0f, 2.0f};
    const int32_t n = GameSettings.MouseSpeed;
    FlyCameraSetMouseSpeed(D3D.Get(), n >= 0 && n < 3 ? speeds[n] : 1.0f);
}
