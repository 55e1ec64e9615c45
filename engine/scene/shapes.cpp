// Meshes made in code. Every triangle gets its own three corners, so that per-corner normals and
// texture coordinates are per-vertex ones too and the immediate and vertex-buffer drawings agree.
// A triangle is turned to face the way its corners' normals say, and a degenerate one is dropped.
#include "scene/shapes.h"

#include <algorithm>
#include <cmath>

#include "core/eng.h"
#include "graphics/tex.h"
#include "orvex/shapes.h"
#include "scene/geom.h"

using namespace geom;

namespace {

// These limits bound how much one call can build: a plane of 1024 cells a side is 1024 * 1024 * 6
// = 6291456 corners, a count that still fits the int32 indexes of MeshOfCorners.
constexpr int32_t MaxCells = 1024;
constexpr int32_t MaxRound = 256;
constexpr int32_t MaxPicture = 512;

void Triangle(TCorners& Out, TShapeCorner A, TShapeCorner B, TShapeCorner C) {
    // The cross product points to the side from which A, B, C run counter-clockwise; swapping two
    // whole corners turns the face over and keeps each normal and texture coordinate with its
    // point.
    const TVec3 n = Cross(B.Position - A.Position, C.Position - A.Position);
    // Written as a negated comparison so that a NaN length is dropped along with a zero one.
    if (!(Length(n) > 0)) return;
    if (Dot(n, A.Normal + B.Normal + C.Normal) < 0) std::swap(B, C);
    Out.insert(Out.end(), {A, B, C});
}

void Quad(TCorners& Out, const TShapeCorner& A, const TShapeCorner& B, const TShapeCorner& C,
          const TShapeCorner& D) {
    // The quad is split along A-C, and each half is tested by itself, so a quad with two corners
    // in one place still gives its other triangle. A, B, C, D must go around the edge in order.
    Triangle(Out, A, B, C);
    Triangle(Out, A, C, D);
}

// Refuses zero, negative, infinite and NaN values, which would otherwise reach the divisions in
// the corner builders.
bool Size(float V) { return std::isfinite(V) && V > 0; }

TASE* Of(IASE* Meshes) { return dynamic_cast<TASE*>(Meshes); }

void Refuse(const char* Call, const std::string& Why) {
    LogLine("Scene   : ", std::string(Call) + " refused: " + Why);
}

// Hands a made mesh to the manager with its vertex-buffer unit; -1 when there is nothing to keep.
int32_t Keep(TASE& Ase, const TCorners& Corners, const char* Call) {
    // A size can pass Size and still make nothing: with sides of 1e-20 the squares under Length
    // underflow to zero and Triangle drops every face. The check comes before NewMesh, so a
    // refusal takes no mesh number.
    if (Corners.empty()) {
        Refuse(Call, "no triangle");
        return -1;
    }
    const int32_t index = Ase.NewMesh();
    TMesh& mesh = *Ase.Meshes[size_t(index)];
    // The assignment replaces the whole record, so Used and VBOUnit have to be set after it, and
    // BuildUnit has to run once the vertices are in place.
    mesh = MeshOfCorners(Corners);
    mesh.Used = true;
    mesh.VBOUnit = Ase.BuildUnit(mesh);
    return index;
}

// The common checks: a manager, and the window (the vertex-buffer unit needs the context).
TASE* Ready(IASE* Meshes, const char* Call) {
    // A null pointer and a manager of another class both end as null here, before the window is
    // asked for; the callers turn null into -1.
    TASE* ase = Of(Meshes);
    if (!ase || !WindowReady("Scene   : ", Call)) return nullptr;
    return ase;
}

} // namespace

// A flat grid centred on the origin at y = 0. Cells must be at least 1 and Tile above 0, as
// ShapePlane checks, because both are divisors.
TCorners PlaneCorners(float SizeX, float SizeZ, int32_t Cells, float Tile) {
    TCorners out;
    out.reserve(size_t(Cells) * size_t(Cells) * 6);
    const TVec3 up = {0, 1, 0};
    auto corner = [&](int32_t i, int32_t j) {
        const float fx = float(i) / float(Cells), fz = float(j) / float(Cells);
        const float x = SizeX * fx, z = SizeZ * fz;
        // Texture coordinates count tiles from the corner of the plane, not from its centre: with
        // SizeX 10 and Tile 4, x runs from -5 to 5 while the coordinate runs from 0 to 2.5.
        return TShapeCorner{{x - SizeX / 2, 0, z - SizeZ / 2}, up, {x / Tile, z / Tile}};
    };
    // Going first along z and then along x is counter-clockwise seen from above, so these
    // triangles already agree with the upward normal.
    for (int32_t j = 0; j < Cells; ++j)
        for (int32_t i = 0; i < Cells; ++i)
            Quad(out, corner(i, j), corner(i, j + 1), corner(i + 1, j + 1), corner(i + 1, j));
    return out;
}

TCorners BoxCorners(float SizeX, float SizeY, float SizeZ) {
    TCorners out;
    const TVec3 half = {SizeX / 2, SizeY / 2, SizeZ / 2};
    struct TSide {
        TVec3 N, V;
    };
    // Each side is its outward normal N and the direction V that counts as up on it. The two must
    // be perpendicular unit vectors for the cross product below to give the third axis.
    const TSide sides[6] = {{{1, 0, 0}, {0, 1, 0}},  {{-1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 1, 0}},
                            {{0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, -1}}, {{0, -1, 0}, {0, 0, 1}}};
    for (const TSide& s : sides) {
        // u x v = n: looking at the side from outside, u runs to the right and v up.
        const TVec3 u = Cross(s.V, s.N);
        auto corner = [&](float a, float b, float tu, float tv) {
            // The point is first a corner of the cube from -1 to 1 and is then stretched by the
            // half sizes, so one formula serves all six sides; with SizeX 4 its x becomes -2 or 2.
            const TVec3 p = s.N + u * a + s.V * b;
            return TShapeCorner{{p.x * half.x, p.y * half.y, p.z * half.z}, s.N, {tu, tv}};
        };
        Quad(out, corner(-1, -1, 0, 1), corner(1, -1, 1, 1), corner(1, 1, 1, 0), corner(-1, 1, 0, 0));
    }
    return out;
}

// Gives Slices * (Stacks - 1) * 2 triangles, for example 16 * 7 * 2 = 224 for 16 slices and 8
// stacks.
TCorners SphereCorners(float Radius, int32_t Slices, int32_t Stacks) {
    TCorners out;
    auto corner = [&](int32_t i, int32_t j) {
        // From the top pole (j = 0) down, around from +z towards +x.
        const double theta = Pi * j / Stacks, phi = 2 * Pi * i / Slices;
        const TVec3 n = {float(std::sin(theta) * std::sin(phi)), float(std::cos(theta)),
                         float(std::sin(theta) * std::cos(phi))};
        // Column i = Slices lies where column 0 does but has texture coordinate 1, so the last
        // slice runs on to the picture's edge instead of back across the whole picture.
        return TShapeCorner{n * Radius, n, {float(i) / float(Slices), float(j) / float(Stacks)}};
    };
    // The quads next to a pole are single triangles (rounding keeps the pole's corners apart by
    // a hair, so they are told by their place, not by their area).
    for (int32_t j = 0; j < Stacks; ++j)
        for (int32_t i = 0; i < Slices; ++i) {
            // In the last stack both lower corners are the bottom pole, so this half has no area
            // there.
            if (j + 1 < Stacks) Triangle(out, corner(i, j), corner(i, j + 1), corner(i + 1, j + 1));
            // In the first stack both upper corners are the top pole, so this half is left out.
            if (j > 0) Triangle(out, corner(i, j), corner(i + 1, j + 1), corner(i + 1, j));
        }
    return out;
}

// Each slice gives two triangles of the wall and one for each cap, so 32 slices make 128
// triangles. The axis is y, with the origin halfway up.
TCorners CylinderCorners(float Radius, float Height, int32_t Slices) {
    TCorners out;
    const float top = Height / 2;
    auto around = [&](int32_t i) {
        const double phi = 2 * Pi * i / Slices;
        return TVec3{float(std::sin(phi)), 0, float(std::cos(phi))};
    };
    for (int32_t i = 0; i < Slices; ++i) {
        const TVec3 a = around(i), b = around(i + 1);
        const float ua = float(i) / float(Slices), ub = float(i + 1) / float(Slices);
        // The wall's normals are horizontal and the caps repeat the same rim points with vertical
        // ones, which keeps the rim a sharp edge under lighting.
        Quad(out, {a * Radius + TVec3{0, top, 0}, a, {ua, 0}}, {a * Radius - TVec3{0, top, 0}, a, {ua, 1}},
             {b * Radius - TVec3{0, top, 0}, b, {ub, 1}}, {b * Radius + TVec3{0, top, 0}, b, {ub, 0}});
        // Both caps list their corners in the same order; that order faces up, so Triangle swaps
        // two corners of the lower cap.
        for (const float y : {top, -top}) {
            const TVec3 n = {0, y > 0 ? 1.0f : -1.0f, 0};
            auto flat = [&](const TVec3& p) {
                // The cap shows a disc cut from the picture: x from -Radius to Radius becomes 0 to
                // 1, with the centre at 0.5.
                return TVec2{0.5f + p.x / (2 * Radius), 0.5f + p.z / (2 * Radius)};
            };
            const TVec3 c = {0, y, 0}, pa = a * Radius + c, pb = b * Radius + c;
            Triangle(out, {c, n, flat(c)}, {pa, n, flat(pa)}, {pb, n, flat(pb)});
        }
    }
    return out;
}

TCorners HeightCorners(const std::vector<uint8_t>& Grey, int32_t Width, int32_t Height, float SizeX,
                       float SizeZ, float Rise, float Tile) {
    TCorners out;
    // Width and Height must be at least 2, or these divide by zero; ShapeHeightMap refuses smaller
    // pictures.
    const float dx = SizeX / float(Width - 1), dz = SizeZ / float(Height - 1);
    // Level 0 gives height 0 and 255 gives Rise. Clamping lets the slopes below ask for neighbours
    // past the edge; the divisors there use the clamped distance too, two steps inside and one at
    // an edge.
    auto y = [&](int32_t i, int32_t j) {
        i = std::clamp(i, 0, Width - 1);
        j = std::clamp(j, 0, Height - 1);
        return float(Grey[size_t(j) * size_t(Width) + size_t(i)]) / 255.0f * Rise;
    };
    auto corner = [&](int32_t i, int32_t j) {
        const float x = dx * float(i), z = dz * float(j);
        // The slope from the neighbours on both sides (one side at an edge).
        const float sx =
            (y(i + 1, j) - y(i - 1, j)) / (dx * float(std::min(i + 1, Width - 1) - std::max(i - 1, 0)));
        const float sz =
            (y(i, j + 1) - y(i, j - 1)) / (dz * float(std::min(j + 1, Height - 1) - std::max(j - 1, 0)));
        // A surface y = f(x, z) has the normal (-df/dx, 1, -df/dz), so level ground gets (0, 1,
        // 0).
        return TShapeCorner{
            {x - SizeX / 2, y(i, j), z - SizeZ / 2}, Unit({-sx, 1, -sz}), {x / Tile, z / Tile}};
    };
    out.reserve(size_t(Width - 1) * size_t(Height - 1) * 6);
    for (int32_t j = 0; j + 1 < Height; ++j)
        for (int32_t i = 0; i + 1 < Width; ++i)
            Quad(out, corner(i, j), corner(i, j + 1), corner(i + 1, j + 1), corner(i + 1, j));
    return out;
}

TMesh MeshOfCorners(const TCorners& Corners) {
    TMesh mesh;
    // Corners left over after the last whole triangle are ignored: 8 corners give 6 vertices and 2
    // faces.
    const size_t count = Corners.size() - Corners.size() % 3;
    mesh.HasTexture = true;
    mesh.Vertices.resize(count);
    mesh.Normals.resize(count);
    mesh.TexVerts.resize(count);
    mesh.Faces.resize(count / 3);
    for (size_t k = 0; k < count; ++k) {
        // Drawing turns file points with FromFile, which takes this back to the y-up position. The
        // turn is a pure rotation, so the triangles keep their winding.
        mesh.Vertices[k] = ToFile(Corners[k].Position);
        mesh.Normals[k] = ToFile(Corners[k].Normal);
        mesh.TexVerts[k] = Corners[k].Tex;
    }
    for (size_t f = 0; f < count / 3; ++f) {
        const int32_t first = static_cast<int32_t>(f * 3);
        mesh.Faces[f] = {first, first + 1, first + 2};
    }
    // Texture vertices are stored one per corner in the same order as positions, so the same
    // indexes serve both.
    mesh.TexFaces = mesh.Faces;
    mesh.VertexCount = mesh.TexVertexCount = static_cast<int32_t>(count);
    mesh.FaceCount = mesh.TexFaceCount = static_cast<int32_t>(count / 3);
    return mesh;
}

int32_t ShapePlane(IASE* Meshes, float SizeX, float SizeZ, int32_t Cells, float Tile) {
    TASE* ase = Ready(Meshes, "ShapePlane");
    if (!ase) return -1;
    if (!Size(SizeX) || !Size(SizeZ) || !Size(Tile) || Cells < 1 || Cells > MaxCells) {
        Refuse("ShapePlane", "a size or count out of range");
        return -1;
    }
    return Keep(*ase, PlaneCorners(SizeX, SizeZ, Cells, Tile), "ShapePlane");
}

int32_t ShapeBox(IASE* Meshes, float SizeX, float SizeY, float SizeZ) {
    TASE* ase = Ready(Meshes, "ShapeBox");
    if (!ase) return -1;
    if (!Size(SizeX) || !Size(SizeY) || !Size(SizeZ)) {
        Refuse("ShapeBox", "a size out of range");
        return -1;
    }
    return Keep(*ase, BoxCorners(SizeX, SizeY, SizeZ), "ShapeBox");
}

int32_t ShapeSphere(IASE* Meshes, float Radius, int32_t Slices, int32_t Stacks) {
    TASE* ase = Ready(Meshes, "ShapeSphere");
    if (!ase) return -1;
    // Two stacks are the least that work: with one, both halves of every quad touch a pole and
    // SphereCorners returns nothing.
    if (!Size(Radius) || Slices < 3 || Slices > MaxRound || Stacks < 2 || Stacks > MaxRound) {
        Refuse("ShapeSphere", "a size or count out of range");
        return -1;
    }
    return Keep(*ase, SphereCorners(Radius, Slices, Stacks), "ShapeSphere");
}

int32_t ShapeCylinder(IASE* Meshes, float Radius, float Height, int32_t Slices) {
    TASE* ase = Ready(Meshes, "ShapeCylinder");
    if (!ase) return -1;
    if (!Size(Radius) || !Size(Height) || Slices < 3 || Slices > MaxRound) {
        Refuse("ShapeCylinder", "a size or count out of range");
        return -1;
    }
    return Keep(*ase, CylinderCorners(Radius, Height, Slices), "ShapeCylinder");
}

int32_t ShapeHeightMap(IASE* Meshes, const char* Picture, float SizeX, float SizeZ, float Height,
                       float Tile) {
    TASE* ase = Ready(Meshes, "ShapeHeightMap");
    if (!ase) return -1;
    // Height only has to be finite: zero gives a flat sheet and a negative value turns bright
    // pixels into pits.
    if (!Size(SizeX) || !Size(SizeZ) || !Size(Tile) || !std::isfinite(Height)) {
        Refuse("ShapeHeightMap", "a size out of range");
        return -1;
    }
    const std::string name = Picture ? Picture : "";
    int32_t w = 0, h = 0, bpp = 0;
    void* data = nullptr;
    if (!Reg.Tex || !Reg.Tex->DecodeFile(name.c_str(), w, h, bpp, data)) {
        Refuse("ShapeHeightMap", "\"" + name + "\" cannot be decoded");
        return -1;
    }
    std::vector<uint8_t> grey;
    // Both sides need two samples for one cell, and the depth must be 3 or 4 bytes a pixel for the
    // loop below.
    const bool fits = w >= 2 && h >= 2 && w <= MaxPicture && h <= MaxPicture && (bpp == 24 || bpp == 32);
    if (fits) {
        const size_t step = size_t(bpp / 8);
        const auto* pixels = static_cast<const uint8_t*>(data);
        grey.resize(size_t(w) * size_t(h));
        for (size_t k = 0; k < grey.size(); ++k) {
            const uint8_t* p = pixels + k * step;
            // Adding 1 rounds the mean to the nearest level: a sum of 2 gives 1, a sum of 1 gives
            // 0, and the largest sum, 765, gives 255. The three channels weigh the same, so their
            // order does not matter; a fourth byte is ignored.
            grey[k] = static_cast<uint8_t>((int(p[0]) + int(p[1]) + int(p[2]) + 1) / 3);
        }
    }
    // The grey levels are a copy, so the decoded picture is released here for the refusal and the
    // success alike.
    Reg.Tex->FreeData(data);
    if (!fits) {
        Refuse("ShapeHeightMap", "\"" + name + "\" is not 2..512 pixels a side");
        return -1;
    }
    return Keep(*ase, HeightCorners(grey, w, h, SizeX, SizeZ, Height, Tile), "ShapeHeightMap");
}
