// The game's start-up loads and its two frame procedures, shared by the program (vexmire3d.cpp)
// and the frame benchmark, so both draw exactly the same frames.
#pragma once

/// The loads of the program block after the display mode is set: font and sky, the game's
/// lights, the colour key, buttons, textures and meshes, and the start-up level "Data\Levels\l0".
void GameLoad();
/// The update procedure: frame rate, menu, hero, click flags, the Q camera toggle and F.
void GameUpdate();
/// The render procedure: 3D scene, heads-up text, menu, and a pending screenshot.
void GameRender();
