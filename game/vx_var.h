// The game's shared variables: level state, hero, menu state and the asset ids loaded at start-up.
#pragma once

#include <cstdint>

#include <orvex/types.h>

// Level and hero
extern float HeroX;
extern float HeroY;
extern bool HeroVisible;
extern bool LevelSwitchPending;

// Menu
extern bool MenuVisible;
extern bool MenuActive;
extern bool MenuShowing;
extern bool MenuHiding;
extern int32_t MenuOffset[6]; ///< buttons 1..5; entry 0 unused
extern int32_t MenuHover[6];  ///< buttons 1..5; entry 0 unused
extern TMouseState MenuMouse;
extern int32_t MenuPadFocus; ///< the button the gamepad's highlight is on, 1..5; 0 none
extern bool NewClicked, LoadClicked, SaveClicked, OptionsClicked, ExitClicked;
/// A button was pressed on this showing of the menu (it is leaving).
extern bool MenuChosen;
/// Play has begun: "new" (confirmed when a saved game exists) or "load".
extern bool PlayStarted;

// Frame rate and font
extern int32_t GameFPS;
extern int32_t GameFont;

// Textures and meshes
extern uint32_t TexNew, TexLoad, TexSave, TexOptions, TexExit;
extern uint32_t TexNewOn, TexLoadOn, TexSaveOn, TexOptionsOn, TexExitOn;
extern uint32_t TexBrick, TexClay, TexFrame, TexBackdrop, TexGold;
extern int32_t MeshLadder, MeshRope, MeshChest, MeshHero;

/// Puts every variable back to its start value (the program starts with these).
void ResetGameVariables();
