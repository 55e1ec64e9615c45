// The menu's windows and the game's sound: the options window and the short message window, both
// drawn with the engine's GUI window, the click sound and the looping music, and the settings
// that steer them. Closing a window brings the main menu back. Depends on vx_save and vx_menu.
#pragma once

#include <cstdint>

#include "vx_save.h"

/// The settings in force; read at start-up, written when the options window closes.
extern TSettings GameSettings;

/// Reads the settings, loads the click sound, starts the music when it is on and turns to full
/// screen when that is set. Runs after the game's own loads.
void GuiLoad();
/// Opens the options window over the scene.
void OpenOptions();
/// Opens a window showing Text and an OK button.
void ShowMessage(const char* Text);
/// Asks whether a new game may replace the saved one, in a window with Yes and No. No brings the
/// menu back; Yes is handed to the game by GuiTakeNewGameYes.
void AskNewGame();
/// The question of AskNewGame is on the screen.
bool GuiAskingNewGame();
/// True once after the player answered Yes to AskNewGame.
bool GuiTakeNewGameYes();
/// The game ends: settings chosen in an open options window are saved. False when that write
/// failed.
bool GuiEnd();
/// A window of ours is on the screen.
bool GuiWindowOpen();
/// The window on the screen was opened during play (from the menu called back then): play does
/// not take it away, and closing it gives the play back instead of the menu.
bool GuiOpenedInPlay();
/// Once per update: a window closed by its OK button or close box brings the menu back (and the
/// options window saves the settings; when that fails, a message window says why first).
void GuiUpdate();
/// Takes a window away without bringing the menu back (play has begun since it opened).
void GuiDismiss();
/// Draws the open window and the skin's pointer over everything; needs the 2D projection.
void GuiDraw();
/// The message procedure: a release of the left button ends a click in the window.
void GuiMessage(uint32_t Msg, uint32_t WParam, uint32_t LParam);
/// The click sound, when sound effects are on.
void PlayClick();
/// The chime of a chest taken, when sound effects are on.
void PlayChest();
/// Starts or stops the music to match GameSettings.Music.
void ApplyMusic();
/// Applies GameSettings.FullScreen to the window; a refused full screen (logged by the window)
/// turns the setting off again. Returns the setting in force.
bool ApplyFullScreen();
/// Sets the fly camera's mouse speed from GameSettings.MouseSpeed (half, as built, twice).
void ApplyMouseSpeed();

/// The files the game's sound comes from.
constexpr const char* ClickSoundFile = "Data\\Sounds\\click.wav";
constexpr const char* MusicFile = "Data\\Music\\vexmire.wav";
