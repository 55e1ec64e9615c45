/// @file
/// Bounds, picking and collision for meshes and scenes, and the culling of scenes as they are
/// drawn: free functions beside IASE's fixed slots.
///
/// Coordinates are those IASE::RenderMesh draws in: a mesh's file has z up, and these calls see it
/// turned as it is drawn, y up, so a mesh drawn with no transform of the game's own lies in the
/// world where they say. A TPlace moves, turns and scales a mesh or scene as the game's own
/// glTranslate, glRotate and glScale would. Mesh and scene queries go through a bounding-volume
/// hierarchy that each mesh builds once, at its first query.
#pragma once

#include <cstdint>

#include "export.h"
#include "interfaces.h"
#include "types.h"

/// An axis-aligned box between two corners, Min no larger than Max on any axis.
struct TBox {
    TVec3 Min; ///< the low corner
    TVec3 Max; ///< the high corner
};

/// A sphere.
struct TSphere {
    TVec3 Center; ///< its centre
    float Radius; ///< its radius, 0 or more
};

/// A half line from Origin along Direction (of any non-zero length: the calls normalise it).
struct TRay {
    TVec3 Origin;    ///< where it starts
    TVec3 Direction; ///< which way it goes
};

/// The nearest thing a ray met.
struct THit {
    float Distance = 0;       ///< from the ray's origin to Point, in world units
    TVec3 Point = {0, 0, 0};  ///< where the ray met the surface
    TVec3 Normal = {0, 0, 0}; ///< the surface's unit normal there, turned towards the ray's origin
    int32_t Mesh = -1;        ///< the mesh met; -1 for a box, a sphere or a triangle of the game's
    int32_t Triangle = -1;    ///< the triangle of that mesh (its face index); -1 for a box or sphere
    int32_t Item = -1;        ///< for a scene: the item (entry) of the scene whose mesh was met
};

/// Where a mesh or scene stands: scaled by Scale, turned by Rotation (degrees: roll about z first,
/// then pitch about x, then yaw about y), then moved to Position. The default changes nothing.
struct TPlace {
    TVec3 Position = {0, 0, 0}; ///< world units
    TVec3 Rotation = {0, 0, 0}; ///< x pitch, y yaw, z roll, in degrees
    float Scale = 1;            ///< the same on every axis; above 0
};

/// What a moving sphere did (MeshSlide, SceneSlide).
struct TMove {
    TVec3 Position = {0, 0, 0}; ///< where its centre ended
    bool Hit = false;           ///< it touched something on the way
    bool OnGround = false;      ///< it touched a surface it can stand on (facing up within 45 degrees)
    bool Stepped = false;       ///< it stepped up onto something to get further
};

/// How many meshes the scenes drawn in the last finished frame drew and skipped as out of view.
struct TDrawCounts {
    int32_t Drawn = 0;   ///< meshes drawn
    int32_t Skipped = 0; ///< meshes skipped: their bounds lay wholly outside the view
};

/// The box and sphere around Mesh (every vertex inside both), as placed by Place (null: as drawn
/// with no transform). False, and Box and Sphere untouched, for a null Meshes, an unknown or empty
/// mesh, or a Place that is not finite or has a Scale of 0 or less.
ORVEX_API bool MeshBounds(IASE* Meshes, int32_t Mesh, TBox& Box, TSphere& Sphere,
                          const TPlace* Place = nullptr);
/// MeshBounds of a whole scene: the box and sphere around all its meshes. False, and both
/// untouched, for an unknown scene or one with no mesh that has bounds.
ORVEX_API bool SceneBounds(IASE* Meshes, int32_t Scene, TBox& Box, TSphere& Sphere,
                           const TPlace* Place = nullptr);

/// The nearest point where Ray meets Box (from outside; a ray starting inside meets its far side).
/// False, and Hit untouched, when it misses or Direction is zero or not finite.
ORVEX_API bool RayBox(const TRay& Ray, const TBox& Box, THit& Hit);
/// RayBox for a sphere.
ORVEX_API bool RaySphere(const TRay& Ray, const TSphere& Sphere, THit& Hit);
/// RayBox for the triangle A, B, C, met from either side; false also for a degenerate triangle.
ORVEX_API bool RayTriangle(const TRay& Ray, const TVec3& A, const TVec3& B, const TVec3& C, THit& Hit);
/// The nearest triangle of Mesh (as placed by Place) that Ray meets, from either side. False, and
/// Hit untouched, when none is met, for a null Meshes, an unknown or empty mesh or a bad Place.
ORVEX_API bool RayMesh(IASE* Meshes, int32_t Mesh, const TRay& Ray, THit& Hit, const TPlace* Place = nullptr);
/// RayMesh over every item of Scene; Hit.Item names the item. False as RayMesh is.
ORVEX_API bool RayScene(IASE* Meshes, int32_t Scene, const TRay& Ray, THit& Hit,
                        const TPlace* Place = nullptr);

/// Whether two boxes share a point (touching counts).
ORVEX_API bool BoxesOverlap(const TBox& A, const TBox& B);
/// Whether a sphere and a box share a point (touching counts).
ORVEX_API bool SphereBoxOverlap(const TSphere& Sphere, const TBox& Box);

/// Moves Sphere by Motion through Mesh (as placed by Place) for a walking character: it stops at
/// what it meets and slides along it for the rest of the way, however far the move (nothing is
/// passed through at speed), and with StepHeight above 0 it steps up onto a ledge at most that high
/// above its lowest point when that gets it further. Gravity is the caller's: put it in Motion.
/// For a null Meshes, an unknown mesh or a bad Place it moves freely; for a Motion or Sphere that
/// is not finite it stays where it is.
ORVEX_API TMove MeshSlide(IASE* Meshes, int32_t Mesh, const TSphere& Sphere, const TVec3& Motion,
                          float StepHeight = 0, const TPlace* Place = nullptr);
/// MeshSlide against every mesh of Scene at once.
ORVEX_API TMove SceneSlide(IASE* Meshes, int32_t Scene, const TSphere& Sphere, const TVec3& Motion,
                           float StepHeight = 0, const TPlace* Place = nullptr);

/// Whether IASE::RenderScene skips the meshes that lie wholly outside the view (on at start);
/// nothing for a null Meshes.
ORVEX_API void SceneSetCulling(IASE* Meshes, bool On);
/// The meshes IASE::RenderScene drew and skipped in the last finished frame (up to the last
/// IOGL::Swap); zeros for a null Meshes and before the first frame.
ORVEX_API TDrawCounts SceneDrawCounts(IASE* Meshes);
