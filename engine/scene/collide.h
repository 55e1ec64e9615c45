// Bounds, the bounding-volume hierarchy of a mesh, ray and moving-sphere queries, and the culling
// of scene items as they are drawn. A mesh's shape record is kept on the mesh and made at its first
// query: bounds first, the hierarchy only when a ray or a sweep needs it. Depends on the mesh manager.
#pragma once

#include <cstdint>
#include <vector>

#include "orvex/collide.h"
#include "scene/geom.h"

struct TMesh;
class TASE;

/// A node of a mesh's hierarchy, in the file's space. A leaf (Count > 0) holds the triangles
/// Order[Start .. Start + Count); an inner node has its children right after it and at Start.
struct TBvhNode {
    TBox Box;
    uint32_t Start = 0;
    uint32_t Count = 0;
};

/// What the queries know of a mesh, in the file's space (z up).
struct TMeshShape {
    bool Empty = true; ///< no finite vertex: no bounds
    TBox Box = {};
    TSphere Sphere = {};
    bool Built = false; ///< the hierarchy below has been made
    std::vector<TBvhNode> Nodes;
    std::vector<uint32_t> Order; ///< face indexes, as the leaves hold them
};

/// The shape record of Mesh with its bounds, made at the first call.
TMeshShape& ShapeOf(TMesh& Mesh);
/// ShapeOf with the hierarchy made too.
TMeshShape& TreeOf(TMesh& Mesh);
/// Makes Shape's hierarchy of Mesh's faces anew (the faces whose corners are all finite and inside
/// the vertex list).
void BuildTree(const TMesh& Mesh, TMeshShape& Shape);
/// The nearest face the ray from Origin along unit Direction meets before Best (file space), through
/// the hierarchy: true with Best and Face set.
bool RayTree(const TMesh& Mesh, const TMeshShape& Shape, const TVec3& Origin, const TVec3& Direction,
             float& Best, int32_t& Face);
/// RayTree by testing every face: the reference the hierarchy is measured against.
bool RayEveryFace(const TMesh& Mesh, const TVec3& Origin, const TVec3& Direction, float& Best, int32_t& Face);

/// What IASE::RenderScene culls and counts.
struct TCullState {
    bool On = true;
    uint64_t Frame = 0;  ///< the frame (IOGL swaps) Current counts
    TDrawCounts Current; ///< so far in that frame
    TDrawCounts Last;    ///< in the frame before it
};

/// The view of the current projection and model-view matrices in a mesh file's space (the turn
/// RenderMesh makes folded in); false when culling is off.
bool CullBegin(const TASE& Meshes, geom::TFrustum& View);
/// Whether Mesh may be seen in View (an empty or unknown mesh is drawn, as it always was).
bool MeshInView(TASE& Meshes, int32_t Mesh, const geom::TFrustum& View);
/// Counts one mesh of this frame as drawn or skipped.
void CullCount(TASE& Meshes, bool Drawn);
