// Heightmap drawing on a real context: every line segment the wireframe sends (through GL feedback),
// the grid seen from the side with one peak (pixels), and the state Draw leaves.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "gl_support.h"
#include "scene/map.h"

using namespace testing_support;

namespace {

constexpr int32_t Side = 513;

/// A heightmap file: an 18-byte header, then the samples row by row (row b along z, column a along x).
std::string MapFile(uint8_t (*Sample)(int32_t, int32_t)) {
    std::string b(18, 'h');
    for (int32_t row = 0; row < Side; ++row)
        for (int32_t column = 0; column < Side; ++column)
            b.push_back(char(Sample(column, row)));
    return b;
}

/// A segment with its ends in a fixed order, coordinates in tenths (heights are tenths of a byte).
using Segment = std::array<int32_t, 6>;

Segment MakeSegment(float x1, float y1, float z1, float x2, float y2, float z2) {
    std::array<int32_t, 3> a = {int32_t(std::lround(x1 * 10)), int32_t(std::lround(y1 * 10)),
                                int32_t(std::lround(z1 * 10))};
    std::array<int32_t, 3> b = {int32_t(std::lround(x2 * 10)), int32_t(std::lround(y2 * 10)),
                                int32_t(std::lround(z2 * 10))};
    if (b < a) std::swap(a, b);
    return {a[0], a[1], a[2], b[0], b[1], b[2]};
}

class MapTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (HasFatalFailure()) return;
        OpenWindow(320, 240);
        if (HasFatalFailure()) return;
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        Tex->Disable(0);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

uint8_t Ramp(int32_t a, int32_t b) { return uint8_t(a * 3 + b * 5); }

} // namespace

TEST_F(MapTest, EverySampleSendsOneCrossedQuadOfItsOwnHeights) {
    WriteFile("ramp.raw", MapFile(Ramp));
    ASSERT_TRUE(MAP->Load("ramp.raw"));

    // Looking down the y axis: window x is x, window y is z, and the depth carries the height.
    glViewport(0, 0, 1024, 1024);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1024, 0, 1024, -30, 30);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(-90, 1, 0, 0);

    const size_t quads = size_t(Side) * Side;
    std::vector<GLfloat> buffer(quads * 4 * 7 + 64);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    MAP->Draw();
    const GLint count = glRenderMode(GL_RENDER);
    ASSERT_GT(count, 0) << "the feedback buffer overflowed";

    std::vector<Segment> drawn;
    drawn.reserve(quads * 4);
    for (GLint i = 0; i + 6 < count; i += 7) {
        ASSERT_TRUE(buffer[i] == GL_LINE_TOKEN || buffer[i] == GL_LINE_RESET_TOKEN)
            << buffer[i] << " at " << i;
        // depth = 0.5 + y / 60 for heights y in 0..25.5.
        const auto height = [](GLfloat depth) { return (depth - 0.5f) * 60; };
        drawn.push_back(MakeSegment(buffer[i + 1], height(buffer[i + 3]), buffer[i + 2], buffer[i + 4],
                                    height(buffer[i + 6]), buffer[i + 5]));
    }

    // Each quad: both sides along z and both diagonals, heights from the four neighbouring samples,
    // the row and column past the map repeating its edge.
    const auto h = [](int32_t a, int32_t b) {
        return Ramp(std::min(a, Side - 1), std::min(b, Side - 1)) / 10.0f;
    };
    std::vector<Segment> expected;
    expected.reserve(quads * 4);
    for (int32_t a = 0; a < Side; ++a)
        for (int32_t b = 0; b < Side; ++b) {
            const float x1 = float(a), x2 = float(a + 16), z1 = float(b), z2 = float(b + 16);
            expected.push_back(MakeSegment(x1, h(a, b), z1, x1, h(a, b + 1), z2));
            expected.push_back(MakeSegment(x1, h(a, b + 1), z2, x2, h(a + 1, b), z1));
            expected.push_back(MakeSegment(x2, h(a + 1, b), z1, x2, h(a + 1, b + 1), z2));
            expected.push_back(MakeSegment(x2, h(a + 1, b + 1), z2, x1, h(a, b), z1));
        }
    ASSERT_EQ(drawn.size(), expected.size());
    std::sort(drawn.begin(), drawn.end());
    std::sort(expected.begin(), expected.end());
    size_t differences = 0;
    for (size_t i = 0; i < drawn.size(); ++i)
        if (drawn[i] != expected[i] && ++differences <= 5)
            ADD_FAILURE() << "segment " << i << ": drawn " << testing::PrintToString(drawn[i])
                          << ", expected " << testing::PrintToString(expected[i]);
    EXPECT_EQ(differences, 0u);
}

TEST_F(MapTest, SideViewShowsTheGroundAndOnePeakInGreen) {
    // Flat but for one sample of 255 at column 100, row 200.
    WriteFile("peak.raw",
              MapFile([](int32_t a, int32_t b) { return uint8_t(a == 100 && b == 200 ? 255 : 0); }));

    // Before a load nothing is drawn.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit per pixel across; the ground (y 0) on window row 229 from the top, 25.5 on row 204.
    glOrtho(0, 320, -10, 230, -1000, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.5f, 0.5f, 0);
    MAP->Draw();
    for (int32_t x : {0, 100, 200})
        EXPECT_EQ(Pixel(x, 229), (std::vector<uint8_t>{0, 0, 0}));

    ASSERT_TRUE(MAP->Load("peak.raw"));
    // Back faces culled, as the engine sets it up: the crossed quads still draw whole.
    glEnable(GL_CULL_FACE);
    glColor3f(1, 0, 0);
    glPolygonMode(GL_FRONT, GL_POINT);
    glPolygonMode(GL_BACK, GL_LINE);
    GLfloat before[16], after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    MAP->Draw();

    const std::vector<uint8_t> green = {0, 255, 0}, black = {0, 0, 0};
    // The ground runs the width of the view.
    for (int32_t x : {0, 50, 160, 319})
        EXPECT_EQ(Pixel(x, 229), green) << x;
    // The peak's vertices stand at x 100 (its own quads) and 115 (the quads before it, 16 wide).
    const auto top = [&](int32_t x) {
        for (int32_t y = 0; y < 229; ++y)
            if (Pixel(x, y) == green) return y;
        return 229;
    };
    EXPECT_NEAR(top(100), 204, 1);
    EXPECT_NEAR(top(115), 204, 1);
    // The lines down from them reach the ground at 99 and 116; nothing else rises.
    EXPECT_LT(top(107), 220);
    for (int32_t x : {97, 118, 80, 133, 10, 300})
        EXPECT_EQ(top(x), 229) << x;
    EXPECT_EQ(Pixel(100, 200), black);

    // Both faces filled afterwards whatever they were; the colour stays green; the matrix as it was.
    GLint modes[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_FILL);
    EXPECT_EQ(modes[1], GL_FILL);
    GLfloat color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    EXPECT_EQ(color[0], 0.0f);
    EXPECT_EQ(color[1], 1.0f);
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    EXPECT_TRUE(std::equal(before, before + 16, after));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
}
