/// @file
/// A loaded scene's meshes, one by one, and what a mesh's vertex buffer holds, beyond the fixed
/// slots of IASE.
#pragma once

#include <cstdint>

#include "export.h"
#include "interfaces.h"

/// How many meshes Scene lists (its items, in file order); 0 for a null Meshes or an index that
/// names no scene.
ORVEX_API int32_t SceneMeshCount(IASE* Meshes, int32_t Scene);
/// The mesh index of item Item of Scene, for RenderMesh and MeshValid (0, as LoadMesh returns, for an
/// item whose mesh did not load); -1 when Scene or Item names nothing.
ORVEX_API int32_t SceneMesh(IASE* Meshes, int32_t Scene, int32_t Item);
/// The texture item Item of Scene draws with (loaded now when the scene was read before the window
/// and the window is up); 0 for an item without one, or when Scene or Item names nothing.
ORVEX_API uint32_t SceneMeshTexture(IASE* Meshes, int32_t Scene, int32_t Item);
/// Draws item Item of Scene as RenderScene draws each: its texture on stage 0, the mesh, stage 0's
/// texture off after it. False, drawing nothing, when Scene or Item names nothing, before the
/// window, or once shut-down has begun.
ORVEX_API bool RenderSceneMesh(IASE* Meshes, int32_t Scene, int32_t Item);

/// A mesh's vertex buffer: identical corners (same position, normal and texture coordinate; a
/// mesh has one colour) share one vertex, and three indexes a triangle name them.
struct TMeshBuffer {
    int32_t Vertices = 0;  ///< distinct corners in the buffer
    int32_t Indexes = 0;   ///< three a triangle
    bool InDriver = false; ///< held by the driver in buffer objects (false before the first draw)
};
/// The vertex buffer of Mesh; all zero for a null Meshes, a mesh that did not load or one whose
/// buffer could not be made.
ORVEX_API TMeshBuffer MeshBuffer(IASE* Meshes, int32_t Mesh);
