// Animated models (.mxa) on the headless platform: the format written and read back, the three
// interpolations and the pose arithmetic on a model made here, and damaged or hostile files
// refused by the loader with its line and nothing kept. No GL context is needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "anim_files.h"
#include "orvex/anim.h"
#include "orvex/orvex.h"
#include "scene/anim.h"
#include "test_support.h"

using namespace testing_support;

namespace {

bool Decode(const std::string& Bytes, TAnimModel& Model, std::string& Why) {
    return DecodeAnimModel(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size(), Model, Why);
}

/// The strip's vertices in the pose of Clip at Time.
std::vector<TAnimVec3> Posed(const TAnimModel& M, int Clip, float Time) {
    std::vector<TTrs> locals(M.Nodes.size());
    std::vector<TMat34> globals(M.Nodes.size()), joints(2);
    SampleClip(M, M.Clips[size_t(Clip)], Time, locals.data());
    PlaceNodes(M, locals.data(), globals.data());
    std::vector<TAnimVec3> p(M.Meshes[0].Positions.size()), n(p.size());
    SkinMesh(M.Meshes[0], globals.data(), joints.data(), p.data(), n.data());
    return p;
}

void ExpectNear(const TAnimVec3& A, const TAnimVec3& B) {
    EXPECT_NEAR(A.x, B.x, 1e-5f);
    EXPECT_NEAR(A.y, B.y, 1e-5f);
    EXPECT_NEAR(A.z, B.z, 1e-5f);
}

TEST(AnimFormat, WritesAndReadsBackTheSameModel) {
    const std::string bytes = anim_files::Bytes(anim_files::Strip());
    TAnimModel read;
    std::string why;
    ASSERT_TRUE(Decode(bytes, read, why)) << why;
    EXPECT_EQ(anim_files::Bytes(read), bytes);
    ASSERT_EQ(read.Clips.size(), 3u);
    EXPECT_EQ(read.Clips[2].Name, "swell");
    EXPECT_EQ(read.Nodes[2].Parent, 1);
    // Bytes after the last block are not read.
    ASSERT_TRUE(Decode(bytes + "tail", read, why)) << why;
}

TEST(AnimFormat, InterpolationsAndSkinning) {
    const TAnimModel m = anim_files::Strip();
    // Rest pose at the start of "bend": the strip as bound.
    const std::vector<TAnimVec3> rest = Posed(m, 0, 0);
    for (size_t v = 0; v < rest.size(); ++v)
        ExpectNear(rest[v], m.Meshes[0].Positions[v]);
    // Linear: at 1 s the knee has turned 90 degrees about x, so the top row, one unit above the
    // knee, points along -y; at 0.5 s it is halfway (45 degrees, spherically).
    std::vector<TAnimVec3> p = Posed(m, 0, 1);
    ExpectNear(p[4], {-0.5f, -1, 1});
    ExpectNear(p[5], {0.5f, -1, 1});
    // The middle row weighs hip and knee alike, and the knee's turn about its own place leaves it.
    ExpectNear(p[2], {-0.5f, 0, 1});
    p = Posed(m, 0, 0.5f);
    const float h = std::sqrt(0.5f);
    ExpectNear(p[4], {-0.5f, -h, 1 + h});
    // Past either end the clip holds its end poses.
    ExpectNear(Posed(m, 0, 5)[4], m.Meshes[0].Positions[4]);
    // Step: the hip stays down until the second key, then jumps.
    EXPECT_NEAR(Posed(m, 1, 0.49f)[0].z, 0, 1e-6f);
    EXPECT_NEAR(Posed(m, 1, 0.5f)[0].z, 0.5f, 1e-6f);
    // Cubic spline with zero tangents: 1 + 2 (3s^2 - 2s^3) at s = 0.25 scales the knee by 1.3125.
    EXPECT_NEAR(Posed(m, 2, 0.25f)[4].z, 1 + 1.3125f, 1e-5f);
}

TEST(AnimFormat, BlendingAndPlacing) {
    const TAnimModel m = anim_files::Strip();
    std::vector<TTrs> a(3), b(3);
    SampleClip(m, m.Clips[0], 0, a.data());
    SampleClip(m, m.Clips[0], 1, b.data());
    BlendPoses(a.data(), b.data(), 3, 0.5f);
    std::vector<TTrs> half(3);
    SampleClip(m, m.Clips[0], 0.5f, half.data());
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(a[2].R[k], half[2].R[k], 1e-6f);
    std::vector<TMat34> g(3);
    PlaceNodes(m, b.data(), g.data());
    // The knee sits one unit above the hip whatever it turns.
    EXPECT_NEAR(g[2].M[2][3], 1, 1e-6f);
    EXPECT_NEAR(g[2].M[1][2], -1, 1e-6f) << "z turned onto -y by the knee's quarter turn";
}

// ---- refusals ---------------------------------------------------------------------------------

struct TDamage {
    const char* Name;
    std::function<void(TAnimModel&)> Apply;
    const char* Why;
};

const TDamage Damages[] = {
    {"bone index out of range", [](TAnimModel& m) { m.Meshes[0].Bones[3][1] = 2; }, "names joint 2 of 2"},
    {"weight not a number", [](TAnimModel& m) { m.Meshes[0].Weights[1][0] = NAN; }, "not a number"},
    {"weights summing to zero",
     [](TAnimModel& m) {
         m.Meshes[0].Weights[0] = {0, 0, 0, 0};
     },
     "sum to 0"},
    {"a cycle in the hierarchy", [](TAnimModel& m) { m.Nodes[1].Parent = 2; }, "a cycle or a forward link"},
    {"a node its own parent", [](TAnimModel& m) { m.Nodes[2].Parent = 2; }, "a cycle or a forward link"},
    {"key frame times out of order",
     [](TAnimModel& m) {
         m.Clips[0].Channels[0].Times = {0, 1.5f, 1};
     },
     "key frame times out of order"},
    {"two keys at one time",
     [](TAnimModel& m) {
         m.Clips[0].Channels[0].Times = {0, 1, 1};
     },
     "key frame times out of order"},
    {"a key after the clip's end", [](TAnimModel& m) { m.Clips[1].Channels[0].Times[1] = 1.5f; },
     "outside the clip"},
    {"a clip over an hour", [](TAnimModel& m) { m.Clips[0].Duration = 4000; }, "0..3600 seconds"},
    {"a rotation not of unit length", [](TAnimModel& m) { m.Clips[0].Channels[0].Values[3] = 2; },
     "unit length"},
    {"a position not finite", [](TAnimModel& m) { m.Meshes[0].Positions[2].x = INFINITY; }, "position"},
    {"a triangle outside the vertices", [](TAnimModel& m) { m.Meshes[0].Triangles[1][2] = 6; },
     "outside its list"},
    {"a joint naming no node", [](TAnimModel& m) { m.Meshes[0].Joints[1].Node = 3; },
     "names a node not in the file"},
    {"more joints than a byte names", [](TAnimModel& m) { m.Meshes[0].Joints.resize(257); }, "256 joints"},
    {"a channel on no node", [](TAnimModel& m) { m.Clips[2].Channels[0].Node = -1; },
     "a node not in the file"},
    {"no meshes", [](TAnimModel& m) { m.Meshes.clear(); }, "no meshes"},
};

class AnimLoadTest : public testing::Test {
protected:
    void SetUp() override {
        UseHeadlessPlatform();
        OrvexStartup();
    }
    void TearDown() override { OrvexShutdown(); }
    std::string LastLine() const {
        const auto lines = ReadLogLines(dir.Path() + "/XLOG.txt");
        return lines.empty() ? "" : Unstamped(lines.back());
    }
    TempDir dir;
};

TEST_F(AnimLoadTest, LoadsTheModelAndNamesItsClipsAndBones) {
    WriteFile("strip.mxa", anim_files::Bytes(anim_files::Strip()));
    const int32_t model = AnimLoad("strip.mxa");
    ASSERT_GT(model, 0);
    EXPECT_EQ(LastLine(),
              "Anim    : Load  AID: " + std::to_string(model) + "\tstrip.mxa (1 meshes, 3 nodes, 3 clips)");
    EXPECT_EQ(AnimClipCount(model), 3);
    EXPECT_EQ(AnimFindClip(model, "hop"), 1);
    EXPECT_EQ(AnimClipName(model, 2), "swell");
    EXPECT_FLOAT_EQ(AnimClipDuration(model, 0), 2);
    EXPECT_EQ(AnimFindBone(model, "knee"), 2);
    EXPECT_EQ(AnimFindClip(model, "walk"), -1);
    EXPECT_EQ(AnimClipName(model, 3), "");
    // Without the window a character cannot be made.
    EXPECT_EQ(AnimCreate(model), 0);
    AnimUnload(model);
    EXPECT_EQ(AnimClipCount(model), 0);
}

TEST_F(AnimLoadTest, DamagedAndHostileFilesAreRefusedWithTheirLine) {
    for (const TDamage& d : Damages) {
        SCOPED_TRACE(d.Name);
        TAnimModel m = anim_files::Strip();
        d.Apply(m);
        WriteFile("bad.mxa", anim_files::Bytes(m));
        EXPECT_EQ(AnimLoad("bad.mxa"), 0);
        const std::string line = LastLine();
        EXPECT_EQ(line.rfind("Anim    : Damaged animated model (\"bad.mxa\"): ", 0), 0u) << line;
        EXPECT_NE(line.find(d.Why), std::string::npos) << line;
    }
    EXPECT_EQ(AnimLoad("missing.mxa"), 0);
    EXPECT_EQ(LastLine(), "Anim    : Error Loading \"missing.mxa\": file not found");
}

TEST_F(AnimLoadTest, CountsOverTheFileOrTheLimitsAreRefusedBeforeAnythingIsMade) {
    const std::string good = anim_files::Bytes(anim_files::Strip());
    auto patched = [&](size_t At, uint32_t Value) {
        std::string b = good;
        std::memcpy(&b[At], &Value, 4);
        return b;
    };
    // The last channel's key count sits before its times (2 keys) and values (2 x 9 floats).
    const size_t keyCount = good.size() - 4 * (2 + 18) - 4;
    const std::pair<std::string, const char*> cases[] = {
        {patched(keyCount, 1'000'000'000), "more than the limit of 4000000 key frames"},
        {patched(keyCount, 3'000'000), "reach past the end of the file"},
        {patched(4, 0xFFFFFFFF), "too many nodes"},
        {patched(8, 0), "no meshes"},
        {patched(12, 1'000'000), "too many clips"},
        {"MXA2" + good.substr(4), "not an animated model"},
    };
    for (const auto& [bytes, why] : cases) {
        SCOPED_TRACE(why);
        WriteFile("bad.mxa", bytes);
        EXPECT_EQ(AnimLoad("bad.mxa"), 0);
        EXPECT_NE(LastLine().find(why), std::string::npos) << LastLine();
    }
    // Cut anywhere, the file is refused.
    TAnimModel read;
    std::string why;
    for (size_t size = 0; size < good.size(); size += 7)
        EXPECT_FALSE(Decode(good.substr(0, size), read, why)) << size;
}

} // namespace
