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

struct TVec3 {
    double X = 0, Y = 0, Z = 0;
};
inline TVec3 operator+(TVec3 A, TVec3 B) { return {A.X + B.X, A.Y + B.Y, A.Z + B.Z}; }
inline TVec3 operator-(TVec3 A, TVec3 B) { return {A.X - B.X, A.Y - B.Y, A.Z - B.Z}; }
inline TVec3 operator*(TVec3 A, double S) { return {A.X * S, A.Y * S, A.Z * S}; }
double Dot(TVec3 A, TVec3 B);
TVec3 Cross(TVec3 A, TVec3 B);
TVec3 Normalized(TVec3 A);

/// A rotation by Degrees about an axis through a point, applied to positions and directions.
struct TTurn {
    TVec3 Axis{1, 0, 0}, Pivot;
    double Degrees = 0;
    TVec3 Point(TVec3 P) const;
    TVec3 Direction(TVec3 D) const;
};

struct TUv {
    double U = 0, V = 0;
};

/// The eight corners of a hexahedron, indexed by bits: 1 = +x side, 2 = +y side, 4 = +z side.
using THexCorners = std::array<TVec3, 8>;
THexCorners BoxCorners(TVec3 Min, TVec3 Max);

class TMeshBuilder {
public:
    /// A triangle, turned if needed so that it winds counter-clockwise seen from the side Outward
    /// points to; the corner normals are kept as given.
    void Triangle(TVec3 A, TVec3 B, TVec3 C, TVec3 NA, TVec3 NB, TVec3 NC, TUv TA, TUv TB, TUv TC,
                  TVec3 Outward);
    /// A flat four-cornered face (two triangles) with its own normal.
    void Quad(TVec3 A, TVec3 B, TVec3 C, TVec3 D, TUv TA, TUv TB, TUv TC, TUv TD, TVec3 Outward);
    /// A hexahedron of six flat faces. Textures map Rect with u along the part's longest edge.
    void Hexahedron(const THexCorners& Corners, TUvRect Rect = {});
    /// A hexahedron whose front face (-y) shows Front exactly (its corners: bottom left, bottom
    /// right, top right, top left), and whose other faces take Other.
    void HexahedronFront(const THexCorners& Corners, const std::array<TUv, 4>& Front, TUvRect Other);
    /// A closed tube around a path: Sides corners per ring, smooth sides, flat end caps. A
    /// non-zero EndAxis sets the end caps square to it instead of to the path.
    void Tube(const std::vector<TVec3>& Path, double Radius, int Sides, TUvRect Rect = {},
              TVec3 EndAxis = {});
    /// A closed upright cylinder standing on Base.
    void Cylinder(TVec3 Base, double Radius, double Height, int Sides);
    /// A sphere of Slices by Stacks with smooth normals.
    void Sphere(TVec3 Centre, double RadiusXY, double RadiusZ, int Slices, int Stacks);

    /// Turns every corner added since Start (a corner count) by Turn.
    void Turn(size_t Start, const TTurn& Turn);
    size_t CornerCount() const { return Positions.size(); }

    std::vector<TVec3> Positions; ///< three per triangle
    std::vector<TVec3> Normals;   ///< one per corner
    std::vector<TUv> Uvs;         ///< one per corner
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
