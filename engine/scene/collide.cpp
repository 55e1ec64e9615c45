// Bounds, picking and collision of meshes and scenes: a bounding-volume hierarchy per mesh along a
// Morton curve, rays in single precision, moving spheres in double (a sweep against planes, edges and
// corners, then a slide along what was met), and the culling counts of IASE::RenderScene.
#include "scene/collide.h"

#include "orvex/gl.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>

#include "core/eng.h"
#include "graphics/ogl.h"
#include "scene/ase.h"

using namespace geom;

namespace {

constexpr uint32_t LeafSize = 8;
// Surfaces facing up within 45 degrees carry a walker.
constexpr double GroundNormalY = 0.7071;

TASE* Of(IASE* Meshes) { return dynamic_cast<TASE*>(Meshes); }

TMesh* MeshOf(TASE* Ase, int32_t Mesh) {
    if (!Ase || Mesh < 0 || size_t(Mesh) >= Ase->Meshes.size() || !Ase->Meshes[size_t(Mesh)]) return nullptr;
    TMesh* mesh = Ase->Meshes[size_t(Mesh)].get();
    return mesh->ShapeListsReleased || !(mesh->Faces.empty() || mesh->Vertices.empty()) ? mesh : nullptr;
}

// MeshOf for the queries that read its faces, with its lists read back where they were given up.
TMesh* ShapedMeshOf(TASE* Ase, int32_t Mesh) {
    TMesh* mesh = MeshOf(Ase, Mesh);
    return mesh && TASE::ShapeLists(*mesh) ? mesh : nullptr;
}

const TScn* SceneOf(TASE* Ase, int32_t Scene) {
    if (!Ase || Scene < 0 || size_t(Scene) >= Ase->Scenes.size()) return nullptr;
    return &Ase->Scenes[size_t(Scene)];
}

void Grow(TBox& Box, const TVec3& P) {
    Box.Min = {std::fmin(Box.Min.x, P.x), std::fmin(Box.Min.y, P.y), std::fmin(Box.Min.z, P.z)};
    Box.Max = {std::fmax(Box.Max.x, P.x), std::fmax(Box.Max.y, P.y), std::fmax(Box.Max.z, P.z)};
}

// Grow for finite points: plain comparisons, which the compiler keeps inline.
inline void GrowFinite(TBox& Box, const TVec3& P) {
    Box.Min = {std::min(Box.Min.x, P.x), std::min(Box.Min.y, P.y), std::min(Box.Min.z, P.z)};
    Box.Max = {std::max(Box.Max.x, P.x), std::max(Box.Max.y, P.y), std::max(Box.Max.z, P.z)};
}

constexpr TBox Nothing = {{INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY}};

float Axis(const TVec3& V, int A) { return A == 0 ? V.x : A == 1 ? V.y : V.z; }

// The face's three corners, or false for a corner outside the vertex list.
bool Corners(const TMesh& Mesh, size_t Face, TVec3 (&P)[3]) {
    const TFace& f = Mesh.Faces[Face];
    for (int k = 0; k < 3; ++k) {
        if (static_cast<uint32_t>(f[k]) >= Mesh.Vertices.size()) return false;
        P[k] = Mesh.Vertices[size_t(f[k])];
    }
    return true;
}

// A ray made ready for Woop, Benthin and Wald's watertight triangle test: moved to the origin and
// sheared so that it runs along its longest axis (Kz). Triangles that share an edge or a vertex
// compute the same edge function for it, so a ray through that edge or vertex meets one of them.
struct TRayTest {
    TVec3 Origin;
    int Kx = 0, Ky = 1, Kz = 2;
    float Sx = 0, Sy = 0, Sz = 1;
    TRayTest(const TVec3& O, const TVec3& D) : Origin(O) {
        const float ax = std::fabs(D.x), ay = std::fabs(D.y), az = std::fabs(D.z);
        Kz = ax > ay ? (ax > az ? 0 : 2) : (ay > az ? 1 : 2);
        Kx = (Kz + 1) % 3;
        Ky = (Kx + 1) % 3;
        const float dz = Axis(D, Kz);
        Sx = Axis(D, Kx) / dz;
        Sy = Axis(D, Ky) / dz;
        Sz = 1.0f / dz;
    }
};

// An edge function of the sheared corners, in double where float gives exactly zero: the sign of
// a ray that grazes an edge is then told for certain, and alike for both triangles along it.
inline float EdgeFunction(float Ax, float Ay, float Bx, float By) { return Ax * By - Ay * Bx; }

// The watertight test, both sides: the distance along the ray when below Best (or equal to it, when
// Tie). An edge or vertex the ray passes through exactly counts as met.
bool RayHitsTriangle(const TRayTest& R, const TVec3& A, const TVec3& B, const TVec3& C, float& Best,
                     bool Tie = false) {
    const TVec3 a = A - R.Origin, b = B - R.Origin, c = C - R.Origin;
    const float az = Axis(a, R.Kz), bz = Axis(b, R.Kz), cz = Axis(c, R.Kz);
    const float ax = Axis(a, R.Kx) - R.Sx * az, ay = Axis(a, R.Ky) - R.Sy * az;
    const float bx = Axis(b, R.Kx) - R.Sx * bz, by = Axis(b, R.Ky) - R.Sy * bz;
    const float cx = Axis(c, R.Kx) - R.Sx * cz, cy = Axis(c, R.Ky) - R.Sy * cz;
    float u = EdgeFunction(cx, cy, bx, by), v = EdgeFunction(ax, ay, cx, cy),
          w = EdgeFunction(bx, by, ax, ay);
    if (u == 0 || v == 0 || w == 0) {
        u = float(double(cx) * by - double(cy) * bx);
        v = float(double(ax) * cy - double(ay) * cx);
        w = float(double(bx) * ay - double(by) * ax);
    }
    if ((u < 0 || v < 0 || w < 0) && (u > 0 || v > 0 || w > 0)) return false;
    const float det = u + v + w;
    if (!(det != 0)) return false;
    const float t = (u * az + v * bz + w * cz) * R.Sz / det;
    if (!(t >= 0 && (t < Best || (Tie && t == Best)))) return false;
    Best = t;
    return true;
}

// The distance along the ray where it enters Box, if before Best.
bool RayEntersBox(const TVec3& O, const TVec3& Inv, const TBox& Box, float Best, float& Enter) {
    float t0 = 0, t1 = Best;
    for (int a = 0; a < 3; ++a) {
        const float o = Axis(O, a), inv = Axis(Inv, a);
        float n = (Axis(Box.Min, a) - o) * inv, f = (Axis(Box.Max, a) - o) * inv;
        // A ray along a side's plane gives that side NaN and the other an infinity, of either sign
        // as the direction's zero is: it lies within the slab, which bounds nothing.
        if (n != n || f != f) continue;
        if (n > f) std::swap(n, f);
        t0 = std::max(t0, n);
        t1 = std::min(t1, f);
    }
    Enter = t0;
    // The slabs' rounding could pass by a box whose side or corner the ray just touches, where it
    // meets a triangle's edge or vertex: the far end is moved out by more than that rounding.
    return t0 <= t1 * (1 + 3 * 0x1p-23f);
}

// ---- The hierarchy's build ------------------------------------------------------------------
//
// The hierarchy is made of pieces: a face, or two consecutive faces that share a corner (as a
// mesh's faces mostly come, two to a quad), which halves what is sorted and split. One pass over the
// faces makes each piece's key, the Morton code of its centre (30 bits, 10 an axis); the keys are
// radix sorted in three passes, and the pieces' boxes made in the keys' order, so that the build
// reads them in sequence. Ranges are split top-down where the codes' highest differing bit changes,
// so each split divides the range's cell in two. A run of pieces sharing one code is given codes
// anew within the box of its own centres and sorted again, until it fits a leaf or its centres
// coincide.

// A piece's key: its code, then whether it is two faces, then its first face; sorting keys sorts
// by code, then by face.
using TKey = uint64_t;
constexpr int CodeShift = 33;

TKey KeyOf(uint32_t Code, bool Pair, uint32_t Face) {
    return TKey(Code) << CodeShift | TKey(Pair) << 32 | Face;
}
uint32_t CodeOf(TKey Key) { return uint32_t(Key >> CodeShift); }
uint32_t FaceOf(TKey Key) { return uint32_t(Key); }
uint32_t FacesOf(TKey Key) { return 1 + uint32_t(Key >> 32 & 1); }

// Each ten-bit cell number with its bits spread to every third bit.
constexpr std::array<uint32_t, 1024> Spread = [] {
    std::array<uint32_t, 1024> spread{};
    for (uint32_t v = 0; v < 1024; ++v)
        for (int b = 0; b < 10; ++b)
            spread[v] |= (v >> b & 1u) << (3 * b);
    return spread;
}();

// Cubic cells across Box for Morton codes, 1024 along its longest side: a split halves a range's
// cell across the axis where it is longest, as a split across a thin side would gain nothing.
struct TGrid {
    TVec3 Low;
    float Scale;
    explicit TGrid(const TBox& Box) : Low(Box.Min) {
        const TVec3 extent = Box.Max - Box.Min;
        const float longest = std::max({extent.x, extent.y, extent.z});
        Scale = longest > 0 ? 1023.99f / longest : 0.0f;
    }
    uint32_t Code(const TVec3& Centre) const {
        auto cell = [this](float v, float low) {
            const float c = (v - low) * Scale;
            // A centre beyond the float range (or its NaN in a point-sized box) takes an end cell.
            return c >= 0 ? uint32_t(std::min(c, 1023.0f)) : 0u;
        };
        return Spread[cell(Centre.x, Low.x)] << 2 | Spread[cell(Centre.y, Low.y)] << 1 |
               Spread[cell(Centre.z, Low.z)];
    }
};

// Halved first, so that the sum of two large coordinates does not overflow.
TVec3 Centre(const TBox& Box) { return Box.Min * 0.5f + Box.Max * 0.5f; }

// Sorts Keys[0 .. Count) by code, stably, through Scratch (as long): three passes of ten bits.
void RadixSort(TKey* Keys, TKey* Scratch, size_t Count) {
    if (Count < 64) {
        std::sort(Keys, Keys + Count);
        return;
    }
    uint32_t counts[3][1024] = {};
    for (size_t i = 0; i < Count; ++i) {
        const uint32_t code = CodeOf(Keys[i]);
        ++counts[0][code & 1023];
        ++counts[1][code >> 10 & 1023];
        ++counts[2][code >> 20 & 1023];
    }
    TKey* from = Keys;
    TKey* to = Scratch;
    for (int pass = 0; pass < 3; ++pass) {
        uint32_t* count = counts[pass];
        // A pass where every key has the same digit moves nothing.
        if (count[CodeOf(from[0]) >> (10 * pass) & 1023] == Count) continue;
        uint32_t sum = 0;
        for (int digit = 0; digit < 1024; ++digit) {
            const uint32_t n = count[digit];
            count[digit] = sum;
            sum += n;
        }
        for (size_t i = 0; i < Count; ++i)
            to[count[CodeOf(from[i]) >> (10 * pass) & 1023]++] = from[i];
        std::swap(from, to);
    }
    if (from != Keys) std::copy(from, from + Count, Keys);
}

// Past this depth ranges are halved by count, which keeps the tree within the queries' stacks.
constexpr int CodeDepth = 32;

// What a build works in, kept on its thread from one build to the next while it is small: the
// scene's meshes then reuse its pages rather than each fault in fresh ones, which on a virtual
// machine cost more than the build's own work.
struct TBuildLists {
    std::vector<TKey> Keys, Spare;
    std::vector<TBox> Boxes;      ///< the pieces' boxes, in the keys' order
    std::vector<uint32_t> Places; ///< where each piece's faces start in the order, in the keys' order
    std::vector<TBvhNode> Nodes;

    size_t Bytes() const {
        return (Keys.capacity() + Spare.capacity()) * sizeof(TKey) + Boxes.capacity() * sizeof(TBox) +
               Places.capacity() * sizeof(uint32_t) + Nodes.capacity() * sizeof(TBvhNode);
    }
};
constexpr size_t KeptBuildBytes = 16 << 20;

// A list of at least Count elements, growing (never shrinking) a reused one.
template <typename T> T* AtLeast(std::vector<T>& List, size_t Count) {
    if (List.size() < Count) List.resize(Count);
    return List.data();
}

inline void GrowByFace(TBox& Box, const TVec3* Vertices, const TFace& Face) {
    for (int k = 0; k < 3; ++k)
        GrowFinite(Box, Vertices[Face[k]]);
}

class TBuilder {
public:
    /// Lists.Keys[0 .. Count) name pieces of Mesh whose corners are finite and in its vertex list.
    TBuilder(const TMesh& Mesh, TBuildLists& Lists, uint32_t Count)
        : Mesh(Mesh), Lists(Lists), Keys(Lists.Keys.data()), Spare(AtLeast(Lists.Spare, Count)),
          Boxes(AtLeast(Lists.Boxes, Count)), Places(AtLeast(Lists.Places, size_t(Count) + 1)) {
        // At most one node for each piece and one fewer above them.
        Lists.Nodes.reserve(2 * size_t(Count) - 1);
        Lists.Nodes.clear();
    }

    /// Sorts the keys, builds the tree over them into Lists.Nodes and writes the faces in the
    /// leaves' order to Order (as many as the pieces hold).
    void Run(uint32_t Count, uint32_t* FaceOrder) {
        Order = FaceOrder;
        RadixSort(Keys, Spare, Count);
        Gather(0, Count);
        Places[Count] = Place(0, Count, 0);
        Build(0, Count, 0);
    }

private:
    // The pieces' boxes in the keys' order, for Keys[Begin .. End).
    void Gather(uint32_t Begin, uint32_t End) {
        const TVec3* vertices = Mesh.Vertices.data();
        const TFace* faces = Mesh.Faces.data();
        for (uint32_t i = Begin; i < End; ++i) {
            const uint32_t face = FaceOf(Keys[i]);
            const TVec3& first = vertices[faces[face][0]];
            TBox box = {first, first};
            GrowByFace(box, vertices, faces[face]);
            if (FacesOf(Keys[i]) == 2) GrowByFace(box, vertices, faces[face + 1]);
            Boxes[i] = box;
        }
    }

    // Writes the faces of Keys[Begin .. End) to the order from First on, and where each piece's
    // faces start; returns where the next piece's would.
    uint32_t Place(uint32_t Begin, uint32_t End, uint32_t First) {
        uint32_t place = First;
        for (uint32_t i = Begin; i < End; ++i) {
            Places[i] = place;
            const uint32_t face = FaceOf(Keys[i]);
            Order[place++] = face;
            if (FacesOf(Keys[i]) == 2) Order[place++] = face + 1;
        }
        return place;
    }

    void Build(uint32_t Begin, uint32_t End, int Depth) {
        std::vector<TBvhNode>& nodes = Lists.Nodes;
        const size_t index = nodes.size();
        nodes.emplace_back();
        if (Places[End] - Places[Begin] <= LeafSize || End - Begin == 1) {
            // Only a leaf reads pieces' boxes; an inner node's box is its children's.
            TBox box = Boxes[Begin];
            for (uint32_t i = Begin + 1; i < End; ++i) {
                GrowFinite(box, Boxes[i].Min);
                GrowFinite(box, Boxes[i].Max);
            }
            nodes[index] = {box, Places[Begin], Places[End] - Places[Begin]};
            return;
        }
        const uint32_t middle = Split(Begin, End, Depth);
        Build(Begin, middle, Depth + 1);
        const uint32_t right = static_cast<uint32_t>(nodes.size());
        Build(middle, End, Depth + 1);
        TBox box = nodes[index + 1].Box;
        GrowFinite(box, nodes[right].Box.Min);
        GrowFinite(box, nodes[right].Box.Max);
        nodes[index] = {box, right, 0};
    }

    // Where to divide Keys[Begin .. End) (more than one piece): at the first key whose code has the
    // range's highest differing bit set.
    uint32_t Split(uint32_t Begin, uint32_t End, int Depth) {
        if (Depth >= CodeDepth) return Begin + (End - Begin) / 2;
        if (CodeOf(Keys[Begin]) == CodeOf(Keys[End - 1]) && !Recode(Begin, End))
            return Begin + (End - Begin) / 2;
        const uint32_t first = CodeOf(Keys[Begin]);
        const uint32_t bit = 0x80000000u >> std::countl_zero(first ^ CodeOf(Keys[End - 1]));
        uint32_t low = Begin + 1, high = End - 1;
        while (low < high) {
            const uint32_t mid = low + (high - low) / 2;
            if ((CodeOf(Keys[mid]) ^ first) & bit)
                high = mid;
            else
                low = mid + 1;
        }
        return low;
    }

    // Gives the pieces of a run of one code codes within the box of their own centres and sorts
    // them (their faces' places in the order go with them); false when their centres coincide.
    bool Recode(uint32_t Begin, uint32_t End) {
        TBox centres = Nothing;
        for (uint32_t i = Begin; i < End; ++i)
            GrowFinite(centres, Centre(Boxes[i]));
        const TVec3 extent = centres.Max - centres.Min;
        if (!(extent.x > 0 || extent.y > 0 || extent.z > 0)) return false;
        const TGrid grid(centres);
        for (uint32_t i = Begin; i < End; ++i)
            Keys[i] = KeyOf(grid.Code(Centre(Boxes[i])), FacesOf(Keys[i]) == 2, FaceOf(Keys[i]));
        RadixSort(Keys + Begin, Spare, End - Begin);
        Gather(Begin, End);
        Place(Begin, End, Places[Begin]);
        return CodeOf(Keys[Begin]) != CodeOf(Keys[End - 1]);
    }

    const TMesh& Mesh;
    TBuildLists& Lists;
    TKey* Keys;
    TKey* Spare;
    TBox* Boxes;
    uint32_t* Places;
    uint32_t* Order = nullptr;
};

// Calls Visit(face) for each face whose leaf box overlaps Query.
template <typename F> void FacesNear(const TMeshShape& Shape, const TBox& Query, F Visit) {
    if (Shape.Nodes.empty()) return;
    uint32_t stack[64];
    int depth = 0;
    stack[depth++] = 0;
    while (depth > 0) {
        const uint32_t i = stack[--depth];
        const TBvhNode& node = Shape.Nodes[i];
        if (!BoxesOverlap(node.Box, Query)) continue;
        if (node.Count > 0) {
            for (uint32_t k = 0; k < node.Count; ++k)
                Visit(Shape.Order[node.Start + k]);
        } else if (depth + 2 <= 64) {
            stack[depth++] = node.Start;
            stack[depth++] = i + 1;
        }
    }
}

// ---- Double-precision vectors for the sweeps -----------------------------------------------

// Its operations are found through their arguments, so they hide none of geom's for TVec3.
struct D3 {
    double x = 0, y = 0, z = 0;
    friend D3 operator+(const D3& a, const D3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend D3 operator-(const D3& a, const D3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend D3 operator*(const D3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
    friend double Dot(const D3& a, const D3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    friend D3 Cross(const D3& a, const D3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    friend double Length(const D3& a) { return std::sqrt(Dot(a, a)); }
};
D3 D(const TVec3& v) { return {v.x, v.y, v.z}; }
TVec3 F(const D3& v) { return {float(v.x), float(v.y), float(v.z)}; }

using TTri = std::array<D3, 3>;

// The lowest root of a x^2 + b x + c in [0, Limit].
bool LowestRoot(double a, double b, double c, double Limit, double& Root) {
    const double disc = b * b - 4 * a * c;
    if (disc < 0 || a == 0) return false;
    const double s = std::sqrt(disc);
    double r1 = (-b - s) / (2 * a), r2 = (-b + s) / (2 * a);
    if (r1 > r2) std::swap(r1, r2);
    if (r1 >= 0 && r1 <= Limit) return Root = r1, true;
    if (r2 >= 0 && r2 <= Limit) return Root = r2, true;
    return false;
}

// Ericson's closest point of a triangle to P.
D3 ClosestOnTriangle(const D3& P, const TTri& T) {
    const D3 &a = T[0], &b = T[1], &c = T[2];
    const D3 ab = b - a, ac = c - a, ap = P - a;
    const double d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const D3 bp = P - b;
    const double d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const D3 cp = P - c;
    const double d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const double denom = 1 / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// The earliest time in [0, Best] (of the whole motion V) at which a sphere of radius R at C touches
// triangle T while coming closer to it, and the point it touches.
bool SweepTriangle(const D3& C, const D3& V, double R, const TTri& T, double& Best, D3& Contact) {
    D3 n = Cross(T[1] - T[0], T[2] - T[0]);
    const double length = Length(n);
    if (!(length > 0)) return false;
    n = n * (1 / length);
    const D3 facing = n;
    double dist = Dot(n, C - T[0]);
    if (dist < 0) n = n * -1, dist = -dist;
    const double nv = Dot(n, V);
    // Moving along the plane or away from it never runs into it (resting on a floor of many
    // triangles does not catch on the edges between them).
    if (!(nv < -1e-12 * Length(V))) return false;
    const double t0 = std::max((R - dist) / nv, 0.0);
    if (t0 > Best) return false;
    bool found = false;
    if (dist >= R) {
        const D3 p = C + V * t0 - n * R;
        // Inside the triangle: the same side of each edge as its normal says.
        bool inside = true;
        for (int k = 0; k < 3 && inside; ++k)
            inside = Dot(Cross(T[(k + 1) % 3] - T[k], p - T[k]), facing) >= 0;
        if (inside) {
            Best = t0;
            Contact = p;
            return true;
        }
    }
    const double vv = Dot(V, V);
    for (int k = 0; k < 3; ++k) {
        const D3& p = T[k];
        double root = 0;
        if (LowestRoot(vv, 2 * Dot(V, C - p), Dot(p - C, p - C) - R * R, Best, root)) {
            Best = root;
            Contact = p;
            found = true;
        }
    }
    for (int k = 0; k < 3; ++k) {
        const D3 &p1 = T[k], &p2 = T[(k + 1) % 3];
        const D3 e = p2 - p1, bv = p1 - C;
        const double ee = Dot(e, e), ev = Dot(e, V), ebv = Dot(e, bv);
        double root = 0;
        if (ee > 0 && LowestRoot(-ee * vv + ev * ev, ee * 2 * Dot(V, bv) - 2 * ev * ebv,
                                 ee * (R * R - Dot(bv, bv)) + ebv * ebv, Best, root)) {
            const double f = (ev * root - ebv) / ee;
            if (f >= 0 && f <= 1) {
                Best = root;
                Contact = p1 + e * f;
                found = true;
            }
        }
    }
    return found;
}

// The triangles of the world near a motion, in world space.
class TWorld {
public:
    /// Adds Mesh placed by Frame, as far as it lies in Query (world space).
    void Add(TMesh& Mesh, const TFrame& Frame, const TBox& Query) {
        const TMeshShape& shape = TreeOf(Mesh);
        const TBox local = BoxThrough(Query, [&](const TVec3& p) { return ToFile(Frame.ToLocal(p)); });
        FacesNear(shape, local, [&](uint32_t face) {
            TVec3 p[3];
            if (!Corners(Mesh, face, p)) return;
            Tris.push_back({D(Frame.ToWorld(FromFile(p[0]))), D(Frame.ToWorld(FromFile(p[1]))),
                            D(Frame.ToWorld(FromFile(p[2])))});
        });
    }

    struct TResult {
        D3 Position;
        bool Hit = false, Ground = false, Wall = false;
    };

    /// Moves a sphere from C by V, sliding along what it meets.
    TResult Move(D3 C, D3 V, double R) const {
        TResult out;
        const double skin = std::max(R * 1e-3, 1e-6);
        Escape(C, R, skin, out);
        for (int pass = 0; pass < 5; ++pass) {
            if (Length(V) < 1e-9) break;
            double t = 1;
            D3 contact;
            bool met = false;
            for (const TTri& tri : Tris)
                met |= SweepTriangle(C, V, R, tri, t, contact);
            if (!met) {
                C = C + V;
                break;
            }
            const double length = Length(V);
            const D3 atContact = C + V * t;
            C = C + V * (std::max(t * length - skin, 0.0) / length);
            D3 n = atContact - contact;
            const double nl = Length(n);
            n = nl > 0 ? n * (1 / nl) : V * (-1 / length);
            Note(n, out);
            // What is too steep to stand on is a wall: sliding along it never lifts the sphere
            // (a ledge is climbed by stepping, up to the step height, or not at all).
            const double flat = std::sqrt(n.x * n.x + n.z * n.z);
            if (n.y > 0 && n.y < GroundNormalY && flat > 0) n = D3{n.x / flat, 0, n.z / flat};
            // The rest of the motion, less what points into the surface.
            D3 rest = V * (1 - t);
            rest = rest - n * Dot(rest, n);
            V = rest;
        }
        out.Position = C;
        return out;
    }

private:
    static void Note(const D3& Normal, TResult& Out) {
        Out.Hit = true;
        if (Normal.y >= GroundNormalY)
            Out.Ground = true;
        else
            Out.Wall = true;
    }

    // A sphere that starts inside a surface is pushed out of it first.
    void Escape(D3& C, double R, double Skin, TResult& Out) const {
        for (int pass = 0; pass < 4; ++pass) {
            bool moved = false;
            for (const TTri& tri : Tris) {
                const D3 q = ClosestOnTriangle(C, tri);
                const D3 away = C - q;
                const double d = Length(away);
                if (d >= R - Skin * 0.5) continue;
                D3 n = away * (1 / std::max(d, 1e-300));
                if (!(d > 1e-12)) {
                    n = Cross(tri[1] - tri[0], tri[2] - tri[0]);
                    n = n * (1 / std::max(Length(n), 1e-300));
                }
                C = C + n * (R - d);
                Note(n, Out);
                moved = true;
            }
            if (!moved) break;
        }
    }

    std::vector<TTri> Tris;
};

// A motion's reach: every place the sphere can get to on it.
TBox Reach(const TVec3& C, float R, const TVec3& V, float StepHeight) {
    const float reach = Length(V) + R + std::max(StepHeight, 0.0f) + R * 1e-2f + 1e-4f;
    return {C - TVec3{reach, reach, reach}, C + TVec3{reach, reach, reach}};
}

TMove Slide(const TWorld& World, const TSphere& Sphere, const TVec3& Motion, float StepHeight) {
    const D3 c = D(Sphere.Center), v = D(Motion);
    const double r = Sphere.Radius;
    const TWorld::TResult plain = World.Move(c, v, r);
    TMove out;
    out.Position = F(plain.Position);
    out.Hit = plain.Hit;
    out.OnGround = plain.Ground;
    const D3 across = {v.x, 0, v.z};
    if (!(StepHeight > 0) || !plain.Wall || Length(across) < 1e-9) return out;
    auto progress = [&](const D3& p) { return Dot(p - c, across) / Length(across); };
    const double skin = std::max(r * 1e-3, 1e-6);
    // Up by the step, across, and down again as far as it rose (and as far as the motion falls).
    // A short move (a walker's pace in one update) would leave the sphere over the ledge's edge,
    // where nothing it stands on counts as ground: it is carried across far enough to stand on
    // the ledge, at most a radius past where it met the riser.
    const double reach = std::max(Length(across), std::max(progress(plain.Position), 0.0) + r * 1.05 + skin);
    const TWorld::TResult up = World.Move(c, {0, StepHeight, 0}, r);
    const TWorld::TResult over = World.Move(up.Position, across * (reach / Length(across)), r);
    const double rise = up.Position.y - c.y;
    const TWorld::TResult down = World.Move(over.Position, {0, -rise + std::min(v.y, 0.0), 0}, r);
    // Sliding over the ledge's edge on the way across may lift the sphere further than the step:
    // it stands no higher than the step height above where it began.
    if (down.Ground && progress(down.Position) > progress(plain.Position) + 2 * skin &&
        down.Position.y - c.y <= StepHeight + skin) {
        out.Position = F(down.Position);
        out.OnGround = out.Hit = out.Stepped = true;
    }
    return out;
}

bool SlideInputs(const TSphere& Sphere, const TVec3& Motion) {
    return Finite(Sphere.Center) && std::isfinite(Sphere.Radius) && Sphere.Radius >= 0 && Finite(Motion);
}

bool RayInput(const TRay& Ray, TVec3& Direction) {
    if (!Finite(Ray.Origin) || !Finite(Ray.Direction)) return false;
    Direction = Unit(Ray.Direction);
    return Length(Direction) > 0.5f;
}

// RayMesh on one mesh placed by Frame; Hit filled when nearer than Hit.Distance (Best).
bool RayPlaced(TMesh& Mesh, int32_t Index, const TFrame& Frame, const TVec3& Origin, const TVec3& Direction,
               float& Best, THit& Hit) {
    const TMeshShape& shape = TreeOf(Mesh);
    const TVec3 o = ToFile(Frame.ToLocal(Origin));
    const TVec3 d = Unit(ToFile(Frame.TurnBack(Direction)));
    float best = Best / Frame.Scale;
    int32_t face = -1;
    if (!RayTree(Mesh, shape, o, d, best, face)) return false;
    Best = best * Frame.Scale;
    TVec3 p[3];
    Corners(Mesh, size_t(face), p);
    TVec3 n = Unit(Frame.Turn(FromFile(Cross(p[1] - p[0], p[2] - p[0]))));
    if (Dot(n, Direction) > 0) n = n * -1.0f;
    Hit.Distance = Best;
    Hit.Point = Origin + Direction * Best;
    Hit.Normal = n;
    Hit.Mesh = Index;
    Hit.Triangle = face;
    Hit.Item = -1;
    return true;
}

bool BoundsOf(TASE* Ase, int32_t Mesh, const TFrame& Frame, TBox& Box, TSphere& Sphere) {
    TMesh* mesh = MeshOf(Ase, Mesh);
    if (!mesh) return false;
    const TMeshShape& shape = ShapeOf(*mesh);
    if (shape.Empty) return false;
    Box = BoxThrough(shape.Box, [&](const TVec3& p) { return Frame.ToWorld(FromFile(p)); });
    Sphere = {Frame.ToWorld(FromFile(shape.Sphere.Center)), shape.Sphere.Radius * Frame.Scale};
    return true;
}

} // namespace

TMeshShape& ShapeOf(TMesh& Mesh) {
    if (!Mesh.Shape) {
        auto shape = std::make_shared<TMeshShape>();
        TBox box = Nothing;
        for (const TVec3& v : Mesh.Vertices)
            if (Finite(v)) Grow(box, v);
        if (box.Min.x <= box.Max.x) {
            shape->Empty = false;
            shape->Box = box;
            const TVec3 centre = (box.Min + box.Max) * 0.5f;
            float radius = 0;
            for (const TVec3& v : Mesh.Vertices)
                if (Finite(v)) radius = std::fmax(radius, Length(v - centre));
            // Rounding of the centre and the lengths never leaves a vertex outside.
            shape->Sphere = {centre, radius * (1 + 1e-6f)};
        }
        Mesh.Shape = std::move(shape);
    }
    return *Mesh.Shape;
}

TMeshShape& TreeOf(TMesh& Mesh) {
    TMeshShape& shape = ShapeOf(Mesh);
    if (!shape.Built) BuildTree(Mesh, shape);
    return shape;
}

void BuildTree(const TMesh& Mesh, TMeshShape& Shape) {
    Shape.Nodes.clear();
    Shape.Order.clear();
    // The codes are cells of the finite vertices' box, which holds every centre kept below.
    TBox box = Shape.Empty ? Nothing : Shape.Box;
    if (Shape.Empty)
        for (const TVec3& v : Mesh.Vertices)
            if (Finite(v)) GrowFinite(box, v);
    const TGrid grid(box);
    const size_t faces = Mesh.Faces.size();
    thread_local std::unique_ptr<TBuildLists> kept;
    std::unique_ptr<TBuildLists> lists = kept ? std::move(kept) : std::make_unique<TBuildLists>();
    TKey* keys = AtLeast(lists->Keys, faces);
    const TVec3* vertices = Mesh.Vertices.data();
    const uint32_t vertexCount = static_cast<uint32_t>(Mesh.Vertices.size());
    // Whether the face's corners are in the vertex list and finite; Sum is their sum.
    auto usable = [&](size_t F, TVec3& Sum) {
        const TFace& face = Mesh.Faces[F];
        if (static_cast<uint32_t>(face[0]) >= vertexCount || static_cast<uint32_t>(face[1]) >= vertexCount ||
            static_cast<uint32_t>(face[2]) >= vertexCount)
            return false;
        const TVec3 &a = vertices[face[0]], &b = vertices[face[1]], &c = vertices[face[2]];
        Sum = a + b + c;
        // A finite sum is finite corners but where finite corners' sum overflows.
        return Finite(Sum) || (Finite(a) && Finite(b) && Finite(c));
    };
    // Whether two faces share a corner, by index or by place (a mesh of a vertex per corner).
    auto touch = [&](const TFace& A, const TFace& B) {
        bool shared = false;
        for (int i = 0; i < 3; ++i)
            shared = shared || A[i] == B[0] || A[i] == B[1] || A[i] == B[2];
        if (shared) return true;
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k) {
                const TVec3 &p = vertices[A[i]], &q = vertices[B[k]];
                shared = shared || (p.x == q.x && p.y == q.y && p.z == q.z);
            }
        return shared;
    };
    uint32_t count = 0, held = 0;
    for (size_t f = 0; f < faces;) {
        TVec3 sum;
        if (!usable(f, sum)) {
            ++f;
            continue;
        }
        TVec3 next;
        const bool pair = f + 1 < faces && usable(f + 1, next) && touch(Mesh.Faces[f], Mesh.Faces[f + 1]);
        const TVec3 centre = pair ? (sum + next) * (1.0f / 6) : sum * (1.0f / 3);
        keys[count++] = KeyOf(grid.Code(centre), pair, uint32_t(f));
        held += pair ? 2 : 1;
        f += pair ? 2 : 1;
    }
    if (count > 0) {
        Shape.Order.resize(held);
        TBuilder(Mesh, *lists, count).Run(count, Shape.Order.data());
        Shape.Nodes.assign(lists->Nodes.begin(), lists->Nodes.end());
    }
    if (lists->Bytes() <= KeptBuildBytes) kept = std::move(lists);
    Shape.Built = true;
}

bool RayTree(const TMesh& Mesh, const TMeshShape& Shape, const TVec3& Origin, const TVec3& Direction,
             float& Best, int32_t& Face) {
    if (Shape.Nodes.empty()) return false;
    const TVec3 inv = {1.0f / Direction.x, 1.0f / Direction.y, 1.0f / Direction.z};
    const TRayTest ray(Origin, Direction);
    uint32_t stack[64];
    int depth = 0;
    stack[depth++] = 0;
    bool found = false;
    float enter = 0;
    while (depth > 0) {
        const TBvhNode& node = Shape.Nodes[stack[--depth]];
        if (!RayEntersBox(Origin, inv, node.Box, Best, enter)) continue;
        if (node.Count > 0) {
            for (uint32_t k = 0; k < node.Count; ++k) {
                const uint32_t f = Shape.Order[node.Start + k];
                TVec3 p[3];
                Corners(Mesh, f, p);
                // Of faces met at one distance (through an edge they share) the first is named,
                // whichever order the tree holds them in.
                if (RayHitsTriangle(ray, p[0], p[1], p[2], Best, found && f < uint32_t(Face))) {
                    Face = static_cast<int32_t>(f);
                    found = true;
                }
            }
            continue;
        }
        if (depth + 2 > 64) continue;
        // The nearer child is taken first, so the farther one is often passed over.
        const uint32_t left = uint32_t(&node - Shape.Nodes.data()) + 1, right = node.Start;
        float enterLeft = 0, enterRight = 0;
        const bool hitLeft = RayEntersBox(Origin, inv, Shape.Nodes[left].Box, Best, enterLeft);
        const bool hitRight = RayEntersBox(Origin, inv, Shape.Nodes[right].Box, Best, enterRight);
        if (hitLeft && hitRight) {
            const bool leftFirst = enterLeft <= enterRight;
            stack[depth++] = leftFirst ? right : left;
            stack[depth++] = leftFirst ? left : right;
        } else if (hitLeft) {
            stack[depth++] = left;
        } else if (hitRight) {
            stack[depth++] = right;
        }
    }
    return found;
}

bool RayEveryFace(const TMesh& Mesh, const TVec3& Origin, const TVec3& Direction, float& Best,
                  int32_t& Face) {
    const TRayTest ray(Origin, Direction);
    bool found = false;
    for (size_t f = 0; f < Mesh.Faces.size(); ++f) {
        TVec3 p[3];
        if (Corners(Mesh, f, p) && RayHitsTriangle(ray, p[0], p[1], p[2], Best)) {
            Face = static_cast<int32_t>(f);
            found = true;
        }
    }
    return found;
}

bool CullBegin(const TASE& Meshes, TFrustum& View) {
    if (!Meshes.Cull.On) return false;
    TMat4 projection, modelview;
    glGetDoublev(GL_PROJECTION_MATRIX, projection.M);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview.M);
    View = FrustumOf(projection * modelview * Rotation(-90, 1, 0, 0));
    return true;
}

bool MeshInView(TASE& Meshes, int32_t Mesh, const TFrustum& View) {
    TMesh* mesh = MeshOf(&Meshes, Mesh);
    if (!mesh) return true;
    const TMeshShape& shape = ShapeOf(*mesh);
    return shape.Empty || BoxInFrustum(View, shape.Box);
}

void CullCount(TASE& Meshes, bool Drawn) {
    TCullState& cull = Meshes.Cull;
    const uint64_t frame = Reg.OGL ? Reg.OGL->Frames : 0;
    if (frame != cull.Frame) {
        cull.Last = frame == cull.Frame + 1 ? cull.Current : TDrawCounts{};
        cull.Current = {};
        cull.Frame = frame;
    }
    ++(Drawn ? cull.Current.Drawn : cull.Current.Skipped);
}

// ---- The public calls ----------------------------------------------------------------------

bool MeshBounds(IASE* Meshes, int32_t Mesh, TBox& Box, TSphere& Sphere, const TPlace* Place) {
    if (Place && !Valid(*Place)) return false;
    return BoundsOf(Of(Meshes), Mesh, TFrame(Place), Box, Sphere);
}

bool SceneBounds(IASE* Meshes, int32_t Scene, TBox& Box, TSphere& Sphere, const TPlace* Place) {
    TASE* ase = Of(Meshes);
    const TScn* scene = SceneOf(ase, Scene);
    if (!scene || (Place && !Valid(*Place))) return false;
    const TFrame frame(Place);
    std::vector<TSphere> spheres;
    TBox all = Nothing;
    for (const TScnItem& item : scene->Items) {
        TBox box;
        TSphere sphere;
        if (!BoundsOf(ase, item.Mesh, frame, box, sphere)) continue;
        Grow(all, box.Min);
        Grow(all, box.Max);
        spheres.push_back(sphere);
    }
    if (spheres.empty()) return false;
    const TVec3 centre = (all.Min + all.Max) * 0.5f;
    float radius = 0;
    for (const TSphere& s : spheres)
        radius = std::fmax(radius, Length(s.Center - centre) + s.Radius);
    Box = all;
    Sphere = {centre, radius * (1 + 1e-6f)};
    return true;
}

bool RayBox(const TRay& Ray, const TBox& Box, THit& Hit) {
    TVec3 d;
    if (!RayInput(Ray, d)) return false;
    const TVec3 inv = {1.0f / d.x, 1.0f / d.y, 1.0f / d.z};
    float near = -INFINITY, far = INFINITY;
    int nearAxis = -1, farAxis = -1;
    for (int a = 0; a < 3; ++a) {
        const float o = Axis(Ray.Origin, a), lo = Axis(Box.Min, a), hi = Axis(Box.Max, a);
        if (Axis(d, a) == 0) {
            if (o < lo || o > hi) return false;
            continue;
        }
        float t0 = (lo - o) * Axis(inv, a), t1 = (hi - o) * Axis(inv, a);
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > near) near = t0, nearAxis = a;
        if (t1 < far) far = t1, farAxis = a;
    }
    if (near > far || far < 0) return false;
    const bool outside = near >= 0;
    const float t = outside ? near : far;
    const int axis = outside ? nearAxis : farAxis;
    if (axis < 0) return false;
    TVec3 n = {0, 0, 0};
    const float toward = Axis(d, axis) > 0 ? -1.0f : 1.0f;
    (axis == 0 ? n.x : axis == 1 ? n.y : n.z) = toward;
    Hit = THit{};
    Hit.Distance = t;
    Hit.Point = Ray.Origin + d * t;
    Hit.Normal = n;
    return true;
}

bool RaySphere(const TRay& Ray, const TSphere& Sphere, THit& Hit) {
    TVec3 d;
    if (!RayInput(Ray, d) || !Finite(Sphere.Center) || !(Sphere.Radius >= 0)) return false;
    const D3 o = D(Ray.Origin) - D(Sphere.Center), dd = D(d);
    const double b = Dot(o, dd), c = Dot(o, o) - double(Sphere.Radius) * Sphere.Radius;
    const double disc = b * b - c;
    if (disc < 0) return false;
    const double s = std::sqrt(disc);
    double t = -b - s;
    if (t < 0) t = -b + s;
    if (t < 0) return false;
    Hit = THit{};
    Hit.Distance = float(t);
    Hit.Point = F(D(Ray.Origin) + dd * t);
    TVec3 n = Unit(Hit.Point - Sphere.Center);
    if (Dot(n, d) > 0) n = n * -1.0f;
    Hit.Normal = n;
    return true;
}

bool RayTriangle(const TRay& Ray, const TVec3& A, const TVec3& B, const TVec3& C, THit& Hit) {
    TVec3 d;
    if (!RayInput(Ray, d) || !Finite(A) || !Finite(B) || !Finite(C)) return false;
    float best = INFINITY;
    if (!RayHitsTriangle(TRayTest(Ray.Origin, d), A, B, C, best)) return false;
    TVec3 n = Unit(Cross(B - A, C - A));
    if (Dot(n, d) > 0) n = n * -1.0f;
    Hit = THit{};
    Hit.Distance = best;
    Hit.Point = Ray.Origin + d * best;
    Hit.Normal = n;
    return true;
}

bool RayMesh(IASE* Meshes, int32_t Mesh, const TRay& Ray, THit& Hit, const TPlace* Place) {
    TVec3 d;
    if ((Place && !Valid(*Place)) || !RayInput(Ray, d)) return false;
    TMesh* mesh = ShapedMeshOf(Of(Meshes), Mesh);
    if (!mesh) return false;
    float best = INFINITY;
    return RayPlaced(*mesh, Mesh, TFrame(Place), Ray.Origin, d, best, Hit);
}

bool RayScene(IASE* Meshes, int32_t Scene, const TRay& Ray, THit& Hit, const TPlace* Place) {
    TASE* ase = Of(Meshes);
    const TScn* scene = SceneOf(ase, Scene);
    TVec3 d;
    if (!scene || (Place && !Valid(*Place)) || !RayInput(Ray, d)) return false;
    const TFrame frame(Place);
    float best = INFINITY;
    bool found = false;
    for (size_t i = 0; i < scene->Items.size(); ++i) {
        const int32_t index = scene->Items[i].Mesh;
        TMesh* mesh = ShapedMeshOf(ase, index);
        if (mesh && RayPlaced(*mesh, index, frame, Ray.Origin, d, best, Hit)) {
            Hit.Item = static_cast<int32_t>(i);
            found = true;
        }
    }
    return found;
}

bool BoxesOverlap(const TBox& A, const TBox& B) {
    return A.Min.x <= B.Max.x && B.Min.x <= A.Max.x && A.Min.y <= B.Max.y && B.Min.y <= A.Max.y &&
           A.Min.z <= B.Max.z && B.Min.z <= A.Max.z;
}

bool SphereBoxOverlap(const TSphere& Sphere, const TBox& Box) {
    const TVec3 c = Sphere.Center;
    const TVec3 q = {std::clamp(c.x, Box.Min.x, Box.Max.x), std::clamp(c.y, Box.Min.y, Box.Max.y),
                     std::clamp(c.z, Box.Min.z, Box.Max.z)};
    const D3 gap = D(c) - D(q);
    return Dot(gap, gap) <= double(Sphere.Radius) * Sphere.Radius;
}

TMove MeshSlide(IASE* Meshes, int32_t Mesh, const TSphere& Sphere, const TVec3& Motion, float StepHeight,
                const TPlace* Place) {
    if (!SlideInputs(Sphere, Motion)) return TMove{Finite(Sphere.Center) ? Sphere.Center : TVec3{0, 0, 0}};
    TWorld world;
    TMesh* mesh = !Place || Valid(*Place) ? ShapedMeshOf(Of(Meshes), Mesh) : nullptr;
    if (mesh) world.Add(*mesh, TFrame(Place), Reach(Sphere.Center, Sphere.Radius, Motion, StepHeight));
    return Slide(world, Sphere, Motion, StepHeight);
}

TMove SceneSlide(IASE* Meshes, int32_t Scene, const TSphere& Sphere, const TVec3& Motion, float StepHeight,
                 const TPlace* Place) {
    if (!SlideInputs(Sphere, Motion)) return TMove{Finite(Sphere.Center) ? Sphere.Center : TVec3{0, 0, 0}};
    TWorld world;
    TASE* ase = Of(Meshes);
    const TScn* scene = SceneOf(ase, Scene);
    if (scene && (!Place || Valid(*Place))) {
        const TFrame frame(Place);
        const TBox reach = Reach(Sphere.Center, Sphere.Radius, Motion, StepHeight);
        for (const TScnItem& item : scene->Items)
            if (TMesh* mesh = ShapedMeshOf(ase, item.Mesh)) world.Add(*mesh, frame, reach);
    }
    return Slide(world, Sphere, Motion, StepHeight);
}

void SceneSetCulling(IASE* Meshes, bool On) {
    if (TASE* ase = Of(Meshes)) ase->Cull.On = On;
}

TDrawCounts SceneDrawCounts(IASE* Meshes) {
    const TASE* ase = Of(Meshes);
    if (!ase) return {};
    const uint64_t frame = Reg.OGL ? Reg.OGL->Frames : 0;
    if (frame == ase->Cull.Frame + 1) return ase->Cull.Current;
    if (frame == ase->Cull.Frame) return ase->Cull.Last;
    return {};
}
