// The game's shared variables and their start values.
#include "vx_var.h"

#include "vx_game.h"

// Defines the storage behind the game's shared globals, each with its start value.
// ResetGameVariables assigns start values again at run time, so a default changed in a definition
// must be changed there too.
float HeroX = 0.0f;
float HeroY = 0.0f;
bool HeroVisible = false;
bool LevelSwitchPending = false;

bool MenuVisible = true;
bool MenuActive = true;
bool MenuShowing = true;
bool MenuHiding = false;
// Indexed by button number, so buttons 1 to 5 start 20 apart at 230 + 20 * n: button 3 starts at
// 290.
int32_t MenuOffset[6] = {0, 250, 270, 290, 310, 330};
int32_t MenuHover[6] = {};
TMouseState MenuMouse = {};
int32_t MenuPadFocus = 0;
bool NewClicked = false, LoadClicked = false, SaveClicked = false, OptionsClicked = false,
     ExitClicked = false;
bool MenuChosen = false;
bool PlayStarted = false;

int32_t GameFPS = 0;
int32_t GameFont = 0;

uint32_t TexNew = 0, TexLoad = 0, TexSave = 0, TexOptions = 0, TexExit = 0;
uint32_t TexNewOn = 0, TexLoadOn = 0, TexSaveOn = 0, TexOptionsOn = 0, TexExitOn = 0;
uint32_t TexBrick = 0, TexClay = 0, TexFrame = 0, TexBackdrop = 0, TexGold = 0;
int32_t MeshLadder = 0, MeshRope = 0, MeshChest = 0, MeshHero = 0;

void ResetGameVariables() {
    HeroX = HeroY = 0.0f;
    HeroVisible = LevelSwitchPending = false;
    MenuVisible = MenuActive = MenuShowing = true;
    MenuHiding = false;
    const int32_t start[6] = {0, 250, 270, 290, 310, 330};
    // The bound must match the length of both menu arrays and of start.
    for (int n = 0; n < 6; ++n) {
        MenuOffset[n] = start[n];
        MenuHover[n] = 0;
    }
    MenuMouse = {};
    MenuPadFocus = 0;
    NewClicked = LoadClicked = SaveClicked = OptionsClicked = ExitClicked = MenuChosen = false;
    PlayStarted = false;
    GameFPS = GameFont = 0;
    PlayRules = RulesWalk;
    // Assigning a fresh object resets its members together, without naming them here.
    Arcade = TArcadePlay();
    BestTimes = TBestTimes();
}
