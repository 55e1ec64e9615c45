// The fly camera's matrix, the sky box and the box in a real context: the loaded view for the start
// position and for turned angles, sky faces that keep their screen place while the camera moves,
// face orientation by pixels, and the box's front face.
#include <orvex/gl.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "scene/d3d.h"
#include "gl_support.h"
#include "picture_files.h"
#include "graphics/tex.h"

using namespace testing_support;

namespace {

constexpr int32_t W = 256, H = 192;

struct Rgb {
    int R, G, B;
};

// Top colour of each sky face, in the order back, front, down, up, left, right; the lower half of
// each image is the same colour at half strength.
const Rgb SkyTop[6] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 0, 255}, {0, 255, 255}};
const char* const SkyNames[6] = {"back", "front", "down", "up", "left", "rigth"};

std::string Bmp(int side, const std::vector<Rgb>& rowColours) {
    picture_files::Bytes pixels;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const Rgb c = rowColours[size_t(y * int(rowColours.size()) / side)];
            pixels.insert(pixels.end(), {uint8_t(c.B), uint8_t(c.G), uint8_t(c.R)});
        }
    const picture_files::Bytes file = picture_files::BmpFile(side, side, 24, pixels);
    return std::string(file.begin(), file.end());
}

class D3DTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        OpenWindow(W, H);
        d3d = static_cast<TD3D*>(D3D.Get());
    }

    std::vector<double> Modelview() const {
        std::vector<double> m(16);
        glGetDoublev(GL_MODELVIEW_MATRIX, m.data());
        return m;
    }
    /// Eye-space position of a world point under the current modelview matrix.
    static TVec3 Eye(const std::vector<double>& m, TVec3 p) {
        return {float(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12]),
                float(m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13]),
                float(m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14])};
    }

    /// Which sky face a window pixel shows: the face whose top or bottom colour (or a blend of the
    /// two) it is; -1 for none.
    int FaceAt(int x, int y) const {
        const std::vector<uint8_t> p = Pixel(x, y);
        for (int f = 0; f < 6; ++f) {
            const Rgb top = SkyTop[f];
            bool match = true;
            const int values[3] = {top.R, top.G, top.B};
            for (int c = 0; c < 3; ++c)
                if (values[c] == 0 ? p[size_t(c)] > 3 : p[size_t(c)] < 120) match = false;
            if (match) return f;
        }
        return -1;
    }
    /// True when the pixel is the top colour of its face (first rows of the image).
    bool TopHalf(int x, int y) const {
        const std::vector<uint8_t> p = Pixel(x, y);
        return std::max({p[0], p[1], p[2]}) > 250;
    }

    std::vector<uint8_t> Frame() const {
        std::vector<uint8_t> rgb(size_t(W) * H * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        return rgb;
    }

    void LoadSky() {
        std::filesystem::create_directories("Data/Textures");
        for (int f = 0; f < 6; ++f) {
            const Rgb top = SkyTop[f], bottom = {top.R / 2, top.G / 2, top.B / 2};
            WriteFile(std::string("Data/Textures/t_") + SkyNames[f] + ".jpg", Bmp(8, {top, bottom}));
        }
        D3D->SkyLoad("t_");
    }

    /// The camera at Pos with the mouse sums given, then the sky.
    void DrawSky(TVec3 pos, int32_t mouseX, int32_t mouseY) {
        OGL->Set3D(90, 1, 1000);
        d3d->Pos = pos;
        d3d->MouseX = mouseX;
        d3d->MouseY = mouseY;
        OGL->Clear(true, true, false);
        D3D->FlyCamera();
        D3D->SkyRender();
    }

    TD3D* d3d = nullptr;
};

TEST_F(D3DTest, FlyCameraLoadsTheViewMatrix) {
    OGL->Set3D(60, 1, 100);
    D3D->FlyCamera();
    const std::vector<double> start = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -17, 10, 0, 1};
    const std::vector<double> m = Modelview();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[size_t(i)], start[size_t(i)], 1e-6) << i;

    // Turned 90 degrees right and 30 down: the camera sits at the eye-space origin and looks along
    // its forward direction (sin yaw cos pitch, -sin pitch, -cos yaw cos pitch).
    struct Case {
        int32_t mouseX, mouseY;
    };
    for (const Case& c : {Case{900, 0}, Case{900, 300}, Case{-450, -200}}) {
        SCOPED_TRACE(std::to_string(c.mouseX) + ", " + std::to_string(c.mouseY));
        d3d->MouseX = c.mouseX;
        d3d->MouseY = c.mouseY;
        d3d->Pos = {3, 4, 5};
        D3D->FlyCamera();
        const std::vector<double> v = Modelview();
        const double yaw = c.mouseX / 10.0 * M_PI / 180, pitch = c.mouseY / 10.0 * M_PI / 180;
        const TVec3 eye = Eye(v, {3, 4, 5});
        EXPECT_NEAR(eye.x, 0, 1e-5);
        EXPECT_NEAR(eye.y, 0, 1e-5);
        EXPECT_NEAR(eye.z, 0, 1e-5);
        const TVec3 ahead = Eye(v, {float(3 + std::sin(yaw) * std::cos(pitch)), float(4 - std::sin(pitch)),
                                    float(5 - std::cos(yaw) * std::cos(pitch))});
        EXPECT_NEAR(ahead.x, 0, 1e-5);
        EXPECT_NEAR(ahead.y, 0, 1e-5);
        EXPECT_NEAR(ahead.z, -1, 1e-5);
        // Up stays up when the camera does not look down.
        if (c.mouseY == 0) {
            EXPECT_NEAR(Eye(v, {3, 5, 5}).y, 1, 1e-5);
        }
    }
}

TEST_F(D3DTest, SkyFacesStayInPlaceWhileTheCameraMoves) {
    LoadSky();
    DrawSky({17, -10, 0}, 0, 0);
    const std::vector<uint8_t> before = Frame();
    // Straight ahead is the back face, its image's first rows at the top.
    EXPECT_EQ(FaceAt(W / 2, H / 4), 0);
    EXPECT_TRUE(TopHalf(W / 2, H / 4));
    EXPECT_EQ(FaceAt(W / 2, 3 * H / 4), 0);
    EXPECT_FALSE(TopHalf(W / 2, 3 * H / 4));
    // The 90-degree field of view shows the left and right faces at the edges.
    EXPECT_EQ(FaceAt(2, H / 2), 4);
    EXPECT_EQ(FaceAt(W - 3, H / 2), 5);

    for (TVec3 pos : {TVec3{117, 40, -60}, TVec3{-500, 0, 900}}) {
        DrawSky(pos, 0, 0);
        const std::vector<uint8_t> after = Frame();
        size_t differing = 0;
        for (size_t i = 0; i < before.size(); ++i)
            differing += std::abs(before[i] - after[i]) > 8;
        EXPECT_LT(differing, before.size() / 200) << "the sky moved with the camera";
    }
}

TEST_F(D3DTest, SkyFacesInEveryDirection) {
    LoadSky();
    struct Case {
        const char* name;
        int32_t mouseX, mouseY;
        int face;
    };
    const Case cases[] = {{"ahead", 0, 0, 0},         {"behind", 1800, 0, 1}, {"looking down", 0, 900, 2},
                          {"looking up", 0, -900, 3}, {"left", -900, 0, 4},   {"right", 900, 0, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawSky({17, -10, 0}, c.mouseX, c.mouseY);
        EXPECT_EQ(FaceAt(W / 2, H / 4), c.face);
        EXPECT_EQ(FaceAt(W / 2, 3 * H / 4), c.face);
        // Side faces show the first rows of their image at the top of the screen.
        if (c.face != 2 && c.face != 3) {
            EXPECT_TRUE(TopHalf(W / 2, H / 4));
            EXPECT_FALSE(TopHalf(W / 2, 3 * H / 4));
        }
    }
    // The wrap mode set for the sky stays on the last face's texture, which stays bound.
    GLint wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
}

// Seen from the camera inside the box, every face shows its picture mirrored: left and right
// swapped on the four sides and the top, top and bottom swapped on the ground. The sky-box
// pictures are made for that (docs/formats.md describes each face).
TEST_F(D3DTest, SkyFacesShowTheirPicturesMirrored) {
    const Rgb red = {255, 0, 0}, green = {0, 255, 0}, blue = {0, 0, 255}, white = {255, 255, 255};
    // The same picture on every face: red top-left, green top-right, blue bottom-left, white
    // bottom-right.
    picture_files::Bytes pixels;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const Rgb c = y < 4 ? (x < 4 ? red : green) : (x < 4 ? blue : white);
            pixels.insert(pixels.end(), {uint8_t(c.B), uint8_t(c.G), uint8_t(c.R)});
        }
    const picture_files::Bytes bmp = picture_files::BmpFile(8, 8, 24, pixels);
    std::filesystem::create_directories("Data/Textures");
    for (const char* name : SkyNames)
        WriteFile(std::string("Data/Textures/q_") + name + ".jpg", std::string(bmp.begin(), bmp.end()));
    D3D->SkyLoad("q_");

    struct Case {
        const char* name;
        int32_t mouseX, mouseY;
        Rgb topLeft, topRight, bottomLeft, bottomRight; ///< what the screen's quarters show
    };
    // Mirrored left to right: the screen's left quarters show the picture's right half.
    const Case cases[] = {{"back, ahead", 0, 0, green, red, white, blue},
                          {"front, behind", 1800, 0, green, red, white, blue},
                          {"left", -900, 0, green, red, white, blue},
                          {"rigth, right", 900, 0, green, red, white, blue},
                          {"up", 0, -900, green, red, white, blue},
                          // Upside down: the screen's top quarters show the picture's bottom half.
                          {"down", 0, 900, blue, white, red, green}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawSky({17, -10, 0}, c.mouseX, c.mouseY);
        const struct {
            int x, y;
            Rgb expected;
        } quarters[] = {{W / 4, H / 4, c.topLeft},
                        {3 * W / 4, H / 4, c.topRight},
                        {W / 4, 3 * H / 4, c.bottomLeft},
                        {3 * W / 4, 3 * H / 4, c.bottomRight}};
        for (const auto& q : quarters) {
            const std::vector<uint8_t> p = Pixel(q.x, q.y);
            const int expected[3] = {q.expected.R, q.expected.G, q.expected.B};
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(p[size_t(k)], expected[k], 8)
                    << "pixel " << q.x << "," << q.y << " channel " << k;
        }
    }
}

TEST_F(D3DTest, BoxFrontFaceShowsItsImageUpright) {
    // Four quadrants: red top-left, green top-right, blue bottom-left, white bottom-right.
    picture_files::Bytes pixels;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool top = y < 4, left = x < 4;
            const Rgb c =
                top ? (left ? Rgb{255, 0, 0} : Rgb{0, 255, 0}) : (left ? Rgb{0, 0, 255} : Rgb{255, 255, 255});
            pixels.insert(pixels.end(), {uint8_t(c.B), uint8_t(c.G), uint8_t(c.R)});
        }
    const picture_files::Bytes bmp = picture_files::BmpFile(8, 8, 24, pixels);
    WriteFile("quad.bmp", std::string(bmp.begin(), bmp.end()));
    const uint32_t id = Tex->LoadFromFile("quad.bmp", true, false, 0);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    Tex->Enable(id, 0);
    OGL->Clear(true, true, false);
    // Seen from +z, the face z = Z2 fills the view with the image's first rows at the top.
    D3D->Box(-1, -1, -2, 1, 1, 0);
    EXPECT_EQ(Pixel(W / 4, H / 4), (std::vector<uint8_t>{255, 0, 0}));
    EXPECT_EQ(Pixel(3 * W / 4, H / 4), (std::vector<uint8_t>{0, 255, 0}));
    EXPECT_EQ(Pixel(W / 4, 3 * H / 4), (std::vector<uint8_t>{0, 0, 255}));
    EXPECT_EQ(Pixel(3 * W / 4, 3 * H / 4), (std::vector<uint8_t>{255, 255, 255}));
}

} // namespace
