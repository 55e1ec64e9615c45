// Mesh building and the .mxs encoder. Winding is settled per triangle against an outward hint,
// so every part is counter-clockwise from outside (the side back-face culling keeps).
#include "mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Appends shapes to three parallel lists and serialises them as .mxs bytes. Boxes go through Quad,
// while tubes and spheres call Triangle directly; Triangle is where corners are appended, so the
// winding rule and the equal list lengths are kept there. Shapes share no vertices, which lets
// Turn rotate a just-added part by its corner range alone. For output, one EncodeMxs flattens the
// lists to floats and hands them to the other, which streams the bytes; MxsSize must match that
// layout field for field.
double Dot(TVec3d A, TVec3d B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }
TVec3d Cross(TVec3d A, TVec3d B) {
    return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
}
// A zero vector comes back unchanged instead of being divided by zero, so a collapsed face yields
// a zero normal, not NaN.
TVec3d Normalized(TVec3d A) {
    double length = std::sqrt(Dot(A, A));
    return length > 0 ? A * (1.0 / length) : A;
}

// Axis need not be of unit length but must not be zero. Turns are right-handed: 90 degrees about
// +x takes +y to +z.
TVec3d TTurn::Direction(TVec3d D) const {
    // Rodrigues' rotation formula.
    TVec3d k = Normalized(Axis);
    double a = Degrees * 3.14159265358979323846 / 180.0, c = std::cos(a), s = std::sin(a);
    return D * c + Cross(k, D) * s + k * (Dot(k, D) * (1 - c));
}

// Turns the offset from Pivot, then moves back. The chest lid's front edge at y -0.80, z 0.40,
// turned -100 degrees about x at y -0.30, z 0.40, lands near y -0.21, z 0.89.
TVec3d TTurn::Point(TVec3d P) const { return Pivot + Direction(P - Pivot); }

THexCorners BoxCorners(TVec3d Min, TVec3d Max) {
    THexCorners c;
    // The index bits pick the sides: i = 5 (binary 101) gives Max.X, Min.Y, Max.Z. FaceCorners
    // relies on this numbering.
    for (int i = 0; i < 8; ++i)
        c[size_t(i)] = {i & 1 ? Max.X : Min.X, i & 2 ? Max.Y : Min.Y, i & 4 ? Max.Z : Min.Z};
    return c;
}

namespace {

// The faces of a hexahedron as corner indexes: bottom left, bottom right, top right, top left,
// seen from outside with file z up (the top face seen from above with +y away, the bottom face
// from below with -y away). Order: front (-y), back, right, left, top, bottom.
constexpr int FaceCorners[6][4] = {{0, 1, 5, 4}, {3, 2, 6, 7}, {1, 3, 7, 5},
                                   {2, 0, 4, 6}, {4, 5, 7, 6}, {2, 3, 1, 0}};

TVec3d Centre(const THexCorners& c) {
    TVec3d sum;
    for (const TVec3d& p : c)
        sum = sum + p;
    return sum * (1.0 / 8.0);
}

// Maps a corner index bit to its axis: 1 to x, 2 to y, 4 to z. The argument must be a single bit,
// as anything else falls through to z.
int Axis(int bit) { return bit == 1 ? 0 : bit == 2 ? 1 : 2; }

// Maps 0..1 fractions into the rectangle; v = 0 lands on V0, which the callers use for a face's
// top edge.
TUv RectUv(TUvRect r, double u, double v) { return {r.U0 + (r.U1 - r.U0) * u, r.V0 + (r.V1 - r.V0) * v}; }

} // namespace

void TMeshBuilder::Triangle(TVec3d A, TVec3d B, TVec3d C, TVec3d NA, TVec3d NB, TVec3d NC, TUv TA, TUv TB,
                            TUv TC, TVec3d Outward) {
    // A negative dot product means the corners run clockwise seen from outside. With A (0,0,0), B
    // (0,1,0), C (1,0,0) and Outward +z the cross product is -z, so B and C trade places. Normals
    // and texture coordinates must be swapped along, or they would end up on the wrong corners.
    if (Dot(Cross(B - A, C - A), Outward) < 0) {
        std::swap(B, C);
        std::swap(NB, NC);
        std::swap(TB, TC);
    }
    Positions.insert(Positions.end(), {A, B, C});
    Normals.insert(Normals.end(), {Normalized(NA), Normalized(NB), Normalized(NC)});
    Uvs.insert(Uvs.end(), {TA, TB, TC});
}

void TMeshBuilder::Quad(TVec3d A, TVec3d B, TVec3d C, TVec3d D, TUv TA, TUv TB, TUv TC, TUv TD,
                        TVec3d Outward) {
    // The cross product of the diagonals takes all four corners into account, so it gives one
    // shared normal even when they are not quite in a plane. It may point inward, depending on the
    // corner order, hence the flip that follows.
    TVec3d n = Normalized(Cross(C - A, D - B));
    if (Dot(n, Outward) < 0) n = n * -1.0;
    Triangle(A, B, C, n, n, n, TA, TB, TC, Outward);
    Triangle(A, C, D, n, n, n, TA, TC, TD, Outward);
}

void TMeshBuilder::Hexahedron(const THexCorners& Corners, TUvRect Rect) {
    // The centre serves as the inside point from which each face's outward direction is taken, so
    // the corners should form a convex body.
    TVec3d centre = Centre(Corners);
    TVec3d edges[3] = {Corners[1] - Corners[0], Corners[2] - Corners[0], Corners[4] - Corners[0]};
    int longest = 0;
    // Edge lengths are compared squared and only at corner 0. On a tie the earlier axis stays, so
    // a cube counts as longest along x.
    for (int i = 1; i < 3; ++i)
        if (Dot(edges[i], edges[i]) > Dot(edges[longest], edges[longest])) longest = i;
    for (const auto& face : FaceCorners) {
        // Neighbouring corners of a face differ in one bit, so XOR names the axis. The front face
        // 0, 1, 5, 4 gives 0^1 = 1 (across is x) and 0^4 = 4 (up is z).
        const int across = Axis(face[0] ^ face[1]), up = Axis(face[0] ^ face[3]);
        TVec3d p[4];
        TUv t[4];
        for (int k = 0; k < 4; ++k) {
            p[k] = Corners[size_t(face[k])];
            // XOR with the first corner measures progress from it, whichever side of the box the
            // face starts on. Corner 5 of the front face gives fa = 1 and fu = 1, its top right,
            // which by default maps to U1, V0.
            double fa = ((face[k] ^ face[0]) >> across) & 1, fu = ((face[k] ^ face[0]) >> up) & 1;
            // Upright by default; a face whose upward edge is the part's longest takes the
            // rectangle's u along it, so long thin parts show it stretched along their length.
            t[k] = up == longest ? RectUv(Rect, fu, fa) : RectUv(Rect, fa, 1.0 - fu);
        }
        TVec3d faceCentre = (p[0] + p[1] + p[2] + p[3]) * 0.25;
        Quad(p[0], p[1], p[2], p[3], t[0], t[1], t[2], t[3], faceCentre - centre);
    }
}

void TMeshBuilder::HexahedronFront(const THexCorners& Corners, const std::array<TUv, 4>& Front,
                                   TUvRect Other) {
    TVec3d centre = Centre(Corners);
    for (size_t f = 0; f < 6; ++f) {
        const auto& face = FaceCorners[f];
        TVec3d p[4];
        TUv t[4];
        for (int k = 0; k < 4; ++k)
            p[k] = Corners[size_t(face[k])];
        // Face 0 is the -y face in FaceCorners, and Front follows the same corner order, so it is
        // copied index by index.
        if (f == 0) {
            for (int k = 0; k < 4; ++k)
                t[k] = Front[size_t(k)];
        } else {
            // The other faces are always upright, with V1 along the bottom edge; unlike in
            // Hexahedron, the longest edge plays no part.
            t[0] = RectUv(Other, 0, 1);
            t[1] = RectUv(Other, 1, 1);
            t[2] = RectUv(Other, 1, 0);
            t[3] = RectUv(Other, 0, 0);
        }
        TVec3d faceCentre = (p[0] + p[1] + p[2] + p[3]) * 0.25;
        Quad(p[0], p[1], p[2], p[3], t[0], t[1], t[2], t[3], faceCentre - centre);
    }
}

// Path needs at least two points, as the caps read the second and the last but one, and
// neighbouring points must differ to give a direction.
void TMeshBuilder::Tube(const std::vector<TVec3d>& Path, double Radius, int Sides, TUvRect Rect,
                        TVec3d EndAxis) {
    const size_t n = Path.size();
    std::vector<std::vector<TVec3d>> rings(n), radial(n);
    const bool squareEnds = Dot(EndAxis, EndAxis) > 0;
    for (size_t i = 0; i < n; ++i) {
        // Inner points take the direction between their two neighbours, which mitres the bend; the
        // clamped indexes leave the end points with their single segment.
        TVec3d tangent = Normalized(Path[std::min(i + 1, n - 1)] - Path[i > 0 ? i - 1 : 0]);
        if (squareEnds && (i == 0 || i == n - 1)) tangent = Normalized(EndAxis);
        // Any direction not along the tangent seeds the ring's frame.
        TVec3d seed = std::fabs(tangent.Z) < 0.9 ? TVec3d{0, 0, 1} : TVec3d{1, 0, 0};
        TVec3d side = Normalized(Cross(tangent, seed));
        // Both factors are perpendicular unit vectors, so up has unit length without normalising.
        // For a tube along +x this gives side = -y and up = +z, putting corner 0 on top.
        TVec3d up = Cross(side, tangent);
        for (int k = 0; k < Sides; ++k) {
            double a = 2.0 * 3.14159265358979323846 * k / Sides;
            TVec3d r = up * std::cos(a) + side * std::sin(a);
            radial[i].push_back(r);
            rings[i].push_back(Path[i] + r * Radius);
        }
    }
    for (size_t i = 0; i + 1 < n; ++i)
        for (int k = 0; k < Sides; ++k) {
            // The corner index wraps but v does not: with 6 sides the last strip joins corners 5
            // and 0 while v runs from 5/6 to 1, not back to 0.
            size_t k1 = size_t((k + 1) % Sides), k0 = size_t(k);
            TVec3d out = (radial[i][k0] + radial[i][k1] + radial[i + 1][k0] + radial[i + 1][k1]) * 0.25;
            // u advances evenly per path segment, whatever the segment's length.
            double u0 = double(i) / double(n - 1), u1 = double(i + 1) / double(n - 1);
            double v0 = double(k) / Sides, v1 = double(k + 1) / Sides;
            Triangle(rings[i][k0], rings[i][k1], rings[i + 1][k1], radial[i][k0], radial[i][k1],
                     radial[i + 1][k1], RectUv(Rect, u0, v0), RectUv(Rect, u0, v1), RectUv(Rect, u1, v1),
                     out);
            Triangle(rings[i][k0], rings[i + 1][k1], rings[i + 1][k0], radial[i][k0], radial[i + 1][k1],
                     radial[i + 1][k0], RectUv(Rect, u0, v0), RectUv(Rect, u1, v1), RectUv(Rect, u1, v0),
                     out);
        }
    for (size_t end : {size_t(0), n - 1}) {
        TVec3d out = Normalized(end == 0 ? Path[0] - Path[1] : Path[n - 1] - Path[n - 2]);
        // One EndAxis serves both ends: its sign is flipped where it points into the tube, so each
        // cap still faces outward.
        if (squareEnds) out = Normalized(EndAxis) * (Dot(out, EndAxis) < 0 ? -1.0 : 1.0);
        for (int k = 0; k < Sides; ++k) {
            TUv mid = RectUv(Rect, 0.5, 0.5);
            // The cap is a fan around the path's end point with its own flat normal, which keeps
            // the rim a sharp edge. All its corners share one texture point, so it shows a single
            // colour.
            Triangle(Path[end], rings[end][size_t(k)], rings[end][size_t((k + 1) % Sides)], out, out, out,
                     mid, mid, mid, out);
        }
    }
}

// Height must not be zero, or the two path points would coincide and leave no direction.
void TMeshBuilder::Cylinder(TVec3d Base, double Radius, double Height, int Sides) {
    Tube({Base, Base + TVec3d{0, 0, Height}}, Radius, Sides);
}

void TMeshBuilder::Sphere(TVec3d Centre, double RadiusXY, double RadiusZ, int Slices, int Stacks) {
    const double pi = 3.14159265358979323846;
    // Stack 0 is the +z pole and stack Stacks the -z pole. The result is a unit direction; the
    // radii are applied by place and normal.
    auto at = [&](int slice, int stack) {
        // The last slice reuses the first one's angle, so the seam closes exactly.
        double theta = pi * stack / Stacks, phi = 2 * pi * (slice % Slices) / Slices;
        TVec3d unit{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
        return unit;
    };
    auto place = [&](TVec3d u) { return Centre + TVec3d{u.X * RadiusXY, u.Y * RadiusXY, u.Z * RadiusZ}; };
    // The surface normal of an ellipsoid point: the unit direction scaled by the inverse radii.
    auto normal = [&](TVec3d u) { return Normalized({u.X / RadiusXY, u.Y / RadiusXY, u.Z / RadiusZ}); };
    for (int stack = 0; stack < Stacks; ++stack)
        for (int slice = 0; slice < Slices; ++slice) {
            TVec3d a = at(slice, stack), b = at(slice + 1, stack), c = at(slice + 1, stack + 1),
                   d = at(slice, stack + 1);
            TVec3d out = Normalized(a + b + c + d);
            TUv none{};
            // The quads at the poles have two corners in one point: one triangle each.
            if (stack < Stacks - 1)
                Triangle(place(a), place(d), place(c), normal(a), normal(d), normal(c), none, none, none,
                         out);
            // Skipped in the first stack, where a and b are both the pole. In total there are
            // Slices * (2 * Stacks - 2) triangles: 80 for the hero's 8 by 6 head.
            if (stack > 0)
                Triangle(place(a), place(c), place(b), normal(a), normal(c), normal(b), none, none, none,
                         out);
        }
}

// Take Start from CornerCount() before adding the part. Normals are turned without the pivot,
// since moving a direction would bend it, and a rotation leaves the winding intact.
void TMeshBuilder::Turn(size_t Start, const TTurn& Turn) {
    for (size_t i = Start; i < Positions.size(); ++i) {
        Positions[i] = Turn.Point(Positions[i]);
        Normals[i] = Turn.Direction(Normals[i]);
    }
}

uint64_t MxsSize(size_t Corners, TMeshKind Kind) {
    const uint64_t corners = Corners, faces = corners / 3;
    // Six header words (24), ten material floats (40), then positions, face indexes and normals.
    // One triangle takes 24 + 40 + 36 + 12 + 36 = 148 bytes, or 184 textured. Any change to what
    // EncodeMxs writes must be repeated here.
    const uint64_t size = 24 + 40 + corners * 12 + faces * 12 + corners * 12;
    return Kind == TMeshKind::Textured ? size + corners * 8 + faces * 12 : size;
}

// Corners must be a multiple of three and fit in 32 bits. Uvs is read only for a textured mesh.
void EncodeMxs(const float* Positions, const float* Normals, const float* Uvs, size_t Corners, TMeshKind Kind,
               const TMaterial& Material, const std::function<void(const uint8_t*, size_t)>& Put) {
    constexpr size_t Piece = 1 << 20;
    std::vector<uint8_t> piece;
    piece.reserve(Piece);
    auto put32 = [&](uint32_t v) {
        // Hands the piece over before it would outgrow its reserved size. The buffer is then
        // reused, so Put must consume or copy the bytes before it returns.
        if (piece.size() + 4 > Piece) Put(piece.data(), piece.size()), piece.clear();
        // Shifting the bytes out lowest first makes the file little-endian on any machine.
        for (int i = 0; i < 4; ++i)
            piece.push_back(uint8_t(v >> (8 * i)));
    };
    auto putFloat = [&put32](float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        put32(bits);
    };
    auto putColor = [&putFloat](TColor c) {
        putFloat(float(c.R));
        putFloat(float(c.G));
        putFloat(float(c.B));
    };
    const uint32_t corners = uint32_t(Corners), faces = corners / 3;
    const bool textured = Kind == TMeshKind::Textured;
    put32(47 | 1 << 8); // version; per-corner normals follow the faces
    put32(uint32_t(Kind));
    put32(corners);
    put32(faces);
    put32(textured ? corners : 0);
    put32(textured ? faces : 0);
    putColor(Material.Ambient);
    putColor(Material.Diffuse);
    putColor(Material.Specular);
    putFloat(Material.Shininess);
    for (size_t i = 0; i < size_t(corners) * 3; ++i)
        putFloat(Positions[i]);
    // Corner k of triangle f is vertex 3f + k: the lists stay parallel.
    for (uint32_t i = 0; i < corners; ++i)
        put32(i);
    for (size_t i = 0; i < size_t(corners) * 3; ++i)
        putFloat(Normals[i]);
    if (textured) {
        for (size_t i = 0; i < size_t(corners) * 2; ++i)
            putFloat(Uvs[i]);
        // Texture coordinates have a face index list of their own, here the same 0, 1, 2...
        // sequence as for the positions.
        for (uint32_t i = 0; i < corners; ++i)
            put32(i);
    }
    // Delivers the remainder; without it the tail of the file since the last full piece would be
    // lost.
    if (!piece.empty()) Put(piece.data(), piece.size());
}

TBytes EncodeMxs(const TMeshBuilder& Mesh, TMeshKind Kind, const TMaterial& Material) {
    const size_t corners = Mesh.Positions.size();
    std::vector<float> positions, normals, uvs;
    for (const TVec3d& p : Mesh.Positions)
        positions.insert(positions.end(), {float(p.X), float(p.Y), float(p.Z)});
    for (const TVec3d& n : Mesh.Normals)
        normals.insert(normals.end(), {float(n.X), float(n.Y), float(n.Z)});
    if (Kind == TMeshKind::Textured)
        for (const TUv& t : Mesh.Uvs)
            uvs.insert(uvs.end(), {float(t.U), float(t.V)});
    // The builder keeps its lists parallel; the sizes are made certain before they are read.
    normals.resize(corners * 3);
    // For an untextured mesh this only fills zeros, which the encoder does not read.
    uvs.resize(corners * 2);
    TBytes out;
    out.reserve(size_t(MxsSize(corners, Kind)));
    EncodeMxs(positions.data(), normals.data(), uvs.data(), corners, Kind, Material,
              [&out](const uint8_t* Bytes, size_t Size) { out.insert(out.end(), Bytes, Bytes + Size); });
    return out;
}
