// The game's start-up loads and its two frame procedures, shared by the program (vexmire3d.cpp)
// and the frame benchmark, so both draw exactly the same frames.
#pragma once

#include <cstdint>
#include <string>

/// The camera in force: 0 the fixed view, 1 the fly camera (Q toggles it).
extern int32_t FlyMode;

/// The loads of the program block after the display mode is set: font and sky, the game's
/// lights, the colour key, buttons, textures and meshes, and the start-up level "Data\Levels\l0";
/// then the settings, the click sound, the music and, when set, full screen.
void GameLoad();
/// Takes the number format (the decimal separator of the heads-up numbers) from the user's
/// locale, LC_NUMERIC as the environment sets it; the program calls it first.
void UseLocaleNumbers();
/// A hero coordinate as the heads-up text shows it: the general float format in the locale's
/// number format.
std::string HeroCoordinateText(float V);
/// The message procedure: clicks in the game's windows end on the left button's release.
void GameMessage(uint32_t Msg, uint32_t WParam, uint32_t LParam);
/// After the main loop, and when the engine ends the program without returning (the display was
/// lost): a game in progress is saved, and so are settings chosen in an open options window.
/// False when a write failed (the log says why; LastWriteFailure gives the reason).
bool GameQuit();
/// The update procedure: frame rate, menu, hero, click flags, the Q camera toggle and F.
void GameUpdate();
/// The render procedure: 3D scene, heads-up text, menu, and a pending screenshot.
void GameRender();
/// The render procedure with World drawing the world under the camera in place of DrawWorld, so
/// other ways of drawing it can be compared with the game's in the same frame.
void GameRenderWith(void (*World)());
