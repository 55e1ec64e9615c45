/// @file
/// Scenes beyond the fixed slots of IASE: loading with a failure of its own and the files'
/// normals kept, drawing at a placement, a loaded scene's meshes one by one, and what a mesh's
/// vertex buffer holds.
#pragma once

#include <cstdint>
#include <string>

#include "collide.h"
#include "export.h"
#include "interfaces.h"

/// How TryLoadScene reads a scene.
struct TSceneOptions {
    /// Keep the normals each mesh file carries (the smooth ones orvex-import writes) instead of
    /// the flat ones IASE::LoadScene computes; a mesh file without normals gets flat ones.
    bool KeepNormals = false;
};
/// IASE::LoadScene with Options, and a failure that cannot be taken for a scene: the new scene's
/// index, or -1 when the file is refused (its name, missing, damaged, of the wrong version) or a
/// mesh it names does not load, each logged as LoadScene logs it (a scene LoadScene appends stays
/// in the table, as it does there); -1 also for a null Meshes and once shut-down has begun.
ORVEX_API int32_t TryLoadScene(IASE* Meshes, const char* FileName, const TSceneOptions& Options = {});
/// Whether Scene names a scene that loaded whole (every mesh it names loaded: a successful
/// TryLoadScene, or a LoadScene that logged no fault); false for -1, an index outside the table, a
/// missing, damaged or wrong-version file's empty scene, one with a mesh that failed, or a null Meshes.
ORVEX_API bool SceneValid(IASE* Meshes, int32_t Scene);
/// The rule a scene's names are held to: Name (either separator counts) is relative, with no
/// leading separator and no drive's colon, and no ".." in it climbs above where it starts
/// ("sub/../x.mxs" stays inside). Only the name is looked at; false for one that leaves.
ORVEX_API bool SceneNameStaysInFolder(const std::string& Name);
/// Draws Scene as IASE::RenderScene does, placed by Place as the game's own glTranslate, glRotate
/// (yaw about y, pitch about x, roll about z) and glScale within a glPushMatrix / glPopMatrix would
/// place it, normals kept unit under a scale; culling sees it where it stands, and MeshBounds,
/// SceneBounds, RayScene and SceneSlide given the same Place find it there. One loaded scene can so
/// be drawn in several places a frame. False, drawing nothing, for a null Meshes, an index that
/// names no scene, a Place that is not finite or has a Scale of 0 or less, before the window, or
/// once shut-down has begun.
ORVEX_API bool RenderScenePlaced(IASE* Meshes, int32_t Scene, const TPlace& Place);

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
