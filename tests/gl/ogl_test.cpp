// The OpenGL context in a real window: default state, capability and extension lines, hidden
// extensions, projections, frame counter, blending, fog, lights and the multisample probe.
#include <orvex/gl.h>

#include <cmath>

#include "gl_support.h"
#include "graphics/ogl.h"
#include "os/os.h"
#include "graphics/tex.h"
#include "platform/wnd.h"

using namespace testing_support;

namespace {

// These cases check the engine's OpenGL layer by reading results back from OpenGL, from pixels or
// from the log rather than trusting the engine's own return values alone. The usual path is to
// open a window, which creates the context and writes the startup log lines, then to call the
// engine or OpenGL directly and query the state that results. Settings that shape the context,
// such as the hidden extensions and the sample count, have to be in place before the window opens.
// Cases that draw first switch to a plain pixel view and sample the middle of a square.
class OGLTest : public GLTest {};

// Elements are compared in OpenGL's column order, so a translation stands at 12 to 14, not at 3, 7
// and 11. The parameter is a reference to an array of exactly 16, so a table of another length
// does not compile.
void ExpectMatrix(GLenum which, const GLdouble (&expected)[16]) {
    GLdouble m[16];
    glGetDoublev(which, m);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], expected[i], 1e-5) << "element " << i;
}

} // namespace

TEST_F(OGLTest, DefaultStateAfterInit) {
    OpenWindow();
    for (GLenum cap : {GL_COLOR_MATERIAL, GL_ALPHA_TEST, GL_DEPTH_TEST, GL_LIGHTING, GL_LIGHT0, GL_CULL_FACE})
        EXPECT_TRUE(glIsEnabled(cap)) << std::hex << cap;
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLint value = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LESS);
    glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &value);
    EXPECT_EQ(value, GL_NICEST);
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &value);
    EXPECT_EQ(value, GL_GREATER);
    // Starts as ones so that a query that wrote nothing would fail the comparison with 0.
    GLfloat clear[4] = {1, 1, 1, 1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    for (GLfloat c : clear)
        EXPECT_EQ(c, 0.0f);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 256);
    EXPECT_EQ(viewport[3], 192);

    // The context has the requested buffers.
    GLint depth = 0, stencil = 0, red = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    glGetIntegerv(GL_RED_BITS, &red);
    // Depth and stencil are lower bounds because a context may give more bits than were asked for;
    // red has to be exactly 8.
    EXPECT_GE(depth, 24);
    EXPECT_GE(stencil, 8);
    EXPECT_EQ(red, 8);

    // The default texture: a white frame with both diagonals on black.
    auto* tex = static_cast<TTex*>(Tex.Get());
    // Fatal on failure, since binding a name that is not yet a texture would create an empty one
    // and the image check below would then report misleading differences.
    ASSERT_TRUE(glIsTexture(tex->DefaultTex));
    glBindTexture(GL_TEXTURE_2D, tex->DefaultTex);
    std::vector<uint8_t> image(16 * 16);
    // Rows have to arrive without padding for the r * 16 + c index below.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, image.data());
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) {
            // Row 3, for example, is lit at columns 0 and 15 (the frame), 3 (one diagonal) and 12
            // (the other, 3 + 12 = 15).
            bool lit = r == 0 || r == 15 || c == 0 || c == 15 || r == c || r + c == 15;
            EXPECT_EQ(image[r * 16 + c], lit ? 255 : 0) << r << "," << c;
        }
}

TEST_F(OGLTest, CapabilityAndExtensionLinesInOrder) {
    OpenWindow();
    std::vector<std::string> lines = LogLines();
    // Every later position counts from this line: the seven prefixes at init + 1 to init + 7, the
    // heading at init + 8 and the five extensions at init + 9 to init + 13. A line added to the
    // startup log in between shifts all that follow.
    int init = IndexOf(lines, "OpenGL  : init graphics core");
    ASSERT_GE(init, 0);
    const char* prefixes[] = {
        "OpenGL  : GL_VENDOR   : ",    "OpenGL  : GL_RENDERER : ",    "OpenGL  : GL_VERSION  : ",
        "OpenGL  : MAX_TEX_UNITS  : ", "OpenGL  : MAX_TEX_SIZE   : ", "OpenGL  : MAX_ANISOTROPY : ",
        "OpenGL  : USE_AA_SAMPLES : 0"};
    // rfind with position 0 is a starts-with test, so the driver's own text after the prefix is
    // free to vary. at() throws when the log is too short instead of reading past its end.
    for (size_t i = 0; i < std::size(prefixes); ++i)
        EXPECT_EQ(lines.at(init + 1 + i).rfind(prefixes[i], 0), 0u) << lines.at(init + 1 + i);
    EXPECT_EQ(lines.at(init + 8), "OpenGL  : Reading extensions");
    const char* extensions[] = {
        "- WGL_EXT_swap_control\t\t: ", "- GL_ARB_multitexture\t\t: ", "- GL_EXT_framebuffer_object\t\t: ",
        "- GL_ARB_shading_language\t\t: ", "- GL_ARB_vertex_buffer_object\t: "};
    for (size_t i = 0; i < std::size(extensions); ++i) {
        const std::string& line = lines.at(init + 9 + i);
        std::string head = std::string("OpenGL  : ") + extensions[i];
        // Fatal because substr below cuts at head.size(), which is meaningful only once the line
        // is known to start with head.
        ASSERT_EQ(line.rfind(head, 0), 0u) << line;
        std::string verdict = line.substr(head.size());
        // Either verdict will do here; the loop below demands Ok from all but the first,
        // WGL_EXT_swap_control.
        EXPECT_TRUE(verdict == "Ok" || verdict == "Fail") << line;
    }
    // llvmpipe has all four GL extensions.
    for (size_t i = 1; i < std::size(extensions); ++i)
        EXPECT_EQ(lines.at(init + 9 + i), std::string("OpenGL  : ") + extensions[i] + "Ok");
    // The flags have to agree with the verdicts printed in the log.
    EXPECT_TRUE(MultitextureSupported && FramebufferSupported && ShadingLanguageSupported &&
                VertexBufferSupported);
}

TEST_F(OGLTest, HiddenExtensionsFailButTheEngineStarts) {
    // The entry points stay resolvable: only the extension list tells the extensions apart.
    ScopedEnv hidden("ORVEX_GL_DISABLE", "GL_EXT_framebuffer_object GL_ARB_shader_objects");
    OpenWindow();
    std::vector<std::string> lines = LogLines();
    // The extensions that were not hidden still report Ok, so the variable hides just the names it
    // lists.
    EXPECT_GE(IndexOf(lines, "OpenGL  : - GL_ARB_multitexture\t\t: Ok"), 0);
    EXPECT_GE(IndexOf(lines, "OpenGL  : - GL_EXT_framebuffer_object\t\t: Fail"), 0);
    EXPECT_GE(IndexOf(lines, "OpenGL  : - GL_ARB_shading_language\t\t: Fail"), 0);
    EXPECT_GE(IndexOf(lines, "OpenGL  : - GL_ARB_vertex_buffer_object\t: Ok"), 0);
    EXPECT_FALSE(FramebufferSupported);
    EXPECT_FALSE(ShadingLanguageSupported);
    // Without framebuffer objects a render target is refused through the return value.
    EXPECT_FALSE(Tex->RenderTargetInit(64));
}

TEST_F(OGLTest, WithoutMultitexturingInitFailsWithAFatalLine) {
    ScopedEnv hidden("ORVEX_GL_DISABLE", "GL_ARB_multitexture");
    // Called directly because the refusal itself is the expected result. The log then shows how
    // far startup went: the extension was reported missing first, and the texture part ended it.
    EXPECT_FALSE(Wnd->Create("Orvex GL test", false));
    std::vector<std::string> lines = LogLines();
    EXPECT_GE(IndexOf(lines, "OpenGL  : - GL_ARB_multitexture\t\t: Fail"), 0);
    EXPECT_GE(IndexOf(lines, "Texture : Fatal Error \"GL_ARB_multitexture\""), 0);
}

TEST_F(OGLTest, Set2DUsesTheClientSizeAndSet3DTheModeSize) {
    OpenWindow(320, 240);
    // Resize the client area behind the engine's back: the stored mode size stays 320 by 240.
    os::Sys().WindowPlace(400, 200);
    // If the resize did not take effect, the client size and the mode size would be equal and the
    // two projections could not be told apart.
    ASSERT_EQ(Wnd->Width(), 400);
    ASSERT_EQ(Wnd->Height(), 200);

    OGL->Set2D();
    // Maps x 0..400 to -1..1 and y 0..200 to 1..-1, so the origin is the top left corner: y = 200
    // gives -2 + 1 = -1. The 400 and 200 are the client size.
    GLdouble ortho[16] = {2.0 / 400, 0, 0, 0, 0, -2.0 / 200, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
    ExpectMatrix(GL_PROJECTION_MATRIX, ortho);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);

    // Turned off first so that the last check shows Set3D turning it on.
    glDisable(GL_DEPTH_TEST);
    OGL->Set3D(45, 0.1f, 1000);
    // 45 * pi / 360 is half the angle in radians, so f is about 2.4142. With the mode's aspect of
    // 1.3333 the first element is about 1.8107; the client's aspect of 2 would give 1.2071.
    const double f = 1.0 / std::tan(45.0 * M_PI / 360.0), aspect = 320.0 / 240.0;
    GLdouble perspective[16] = {f / aspect,
                                0,
                                0,
                                0,
                                0,
                                f,
                                0,
                                0,
                                0,
                                0,
                                (1000 + 0.1) / (0.1 - 1000),
                                -1,
                                0,
                                0,
                                2 * 1000 * 0.1 / (0.1 - 1000),
                                0};
    ExpectMatrix(GL_PROJECTION_MATRIX, perspective);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(OGLTest, FrameCounterReportsTheSwapsOfTheLastWholeSecond) {
    OpenWindow();
    auto* ogl = static_cast<TOGL*>(OGL.Get());
    OGL->Swap();
    // No window of a second has closed yet, so there is no count to report.
    EXPECT_EQ(OGL->FPS(), 0);
    // Swap until the first window closes; the count it reports is the swaps made in it (the
    // first one was OpenWindow's).
    int32_t swaps = 2;
    // Ends the loop if no count is ever reported; the assertion after it then fails instead of the
    // test hanging.
    const int32_t deadline = Eng->GetTime() + 10000;
    while (OGL->FPS() == 0 && Eng->GetTime() - deadline < 0) {
        OGL->Clear(true, true, true);
        OGL->Swap();
        ++swaps;
    }
    ASSERT_GT(OGL->FPS(), 0);
    // The swap that opened the new window is not part of the old one.
    EXPECT_EQ(OGL->FPS(), swaps - 1);
    EXPECT_EQ(ogl->FrameCount, 1);
}

TEST_F(OGLTest, BlendModesAndFogState) {
    OpenWindow();
    struct Case {
        int32_t Mode;
        GLint Src, Dst;
    };
    // The order matters: mode 5 is expected to show the function mode 3 left behind, so moving or
    // inserting a case before it changes what it should find.
    const Case cases[] = {{1, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
                          {2, GL_SRC_ALPHA, GL_ONE},
                          {3, GL_ZERO, GL_SRC_COLOR},
                          {5, GL_ZERO, GL_SRC_COLOR}}; // any other mode keeps the previous function
    for (const Case& c : cases) {
        OGL->Blend(c.Mode);
        GLint src = 0, dst = 0;
        glGetIntegerv(GL_BLEND_SRC, &src);
        glGetIntegerv(GL_BLEND_DST, &dst);
        EXPECT_TRUE(glIsEnabled(GL_BLEND)) << c.Mode;
        EXPECT_EQ(src, c.Src) << c.Mode;
        EXPECT_EQ(dst, c.Dst) << c.Mode;
    }
    OGL->Blend(0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    OGL->Fog(0x00336699, 5, 50);
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    GLint fogMode = 0;
    glGetIntegerv(GL_FOG_MODE, &fogMode);
    EXPECT_EQ(fogMode, GL_LINEAR);
    GLfloat start = 0, end = 0, color[4];
    glGetFloatv(GL_FOG_START, &start);
    glGetFloatv(GL_FOG_END, &end);
    glGetFloatv(GL_FOG_COLOR, color);
    EXPECT_EQ(start, 5.0f);
    EXPECT_EQ(end, 50.0f);
    EXPECT_NEAR(color[0], 0x99 / 255.0, 1e-3); // red is the low byte
    EXPECT_NEAR(color[1], 0x66 / 255.0, 1e-3);
    EXPECT_NEAR(color[2], 0x33 / 255.0, 1e-3);
    // The colour's top byte is 0, yet the alpha is 1: that byte is not taken as alpha.
    EXPECT_EQ(color[3], 1.0f);
    OGL->FogDisable();
    EXPECT_FALSE(glIsEnabled(GL_FOG));
}

TEST_F(OGLTest, ClearWithNothingLeavesThePixelsAndLightsKeepTheirKind) {
    OpenWindow();
    glClearColor(1, 0, 0, 1);
    OGL->Clear(true, true, true);
    OGL->Clear(false, false, false);
    // OpenGL keeps an error until it is queried, so one left by an earlier call in this context
    // would also show up here.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(Pixel(10, 10), (std::vector<uint8_t>{255, 0, 0}));

    glMatrixMode(GL_MODELVIEW);
    // OpenGL transforms a light's position by the modelview matrix current at the call. With the
    // identity, the values read back are the ones passed in.
    glLoadIdentity();
    GLfloat position[4];
    OGL->LightPosition(GL_LIGHT1, 1, 2, 3);
    glGetLightfv(GL_LIGHT1, GL_POSITION, position);
    EXPECT_EQ(position[3], 1.0f); // positional
    EXPECT_EQ(position[2], 3.0f);
    OGL->LightDefault(GL_LIGHT2);
    glGetLightfv(GL_LIGHT2, GL_POSITION, position);
    EXPECT_EQ(position[3], 0.0f); // directional
    // One call sets both the diffuse and the specular colour, with alpha 1, so a component of each
    // is checked.
    OGL->LightColor(GL_LIGHT1, 0.5f, 0.25f, 1);
    GLfloat diffuse[4], specular[4];
    glGetLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
    glGetLightfv(GL_LIGHT1, GL_SPECULAR, specular);
    EXPECT_EQ(diffuse[1], 0.25f);
    EXPECT_EQ(specular[0], 0.5f);
    EXPECT_EQ(diffuse[3], 1.0f);
}

TEST_F(OGLTest, LitPixelsFollowTheLightingEquation) {
    OpenWindow();
    PlainPixelView(256, 192);
    // A square facing the viewer lit by light 0 from the right at 45 degrees: n.l is 0.7071 and
    // n.h, the half vector of an infinite viewer, 0.9239 (0.531 to the 8th power). Red is the
    // diffuse term, green the specular one, blue the ambient ones (the model's 0.2 and the light's).
    struct Case {
        const char* Title;
        float LightSpecular, Shininess, Position[4];
        int R, G, B;
    };
    // Red is 0.6 * 0.7071 * 255 = 108 and green 0.8 * 0.531 * 255 = 108. Shininess 0 makes the
    // power 1, so green becomes 0.8 * 255 = 204. Blue is 0.5 * (0.2 + 0.4) * 255 = 76.5. The
    // positional light is so distant that its direction is practically that of the directional
    // one.
    const Case cases[] = {
        {"directional, specular", 1, 8, {2, 0, 2, 0}, 108, 108, 77},
        {"directional, black specular", 0, 8, {2, 0, 2, 0}, 108, 0, 77},
        {"directional, shininess 0", 1, 0, {2, 0, 2, 0}, 108, 204, 77},
        {"positional, far away", 1, 8, {1e6f, 96, 1e6f, 1}, 108, 108, 77},
    };
    const GLfloat none[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1}, blue[4] = {0, 0, 0.4f, 1};
    const GLfloat ambient[4] = {0, 0, 0.5f, 1}, diffuse[4] = {0.6f, 0, 0, 1}, specular[4] = {0, 0.8f, 0, 1};
    // The engine starts with colour material on, under which OpenGL ignores glMaterial's ambient and
    // diffuse.
    glDisable(GL_COLOR_MATERIAL);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    for (const Case& c : cases) {
        const GLfloat lightSpecular[4] = {c.LightSpecular, c.LightSpecular, c.LightSpecular, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, c.Position);
        glLightfv(GL_LIGHT0, GL_AMBIENT, blue);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        glLightfv(GL_LIGHT0, GL_SPECULAR, lightSpecular);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, c.Shininess);
        glClear(GL_COLOR_BUFFER_BIT);
        glNormal3f(0, 0, 1);
        glBegin(GL_QUADS);
        glVertex2f(96, 64);
        glVertex2f(160, 64);
        glVertex2f(160, 128);
        glVertex2f(96, 128);
        glEnd();
        const std::vector<uint8_t> p = Pixel(128, 96);
        EXPECT_NEAR(p[0], c.R, 2) << c.Title;
        EXPECT_NEAR(p[1], c.G, 2) << c.Title;
        EXPECT_NEAR(p[2], c.B, 2) << c.Title;
    }
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    const GLfloat overhead[4] = {0, 0, 1, 0}, grey[4] = {0.2f, 0.2f, 0.2f, 1},
                  light[4] = {0.8f, 0.8f, 0.8f, 1};
    // Light 0 gets OpenGL's initial values back; its diffuse colour needs no reset because the
    // white used above is the initial one.
    glLightfv(GL_LIGHT0, GL_POSITION, overhead);
    glLightfv(GL_LIGHT0, GL_AMBIENT, none);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, grey);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, light);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0);
}

TEST_F(OGLTest, TheAlphaTestPassesOnlyTheFragmentsItShould) {
    OpenWindow();
    PlainPixelView(256, 192);
    // An untextured square whose alpha is the colour's, or the material's under lighting without
    // colour material; it is drawn white where the test passes it.
    struct Case {
        GLenum Function;
        float Reference, Alpha;
        bool Lit, Drawn;
    };
    // The last two cases have alpha equal to the reference: GL_GEQUAL passes it and GL_GREATER
    // does not.
    const Case cases[] = {
        {GL_GREATER, 0, 0, false, false},      {GL_GREATER, 0, 1, false, true},
        {GL_GEQUAL, 0.6f, 0.5f, false, false}, {GL_GEQUAL, 0.6f, 0.7f, false, true},
        {GL_LESS, 0.5f, 0.7f, false, false},   {GL_LESS, 0.5f, 0.3f, false, true},
        {GL_GREATER, 0.5f, 0.4f, true, false}, {GL_GREATER, 0.5f, 0.6f, true, true},
        {GL_GEQUAL, 0.5f, 0.5f, false, true},  {GL_GREATER, 0.5f, 0.5f, false, false},
    };
    const GLfloat white[4] = {1, 1, 1, 1};
    glDisable(GL_COLOR_MATERIAL);
    // White ambient light on a white ambient material already saturates the colour, so a lit
    // square is white whatever light 0 adds, and only its alpha decides the outcome.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, white);
    glEnable(GL_ALPHA_TEST);
    for (const Case& c : cases) {
        const GLfloat diffuse[4] = {1, 1, 1, c.Alpha};
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, white);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
        c.Lit ? glEnable(GL_LIGHTING) : glDisable(GL_LIGHTING);
        glAlphaFunc(c.Function, c.Reference);
        glClear(GL_COLOR_BUFFER_BIT);
        // When lit, the colour's alpha is held at 1, so the lit case with alpha 0.4 is rejected
        // only if the test sees the material's diffuse alpha.
        glColor4f(1, 1, 1, c.Lit ? 1 : c.Alpha);
        glBegin(GL_QUADS);
        glVertex2f(96, 64);
        glVertex2f(160, 64);
        glVertex2f(160, 128);
        glVertex2f(96, 128);
        glEnd();
        EXPECT_EQ(Pixel(128, 96)[0], c.Drawn ? 255 : 0)
            << "function " << c.Function << " reference " << c.Reference << " alpha " << c.Alpha
            << (c.Lit ? " lit" : "");
    }
    const GLfloat grey[4] = {0.2f, 0.2f, 0.2f, 1}, light[4] = {0.8f, 0.8f, 0.8f, 1};
    glDisable(GL_LIGHTING);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, grey);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, grey);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, light);
    glAlphaFunc(GL_GREATER, 0);
    // Switched on last, since OpenGL ignores glMaterial for the ambient and diffuse colours while
    // colour material tracks them.
    glEnable(GL_COLOR_MATERIAL);
}

TEST_F(OGLTest, MultisampleProbeSettlesOnAWorkingCount) {
    OGL->SetAASamples(4);
    OpenWindow();
    OGL->SetAASamples(2); // too late: the window exists
    const int32_t found = OGL->GetAASamples();
    // 4 is a request, not a promise: any count down to 0, meaning no multisampling, is accepted.
    EXPECT_GE(found, 0);
    EXPECT_LE(found, 4);
    // The logged count has to be the one finally settled on, not the one requested.
    EXPECT_GE(IndexOf(LogLines(), "OpenGL  : USE_AA_SAMPLES : " + IntToStr(found)), 0);
    if (found > 0) {
        GLint buffers = 0;
        glGetIntegerv(GL_SAMPLE_BUFFERS, &buffers);
        EXPECT_EQ(buffers, 1);
    }
}
