// Bounds, rays, overlaps and the moving sphere's collide-and-slide against meshes made in code
// (handed to the mesh manager without a window), and the made shapes' normals, windings and
// texture coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/eng.h"
#include "orvex/collide.h"
#include "orvex/orvex.h"
#include "orvex/shapes.h"
#include "scene/ase.h"
#include "scene/collide.h"
#include "scene/geom.h"
#include "scene/shapes.h"
#include "test_support.h"

using namespace testing_support;
using geom::Cross;
using geom::Dot;
using geom::Length;
using geom::operator-;
using geom::operator+;
using geom::operator*;

namespace {

class CollideTest : public testing::Test {
protected:
    void SetUp() override {
        UseHeadlessPlatform();
        OrvexStartup();
        ase = static_cast<TASE*>(ASE.Get());
    }
    void TearDown() override { OrvexShutdown(); }

    /// Corners made into a mesh of the manager, as the shape calls make them but without a unit.
    int32_t Add(const TCorners& corners) {
        const int32_t index = ase->NewMesh();
        *ase->Meshes[size_t(index)] = MeshOfCorners(corners);
        ase->Meshes[size_t(index)]->Used = true;
        return index;
    }
    /// Corners moved by Offset.
    static TCorners Moved(TCorners corners, TVec3 offset) {
        for (TShapeCorner& c : corners)
            c.Position = c.Position + offset;
        return corners;
    }
    /// A scene of the meshes given.
    int32_t Scene(const std::vector<int32_t>& meshes) {
        TScn scene;
        scene.Loaded = true;
        for (int32_t m : meshes)
            scene.Items.push_back({false, m, 0, {}});
        scene.Count = int32_t(meshes.size());
        ase->Scenes.push_back(scene);
        return int32_t(ase->Scenes.size() - 1);
    }

    TempDir dir;
    TASE* ase = nullptr;
};

void ExpectNear(const TVec3& a, const TVec3& b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(CollideTest, BoundsOfAMeshAsDrawnAndAsPlaced) {
    // 2 by 4 by 6, its centre at (1, 2, 3) as drawn: the file's z-up coordinates turned y up.
    const int32_t box = Add(Moved(BoxCorners(2, 4, 6), {1, 2, 3}));
    TBox b;
    TSphere s;
    ASSERT_TRUE(MeshBounds(ASE.Get(), box, b, s));
    ExpectNear(b.Min, {0, 0, 0});
    ExpectNear(b.Max, {2, 4, 6});
    ExpectNear(s.Center, {1, 2, 3});
    EXPECT_NEAR(s.Radius, std::sqrt(1.0f + 4 + 9), 1e-4);

    // Turned a quarter right about y (x goes to -z), doubled, then moved.
    const TPlace place = {{10, 0, 0}, {0, 90, 0}, 2};
    ASSERT_TRUE(MeshBounds(ASE.Get(), box, b, s, &place));
    ExpectNear(b.Min, {10, 0, -4});
    ExpectNear(b.Max, {22, 8, 0});
    ExpectNear(s.Center, {16, 4, -2});
    EXPECT_NEAR(s.Radius, 2 * std::sqrt(14.0f), 1e-3);

    // A scene's bounds hold each of its meshes.
    const int32_t far = Add(Moved(BoxCorners(1, 1, 1), {-5, 0, 0}));
    const int32_t scene = Scene({box, far});
    ASSERT_TRUE(SceneBounds(ASE.Get(), scene, b, s));
    ExpectNear(b.Min, {-5.5f, -0.5f, -0.5f});
    ExpectNear(b.Max, {2, 4, 6});
    for (const TVec3 corner : {TVec3{-5.5f, -0.5f, -0.5f}, TVec3{2, 4, 6}, TVec3{0, 0, 0}})
        EXPECT_LE(Length(corner - s.Center), s.Radius);

    // Refusals leave the outputs as they were.
    const TBox before = b;
    const TPlace flat = {{0, 0, 0}, {0, 0, 0}, 0};
    const TPlace nan = {{NAN, 0, 0}, {0, 0, 0}, 1};
    EXPECT_FALSE(MeshBounds(nullptr, box, b, s));
    EXPECT_FALSE(MeshBounds(ASE.Get(), -1, b, s));
    EXPECT_FALSE(MeshBounds(ASE.Get(), 99, b, s));
    EXPECT_FALSE(MeshBounds(ASE.Get(), box, b, s, &flat));
    EXPECT_FALSE(MeshBounds(ASE.Get(), box, b, s, &nan));
    EXPECT_FALSE(SceneBounds(ASE.Get(), 7, b, s));
    EXPECT_FALSE(SceneBounds(ASE.Get(), Scene({}), b, s));
    ExpectNear(b.Min, before.Min);
}

TEST_F(CollideTest, RaysAgainstBoxesSpheresAndTriangles) {
    const TBox box = {{-1, -1, -1}, {1, 1, 1}};
    const TSphere sphere = {{0, 0, 0}, 1};
    struct Case {
        const char* name;
        TRay ray;
        bool hit;
        float distance;
        TVec3 normal;
    };
    const Case boxCases[] = {
        {"from +x", {{5, 0, 0}, {-1, 0, 0}}, true, 4, {1, 0, 0}},
        {"from -y, long direction", {{0.5f, -5, 0.5f}, {0, 10, 0}}, true, 4, {0, -1, 0}},
        {"from inside meets the far side", {{0, 0, 0}, {0, 0, 1}}, true, 1, {0, 0, -1}},
        {"passes beside", {{5, 1.5f, 0}, {-1, 0, 0}}, false, 0, {}},
        {"points away", {{5, 0, 0}, {1, 0, 0}}, false, 0, {}},
        {"along a side's plane, outside", {{5, 2, 0}, {-1, 0, 0}}, false, 0, {}},
        {"zero direction", {{5, 0, 0}, {0, 0, 0}}, false, 0, {}},
        {"diagonal onto a corner's side", {{3, 3, 0}, {-1, -1, 0}}, true, 2 * std::sqrt(2.0f), {1, 0, 0}},
    };
    for (const Case& c : boxCases) {
        SCOPED_TRACE(c.name);
        THit hit;
        hit.Distance = -7;
        ASSERT_EQ(RayBox(c.ray, box, hit), c.hit);
        if (!c.hit) {
            EXPECT_EQ(hit.Distance, -7); // untouched
            continue;
        }
        EXPECT_NEAR(hit.Distance, c.distance, 1e-5);
        // A corner hit may take either side's normal; the diagonal case checks one of them.
        if (std::string(c.name).find("corner") == std::string::npos) ExpectNear(hit.Normal, c.normal);
        EXPECT_EQ(hit.Mesh, -1);
    }
    const Case sphereCases[] = {
        {"from +z", {{0, 0, 5}, {0, 0, -1}}, true, 4, {0, 0, 1}},
        {"from inside", {{0, 0, 0}, {1, 0, 0}}, true, 1, {-1, 0, 0}},
        {"grazing miss", {{5, 1.01f, 0}, {-1, 0, 0}}, false, 0, {}},
        {"behind", {{5, 0, 0}, {1, 0, 0}}, false, 0, {}},
    };
    for (const Case& c : sphereCases) {
        SCOPED_TRACE(c.name);
        THit hit;
        ASSERT_EQ(RaySphere(c.ray, sphere, hit), c.hit);
        if (!c.hit) continue;
        EXPECT_NEAR(hit.Distance, c.distance, 1e-5);
        ExpectNear(hit.Normal, c.normal);
    }
    // A triangle is met from either side, its normal turned towards the ray; its edges and a
    // degenerate triangle are not.
    const TVec3 a = {0, 0, 0}, b = {1, 0, 0}, c = {0, 1, 0};
    THit hit;
    ASSERT_TRUE(RayTriangle({{0.25f, 0.25f, 3}, {0, 0, -1}}, a, b, c, hit));
    EXPECT_NEAR(hit.Distance, 3, 1e-6);
    ExpectNear(hit.Normal, {0, 0, 1});
    ASSERT_TRUE(RayTriangle({{0.25f, 0.25f, -2}, {0, 0, 1}}, a, b, c, hit));
    ExpectNear(hit.Normal, {0, 0, -1});
    ExpectNear(hit.Point, {0.25f, 0.25f, 0});
    EXPECT_FALSE(RayTriangle({{0.6f, 0.6f, 3}, {0, 0, -1}}, a, b, c, hit));
    EXPECT_FALSE(RayTriangle({{0.25f, 0.25f, 3}, {0, 0, -1}}, a, b, b, hit));
}

TEST_F(CollideTest, RayThroughTheHierarchyMeetsWhatEveryFaceWouldAndNamesIt) {
    // A bumpy ground of 20 000 triangles and a sphere above it, as one scene.
    std::vector<uint8_t> grey(101 * 101);
    for (size_t k = 0; k < grey.size(); ++k)
        grey[k] = uint8_t((k * 37 + k / 101 * 11) % 256);
    const int32_t ground = Add(HeightCorners(grey, 101, 101, 50, 50, 3, 1));
    const int32_t ball = Add(Moved(SphereCorners(2, 16, 12), {5, 8, -3}));
    const int32_t scene = Scene({ground, ball});
    TMesh& mesh = *ase->Meshes[size_t(ground)];
    int checked = 0;
    for (int i = 0; i < 400; ++i) {
        // Rays from above at many slants, in the file's space for the brute-force reference.
        const TVec3 origin = {float(i % 20) * 2.4f - 24, 20, float(i / 20) * 2.4f - 24};
        const TVec3 direction = geom::Unit({std::sin(float(i)) * 0.5f, -1, std::cos(float(i) * 0.7f) * 0.5f});
        THit hit;
        const bool met = RayMesh(ASE.Get(), ground, {origin, direction * 3}, hit);
        float best = INFINITY;
        int32_t face = -1;
        const bool brute = RayEveryFace(mesh, geom::ToFile(origin), geom::ToFile(direction), best, face);
        ASSERT_EQ(met, brute) << i;
        if (!met) continue;
        ++checked;
        EXPECT_EQ(hit.Triangle, face) << i;
        EXPECT_NEAR(hit.Distance, best, 1e-4) << i;
        EXPECT_EQ(hit.Mesh, ground);
        ExpectNear(hit.Point, origin + direction * hit.Distance);
        EXPECT_LT(Dot(hit.Normal, direction), 0);
    }
    EXPECT_GT(checked, 300);

    // Straight down onto the ball, beside its pole: the scene names the item and the nearer mesh.
    THit hit;
    ASSERT_TRUE(RayScene(ASE.Get(), scene, {{5.1f, 30, -2.9f}, {0, -1, 0}}, hit));
    EXPECT_EQ(hit.Mesh, ball);
    EXPECT_EQ(hit.Item, 1);
    EXPECT_NEAR(hit.Distance, 30 - 10, 0.02);
    EXPECT_GT(hit.Normal.y, 0.95f); // the cap's facets lean a little
    // Placed: the scene raised by 5 and doubled about its origin.
    const TPlace place = {{0, 5, 0}, {0, 0, 0}, 2};
    ASSERT_TRUE(RayScene(ASE.Get(), scene, {{10.2f, 60, -5.8f}, {0, -1, 0}}, hit, &place));
    EXPECT_EQ(hit.Item, 1);
    EXPECT_NEAR(hit.Distance, 60 - (5 + 2 * 10), 0.04);
    // Past the ball's side only the ground is met.
    ASSERT_TRUE(RayScene(ASE.Get(), scene, {{9, 30, -3}, {0, -1, 0}}, hit));
    EXPECT_EQ(hit.Item, 0);
    EXPECT_FALSE(RayScene(ASE.Get(), scene, {{100, 30, 0}, {0, -1, 0}}, hit));
    EXPECT_FALSE(RayMesh(ASE.Get(), ground, {{0, 30, 0}, {0, 1, 0}}, hit));
    EXPECT_FALSE(RayMesh(nullptr, ground, {{0, 30, 0}, {0, -1, 0}}, hit));
}

TEST_F(CollideTest, RaysThroughSharedVerticesAndEdgesMeetTheTrianglesAroundThem) {
    // Closed fans of triangles around a vertex at an awkward place, as a sphere's pole is: a ray
    // that passes through the shared vertex, or along the line where two triangles meet, must
    // meet one of them (the one it enters first, at the vertex's distance).
    struct Case {
        const char* name;
        TVec3 centre;
        float radius;
        int32_t spokes;
        float lift; ///< how far the centre stands above its rim, a cone's point
    };
    const Case cases[] = {
        {"flat fan of seven", {0.1f, 0.7f, 0.3f}, 0.9f, 7, 0},
        {"cone of five, far from the origin", {1234.567f, -89.01f, 4.321f}, 3.3f, 5, 1.7f},
        {"sphere's pole of sixteen", {0, 1, 0}, 0.383f, 16, -0.076f},
        {"small cone of eleven", {-0.003f, 0.01f, 7.77f}, 0.05f, 11, 0.03f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCorners corners;
        std::vector<TVec3> rim;
        for (int32_t s = 0; s < c.spokes; ++s) {
            const double a = 2 * geom::Pi * s / c.spokes + 0.1;
            rim.push_back({c.centre.x + c.radius * float(std::cos(a)), c.centre.y - c.lift,
                           c.centre.z + c.radius * float(std::sin(a))});
        }
        for (int32_t s = 0; s < c.spokes; ++s) {
            const TVec3 n = {0, 1, 0};
            corners.push_back({c.centre, n, {}});
            corners.push_back({rim[size_t((s + 1) % c.spokes)], n, {}});
            corners.push_back({rim[size_t(s)], n, {}});
        }
        const int32_t fan = Add(corners);
        int missed = 0, rays = 0;
        for (int i = 0; i < 200; ++i) {
            // From above at many slants, aimed at the centre, then at points on the spokes.
            const TVec3 from = c.centre + TVec3{std::sin(float(i) * 1.3f) * 2.5f, 3.0f + float(i % 7),
                                                std::cos(float(i) * 0.7f) * 2.5f};
            const float along = float(i % 5) / 5.0f;
            const TVec3 spoke = rim[size_t(i) % rim.size()];
            const TVec3 target = c.centre + (spoke - c.centre) * along;
            THit hit;
            ++rays;
            if (!RayMesh(ASE.Get(), fan, {from, target - from}, hit)) {
                ++missed;
                continue;
            }
            EXPECT_NEAR(hit.Distance, Length(target - from), 1e-4f * Length(target - from)) << i;
        }
        EXPECT_EQ(missed, 0) << "of " << rays << " rays";
    }
}

TEST_F(CollideTest, BoxAndSphereOverlapsTouchingCounts) {
    const TBox unit = {{0, 0, 0}, {1, 1, 1}};
    struct Case {
        const char* name;
        TBox other;
        bool overlap;
    };
    for (const Case& c : {Case{"inside", {{0.2f, 0.2f, 0.2f}, {0.8f, 0.8f, 0.8f}}, true},
                          Case{"sharing a face", {{1, 0, 0}, {2, 1, 1}}, true},
                          Case{"sharing a corner", {{1, 1, 1}, {2, 2, 2}}, true},
                          Case{"apart on x", {{1.01f, 0, 0}, {2, 1, 1}}, false},
                          Case{"apart on z only", {{0, 0, -2}, {1, 1, -0.01f}}, false},
                          Case{"crossing", {{-1, 0.5f, 0.5f}, {2, 0.6f, 0.6f}}, true}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BoxesOverlap(unit, c.other), c.overlap);
        EXPECT_EQ(BoxesOverlap(c.other, unit), c.overlap);
    }
    struct SphereCase {
        const char* name;
        TSphere sphere;
        bool overlap;
    };
    const float d = 0.5f / std::sqrt(3.0f);
    for (const SphereCase& c : {SphereCase{"centre inside", {{0.5f, 0.5f, 0.5f}, 0.1f}, true},
                                SphereCase{"off a face, touching", {{1.5f, 0.5f, 0.5f}, 0.5f}, true},
                                SphereCase{"off a face, apart", {{1.5f, 0.5f, 0.5f}, 0.49f}, false},
                                SphereCase{"off an edge", {{1.3f, 1.3f, 0.5f}, 0.43f}, true},
                                SphereCase{"off an edge, apart", {{1.3f, 1.3f, 0.5f}, 0.42f}, false},
                                SphereCase{"off a corner, apart", {{1 + d, 1 + d, 1 + d}, 0.49f}, false},
                                SphereCase{"off a corner", {{1 + d, 1 + d, 1 + d}, 0.51f}, true}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SphereBoxOverlap(c.sphere, unit), c.overlap);
    }
}

// A floor at y = 0 (40 by 40), a wall whose face is at x = 5 (from z = -10 to 10, 3 high), a wall
// whose face is at z = -5 (the corner between them at x = 5, z = -5), and two ledges from z = 8
// to 12: a low one (0.3 high) at x from -10 to -6 and a high one (0.8) at x from -2 to 2. A
// walking character's world, one scene.
class SlideTest : public CollideTest {
protected:
    void SetUp() override {
        CollideTest::SetUp();
        scene = Scene({Add(PlaneCorners(40, 40, 4, 1)), Add(Moved(BoxCorners(1, 3, 20), {5.5f, 1.5f, 0})),
                       Add(Moved(BoxCorners(20, 3, 1), {-5, 1.5f, -5.5f})),
                       Add(Moved(BoxCorners(4, 0.3f, 4), {-8, 0.15f, 10})),
                       Add(Moved(BoxCorners(4, 0.8f, 4), {0, 0.4f, 10}))});
    }
    int32_t scene = -1;
};

constexpr float R = 0.5f;

TEST_F(SlideTest, AMovingSphereStopsAndSlidesAtWallsCornersAndFloors) {
    struct Case {
        const char* name;
        TVec3 start, motion;
        TVec3 end;
        bool hit, ground;
        float tolerance;
    };
    const Case cases[] = {
        {"free in the air", {0, 2, 0}, {1, 0, 1}, {1, 2, 1}, false, false, 1e-4f},
        {"falls onto the floor and rests on it", {0, 2, 0}, {0, -5, 0}, {0, R, 0}, true, true, 2e-3f},
        {"into the wall head on, stops at its face",
         {0, 1, 0},
         {10, 0, 0},
         {5 - R, 1, 0},
         true,
         false,
         2e-3f},
        {"at speed does not pass through", {0, 1, 0}, {1000, 0, 0}, {5 - R, 1, 0}, true, false, 2e-3f},
        {"slanting into the wall slides along it", {0, 1, 0}, {10, 0, 4}, {5 - R, 1, 4}, true, false, 2e-3f},
        {"into the corner stops in it", {0, 1, 0}, {10, 0, -10}, {5 - R, 1, -5 + R}, true, false, 3e-3f},
        {"walking on the floor with gravity keeps to it",
         {0, R + 0.01f, 0},
         {2, -0.2f, 1},
         {2, R, 1},
         true,
         true,
         2e-3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TMove move = SceneSlide(ASE.Get(), scene, {c.start, R}, c.motion);
        ExpectNear(move.Position, c.end, c.tolerance);
        EXPECT_EQ(move.Hit, c.hit);
        EXPECT_EQ(move.OnGround, c.ground);
        EXPECT_FALSE(move.Stepped);
    }
    // Against the wall's upright end edge (x = 5, z = 10) it slides off sideways and stays out.
    const TMove edge = SceneSlide(ASE.Get(), scene, {{4.8f, 1, 12}, R}, {0, 0, -6});
    EXPECT_TRUE(edge.Hit);
    EXPECT_LT(edge.Position.x, 5 - R);
    EXPECT_LT(edge.Position.z, 10.46f);
    EXPECT_GE(std::hypot(edge.Position.x - 5, std::max(edge.Position.z - 10, 0.0f)), R - 1e-3f);
}

TEST_F(SlideTest, StepsUpOntoALedgeNoHigherThanTheStepHeight) {
    struct Case {
        const char* name;
        TVec3 start, motion;
        float stepHeight;
        bool stepped;
        TVec3 end;
    };
    // Walking with a little gravity from the floor towards each step.
    const Case cases[] = {
        {"a 0.3 ledge with steps of 0.5", {-8, R, 5}, {0, -0.05f, 4}, 0.5f, true, {-8, 0.3f + R, 9}},
        {"a 0.3 ledge with steps of 0.2", {-8, R, 5}, {0, -0.05f, 4}, 0.2f, false, {-8, R, 8 - R}},
        {"a 0.8 ledge with steps of 0.5", {0, R, 5}, {0, -0.05f, 4}, 0.5f, false, {0, R, 8 - R}},
        {"a 0.8 ledge with steps of 1", {0, R, 5}, {0, -0.05f, 4}, 1.0f, true, {0, 0.8f + R, 9}},
        {"a wall of 3 with steps of 1", {0, R, 0}, {10, -0.05f, 0}, 1.0f, false, {5 - R, R, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TMove move = SceneSlide(ASE.Get(), scene, {c.start, R}, c.motion, c.stepHeight);
        EXPECT_EQ(move.Stepped, c.stepped);
        // Where the sphere touches the ledge's edge before it steps, it may ride up a little.
        ExpectNear(move.Position, c.end, c.stepped ? 3e-3f : 0.15f);
        EXPECT_TRUE(move.Hit);
    }
}

// A walker moves a little each update: at that pace it climbs the low ledge, moving along it, and
// never the high one, whatever the step height lets it, and neither ever sinks into the floor.
TEST_F(SlideTest, AWalkersSmallMovesStepUpALedgeNoHigherThanTheStepHeight) {
    struct Case {
        const char* name;
        float x, stepHeight;
        bool climbs;
        float top;
    };
    const Case cases[] = {{"a 0.3 ledge with steps of 0.45", -8, 0.45f, true, 0.3f},
                          {"a 0.3 ledge with steps of 0.2", -8, 0.2f, false, 0.3f},
                          {"a 0.8 ledge with steps of 0.45", 0, 0.45f, false, 0.8f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TVec3 at = {c.x, R, 5};
        int stepped = 0;
        for (int update = 0; update < 70; ++update) {
            const TMove move = SceneSlide(ASE.Get(), scene, {at, R}, {0, -0.01f, 0.08f}, c.stepHeight);
            stepped += move.Stepped;
            EXPECT_TRUE(move.OnGround) << update;
            EXPECT_GE(move.Position.y, R - 2e-3f) << update;
            EXPECT_LE(move.Position.z - at.z, c.climbs ? 0.08f + R * 1.1f : 0.081f) << update;
            at = move.Position;
        }
        if (c.climbs) {
            EXPECT_EQ(stepped, 1);
            EXPECT_NEAR(at.y, c.top + R, 3e-3f);
            EXPECT_GT(at.z, 10);
        } else {
            EXPECT_EQ(stepped, 0);
            EXPECT_NEAR(at.y, R, 0.15f);
            EXPECT_NEAR(at.z, 8 - R, 0.15f);
        }
    }
}

TEST_F(SlideTest, AStartInsideAWallIsPushedOutAndBadInputStaysPut) {
    const TMove out = SceneSlide(ASE.Get(), scene, {{4.8f, 1, 0}, R}, {0, 0, 0});
    EXPECT_NEAR(out.Position.x, 5 - R, 2e-3);
    EXPECT_TRUE(out.Hit);
    const TMove nan = SceneSlide(ASE.Get(), scene, {{0, 1, 0}, R}, {NAN, 0, 0});
    ExpectNear(nan.Position, {0, 1, 0});
    // No world to meet: the whole motion.
    const TMove free = SceneSlide(ASE.Get(), 99, {{0, 1, 0}, R}, {100, 0, 0});
    ExpectNear(free.Position, {100, 1, 0});
    EXPECT_FALSE(free.Hit);
    // One mesh placed: the floor raised by 2.
    const TPlace raised = {{0, 2, 0}, {0, 0, 0}, 1};
    const TMove onRaised = MeshSlide(ASE.Get(), ase->Scenes[size_t(scene)].Items[0].Mesh, {{0, 5, 0}, R},
                                     {0, -10, 0}, 0, &raised);
    ExpectNear(onRaised.Position, {0, 2 + R, 0}, 2e-3f);
    EXPECT_TRUE(onRaised.OnGround);
}

// The made shapes: every corner's normal of unit length and pointing out, every triangle wound
// counter-clockwise seen from the side its normals point to, texture coordinates where each
// shape's comment puts them.
TEST(ShapesTest, NormalsPointOutAndTextureCoordinatesCoverEachShape) {
    struct Case {
        const char* name;
        TCorners corners;
        TVec3 centre;     ///< outward is away from it (y only, for the plane and ground)
        bool upOnly;      ///< normals point up rather than away from the centre
        float uMax, vMax; ///< the largest texture coordinates
        size_t triangles;
    };
    const Case cases[] = {
        {"plane 6 by 4, tile 2", PlaneCorners(6, 4, 3, 2), {0, -1, 0}, true, 3, 2, 18},
        {"box", BoxCorners(2, 3, 4), {0, 0, 0}, false, 1, 1, 12},
        {"sphere", SphereCorners(2, 12, 8), {0, 0, 0}, false, 1, 1, 12 * 8 * 2 - 2 * 12},
        {"cylinder", CylinderCorners(1, 3, 10), {0, 0, 0}, false, 1, 1, 10 * 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.corners.size(), c.triangles * 3);
        float uMax = 0, vMax = 0;
        for (size_t t = 0; t < c.corners.size(); t += 3) {
            const TShapeCorner* k = &c.corners[t];
            const TVec3 face = Cross(k[1].Position - k[0].Position, k[2].Position - k[0].Position);
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(Length(k[i].Normal), 1, 1e-5);
                EXPECT_GT(Dot(face, k[i].Normal), 0) << "triangle " << t / 3;
                const TVec3 out = c.upOnly ? TVec3{0, 1, 0} : k[i].Position - c.centre;
                EXPECT_GT(Dot(k[i].Normal, out), 0) << "triangle " << t / 3;
                EXPECT_GE(k[i].Tex.x, 0);
                EXPECT_GE(k[i].Tex.y, 0);
                uMax = std::max(uMax, k[i].Tex.x);
                vMax = std::max(vMax, k[i].Tex.y);
            }
        }
        EXPECT_FLOAT_EQ(uMax, c.uMax);
        EXPECT_FLOAT_EQ(vMax, c.vMax);
    }
    // The plane's texture coordinates grow with x and z from its -x, -z corner.
    for (const TShapeCorner& k : PlaneCorners(6, 4, 3, 2)) {
        EXPECT_FLOAT_EQ(k.Tex.x, (k.Position.x + 3) / 2);
        EXPECT_FLOAT_EQ(k.Tex.y, (k.Position.z + 2) / 2);
    }
    // The sphere's corners lie on it and their normals are smooth: the radius direction itself.
    for (const TShapeCorner& k : SphereCorners(2, 12, 8)) {
        EXPECT_NEAR(Length(k.Position), 2, 1e-5);
        ExpectNear(k.Normal, k.Position * 0.5f, 1e-5f);
    }
    // A ground sloping up along x by 1 in 1: each normal leans back against the slope.
    const std::vector<uint8_t> ramp = {0, 255, 0, 255};
    for (const TShapeCorner& k : HeightCorners(ramp, 2, 2, 1, 1, 1, 1)) {
        ExpectNear(k.Normal, geom::Unit({-1, 1, 0}), 1e-5f);
        EXPECT_FLOAT_EQ(k.Position.y, k.Position.x + 0.5f);
    }
    // Stored as a mesh file holds them (z up), one texture vertex and normal per corner.
    const TMesh mesh = MeshOfCorners(BoxCorners(2, 3, 4));
    ASSERT_EQ(mesh.FaceCount, 12);
    ASSERT_EQ(mesh.Normals.size(), 36u);
    EXPECT_TRUE(mesh.HasTexture);
    for (size_t k = 0; k < 36; ++k)
        EXPECT_FLOAT_EQ(mesh.Vertices[k].z, BoxCorners(2, 3, 4)[k].Position.y);
}

TEST_F(CollideTest, ShapeCallsRefuseBadSizesAndCallsBeforeTheWindow) {
    // No window yet: refused with a line.
    EXPECT_EQ(ShapeBox(ASE.Get(), 1, 1, 1), -1);
    StandInForTheWindow();
    struct Case {
        const char* name;
        int32_t result;
    };
    for (const Case& c : {Case{"plane of no cells", ShapePlane(ASE.Get(), 1, 1, 0)},
                          Case{"plane of a negative size", ShapePlane(ASE.Get(), -1, 1)},
                          Case{"plane tiled by 0", ShapePlane(ASE.Get(), 1, 1, 1, 0)},
                          Case{"box of NaN", ShapeBox(ASE.Get(), NAN, 1, 1)},
                          Case{"sphere of two slices", ShapeSphere(ASE.Get(), 1, 2, 4)},
                          Case{"sphere of too many stacks", ShapeSphere(ASE.Get(), 1, 8, 257)},
                          Case{"cylinder of no height", ShapeCylinder(ASE.Get(), 1, 0)},
                          Case{"height map of no file", ShapeHeightMap(ASE.Get(), "none.png", 1, 1, 1)},
                          Case{"null manager", ShapeBox(nullptr, 1, 1, 1)}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, -1);
    }
    const int32_t box = ShapeBox(ASE.Get(), 1, 2, 3);
    ASSERT_GE(box, 0);
    EXPECT_TRUE(MeshValid(ASE.Get(), box));
    TBox b;
    TSphere s;
    ASSERT_TRUE(MeshBounds(ASE.Get(), box, b, s));
    ExpectNear(b.Max, {0.5f, 1, 1.5f});
}

} // namespace
