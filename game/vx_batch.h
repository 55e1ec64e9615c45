// The level drawn from compiled batches: the same pixels as DrawLevel's call-by-call drawing, with
// each run of cubes one draw from a vertex buffer and each mesh drawn from its own. Depends on
// vx_3d (the grid, DrawFrame) and vx_var (the asset ids).
#pragma once

/// How DrawWorld draws: true (the start value) from compiled batches, false call by call as
/// DrawLevel and DrawHero do. Both give the same pixels.
extern bool LevelBatched;

/// The world under the current camera: the sky box, the level and, while visible, the hero.
void DrawWorld();
/// The level from batches compiled whenever the grid has changed since the last draw.
void DrawLevelBatched();
/// Forgets the batches compiled in an earlier window: its buffer went with its context, and the
/// new context may give that name to another buffer. GameLoad calls it.
void ForgetLevelBatches();
/// The sky box after everything else, where nothing was drawn (the batched world's last step).
void DrawSkyLast();
