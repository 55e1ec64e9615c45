// Vexmire 3D: the game program. Opens the window, loads the font, sky, buttons, textures, meshes
// and the start-up level, and runs the main loop at 50 updates a second. The update procedure
// drives the menu, the hero, the camera toggle and screenshots; the render procedure draws the
// level, the hero, the heads-up text and the menu.
#include <GL/gl.h>

#include <string>

#include <orvex/orvex.h>

#include "vx_3d.h"
#include "vx_cam.h"
#include "vx_game.h"
#include "vx_menu.h"
#include "vx_var.h"

namespace {

int32_t FlyMode = 0;
bool ScreenShotKeyWasDown = false;
bool ScreenShotPending = false; ///< F was pressed: save the next frame once it is drawn

// Saves the window as the first free "screenshotNNNN.bmp", so no earlier one is overwritten.
void SaveScreenShot() {
    for (int32_t n = 1; n <= 9999; ++n) {
        std::string number = IntToStr(n);
        std::string name = "screenshot" + std::string(4 - number.size(), '0') + number + ".bmp";
        TFileHandle existing = FileOpen(name.c_str(), false);
        if (FileValid(existing)) {
            FileClose(existing);
            continue;
        }
        if (OGL->ScreenShot(name.c_str()))
            Log->Print(("Game    : Screenshot saved to " + name).c_str());
        else
            Log->Print(("Game    : Screenshot not saved: " + name).c_str());
        return;
    }
}

void GameUpdate() {
    GameFPS = OGL->FPS();
    MenuUpdate();
    if (NewClicked) HeroUpdate();
    if (LoadClicked) LoadClicked = false;
    if (SaveClicked) SaveClicked = false;
    if (OptionsClicked) OptionsClicked = false;
    if (ExitClicked) Eng->Quit();
    if (Inp->KeyDown(KEY_Q, true)) FlyMode = FlyMode > 0 ? 0 : 1;
    // F saves a screenshot once per press. The edge is tracked here rather than with the
    // one-shot query, whose single latch Q already uses.
    const bool screenShotKeyDown = Inp->KeyDown(KEY_F, false);
    if (screenShotKeyDown && !ScreenShotKeyWasDown) ScreenShotPending = true;
    ScreenShotKeyWasDown = screenShotKeyDown;
}

void HudLine(int32_t X, int32_t Y, const std::string& Text, uint32_t Color) {
    D2D->TextOut(GameFont, X, Y, Text.c_str(), Color, 255, 1.0, 1);
}

void GameRender() {
    OGL->Clear(true, true, true);
    OGL->Set3D(45, 0.1f, 1000);
    D3D->FlyCamera();
    if (FlyMode == 0) FixedCamera();
    glTranslatef(0, 0, -30);
    D3D->SkyRender();
    DrawLevel();
    if (HeroVisible) DrawHero();

    OGL->Set2D();
    constexpr uint32_t Green = 0x009900, Orange = 0x0099FF;
    HudLine(5, 5, "FPS " + IntToStr(GameFPS), Green);
    HudLine(5, 25, "Q - 3D Camera", Orange);
    HudLine(5, 55, "F - ScreenShot", Orange);
    HudLine(5, 75, "X heroy " + FloatToStr(HeroX), Orange);
    HudLine(5, 95, "Y heroy " + FloatToStr(HeroY), Orange);
    HudLine(350, 75, "X heroy " + IntToStr(RoundCell(HeroX)), Orange);
    HudLine(350, 95, "Y heroy " + IntToStr(RoundCell(HeroY)), Orange);
    if (MenuVisible) MenuDraw();
    if (ScreenShotPending) {
        ScreenShotPending = false;
        SaveScreenShot();
    }
}

} // namespace

void GameMain() {
    // Without a window there is nothing to play on; the log says why.
    if (!Wnd->Create("Vexmire 3D", true)) return;
    Eng->SetProc(0, GameUpdate);
    Eng->SetProc(1, GameRender);
    Wnd->SetMode(false, 1024, 768, 32, 100);
    OGL->Clear(true, true, true);
    glClearColor(0, 0, 0, 0);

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

    Eng->MainLoop(50);
}
