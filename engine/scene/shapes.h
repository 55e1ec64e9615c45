// Meshes made in code: corner lists of a plane, a box, a sphere, a cylinder and a height map, in
// the y-up space meshes are drawn in, turned into mesh records the mesh manager keeps. Depends on
// the mesh manager and, for height maps, the texture manager's picture decoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orvex/types.h"
#include "scene/ase.h"

/// One triangle corner of a made mesh, y up.
struct TShapeCorner {
    TVec3 Position;
    TVec3 Normal;
    TVec2 Tex;
};
using TCorners = std::vector<TShapeCorner>;

TCorners PlaneCorners(float SizeX, float SizeZ, int32_t Cells, float Tile);
TCorners BoxCorners(float SizeX, float SizeY, float SizeZ);
TCorners SphereCorners(float Radius, int32_t Slices, int32_t Stacks);
TCorners CylinderCorners(float Radius, float Height, int32_t Slices);
/// Grey levels 0..255, Width by Height of them, top row first.
TCorners HeightCorners(const std::vector<uint8_t>& Grey, int32_t Width, int32_t Height, float SizeX,
                       float SizeZ, float Rise, float Tile);
/// A mesh record of Corners, three a triangle, stored as a mesh file would hold it (z up), with a
/// normal and a texture vertex per corner.
TMesh MeshOfCorners(const TCorners& Corners);
