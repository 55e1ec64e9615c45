// Meshes for the engine's .mxs files, built from boxes, prisms, tubes and spheres. Every corner
// carries its own vertex, normal and texture coordinate, so the per-corner normals of the file
// and the engine's per-vertex buffers describe the same surface.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "image.h"
#include "textures.h"

struct TVec3d {
    double X = 0, Y = 0, Z = 0;
};
inline TVec3d operator+(TVec3d A, TVec3d B) { return {A.X + B.X, A.Y + B.Y, A.Z + B.Z}; }
inline TVec3d operator-(TVec3d A, TVec3d B) { return {A.X - B.X, A.Y - B.Y, A.Z - B.Z}; }
inline TVec3d operator*(TVec3d A, double S) { return {A.X * S, A.Y * S, A.Z * S}; }
double Dot(TVec3d A, TVec3d B);
TVec3d Cross(TVec3d A, TVec3d B);
TVec3d Normalized(TVec3d A);

/// A rotation by Degrees about an axis through a point, applied to positions and directions.
struct TTurn {
    TVec3d Axis{1, 0, 0}, Pivot;
    double Degrees = 0;
    TVec3d Point(TVec3d P) const;
    TVec3d Direction(TVec3d D) const;
};

struct TUv {
    double U = 0, V = 0;
};

/// The eight corners of a hexahedron, indexed by bits: 1 = +x side, 2 = +y side, 4 = +z side.
using THexCorners = std::array<TVec3d, 8>;
THexCorners BoxCorners(TVec3d Min, TVec3d Max);

class TMeshBuilder {
public:
    /// A triangle, turned if needed so that it winds counter-clockwise seen from the side Outward
    /// points to; the corner normals are kept as given.
    void Triangle(TVec3d A, TVec3d B, TVec3d C, TVec3d NA, TVec3d NB, TVec3d NC, TUv TA, TUv TB, TUv TC,
                  TVec3d Outward);
    /// A flat four-cornered face (two triangles) with its own normal.
    void Quad(TVec3d A, TVec3d B, TVec3d C, TVec3d D, TUv TA, TUv TB, TUv TC, TUv TD, TVec3d Outward);
    /// A hexahedron of six flat faces. Textures map Rect with u along the part's longest edge.
    void Hexahedron(const THexCorners& Corners, TUvRect Rect = {});
    /// A hexahedron whose front face (-y) shows Front exactly (its corners: bottom left, bottom
    /// right, top right, top left), and whose other faces take Other.
    void HexahedronFront(const THexCorners& Corners, const std::array<TUv, 4>& Front, TUvRect Other);
    /// A closed tube around a path: Sides corners per ring, smooth sides, flat end caps. A
    /// non-zero EndAxis sets the end caps square to it instead of to the path.
    void Tube(const std::vector<TVec3d>& Path, double Radius, int Sides, TUvRect Rect = {},
              TVec3d EndAxis = {});
    /// A closed upright cylinder standing on Base.
    void Cylinder(TVec3d Base, double Radius, double Height, int Sides);
    /// A sphere of Slices by Stacks with smooth normals.
    void Sphere(TVec3d Centre, double RadiusXY, double RadiusZ, int Slices, int Stacks);

    /// Turns every corner added since Start (a corner count) by Turn.
    void Turn(size_t Start, const TTurn& Turn);
    size_t CornerCount() const { return Positions.size(); }

    std::vector<TVec3d> Positions; ///< three per triangle
    std::vector<TVec3d> Normals;   ///< one per corner
    std::vector<TUv> Uvs;          ///< one per corner
};

struct TMaterial {
    TColor Ambient, Diffuse, Specular;
    float Shininess = 0; ///< 0..1 of OpenGL's 128
};

/// Material kinds of the file: 2 draws with the material, 3 adds texture coordinates.
enum class TMeshKind : int32_t { Material = 2, Textured = 3 };

/// The .mxs file: version 47, per-corner normals, the material block, then the lists.
TBytes EncodeMxs(const TMeshBuilder& Mesh, TMeshKind Kind, const TMaterial& Material);
/// The same file of Corners corners (three a triangle) from lists of floats, three a corner for
/// Positions and Normals and, textured, two for Uvs; handed to Put in order, in pieces of at most
/// 1 MiB, so that a large mesh goes out without a copy of it all.
void EncodeMxs(const float* Positions, const float* Normals, const float* Uvs, size_t Corners, TMeshKind Kind,
               const TMaterial& Material, const std::function<void(const uint8_t*, size_t)>& Put);
/// The size of that file.
uint64_t MxsSize(size_t Corners, TMeshKind Kind);
