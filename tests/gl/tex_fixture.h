// The texture manager's GL tests start alike: the window open, the manager at hand, and no GL
// error left over from setting up, so that each test judges only the errors its own calls raise.
#pragma once

#include <orvex/gl.h>

#include "gl_support.h"
#include "graphics/tex.h"
#include "picture_files.h"

namespace testing_support {

class TexFixture : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (HasFatalFailure()) return;
        OpenWindow();
        if (HasFatalFailure()) return;
        Manager = static_cast<TTex*>(Tex.Get());
        while (glGetError() != GL_NO_ERROR) {}
    }

    TTex* Manager = nullptr;
};

/// One parameter of a texture (binding it on the active stage).
inline GLint TexParam(uint32_t Id, GLenum Name) {
    glBindTexture(GL_TEXTURE_2D, Id);
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, Name, &value);
    return value;
}

/// A 2 by 2 BMP: top row red, green; bottom row blue, white.
inline picture_files::Bytes Bmp2x2() {
    return picture_files::BmpFile(2, 2, 24, {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255});
}

} // namespace testing_support
