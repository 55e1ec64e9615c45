// Shaders in a real context: programs built from sectioned texts in memory and in files, linked,
// bound and fed uniforms and attributes (read back as pixels); the fixed-function pipeline after
// Disable; failures and their log lines; Free and Reset; a driver whose shader objects are hidden.
#include <orvex/gl.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "gl_support.h"
#include "gpu/gpu.h"
#include "graphics/ogl.h"
#include "graphics/vfp.h"

using namespace testing_support;

namespace {

constexpr int32_t W = 256, H = 192;

/// Lines joined with CR LF, the line break of shader texts, with one after the last line.
std::string Text(std::initializer_list<const char*> Lines) {
    // The last line gets its CR LF as well, so texts can be appended to each other and a section
    // header still starts a line.
    std::string text;
    for (const char* line : Lines)
        text += std::string(line) + "\r\n";
    return text;
}

// Moves the quad by Offset; the fragment colour is Tint scaled by the Shade attribute.
const std::string TintProgram = Text({
    "[VP main]",
    "uniform vec2 Offset;",
    "attribute float Shade;",
    "varying float vShade;",
    "void main() {",
    "    gl_Position = gl_ModelViewProjectionMatrix * (gl_Vertex + vec4(Offset, 0.0, 0.0));",
    "    vShade = Shade;",
    "}",
    "[FP main]",
    "uniform vec3 Tint;",
    "varying float vShade;",
    "void main() { gl_FragColor = vec4(Tint * vShade, 1.0); }",
});

/// One colour everywhere; the fragment section's last line is its closing brace alone.
std::string FlatProgram(const std::string& Name, const std::string& Colour) {
    // The named strings keep the c_str pointers valid until Text has copied them. For the name red
    // the sections are headed [VP red] and [FP red], so one name selects both.
    const std::string vp = "[VP " + Name + "]", fp = "[FP " + Name + "]";
    const std::string colour = "    gl_FragColor = vec4(" + Colour + ", 1.0);";
    return Text({vp.c_str(), "void main() { gl_Position = ftransform(); }", fp.c_str(), "void main() {",
                 colour.c_str(), "}"});
}

class VFPTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        OpenWindow(W, H);
        // Calls under test go through VFP; the concrete pointer is for reading Program, the number
        // of the program under construction, 0 when there is none.
        vfp = static_cast<TVFP*>(VFP.Get());
        PlainPixelView(W, H);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    bool AddText(const std::string& Source, const char* Name = nullptr) {
        // The length is passed along with the data, so a source with a zero byte inside arrives
        // whole. A null Name takes the sections of every name.
        return VFP->AddFromMemory(Source.data(), int32_t(Source.size()), Name);
    }

    int32_t Build(const std::string& Source, const char* Name = nullptr) {
        // A failed add does not stop the build, because a function with a return value cannot hold
        // a fatal assertion. Callers must check that the result is above 0 before using it.
        EXPECT_TRUE(AddText(Source, Name));
        return VFP->Compile();
    }

    /// A quad from (X, Y) to (X + 40, Y + 40) in window pixels.
    static void Quad(float X, float Y) {
        // The tests probe the middle, 20 pixels in from the corner: a quad at (10, 10) is read at
        // (30, 30).
        glBegin(GL_QUADS);
        glVertex2f(X, Y);
        glVertex2f(X + 40, Y);
        glVertex2f(X + 40, Y + 40);
        glVertex2f(X, Y + 40);
        glEnd();
    }

    static GLint CurrentProgram() {
        // Starting from -1 keeps a query that wrote nothing apart from 0, which means that no
        // program is in use.
        GLint program = -1;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        return program;
    }

    static bool IsProgram(int32_t Program) { return glIsProgram(GLuint(Program)) == GL_TRUE; }

    void ExpectPixel(int32_t X, int32_t Y, int R, int G, int B, const std::string& Why) const {
        // The tolerance of 2 absorbs rounding: a channel of 0.5 is 127.5 and may be stored as 127
        // or 128.
        const std::vector<uint8_t> p = Pixel(X, Y);
        EXPECT_NEAR(p[0], R, 2) << Why;
        EXPECT_NEAR(p[1], G, 2) << Why;
        EXPECT_NEAR(p[2], B, 2) << Why;
    }

    /// The "Shader  : " lines of the log.
    std::vector<std::string> ShaderLines() const {
        // Searching backwards from position 0 can match only at the start of the line. Other
        // services' lines are dropped, so tests can use back() and compare counts before and after
        // a call.
        std::vector<std::string> lines;
        for (const std::string& line : LogLines())
            if (line.rfind("Shader  : ", 0) == 0) lines.push_back(line);
        return lines;
    }

    TVFP* vfp = nullptr;
};

TEST_F(VFPTest, ProgramsLinkBindAndTheirUniformsAndAttributesChangeThePixels) {
    const int32_t program = Build(TintProgram, "main");
    ASSERT_GT(program, 0);
    // A successful Compile hands the program to the caller and leaves none under construction, so
    // the next source starts a new one.
    EXPECT_EQ(vfp->Program, 0);
    EXPECT_EQ(ShaderLines().back(), "Shader  : Compile #" + std::to_string(program));

    const int32_t offset = VFP->GetUniform(program, "Offset");
    const int32_t tint = VFP->GetUniform(program, "Tint");
    const int32_t shade = VFP->GetAttrib(program, "Shade");
    ASSERT_GE(offset, 0);
    ASSERT_GE(tint, 0);
    ASSERT_GT(shade, 0); // generic attribute 0 aliases the position
    // Unknown names give -1, since 0 is a valid uniform location.
    EXPECT_EQ(VFP->GetUniform(program, "Missing"), -1);
    EXPECT_EQ(VFP->GetAttrib(program, "Missing"), -1);

    // Uniform values go to the program in use, so it has to be enabled before the setters below.
    VFP->Enable(program);
    EXPECT_EQ(CurrentProgram(), program);

    struct Case {
        float Tint[3];
        float Shade;
        float Offset[2];
        int R, G, B;
    };
    // The colour is tint times shade times 255: tint 0.5 with shade 0.5 gives 63.75, stored as 64.
    // Values change from case to case without a new link.
    const Case cases[] = {
        {{1, 1, 1}, 1, {0, 0}, 255, 255, 255},          {{1, 0.5f, 0.25f}, 1, {0, 0}, 255, 128, 64},
        {{1, 0.5f, 0.25f}, 0.5f, {0, 0}, 128, 64, 32},  {{0, 1, 0}, 0.8f, {100, 60}, 0, 204, 0},
        {{0.2f, 0.4f, 1}, 1, {180, 120}, 51, 102, 255},
    };
    for (const Case& c : cases) {
        const std::string why = "tint " + std::to_string(c.Tint[0]) + " shade " + std::to_string(c.Shade) +
                                " offset " + std::to_string(c.Offset[0]);
        glClear(GL_COLOR_BUFFER_BIT);
        VFP->Uniform3f(tint, c.Tint[0], c.Tint[1], c.Tint[2]);
        VFP->Uniform2f(offset, c.Offset[0], c.Offset[1]);
        VFP->Attrib1f(shade, c.Shade);
        Quad(10, 10);
        // The probe moves with the quad: offset (100, 60) puts its middle at (130, 90).
        const int32_t x = 30 + int32_t(c.Offset[0]), y = 30 + int32_t(c.Offset[1]);
        ExpectPixel(x, y, c.R, c.G, c.B, why);
        // Where the quad would be without the offset stays clear.
        if (c.Offset[0] != 0) ExpectPixel(30, 30, 0, 0, 0, why);
    }
    // A program deleted while in use lives on until it is released, so Disable comes before Free.
    VFP->Disable();
    VFP->Free(program);
}

TEST_F(VFPTest, ARelinkedProgramTakesTheMatricesAtItsNewUniforms) {
    // One vertex shader object given each source in turn and the program linked again: the first
    // reads the model-view and projection matrices apart, the second only their product.
    const char* const sources[] = {
        "void main() { gl_Position = gl_ProjectionMatrix * (gl_ModelViewMatrix * gl_Vertex); }",
        "void main() { gl_Position = ftransform(); }",
        "void main() { gl_Position = gl_ProjectionMatrix * (gl_ModelViewMatrix * gl_Vertex); }",
    };
    const char* red = "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }";
    // This test calls the driver's entry points directly rather than the shader service, because
    // it links one program object several times.
    const GLhandleARB program = ext::glCreateProgramObjectARB();
    const GLhandleARB vertex = ext::glCreateShaderObjectARB(GL_VERTEX_SHADER_ARB);
    const GLhandleARB fragment = ext::glCreateShaderObjectARB(GL_FRAGMENT_SHADER_ARB);
    // The driver copies the text, so the pointer need not outlive the call. The fragment shader is
    // compiled once and serves all three links.
    ext::glShaderSourceARB(fragment, 1, &red, nullptr);
    ext::glCompileShaderARB(fragment);
    ext::glAttachObjectARB(program, vertex);
    ext::glAttachObjectARB(program, fragment);
    float x = 0;
    for (const char* source : sources) {
        const char* text = source;
        ext::glShaderSourceARB(vertex, 1, &text, nullptr);
        ext::glCompileShaderARB(vertex);
        // Compiling alone leaves the linked program as it was; the new vertex source takes effect
        // with this link, which may also give the matrices other uniform locations.
        ext::glLinkProgramARB(program);
        GLint linked = 0;
        ext::glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
        ASSERT_EQ(linked, 1) << source;
        ext::glUseProgramObjectARB(program);
        glClear(GL_COLOR_BUFFER_BIT);
        // The quad moves 50 pixels right in each round, by the model-view matrix alone. In the
        // second round it covers x 100 to 140, while a matrix kept from the first would light x 50
        // to 90, where the second probe at 80 expects black.
        x += 50;
        glLoadIdentity();
        glTranslatef(x, 20, 0);
        Quad(0, 0);
        ExpectPixel(int32_t(x) + 20, 40, 255, 0, 0, source);
        ExpectPixel(int32_t(x) - 20, 40, 0, 0, 0, source);
        // The program is released before its vertex shader is given new source and it is linked
        // again.
        ext::glUseProgramObjectARB(0);
    }
    glLoadIdentity();
    // The shaders are still attached here, so deleting them only marks them; they go once the
    // program is deleted.
    for (const GLhandleARB object : {vertex, fragment, program})
        ext::glDeleteObjectARB(object);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(VFPTest, OtherSettersReachTheirVariables) {
    const std::string source = Text({
        "[VP]",
        "attribute vec2 RG;",
        "attribute vec3 RGB;",
        "varying vec3 Colour;",
        "void main() { gl_Position = ftransform(); Colour = vec3(RG, 0.0) + RGB; }",
        "[FP]",
        "uniform float Scale;",
        "uniform vec2 Add;",
        "uniform int Blue;",
        "varying vec3 Colour;",
        "void main() { gl_FragColor = vec4(Colour * Scale + vec3(Add, float(Blue) / 4.0), 1.0); }",
    });
    // The headers carry no name and no name is asked for, so both sections are taken.
    const int32_t program = Build(source);
    ASSERT_GT(program, 0);
    VFP->Enable(program);
    // The lookups are not checked here. A variable that was not found, or a setter that reached
    // the wrong one, shows as a wrong channel in the pixel below. The two attributes add up in
    // red: 0.2 + 0.2.
    VFP->Attrib2f(VFP->GetAttrib(program, "RG"), 0.2f, 0.4f);
    VFP->Attrib3f(VFP->GetAttrib(program, "RGB"), 0.2f, 0, 0);
    VFP->Uniform1f(VFP->GetUniform(program, "Scale"), 0.5f);
    VFP->Uniform2f(VFP->GetUniform(program, "Add"), 0.5f, 0.25f);
    // The integer reaches the shader as 3 and is divided there as a float, so blue is 0.75.
    VFP->Uniform1i(VFP->GetUniform(program, "Blue"), 3);
    Quad(10, 10);
    // Red 0.4 * 0.5 + 0.5, green 0.4 * 0.5 + 0.25, blue 3 / 4.
    ExpectPixel(30, 30, 179, 115, 191, "setters");
    VFP->Disable();
    VFP->Free(program);
}

// Between glBegin and glEnd an attribute goes with the vertices after it, as a colour does: each
// quad of one glBegin has its own shade, the first one the shade current at glBegin, and after
// glEnd the last shade given is the current one.
TEST_F(VFPTest, AnAttributeGivenBetweenVerticesGoesWithTheVerticesAfterIt) {
    const int32_t program = Build(TintProgram, "main");
    ASSERT_GT(program, 0);
    const int32_t shade = VFP->GetAttrib(program, "Shade");
    ASSERT_GT(shade, 0);
    VFP->Enable(program);
    VFP->Uniform3f(VFP->GetUniform(program, "Tint"), 1, 1, 1);
    VFP->Uniform2f(VFP->GetUniform(program, "Offset"), 0, 0);
    // This shade is current at glBegin and applies to the first quad, which sets none of its own.
    VFP->Attrib1f(shade, 0.5f);
    struct Shaded {
        float X, Shade; ///< a shade below 0: none given before the quad
        int Grey;
    };
    // Grey is the shade times 255, rounded: 0.25 gives 64 and 0.75 gives 191. The values differ
    // widely enough that a shade landing on the wrong quad is noticed.
    const Shaded quads[] = {{10, -1, 128}, {60, 0.25f, 64}, {110, 1, 255}, {160, 0.75f, 191}};
    glBegin(GL_QUADS);
    for (const Shaded& q : quads) {
        // Set once, before the quad's first vertex, the shade must hold for its four vertices and
        // must not change the ones already given.
        if (q.Shade >= 0) VFP->Attrib1f(shade, q.Shade);
        glVertex2f(q.X, 10);
        glVertex2f(q.X + 40, 10);
        glVertex2f(q.X + 40, 50);
        glVertex2f(q.X, 50);
    }
    glEnd();
    // This quad has a glBegin of its own and sets no shade, so it must take 0.75, the last one
    // given above.
    Quad(10, 100);
    // Pixels are read only now because reading is not allowed between glBegin and glEnd.
    for (const Shaded& q : quads)
        ExpectPixel(int32_t(q.X) + 20, 30, q.Grey, q.Grey, q.Grey, "the quad at x " + std::to_string(q.X));
    ExpectPixel(30, 120, 191, 191, 191, "the quad after glEnd");
    VFP->Disable();
    VFP->Free(program);
}

TEST_F(VFPTest, AttributeArraysOfTheProgramsOwnColourEachVertex) {
    const int32_t program = Build(Text({
        "[VP]",
        "attribute vec3 Paint;",
        "void main() { gl_Position = ftransform(); gl_FrontColor = vec4(Paint, 1.0); }",
        "[FP]",
        "void main() { gl_FragColor = gl_Color; }",
    }));
    ASSERT_GT(program, 0);
    const GLint paint = VFP->GetAttrib(program, "Paint");
    // Location 0 would alias the position, which glVertexPointer supplies here.
    ASSERT_GT(paint, 0);
    // Two quads, the left red and the right blue, as the positions and paints of their corners.
    const float positions[8][2] = {{10, 10}, {50, 10},  {50, 50},  {10, 50},
                                   {60, 10}, {100, 10}, {100, 50}, {60, 50}};
    // Vertices 0 to 3 get component 0, red, and vertices 4 to 7 get component 2, blue; the rest
    // stays zero.
    float paints[8][3] = {};
    for (int v = 0; v < 8; ++v)
        paints[v][v < 4 ? 0 : 2] = 1;
    // The right quad's two triangles first, so that an array read in the draw's order, not by the
    // indexes, shows.
    const GLubyte triangles[12] = {4, 5, 6, 4, 6, 7, 0, 1, 2, 0, 2, 3};
    GLuint buffers[2] = {};
    ext::glGenBuffersARB(2, buffers);
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffers[0]);
    ext::glBufferDataARB(GL_ARRAY_BUFFER_ARB, sizeof(positions), positions, GL_STATIC_DRAW_ARB);
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffers[1]);
    ext::glBufferDataARB(GL_ARRAY_BUFFER_ARB, sizeof(paints), paints, GL_STATIC_DRAW_ARB);
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);

    const struct {
        const char* Name;
        bool InBuffers, Indexed;
    } cases[] = {{"client memory, quads", false, false},
                 {"client memory, indexed triangles", false, true},
                 {"buffer objects, quads", true, false},
                 {"buffer objects, indexed triangles", true, true}};
    VFP->Enable(program);
    glEnableClientState(GL_VERTEX_ARRAY);
    for (const auto& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        // A pointer call records the buffer bound at that moment, so each array binds its own
        // buffer first. With a buffer bound, null means offset 0; with none, the pointer is a
        // plain address.
        ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, c.InBuffers ? buffers[0] : 0);
        glVertexPointer(2, GL_FLOAT, 0, c.InBuffers ? nullptr : positions);
        ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, c.InBuffers ? buffers[1] : 0);
        glVertexAttribPointerARB(GLuint(paint), 3, GL_FLOAT, GL_FALSE, 0, c.InBuffers ? nullptr : paints);
        // Unbinding does not affect the two pointers just set, as they keep their buffers. No
        // element buffer is bound in this test, so the indexes are read from client memory in each
        // indexed case.
        ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        glEnableVertexAttribArrayARB(GLuint(paint));
        if (c.Indexed)
            glDrawElements(GL_TRIANGLES, 12, GL_UNSIGNED_BYTE, triangles);
        else
            glDrawArrays(GL_QUADS, 0, 8);
        ExpectPixel(30, 30, 255, 0, 0, c.Name);
        ExpectPixel(80, 30, 0, 0, 255, c.Name);
        // With its array off, the attribute is its current value again.
        glDisableVertexAttribArrayARB(GLuint(paint));
        // Green occurs in neither quad's array, so it can come only from the current value. It is
        // set afresh because drawing with the array on may leave the current value undefined.
        VFP->Attrib3f(paint, 0, 1, 0);
        glDrawArrays(GL_QUADS, 0, 8);
        ExpectPixel(30, 30, 0, 255, 0, c.Name);
        ExpectPixel(80, 30, 0, 255, 0, c.Name);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    VFP->Disable();
    ext::glDeleteBuffersARB(2, buffers);
    VFP->Free(program);
}

// A program of a vertex shader only has the fixed pipeline's fragment stage: its textures, fog and
// alpha test, which draw what the fixed pipeline draws.
TEST_F(VFPTest, AVertexShaderAloneIsCompletedByTheFixedFragmentStage) {
    // The text has no section header, so it is taken as a vertex shader, and no fragment shader is
    // attached.
    const int32_t program = Build(Text({
        "void main() {",
        "    gl_Position = ftransform();",
        "    gl_FrontColor = gl_Color;",
        "    gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;",
        "    gl_FogFragCoord = abs((gl_ModelViewMatrix * gl_Vertex).z);",
        "}",
    }));
    ASSERT_GT(program, 0);
    // A 4 by 4 texture of colours and alphas of every kind, drawn nearest over a quad of colours
    // that vary across it.
    uint8_t texels[16 * 4];
    // Colours and alphas vary from texel to texel: texel 5 is 80, 190, 240 with alpha 85. Alpha
    // runs from 0 to 255 in steps of 17, so the alpha test keeps some texels and drops others.
    for (int i = 0; i < 16; ++i) {
        texels[i * 4] = uint8_t(i * 16), texels[i * 4 + 1] = uint8_t(255 - i * 13);
        texels[i * 4 + 2] = uint8_t(i % 3 * 120), texels[i * 4 + 3] = uint8_t(i * 17);
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter needs mipmaps. With level 0 alone the texture would count as
    // incomplete and would not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    const GLfloat fogColour[4] = {0.2f, 0.6f, 1, 1};
    glFogfv(GL_FOG_COLOR, fogColour);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    // The quad lies at z -0.5. At an eye distance of 0.5 the linear fog factor is (2 - 0.5) / 2 =
    // 0.75, so a quarter of the result is fog colour.
    glFogf(GL_FOG_START, 0);
    glFogf(GL_FOG_END, 2);
    // With a vertex alpha of 1 and modulation, texel alpha 85 (0.33) fails this test and 119
    // (0.47) passes.
    glAlphaFunc(GL_GREATER, 0.4f);

    const struct {
        const char* Name;
        GLint Format; // 0: untextured
        GLenum Environment;
        bool Fog, AlphaTest;
    } cases[] = {
        {"RGBA, modulated", GL_RGBA, GL_MODULATE, false, false},
        {"RGB, replacing", GL_RGB, GL_REPLACE, false, true},
        {"alpha, modulated, alpha test", GL_ALPHA, GL_MODULATE, false, true},
        {"luminance, replacing, fog", GL_LUMINANCE, GL_REPLACE, true, false},
        {"luminance and alpha, modulated, fog and alpha test", GL_LUMINANCE_ALPHA, GL_MODULATE, true, true},
        {"untextured, fog and alpha test", 0, GL_MODULATE, true, true}};
    for (const auto& c : cases) {
        // Format 0 uploads nothing and leaves texturing off, since each round ends by disabling
        // it.
        if (c.Format) {
            // The texture's own layout from the RGBA texels: the first components of each.
            const int components = c.Format == GL_RGBA              ? 4
                                   : c.Format == GL_RGB             ? 3
                                   : c.Format == GL_LUMINANCE_ALPHA ? 2
                                                                    : 1;
            // The components are picked from the RGBA texels. Alpha textures take the fourth byte;
            // luminance with alpha takes red as luminance and then the fourth byte, so texel 5
            // becomes 80, 85.
            std::vector<uint8_t> pixels;
            for (int i = 0; i < 16; ++i)
                for (int k = 0; k < components; ++k)
                    pixels.push_back(
                        texels[i * 4 +
                               (c.Format == GL_ALPHA || (c.Format == GL_LUMINANCE_ALPHA && k == 1) ? 3 : k)]);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, c.Format, 4, 4, 0, GLenum(c.Format), GL_UNSIGNED_BYTE,
                         pixels.data());
            glEnable(GL_TEXTURE_2D);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLint(c.Environment));
        }
        c.Fog ? glEnable(GL_FOG) : glDisable(GL_FOG);
        c.AlphaTest ? glEnable(GL_ALPHA_TEST) : glDisable(GL_ALPHA_TEST);
        std::vector<uint8_t> pictures[2];
        // Path 0 draws with the fixed pipeline and path 1 with the program; the rest of the state
        // and the vertices are the same, so a difference comes from the program.
        for (int path = 0; path < 2; ++path) {
            glClear(GL_COLOR_BUFFER_BIT);
            // The program has to be switched outside glBegin and glEnd, where a change of program
            // is an error.
            if (path == 1) VFP->Enable(program);
            glBegin(GL_QUADS);
            const float corners[4][2] = {{10, 10}, {90, 10}, {90, 90}, {10, 90}};
            for (int v = 0; v < 4; ++v) {
                // Each corner lowers a different component: corner 0 alpha, corner 1 red, corner 2
                // green, corner 3 blue. The interpolated colour therefore varies in all four.
                glColor4f(v == 1 ? 0.3f : 1, v == 2 ? 0.4f : 0.9f, v == 3 ? 0.2f : 0.7f, v == 0 ? 0.3f : 1);
                glTexCoord2f(v == 1 || v == 2 ? 1.0f : 0.0f, v >= 2 ? 1.0f : 0.0f);
                glVertex3f(corners[v][0], corners[v][1], -0.5f);
            }
            glEnd();
            if (path == 1) VFP->Disable();
            pictures[path].resize(size_t(W) * H * 3);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, pictures[path].data());
        }
        // worst is the largest difference in one channel, and one step is allowed for rounding.
        // lit counts non-zero channel bytes, not pixels: of the quad's 80 * 80 * 3 bytes more than
        // a third must be lit, so two empty pictures cannot pass.
        int worst = 0, lit = 0;
        for (size_t i = 0; i < pictures[0].size(); ++i) {
            worst = std::max(worst, std::abs(int(pictures[0][i]) - int(pictures[1][i])));
            lit += pictures[0][i] != 0;
        }
        EXPECT_LE(worst, 1) << c.Name;
        EXPECT_GT(lit, 80 * 80) << c.Name;
        glDisable(GL_TEXTURE_2D);
    }
    glDisable(GL_FOG);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDeleteTextures(1, &texture);
    VFP->Free(program);
}

TEST_F(VFPTest, DisableReturnsToTheFixedFunctionPipeline) {
    const int32_t program = Build(FlatProgram("red", "1.0, 0.0, 0.0"));
    ASSERT_GT(program, 0);
    VFP->Enable(program);
    // The program ignores the current colour, so red shows that it drew and green that the fixed
    // pipeline did.
    glColor3ub(0, 255, 0);
    Quad(10, 10);
    ExpectPixel(30, 30, 255, 0, 0, "the program draws");

    VFP->Disable();
    EXPECT_EQ(CurrentProgram(), 0);
    // This quad lies beside the first one, so the pixel at (80, 30) has not been touched by the
    // program.
    Quad(60, 10);
    ExpectPixel(80, 30, 0, 255, 0, "fixed function draws with the current colour");
    VFP->Free(program);
}

TEST_F(VFPTest, FilesAreReadThroughTheFileFunctionsAndSectionsChosenByName) {
    std::filesystem::create_directories("Data/Shaders");
    // Ends with an empty line, so a filtered-out last section leaves nothing behind.
    WriteFile("Data/Shaders/flat.txt",
              FlatProgram("red", "1.0, 0.0, 0.0") + FlatProgram("blue", "0.0, 0.0, 1.0") + "\r\n");

    const struct {
        const char* Name;
        int R, G, B;
    } cases[] = {{"red", 255, 0, 0}, {"blue", 0, 0, 255}};
    for (const auto& c : cases) {
        // The path uses backslashes and other letter case than the file on disk, and must still
        // find it.
        ASSERT_TRUE(VFP->AddFromFile("data\\SHADERS\\Flat.txt", c.Name)) << c.Name;
        // Just the sections of the requested name are in the program, so one file yields a red and
        // a blue program in turn. Compile ends the construction, and the next round starts anew.
        const int32_t program = VFP->Compile();
        ASSERT_GT(program, 0) << c.Name;
        VFP->Enable(program);
        Quad(10, 10);
        ExpectPixel(30, 30, c.R, c.G, c.B, c.Name);
        VFP->Disable();
        VFP->Free(program);
    }

    // Without the empty line, the file's last line (a closing brace) is compiled on its own as
    // the blue fragment section, whatever name was asked for, and fails.
    WriteFile("Data/Shaders/flat.txt",
              FlatProgram("red", "1.0, 0.0, 0.0") + FlatProgram("blue", "0.0, 0.0, 1.0"));
    EXPECT_FALSE(VFP->AddFromFile("Data\\Shaders\\flat.txt", "red"));
    EXPECT_GE(IndexOf(LogLines(), "Shader  : Can't add fragment shader \"blue\""), 0);
}

TEST_F(VFPTest, SectionsOfOneKindShareAProgramAndUnheadedLinesAreAVertexShader) {
    // A helper in one vertex section, its caller in another: the link needs both.
    const std::string split = Text({
        "[VP lib]",
        "vec4 Colour() { return vec4(0.0, 1.0, 1.0, 1.0); }",
        "[VP main]",
        "vec4 Colour();",
        "void main() { gl_Position = ftransform(); gl_FrontColor = Colour(); }",
    });
    // No header at all: a vertex shader, and the fixed-function fragment stage.
    const std::string bare =
        Text({"void main() { gl_Position = ftransform(); gl_FrontColor = vec4(1.0, 1.0, 0.0, 1.0); }"});

    // The entries point at the local strings above, which must outlive the loop.
    const struct {
        const std::string* Source;
        int R, G, B;
        bool TwoOfAStage; ///< GLSL ES links one shader of each stage into a program
    } cases[] = {{&split, 0, 255, 255, true}, {&bare, 255, 255, 0, false}};
    for (const auto& c : cases) {
        if (c.TwoOfAStage && std::string(gpu::Backend()) == "gles2") continue;
        const int32_t program = Build(*c.Source);
        ASSERT_GT(program, 0);
        VFP->Enable(program);
        // Red is the current colour and must not show: both vertex shaders write their own, which
        // the fixed fragment stage passes on.
        glColor3ub(255, 0, 0);
        Quad(10, 10);
        ExpectPixel(30, 30, c.R, c.G, c.B, *c.Source);
        VFP->Disable();
        VFP->Free(program);
    }
}

TEST_F(VFPTest, FailuresGiveTheirResultAndLogLines) {
    const std::string brokenVertex = Text({"[VP bad]", "void main() { gl_Position = ; }"});
    const std::string brokenFragment = Text(
        {"[VP good]", "void main() { gl_Position = ftransform(); }", "[FP worse]", "void main() { oops }"});
    // The length is given because the data holds a zero byte, at which a plain C string would end.
    // The literal is split after the first escape because the next letter is a hexadecimal digit
    // and would be read as part of it.
    const std::string junk = std::string("\x7f"
                                         "ELF\0\x01\x02\r\n\xff\xfe[VP\r\n\x80",
                                         17);
    struct Case {
        const char* Title;
        std::string Source;
        const char* Name;
        const char* Line; // null: no line of the shader service at all
        bool DriverLines; // the driver's messages follow the line
    };
    const Case cases[] = {
        {"vertex compile error", brokenVertex, nullptr, "Shader  : Can't add vertex shader \"bad\"", true},
        {"fragment compile error", brokenFragment, nullptr, "Shader  : Can't add fragment shader \"worse\"",
         true},
        {"binary junk", junk, nullptr, "Shader  : Can't add vertex shader \"\"", true},
        {"no section of that name", FlatProgram("red", "1.0, 0.0, 0.0") + "\r\n", "green", nullptr, false},
        {"only a line break", "\r\n", nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        // The log keeps growing through the test, so a case's own lines are those after this
        // count.
        const size_t before = ShaderLines().size();
        EXPECT_FALSE(AddText(c.Source, c.Name)) << c.Title;
        const std::vector<std::string> lines = ShaderLines();
        const std::vector<std::string> added(lines.begin() + long(before), lines.end());
        // These sources give no section to compile. The call returns false, but that is not logged
        // as an error.
        if (!c.Line) {
            EXPECT_TRUE(added.empty()) << c.Title << ": " << (added.empty() ? "" : added[0]);
            continue;
        }
        ASSERT_FALSE(added.empty()) << c.Title;
        EXPECT_EQ(added[0], c.Line) << c.Title;
        if (c.DriverLines) {
            EXPECT_GE(added.size(), 2u) << c.Title << ": the driver's messages follow";
        }
        // A failed fragment section leaves the good vertex section before it in the program under
        // construction. Reset drops it, so it does not join the next case's sources.
        VFP->Reset();
    }

    // Streams that give nothing: no program is started and nothing is logged.
    const size_t before = ShaderLines().size();
    VFP->Reset();
    EXPECT_FALSE(VFP->AddFromFile("Data\\missing.txt", nullptr));
    EXPECT_FALSE(VFP->AddFromFile(nullptr, nullptr));
    // A null pointer is refused whatever the length says, and a length of 0 or below is refused
    // whatever the pointer is.
    EXPECT_FALSE(VFP->AddFromMemory(nullptr, 10, nullptr));
    EXPECT_FALSE(VFP->AddFromMemory("x", 0, nullptr));
    EXPECT_FALSE(VFP->AddFromMemory("x", -1, nullptr));
    WriteFile("empty.txt", "");
    EXPECT_FALSE(VFP->AddFromFile("empty.txt", nullptr));
    EXPECT_EQ(vfp->Program, 0);
    EXPECT_EQ(ShaderLines().size(), before);
}

TEST_F(VFPTest, AFailedSectionKeepsTheEarlierOnesAttached) {
    // The good vertex section stays in the program; a fragment section added afterwards completes it.
    EXPECT_FALSE(AddText(
        Text({"[VP v]", "void main() { gl_Position = ftransform(); }", "[FP f]", "void main() { x }"})));
    // The add returned false, but the program survives with section v attached, which is why the
    // next text needs only a fragment section.
    ASSERT_NE(vfp->Program, 0);
    ASSERT_TRUE(AddText(Text({"[FP f]", "void main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }"})));
    const int32_t program = VFP->Compile();
    ASSERT_GT(program, 0);
    VFP->Enable(program);
    Quad(10, 10);
    ExpectPixel(30, 30, 255, 0, 255, "both sections drawn");
    VFP->Disable();
    VFP->Free(program);
}

TEST_F(VFPTest, ALinkFailureKeepsTheProgramUnderConstructionUntilReset) {
    if (std::string(gpu::Backend()) == "gles2")
        GTEST_SKIP() << "GLSL ES links one shader of each stage into a program, and needs both stages";
    // Compiles, but the function it calls is defined nowhere.
    ASSERT_TRUE(AddText(Text({"[FP]", "vec4 Missing();", "void main() { gl_FragColor = Missing(); }"})));
    // The number is kept to show that a failed link and further sources stay with the same
    // program.
    const int32_t pending = vfp->Program;
    ASSERT_GT(pending, 0);
    // The failed link returns 0, while Program keeps its number, so the missing function can still
    // be supplied.
    EXPECT_EQ(VFP->Compile(), 0);
    std::vector<std::string> lines = ShaderLines();
    const int failed = IndexOf(lines, "Shader  : Error while compiling");
    ASSERT_GE(failed, 0);
    EXPECT_GT(int(lines.size()), failed + 1) << "the driver's messages follow";
    EXPECT_EQ(vfp->Program, pending);

    // Sources added now go to the same program.
    ASSERT_TRUE(AddText(Text({"[FP]", "vec4 Missing() { return vec4(1.0); }"})));
    EXPECT_EQ(vfp->Program, pending);
    EXPECT_EQ(VFP->Compile(), pending);

    // Nothing added since: the second Compile has no program to link.
    EXPECT_EQ(VFP->Compile(), 0);
    EXPECT_EQ(ShaderLines().back(), "Shader  : Error while compiling");

    // Here Missing is called without a declaration, so the section fails to compile, not to link.
    // The program started for it remains, which gives Reset something to delete.
    ASSERT_FALSE(AddText(Text({"[FP]", "void main() { gl_FragColor = Missing(); }"})));
    const int32_t second = vfp->Program;
    ASSERT_GT(second, 0);
    // Reset deletes the program under construction only; the one Compile returned earlier stays
    // until the caller frees it.
    VFP->Reset();
    EXPECT_EQ(vfp->Program, 0);
    EXPECT_FALSE(IsProgram(second));
    EXPECT_TRUE(IsProgram(pending)) << "handed-out programs belong to the caller";
    VFP->Free(pending);
}

TEST_F(VFPTest, FreeDeletesAProgramAndLogsIt) {
    const int32_t program = Build(FlatProgram("red", "1.0, 0.0, 0.0"));
    ASSERT_GT(program, 0);
    ASSERT_TRUE(IsProgram(program));
    VFP->Free(program);
    EXPECT_FALSE(IsProgram(program));
    EXPECT_EQ(ShaderLines().back(), "Shader  : Free #" + std::to_string(program));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(VFPTest, HugeSourcesAreRefused) {
    // The file must exist before it can be resized. Growing it sets the size without writing out
    // the contents.
    WriteFile("huge.txt", "");
    // One byte over the limit is the smallest size that must be refused.
    std::filesystem::resize_file("huge.txt", std::uintmax_t(MaxShaderSource) + 1);
    EXPECT_FALSE(VFP->AddFromFile("huge.txt", nullptr));
    EXPECT_EQ(ShaderLines().back(),
              "Shader  : Shader source too large (" + std::to_string(MaxShaderSource + 1) + " bytes)");
    // The refusal comes before a program is started, so there is nothing to reset.
    EXPECT_EQ(vfp->Program, 0);
}

// This is a plain test without the fixture, because the extension has to be hidden before the
// window is created; start-up and shutdown are therefore done by hand.
TEST(VFPHidden, WithoutShaderObjectsEveryOperationDoesNothing) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    ScopedEnv hidden("ORVEX_GL_DISABLE", "GL_ARB_shader_objects");
    TempDir dir;
    // The log goes to the temporary directory, where it is read back at the end.
    OrvexStartup("XLOG.txt");
    ASSERT_TRUE(Wnd->Create("Orvex GL test", false));
    ASSERT_FALSE(ShadingLanguageSupported);

    const std::string source = FlatProgram("red", "1.0, 0.0, 0.0");
    WriteFile("red.txt", source);
    EXPECT_FALSE(VFP->AddFromMemory(source.data(), int32_t(source.size()), nullptr));
    EXPECT_FALSE(VFP->AddFromFile("red.txt", nullptr));
    EXPECT_EQ(VFP->Compile(), 0);
    // Without shader objects the lookups return 0, not the -1 that an unknown name gives
    // otherwise.
    EXPECT_EQ(VFP->GetUniform(1, "Tint"), 0);
    EXPECT_EQ(VFP->GetAttrib(1, "Shade"), 0);
    // The numbers in these calls belong to no real program or variable. Had one reached the
    // driver, the current program or the error check below could show it.
    VFP->Enable(1);
    VFP->Uniform1f(0, 1);
    VFP->Attrib1f(1, 1);
    VFP->Free(1);
    VFP->Disable();
    VFP->Reset();
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The log is read after shutdown, when nothing more is added to it.
    OrvexShutdown();

    // Each line is compared without its stamp; npos means that it does not start with the shader
    // service's prefix, so even refused calls must stay silent.
    for (const std::string& line : ReadLogLines(dir.Path() + "/XLOG.txt"))
        EXPECT_EQ(Unstamped(line).rfind("Shader  : ", 0), std::string::npos) << line;
}

} // namespace
