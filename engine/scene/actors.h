// The animated models a game loaded and the characters playing them (the calls of orvex/anim.h):
// each character's clock, clips and cross-fade, its pose, and its meshes skinned on the CPU into
// vertex-buffer units of its own. Depends on scene/anim, the vertex-buffer and texture managers.
#pragma once

#include <cstdint>
#include <string>

#include "scene/anim.h"

/// Drops every model and character without touching GL: called as shut-down begins, since their
/// vertex buffers and textures go with their managers.
void AnimReleaseAll();

/// The model behind an id, for tests and tools on the engine's side; null when the id names none.
const TAnimModel* AnimModelData(int32_t Model);
/// The skinned positions of a character's mesh Mesh in its current pose (skinning it first when
/// the pose changed), in the file's frame; null for an unknown character or mesh.
const TAnimVec3* AnimSkinnedPositions(int32_t Actor, int32_t Mesh);
