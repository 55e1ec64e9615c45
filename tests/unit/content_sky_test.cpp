// The sky cube: along each of the cube's twelve edges, the texels of the two faces that meet
// there agree, mapped through the sky box's own corner table; and the cube is a sky above a
// horizon with ground below.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "content_support.h"

using namespace content_support;

namespace {

const char* const FaceFiles[6] = {"1_back.jpg", "1_front.jpg", "1_down.jpg",
                                  "1_up.jpg",   "1_left.jpg",  "1_rigth.jpg"};

struct TCorner {
    double S, T;
    int X, Y, Z; // -1 for X0/Y0/Z0, +1 for X1/Y1/Z1
};

// How the sky box draws each face: texture coordinate and cube corner of its four vertices.
const TCorner Table[6][4] = {
    {{0, 1, 1, -1, -1}, {0, 0, 1, 1, -1}, {1, 0, -1, 1, -1}, {1, 1, -1, -1, -1}},
    {{0, 1, -1, -1, 1}, {0, 0, -1, 1, 1}, {1, 0, 1, 1, 1}, {1, 1, 1, -1, 1}},
    {{0, 1, -1, -1, -1}, {0, 0, -1, -1, 1}, {1, 0, 1, -1, 1}, {1, 1, 1, -1, -1}},
    {{0, 1, 1, 1, -1}, {0, 0, 1, 1, 1}, {1, 0, -1, 1, 1}, {1, 1, -1, 1, -1}},
    {{0, 0, -1, 1, -1}, {1, 0, -1, 1, 1}, {1, 1, -1, -1, 1}, {0, 1, -1, -1, -1}},
    {{1, 1, 1, -1, -1}, {0, 1, 1, -1, 1}, {0, 0, 1, 1, 1}, {1, 0, 1, 1, -1}},
};

using TDir = std::array<double, 3>;

TDir CornerOf(int face, double s, double t) {
    for (const TCorner& c : Table[face])
        if (c.S == s && c.T == t) return {double(c.X), double(c.Y), double(c.Z)};
    ADD_FAILURE() << "no corner";
    return {};
}

// The quad's texture coordinates are affine in position: direction = O + s (U - O) + t (V - O).
TDir Direction(int face, double s, double t) {
    TDir o = CornerOf(face, 0, 0), u = CornerOf(face, 1, 0), v = CornerOf(face, 0, 1);
    return {o[0] + s * (u[0] - o[0]) + t * (v[0] - o[0]), o[1] + s * (u[1] - o[1]) + t * (v[1] - o[1]),
            o[2] + s * (u[2] - o[2]) + t * (v[2] - o[2])};
}

// The face whose plane holds a direction on the cube, other than Except, and its (s, t) there.
bool OnOtherFace(const TDir& d, int except, int& face, double& s, double& t) {
    for (int f = 0; f < 6; ++f) {
        if (f == except) continue;
        TDir o = CornerOf(f, 0, 0), u = CornerOf(f, 1, 0), v = CornerOf(f, 0, 1);
        int su = -1, tv = -1, normal = -1;
        for (int k = 0; k < 3; ++k) {
            if (u[k] != o[k]) su = k;
            if (v[k] != o[k]) tv = k;
        }
        normal = 3 - su - tv;
        if (std::fabs(d[normal] - o[normal]) > 1e-9) continue;
        s = (d[su] - o[su]) / (u[su] - o[su]);
        t = (d[tv] - o[tv]) / (v[tv] - o[tv]);
        face = f;
        return true;
    }
    return false;
}

class ContentSkyTest : public ContentEngineTest {
protected:
    void SetUp() override {
        ContentEngineTest::SetUp();
        if (IsSkipped()) return;
        for (int f = 0; f < 6; ++f) {
            Faces[f] = Decode(std::string("Data\\Textures\\") + FaceFiles[f]);
            ASSERT_TRUE(Faces[f].Ok) << FaceFiles[f];
            ASSERT_EQ(Faces[f].Width, Faces[f].Height);
        }
    }
    std::array<double, 3> Mean(int face, int y0, int y1) const {
        std::array<double, 3> sum{};
        const TPicture& p = Faces[face];
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < p.Width; ++x)
                for (int c = 0; c < 3; ++c)
                    sum[size_t(c)] += p.At(x, y)[2 - c]; // red, green, blue
        for (double& v : sum)
            v /= double((y1 - y0) * p.Width);
        return sum;
    }
    TPicture Faces[6];
};

} // namespace

TEST_F(ContentSkyTest, FacesMeetWithoutSeamsAlongEveryEdge) {
    // Walk the border texels of every face; the texel on the far side of the edge is the nearest
    // one of the neighbouring face, at the same direction.
    for (int f = 0; f < 6; ++f) {
        const int n = Faces[f].Width;
        std::vector<double> differences;
        for (int edge = 0; edge < 4; ++edge)
            for (int i = 0; i < n; ++i) {
                double along = (i + 0.5) / n;
                double s = edge == 0 ? along : edge == 1 ? along : edge == 2 ? 0.0 : 1.0;
                double t = edge == 0 ? 0.0 : edge == 1 ? 1.0 : along;
                int x = std::min(n - 1, int(s * n)), y = std::min(n - 1, int(t * n));
                TDir d = Direction(f, s, t);
                int g;
                double gs, gt;
                ASSERT_TRUE(OnOtherFace(d, f, g, gs, gt)) << FaceFiles[f] << " edge " << edge;
                const int m = Faces[g].Width;
                int gx = std::clamp(int(gs * m), 0, m - 1), gy = std::clamp(int(gt * m), 0, m - 1);
                const uint8_t* a = Faces[f].At(x, y);
                const uint8_t* b = Faces[g].At(gx, gy);
                double diff = 0;
                for (int c = 0; c < 3; ++c)
                    diff = std::max(diff, double(std::abs(int(a[c]) - int(b[c]))));
                differences.push_back(diff);
            }
        std::sort(differences.begin(), differences.end());
        double mean = 0;
        for (double d : differences)
            mean += d;
        mean /= double(differences.size());
        // One texel apart and through JPEG the faces differ by a level or two, a dozen at the
        // most; two faces swapped differ by tens of levels along much of the border.
        EXPECT_LT(mean, 3.0) << FaceFiles[f];
        EXPECT_LT(differences[differences.size() * 98 / 100], 14.0) << FaceFiles[f];
        EXPECT_LT(differences.back(), 24.0) << FaceFiles[f];
    }
}

TEST_F(ContentSkyTest, BlueSkyAboveAndGroundBelowTheHorizon) {
    auto up = Mean(3, 0, Faces[3].Height), down = Mean(2, 0, Faces[2].Height);
    EXPECT_GT(up[2], up[0] + 40) << "the sky overhead is blue";
    EXPECT_GT(down[1], down[2] + 20) << "the ground below is green or brown, not sky";
    // The side faces are sky in their top rows and ground in their bottom rows.
    for (int f : {0, 1, 4, 5}) {
        const int h = Faces[f].Height;
        auto top = Mean(f, 0, h / 8), bottom = Mean(f, h - h / 8, h);
        EXPECT_GT(top[2], top[0] + 30) << FaceFiles[f];
        EXPECT_GT(bottom[1], bottom[2] + 10) << FaceFiles[f];
    }
}
