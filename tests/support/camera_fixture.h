// A fixture for pictures seen through a placed camera: a 256 by 192 window, unlit, without culling
// or a texture on stage 0, cleared to black, and the camera set and applied in one call.
#pragma once

#include <orvex/gl.h>

#include <cstdint>

#include "gl_support.h"
#include "orvex/camera.h"

namespace testing_support {

class PlacedCameraTest : public GLTest {
protected:
    static constexpr int32_t W = 256, H = 192;

    void SetUp() override {
        GLTest::SetUp();
        OpenWindow(W, H);
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
        Tex->Disable(0);
        glClearColor(0, 0, 0, 0);
    }
    /// Places the camera at Eye looking at Target with a vertical field of view of Fov degrees
    /// and its near plane at 0.5, and loads its projection and view.
    void PlaceCamera(TVec3 Eye, TVec3 Target, float Fov, float Far) {
        TCamera c;
        c.Position = Eye;
        c.Target = Target;
        c.FOV = Fov;
        c.ZNear = 0.5f;
        c.ZFar = Far;
        ASSERT_TRUE(CameraPlace(D3D.Get(), c));
        CameraApply(D3D.Get());
    }
};

} // namespace testing_support
