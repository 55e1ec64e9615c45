// Models of the level. Sizes are fractions of a cell. Parts that must join their neighbours in
// the next cell (ladder rails, rope strands) end exactly on the cell's faces.
#include "models.h"

#include <cmath>

namespace {

const double Pi = 3.14159265358979323846;

TMaterial Plain(TColor Diffuse, float Specular, float Shininess) {
    return {Diffuse * 0.55f, Diffuse, {Specular, Specular, Specular}, Shininess};
}

// A bar of gold: a box whose top is narrower than its base, centred on Base (its bottom centre).
void Ingot(TMeshBuilder& mesh, TVec3d base, double yawDegrees) {
    const double length = 0.22, width = 0.11, height = 0.07, insetX = 0.03, insetY = 0.018;
    THexCorners c;
    for (int i = 0; i < 8; ++i) {
        bool top = i & 4;
        double x = (i & 1 ? 0.5 : -0.5) * length + (top ? (i & 1 ? -insetX : insetX) : 0);
        double y = (i & 2 ? 0.5 : -0.5) * width + (top ? (i & 2 ? -insetY : insetY) : 0);
        c[size_t(i)] = base + TVec3d{x, y, top ? height : 0};
    }
    TUvRect r = GoldIngotRect();
    const float inset = GoldIngotTopInset();
    std::array<TUv, 4> front = {TUv{r.U0, r.V1}, TUv{r.U1, r.V1}, TUv{r.U1 - inset, r.V0},
                                TUv{r.U0 + inset, r.V0}};
    // The remaining faces show the ingot's bright upper band.
    TUvRect top{r.U0 + inset, r.V0, r.U1 - inset, r.V0 + (r.V1 - r.V0) * 0.3f};
    size_t start = mesh.CornerCount();
    mesh.HexahedronFront(c, front, top);
    mesh.Turn(start, {{0, 0, 1}, base, yawDegrees});
}

} // namespace

TModel MakeLadder() {
    TModel m;
    m.Kind = TMeshKind::Textured;
    m.Material = Plain({1, 1, 1}, 0.1f, 0.1f);
    const TUvRect wood = BrickFaceStrip();
    // Near the back of the cell, so the hero passes in front of it.
    const double y0 = -0.34, y1 = -0.26;
    for (double x : {0.16, 0.76})
        m.Mesh.Hexahedron(BoxCorners({x, y0, 0.0}, {x + 0.08, y1, 1.0}), wood);
    // Rungs every quarter cell, so stacked ladders keep the spacing.
    for (int k = 0; k < 4; ++k) {
        double z = 0.125 + 0.25 * k;
        m.Mesh.Hexahedron(BoxCorners({0.24, -0.325, z - 0.025}, {0.76, -0.275, z + 0.025}), wood);
    }
    return m;
}

TModel MakeRope() {
    TModel m;
    m.Kind = TMeshKind::Material;
    // Light hemp: the rope takes the tint of whatever texture the level bound last.
    m.Material = Plain({0.96f, 0.84f, 0.60f}, 0.12f, 0.1f);
    // One thick rope hung from the cell's two sides, about 4 pixels across from the fixed camera.
    // Its six-cornered section alternates between the crowns of three strands and the grooves
    // between them, and turns as it goes; the flat facets then catch the light in slanting bands.
    // 7 segments of 12 triangles and two end caps of 6: 96 triangles a cell.
    const int segments = 7, sides = 6;
    const double centreY = -0.5, endZ = 0.92, sag = 0.07, crown = 0.06, groove = 0.042;
    // Two thirds of a turn a cell: the three-fold section meets the next cell's rope in step.
    const double turn = 2 * Pi * 2 / 3;
    auto centre = [&](double x) { return TVec3d{x, centreY, endZ - sag * std::sin(Pi * x)}; };
    std::vector<std::vector<TVec3d>> rings(segments + 1);
    for (int i = 0; i <= segments; ++i) {
        const double x = double(i) / segments;
        // The ends are square to the cell's side, so they meet the neighbouring rope's ends.
        TVec3d along = i == 0 || i == segments
                           ? TVec3d{1, 0, 0}
                           : Normalized(centre(x + 0.5 / segments) - centre(x - 0.5 / segments));
        TVec3d side{0, -1, 0};
        TVec3d up = Cross(along, side) * -1.0;
        for (int k = 0; k < sides; ++k) {
            const double a = 2 * Pi * k / sides + turn * x, r = k % 2 ? groove : crown;
            rings[size_t(i)].push_back(centre(x) + up * (r * std::cos(a)) + side * (r * std::sin(a)));
        }
    }
    auto facet = [&](TVec3d a, TVec3d b, TVec3d c, TVec3d outward) {
        TVec3d n = Normalized(Cross(b - a, c - a));
        if (Dot(n, outward) < 0) n = n * -1.0;
        m.Mesh.Triangle(a, b, c, n, n, n, {}, {}, {}, outward);
    };
    for (int i = 0; i < segments; ++i) {
        const TVec3d mid = centre((i + 0.5) / segments);
        const std::vector<TVec3d>&r0 = rings[size_t(i)], &r1 = rings[size_t(i + 1)];
        for (int k = 0; k < sides; ++k) {
            const size_t k0 = size_t(k), k1 = size_t((k + 1) % sides);
            const TVec3d out = (r0[k0] + r0[k1] + r1[k0] + r1[k1]) * 0.25 - mid;
            facet(r0[k0], r0[k1], r1[k1], out);
            facet(r0[k0], r1[k1], r1[k0], out);
        }
    }
    for (int end : {0, segments}) {
        const TVec3d out{end == 0 ? -1.0 : 1.0, 0, 0};
        const std::vector<TVec3d>& ring = rings[size_t(end)];
        for (int k = 0; k < sides; ++k)
            m.Mesh.Triangle(centre(end == 0 ? 0.0 : 1.0), ring[size_t(k)], ring[size_t((k + 1) % sides)], out,
                            out, out, {}, {}, {}, out);
    }
    return m;
}

TModel MakeChest() {
    TModel m;
    m.Kind = TMeshKind::Textured;
    m.Material = Plain({1, 1, 1}, 0.3f, 0.3f);
    const TUvRect wood = ChestWoodRect(), brass = ChestBrassRect();
    TMeshBuilder& mesh = m.Mesh;
    mesh.Hexahedron(BoxCorners({0.12, -0.80, 0.0}, {0.88, -0.30, 0.40}), wood);
    // Brass on the corners, along the front rim and as a lock plate.
    for (double x : {0.11, 0.83})
        for (double y : {-0.81, -0.35})
            mesh.Hexahedron(BoxCorners({x, y, 0.0}, {x + 0.06, y + 0.06, 0.41}), brass);
    mesh.Hexahedron(BoxCorners({0.17, -0.81, 0.34}, {0.83, -0.80, 0.40}), brass);
    mesh.Hexahedron(BoxCorners({0.45, -0.82, 0.20}, {0.55, -0.81, 0.34}), brass);
    // Gold fills the chest and heaps up above its rim.
    mesh.Hexahedron(BoxCorners({0.15, -0.77, 0.30}, {0.85, -0.33, 0.45}), GoldStackRect());
    Ingot(mesh, {0.27, -0.60, 0.45}, 6);
    Ingot(mesh, {0.50, -0.56, 0.45}, -4);
    Ingot(mesh, {0.73, -0.60, 0.45}, -7);
    Ingot(mesh, {0.385, -0.57, 0.52}, -3);
    Ingot(mesh, {0.615, -0.55, 0.52}, 5);
    Ingot(mesh, {0.50, -0.56, 0.59}, 12);
    // The lid stands open, swung back about the hinge on the back rim.
    size_t lid = mesh.CornerCount();
    mesh.Hexahedron(BoxCorners({0.12, -0.80, 0.40}, {0.88, -0.30, 0.48}), wood);
    for (double x : {0.2, 0.74})
        mesh.Hexahedron(BoxCorners({x, -0.81, 0.39}, {x + 0.06, -0.29, 0.49}), brass);
    mesh.Turn(lid, {{1, 0, 0}, {0, -0.30, 0.40}, -100});
    return m;
}

TModel MakeHero() {
    TModel m;
    m.Kind = TMeshKind::Material;
    // A bright blue coat stands out against brick, clay and the dark backdrop.
    m.Material = {{0.12f, 0.26f, 0.45f}, {0.28f, 0.62f, 1.0f}, {0.3f, 0.3f, 0.3f}, 0.25f};
    TMeshBuilder& mesh = m.Mesh;
    const double cy = -0.55; // depth of the figure's middle, in front of ladders
    // Legs and boots; the boots reach forward, toward the viewer.
    for (double x : {0.405, 0.525}) {
        mesh.Hexahedron(BoxCorners({x, cy - 0.045, 0.05}, {x + 0.07, cy + 0.045, 0.31}));
        mesh.Hexahedron(BoxCorners({x - 0.005, cy - 0.085, 0.0}, {x + 0.075, cy + 0.05, 0.06}));
    }
    // A torso wider at the shoulders than at the belt.
    THexCorners torso;
    for (int i = 0; i < 8; ++i) {
        bool top = i & 4;
        double half = top ? 0.135 : 0.105;
        torso[size_t(i)] = {0.5 + (i & 1 ? half : -half), cy + (i & 2 ? 0.06 : -0.065), top ? 0.57 : 0.30};
    }
    mesh.Hexahedron(torso);
    // Arms hang a little away from the body; hands are small cubes at their ends.
    for (int side : {-1, 1}) {
        double x = 0.5 + side * 0.175;
        size_t start = mesh.CornerCount();
        mesh.Hexahedron(BoxCorners({x - 0.035, cy - 0.04, 0.33}, {x + 0.035, cy + 0.04, 0.56}));
        mesh.Hexahedron(BoxCorners({x - 0.03, cy - 0.035, 0.28}, {x + 0.03, cy + 0.035, 0.33}));
        mesh.Turn(start, {{0, 1, 0}, {x, cy, 0.56}, side * -10.0});
    }
    mesh.Hexahedron(BoxCorners({0.47, cy - 0.03, 0.57}, {0.53, cy + 0.03, 0.61}));
    mesh.Sphere({0.5, cy, 0.675}, 0.075, 0.085, 8, 6);
    // The nose shows which way the figure faces.
    mesh.Hexahedron(BoxCorners({0.49, cy - 0.095, 0.655}, {0.51, cy - 0.06, 0.68}));
    // A brimmed hat; the crown's top is the figure's height.
    mesh.Cylinder({0.5, cy, 0.735}, 0.115, 0.015, 12);
    mesh.Cylinder({0.5, cy, 0.75}, 0.072, 0.05, 10);
    return m;
}
