// The GPU layer's contract with the rest of the engine: the calls of <orvex/gl.h> themselves, and
// the few steps around a context that the layer takes part in. Two backends implement it, chosen
// when the engine is configured (ORVEX_GPU): gl1.cpp passes every call to OpenGL 1.1 and its
// extensions, gles2*.cpp carries the subset out over OpenGL ES 2 shaders.
#pragma once

namespace gpu {

/// The backend this engine was built with: "gl1" or "gles2".
const char* Backend();
/// Takes over the context that was just made current: resolves the driver's entry points and
/// sets up what the backend keeps on the GPU. False when the context cannot carry the backend.
bool Start();
/// Releases what Start made, while the context is still current.
void Stop();
/// Whether the extension counts as present: the driver names it (gl1), or the backend provides
/// it (gles2); ORVEX_GL_DISABLE hides it either way.
bool ExtensionNamed(const char* Name);
/// The layer's own entry point for an extension call of the subset, named as the driver names
/// it ("glActiveTextureARB"); null when the name is not in the subset or the driver lacks it.
void* ProcAddress(const char* Name);
/// Whether a program of the game's may take attributes of its own from arrays
/// (glVertexAttribPointerARB): gl1 when the driver has the call; gles2 always, its draws feed them.
bool GameVertexArrays();

} // namespace gpu
