// The game's start-up loads and its update and render procedures. The update drives the menu and
// its load, save and options actions, the hero, the camera toggle and screenshots; the render draws
// the level, the hero, the heads-up text, the menu and the game's windows, then saves a screenshot
// asked for with F. Depends on the other game units.
#include "vx_main.h"

#include <orvex/gl.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include <orvex/camera.h>
#include <orvex/input.h>
#include <orvex/orvex.h>

#include "vx_3d.h"
#include "vx_batch.h"
#include "vx_cam.h"
#include "vx_game.h"
#include "vx_gui.h"
#include "vx_menu.h"
#include "vx_pad.h"
#include "vx_save.h"
#include "vx_shot.h"
#include "vx_var.h"

int32_t FlyMode = 0;

namespace {

/// The fly camera's turn in an update with the right stick at its stop (100 degrees a second).
constexpr float PadTurnDegrees = 2.0f;

bool ScreenShotPending = false; ///< F was pressed: save the next frame once it is drawn

// Saves the window under the first free screenshot name, so no earlier one is overwritten; in the
// user's state folder when the working folder cannot be written.
void SaveScreenShot() {
    std::string folder, reason, name;
    if (!ScreenShotFolder(folder, reason))
        Log->Print(("Game    : Screenshot not saved: " + reason).c_str());
    else if (!NextScreenShotName(folder, name))
        Log->Print(
            ("Game    : Screenshot not saved: every name from screenshot0001.bmp to screenshot9999.bmp "
             "is taken" +
             (folder.empty() ? std::string() : " in " + folder))
                .c_str());
    else if (OGL->ScreenShot(name.c_str()))
        Log->Print(("Game    : Screenshot saved to " + name +
                    (folder.empty() ? std::string() : " (the working folder cannot be written)"))
                       .c_str());
    else
        Log->Print(("Game    : Screenshot not saved: " + name).c_str());
}

// One heads-up line. The texts are built in a buffer on the stack: every frame draws seven of
// them, and strings long enough to need the heap ("X heroy 6.90000009536743") would allocate in
// every frame.
void HudLine(int32_t X, int32_t Y, const char* Label, const char* Value, uint32_t Color) {
    char text[64];
    std::snprintf(text, sizeof(text), "%s%s", Label, Value);
    D2D->TextOut(GameFont, X, Y, text, Color, 255, 1.0, 1);
}

void HudInt(int32_t X, int32_t Y, const char* Label, int32_t Value, uint32_t Color) {
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%d", static_cast<int>(Value));
    HudLine(X, Y, Label, digits, Color);
}

// FloatToStr's text, kept while the value stays the same: the hero stands still in most frames.
struct TFloatText {
    float Value = 0.0f;
    bool Valid = false;
    std::string Text;

    const char* Of(float V) {
        if (!Valid || std::memcmp(&V, &Value, sizeof(V)) != 0) {
            Text = FloatToStr(V);
            Value = V;
            Valid = true;
        }
        return Text.c_str();
    }
};
TFloatText HeroXText, HeroYText;
void WalkHud();
void ArcadeHud();

// The walk's saved game on its level; false when the level file is refused (LevelRefused) or
// the save does not fit the level.
bool LoadWalkGame(const TSavedGame& saved, bool& LevelRefused) {
    // The level on the screen stays when the save is refused (the start-up one, or the game in
    // progress when Load was chosen during play).
    uint8_t cells[sizeof(LevelCells)];
    std::memcpy(cells, LevelCells, sizeof(cells));
    const float heroX = HeroX, heroY = HeroY;
    if (!LoadLevel(("Data\\Levels\\l" + std::to_string(saved.Level)).c_str())) {
        LevelRefused = true;
        return false;
    }
    // LoadLevel put the hero on the level's start cell.
    if (!HeroCanReach(HeroY, saved.HeroY)) {
        std::memcpy(LevelCells, cells, sizeof(cells));
        HeroX = heroX, HeroY = heroY;
        LogSavedGameDamaged();
        return false;
    }
    HeroX = saved.HeroX;
    HeroY = saved.HeroY;
    return true;
}

// Play from the saved game, or a word that there is none and the menu again. A hero where play on
// its level cannot take it (below the ground, above the highest ladder) makes the save damaged.
void LoadGame() {
    TSavedGame saved;
    if (!ReadSavedGame(saved)) {
        ShowMessage("No saved game yet");
        return;
    }
    // A game in progress when Load was chosen goes on when the save cannot be played.
    bool levelRefused = false;
    const bool loaded = saved.Arcade ? ArcadeResume(saved, levelRefused) : LoadWalkGame(saved, levelRefused);
    if (!loaded) {
        ShowMessage(levelRefused ? ((saved.Arcade ? "Arcade level " : "Level ") +
                                    std::to_string(saved.Level) + " is damaged: see XLOG.txt")
                                       .c_str()
                                 : "No saved game yet");
        return;
    }
    PlayRules = saved.Arcade ? RulesArcade : RulesWalk;
    HeroVisible = true;
    LevelSwitchPending = false;
    NewClicked = true;
    PlayStarted = true;
    FlyMode = saved.FlyMode;
    if (saved.FlyViewSaved)
        FlyCameraSetView(D3D.Get(), {saved.FlyX, saved.FlyY, saved.FlyZ, saved.FlyYaw, saved.FlyPitch});
    Log->Print(("Game    : Game loaded from " + SavedGamePath()).c_str());
}

// The walk's saved game on its level; false, with the message shown, when it cannot be played.
} // namespace

void UseLocaleNumbers() { std::setlocale(LC_NUMERIC, ""); }

std::string HeroCoordinateText(float V) { return TFloatText().Of(V); }

void GameLoad() {
    ForgetLevelBatches();
    GameFont = D2D->FontLoad("Data\\Fonts\\bb.fon");
    D3D->SkyLoad("1_");
    SetupGameLights();
    Tex->SetColorKey(0xFF00FF);

    TexNew = Tex->LoadFromFile("Data\\Button\\new.bmp", false, true, 0);
    TexSave = Tex->LoadFromFile("Data\\Button\\save.bmp", false, true, 0);
    TexLoad = Tex->LoadFromFile("Data\\Button\\load.bmp", false, true, 0);
    TexOptions = Tex->LoadFromFile("Data\\Button\\options.bmp", false, true, 0);
    TexExit = Tex->LoadFromFile("Data\\Button\\exit.bmp", false, true, 0);
    TexNewOn = Tex->LoadFromFile("Data\\Button\\new_on.bmp", false, true, 0);
    TexSaveOn = Tex->LoadFromFile("Data\\Button\\save_on.bmp", false, true, 0);
    TexLoadOn = Tex->LoadFromFile("Data\\Button\\load_on.bmp", false, true, 0);
    TexOptionsOn = Tex->LoadFromFile("Data\\Button\\options_on.bmp", false, true, 0);
    TexExitOn = Tex->LoadFromFile("Data\\Button\\exit_on.bmp", false, true, 0);
    TexClay = Tex->LoadFromFile("Data\\Textures\\Clay.jpg", false, true, 0);
    TexBrick = Tex->LoadFromFile("Data\\textures\\Brick01.jpg", false, true, 0);
    MeshLadder = ASE->LoadMesh("Data\\Mesh\\lest\\Plane.mxs", false);
    MeshRope = ASE->LoadMesh("Data\\Mesh\\kanat\\kanat.mxs", false);
    MeshChest = ASE->LoadMesh("Data\\Mesh\\sunduk1\\box.mxs", false);
    MeshHero = ASE->LoadMesh("Data\\Mesh\\chel\\chel.mxs", false);
    TexGold = Tex->LoadFromFile("Data\\Mesh\\sunduk1\\Gold Bar.bmp", false, true, 0);
    TexFrame = Tex->LoadFromFile("Data\\Textures\\brick03.jpg", false, true, 0);
    TexBackdrop = Tex->LoadFromFile("Data\\Textures\\ground1.jpg", false, true, 0);
    LoadLevel("Data\\Levels\\l0");
    GuiLoad();
    ReadBestTimes(BestTimes);
}

void GameMessage(uint32_t Msg, uint32_t WParam, uint32_t LParam) { GuiMessage(Msg, WParam, LParam); }

bool GameQuit() {
    bool saved = GuiEnd();
    // Play in progress (after "new" or "load") is kept for the next "load".
    if (NewClicked) {
        const TFlyView fly = FlyCameraView(D3D.Get());
        TSavedGame game = PlayRules == RulesArcade ? ArcadeSavedGame() : TSavedGame();
        if (PlayRules != RulesArcade) game.Level = PlayableLevels, game.HeroX = HeroX, game.HeroY = HeroY;
        game.FlyMode = FlyMode;
        game.FlyViewSaved = true;
        game.FlyX = fly.X, game.FlyY = fly.Y, game.FlyZ = fly.Z, game.FlyYaw = fly.Yaw,
        game.FlyPitch = fly.Pitch;
        saved = WriteSavedGame(game) && saved;
    }
    return saved;
}

void GameUpdate() {
    GameFPS = OGL->FPS();
    PadUpdate();
    // Start, or M, calls the menu back over a game in progress and sends it away again (its exit
    // ends the game, saved); not while one of the windows is open. M is asked about in every
    // update, so that a press made before play is not taken later.
    const bool menuKey = InpKeyPressed(KEY_M);
    if ((PadControls.Menu || menuKey) && NewClicked && !GuiWindowOpen()) MenuToggle();
    MenuUpdate();
    // "new" over a saved game asks first: the game would replace it on quitting. The menu's
    // press lasts several updates; while the question is open they change nothing.
    if (GuiTakeNewGameYes()) {
        NewClicked = true;
        LevelSwitchPending = true;
        PlayStarted = true;
    }
    if (NewClicked && !PlayStarted) {
        if (GuiAskingNewGame() || SavedGameExists()) {
            if (!GuiAskingNewGame()) AskNewGame();
            NewClicked = false;
            LevelSwitchPending = false;
        } else {
            PlayStarted = true;
        }
    }
    if (NewClicked) {
        // A window opened from the menu before play goes; one opened during play stays.
        if (GuiWindowOpen() && !GuiOpenedInPlay()) GuiDismiss();
        HeroUpdate();
    }
    // While one of the windows is open, the leaving menu's further clicks on these do nothing.
    // Load during play goes back to the saved game, as New starts the level again.
    if (LoadClicked) {
        LoadClicked = false;
        if (!GuiWindowOpen()) LoadGame();
    }
    if (SaveClicked) {
        SaveClicked = false;
        if (!GuiWindowOpen()) ShowMessage("The game is saved when you quit a game in progress");
    }
    if (OptionsClicked) {
        OptionsClicked = false;
        if (!GuiWindowOpen()) OpenOptions();
    }
    GuiUpdate();
    if (ExitClicked) Eng->Quit();
    // Q and F act once per press, whatever else is held (IInp's one-shot latch is shared by all keys);
    // a gamepad's Y switches the camera too, and its right stick turns the fly camera.
    const bool cameraKey = InpKeyPressed(KEY_Q);
    if (cameraKey || PadControls.Camera) FlyMode = FlyMode > 0 ? 0 : 1;
    if (InpKeyPressed(KEY_F)) ScreenShotPending = true;
    if (PadControls.TurnX != 0 || PadControls.TurnY != 0)
        FlyCameraTurn(D3D.Get(), PadControls.TurnX * PadTurnDegrees, PadControls.TurnY * PadTurnDegrees);
}

void GameRender() { GameRenderWith(DrawWorld); }

void GameRenderWith(void (*World)()) {
    OGL->Clear(true, true, true);
    OGL->Set3D(45, 0.1f, 1000);
    D3D->FlyCamera();
    if (FlyMode == 0) FixedCamera();
    glTranslatef(0, 0, -30);
    World();

    OGL->Set2D();
    constexpr uint32_t Green = 0x009900;
    HudInt(5, 5, "FPS ", GameFPS, Green);
    if (NewClicked && PlayRules == RulesArcade) {
        ArcadeHud();
    } else {
        WalkHud();
    }
    if (MenuVisible) MenuDraw();
    GuiDraw();
    if (ScreenShotPending) {
        ScreenShotPending = false;
        SaveScreenShot();
    }
}

namespace {

void WalkHud() {
    constexpr uint32_t Orange = 0x0099FF;
    HudLine(5, 25, "Q - 3D Camera", "", Orange);
    HudLine(5, 55, "F - ScreenShot", "", Orange);
    HudLine(5, 75, "X heroy ", HeroXText.Of(HeroX), Orange);
    HudLine(5, 95, "Y heroy ", HeroYText.Of(HeroY), Orange);
    HudInt(350, 75, "X heroy ", RoundCell(HeroX), Orange);
    HudInt(350, 95, "Y heroy ", RoundCell(HeroY), Orange);
}

// The arcade game's heads-up text in words, and over the play the message of a level finished.
void ArcadeHud() {
    constexpr uint32_t Orange = 0x0099FF, Gold = 0x33CCFF;
    char text[96];
    std::snprintf(text, sizeof(text), "Level %d of %d", int(Arcade.Level), int(ArcadeLevels));
    HudLine(5, 25, text, "", Orange);
    std::snprintf(text, sizeof(text), "Chests collected: %d of %d", int(Arcade.Chests), int(Arcade.Total));
    HudLine(5, 45, text, "", Gold);
    const int32_t best = BestTimes.Ms[Arcade.Level];
    std::snprintf(text, sizeof(text), "Time %s   Best %s", ArcadeTimeText(ArcadeMs(Arcade.Updates)).c_str(),
                  best > 0 ? ArcadeTimeText(best).c_str() : "none yet");
    HudLine(5, 65, text, "", Orange);
    std::snprintf(text, sizeof(text), "Hero in column %d, row %d", int(ArcadeColumn(Arcade.Hero)),
                  int(ArcadeRow(Arcade.Hero)));
    HudLine(5, 85, text, "", Orange);
    HudLine(5, 105, "Down lets go of a rope   Q camera   F screenshot   M menu", "", Orange);
    if (Arcade.Banner <= 0) return;
    std::snprintf(text, sizeof(text), "Level %d finished in %s", int(Arcade.FinishedLevel),
                  ArcadeTimeText(Arcade.FinishedMs).c_str());
    D2D->TextOut(GameFont, 330, 330, text, Gold, 255, 2.0, 1);
    const int32_t levelBest = BestTimes.Ms[Arcade.FinishedLevel];
    if (Arcade.AllDone)
        std::snprintf(text, sizeof(text), "Best time %s. Every level is done: back to the menu",
                      ArcadeTimeText(levelBest).c_str());
    else
        std::snprintf(text, sizeof(text), "Best time %s. Next: level %d", ArcadeTimeText(levelBest).c_str(),
                      int(Arcade.Level));
    D2D->TextOut(GameFont, 330, 380, text, Orange, 255, 1.0, 1);
}

} // namespace
