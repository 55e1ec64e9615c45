// The game's world drawn the way an ideal renderer would, as the reference the game's own frame is
// measured against: every static triangle of the level in world space in one vertex buffer made
// once, one draw per texture and material, then the hero and the sky as the game draws them.
// Depends on the game's level and content (vx_3d, vx_var) and the mesh manager's decoded meshes.
#pragma once

#include <cstdint>

/// Builds the ideal's buffer from the current grid and the loaded meshes; call it after GameLoad
/// and after every change of the grid. False when the window has no buffer objects (GL 1.5).
bool IdealBuild();
/// Deletes the buffer; call it before the window closes (a new window's context may give its name
/// to another buffer).
void IdealFree();
/// The world under the current camera, for GameRenderWith: the same pixels as DrawWorld.
void DrawWorldIdeal();
/// The number of draws the level takes per frame (the hero and the sky apart).
int32_t IdealDraws();
