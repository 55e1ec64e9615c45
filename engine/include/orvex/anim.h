/// @file
/// Animated models: .mxa files (skinned meshes, their skeleton and clips, as orvex-import writes
/// them) loaded once and played by any number of characters, each with its own clock, clip and
/// cross-fade, skinned on the CPU into its own vertex buffers or on the GPU by a vertex shader.
/// Models and characters are named by ids above 0; 0 is never a valid one. Every call answers its
/// failure result for an id that names nothing, before the engine exists and after it shut down.
/// Matrices are 16 floats, column-major as glMultMatrixf takes them, in the frame in which
/// AnimRender draws (the model's file stands z up; the renderer turns it -90 degrees about x as
/// it does every mesh).
#pragma once

#include <cstdint>
#include <string>

#include "export.h"

/// Loads an .mxa file (its textures, beside it, wait for the window if it is not up yet); returns
/// the model's id, or 0 with a log line when the file is missing or damaged or breaks a limit of
/// the format (nothing is kept then). The model lives until AnimUnload or the engine's shut-down.
ORVEX_API int32_t AnimLoad(const char* FileName);
/// Frees a model and every character playing it; an unknown id changes nothing.
ORVEX_API void AnimUnload(int32_t Model);
/// How many clips the model has; 0 for an unknown id.
ORVEX_API int32_t AnimClipCount(int32_t Model);
/// The name of clip Clip (0-based); empty for an unknown model or clip.
ORVEX_API std::string AnimClipName(int32_t Model, int32_t Clip);
/// The duration of a clip in seconds; 0 for an unknown model or clip.
ORVEX_API float AnimClipDuration(int32_t Model, int32_t Clip);
/// The clip of that name (case counts); -1 when the model has none of that name.
ORVEX_API int32_t AnimFindClip(int32_t Model, const char* Name);
/// How many triangles the model's meshes hold together; 0 for an unknown id.
ORVEX_API int64_t AnimTriangleCount(int32_t Model);
/// The node (bone) of that name, for AnimBoneMatrix; -1 when the model has none.
ORVEX_API int32_t AnimFindBone(int32_t Model, const char* Name);

/// A character playing Model, standing in its rest pose with no clip; returns its id, or 0 for an
/// unknown model or when the window is not up (its vertex buffers need the context).
ORVEX_API int32_t AnimCreate(int32_t Model);
/// Frees a character; an unknown id changes nothing.
ORVEX_API void AnimDestroy(int32_t Actor);
/// Plays Clip from its start at once, looping or once (it then holds its last pose), at Speed
/// times its own pace (negative plays it backwards); false for an unknown character or clip, or a
/// speed that is not finite.
ORVEX_API bool AnimPlay(int32_t Actor, int32_t Clip, bool Loop, float Speed);
/// Plays Clip from its start, blending from the pose playing now over Seconds (0 switches at
/// once); the clip fading out keeps playing meanwhile. False as AnimPlay, and for Seconds below 0.
ORVEX_API bool AnimCrossFade(int32_t Actor, int32_t Clip, float Seconds, bool Loop, float Speed);
/// Moves the character's clock on by Seconds of game time (scaled by each clip's speed); a paused
/// character does not move. False for an unknown character or a time that is not finite or below 0.
ORVEX_API bool AnimAdvance(int32_t Actor, float Seconds);
/// Puts the playing clip at Seconds of its own time and ends any cross-fade; false for an unknown
/// character or a time that is not finite.
ORVEX_API bool AnimSetTime(int32_t Actor, float Seconds);
/// The playing clip's own time in seconds (within the clip for a looping one); 0 for an unknown id.
ORVEX_API float AnimTime(int32_t Actor);
/// The clip playing, -1 for none or an unknown id.
ORVEX_API int32_t AnimClip(int32_t Actor);
/// Stops (true) or restarts (false) the character's clock; false for an unknown id.
ORVEX_API bool AnimPause(int32_t Actor, bool Paused);
/// Whether the character's clock is stopped; false for an unknown id.
ORVEX_API bool AnimPaused(int32_t Actor);
/// Sets the playing clip's speed; false for an unknown id or a speed that is not finite.
ORVEX_API bool AnimSetSpeed(int32_t Actor, float Speed);

/// The placed transform of Bone (AnimFindBone) in the character's current pose, into Matrix (16
/// floats, column-major), for a prop in a hand or a camera on a head: glMultMatrixf(Matrix) where
/// AnimRender would draw. False (Matrix left alone) for an unknown character or bone.
ORVEX_API bool AnimBoneMatrix(int32_t Actor, int32_t Bone, float* Matrix);
/// The box around the character's skinned vertices in its current pose, in AnimRender's frame;
/// false (the arrays left alone) for an unknown id.
ORVEX_API bool AnimBounds(int32_t Actor, float* Min, float* Max);
/// How a character is skinned: ANIM_SKIN_CPU into its vertex buffers (the reference), ANIM_SKIN_GPU
/// through a vertex shader, ANIM_SKIN_AUTO through the shader where the driver runs it. A mesh of
/// more than AnimGpuMaxJoints joints, a rigid mesh, and any mesh drawn under two-sided lighting or
/// a local viewer are skinned on the CPU whatever the choice; so is everything on the gles2
/// backend, whose draws do not carry a program's own vertex arrays. A character starts on AUTO.
enum : int32_t { ANIM_SKIN_CPU = 0, ANIM_SKIN_GPU = 1, ANIM_SKIN_AUTO = 2 };
/// The joints one mesh may have for the shader: its matrices take three of the 128 vec4 uniforms
/// that GLSL ES 1.00 guarantees a vertex shader, with room left for the lighting.
constexpr int32_t AnimGpuMaxJoints = 30;
/// Chooses how the character is skinned; false (the choice unchanged) for an unknown character or
/// choice, or ANIM_SKIN_GPU where the driver cannot run the shader.
ORVEX_API bool AnimSetSkinning(int32_t Actor, int32_t Skinning);
/// The character's choice of skinning; -1 for an unknown id.
ORVEX_API int32_t AnimSkinning(int32_t Actor);
/// Whether the skinning shader runs here (GLSL and generic vertex arrays; the window must be up).
ORVEX_API bool AnimGpuSkinningAvailable();
/// Skins the character in its current pose into its vertex buffers (only when the pose changed)
/// and draws it with its materials and textures at the current matrix. Nothing happens for an
/// unknown id or without the window.
ORVEX_API void AnimRender(int32_t Actor);
