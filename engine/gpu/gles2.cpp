// The gles2 backend of the GPU layer: the engine's own OpenGL 1.1 over OpenGL ES 2. It keeps the
// state OpenGL 1.1 keeps (matrix stacks, current values, lights, materials, client arrays, display
// lists, attribute stacks) and draws with a program made for the state at hand (gles2_shader.cpp):
// immediate mode and client arrays from a streaming buffer, consecutive glBegin/glEnd pairs of one
// state as one draw, arrays in buffer objects straight from the driver's copies. Every entry point
// of the driver comes from the context.
#include "gpu/gles2.h"

#define ORVEX_GPU_BACKEND
#include "orvex/gl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <tuple>

#include "core/eng.h"
#include "gpu/gpu.h"
#include "os/os.h"

namespace gles2 {

// Turns fixed-function calls into ES draws by changing one shared state record, S, and reading it
// back when something is drawn. Vertices given one by one, or gathered from arrays, pass through
// Assemble, which splits quads and outlines, and then through Submit, which picks a program, sends
// the uniforms that changed and streams the vertices. Arrays that already lie in buffer objects go
// through PointAtBuffers instead. Finished primitives may wait in Batch, so a call that changes
// state beyond the current values must run DrawBatch first. The driver table Es is filled by
// gpu::Start, and gpu::Stop returns S to its defaults.
TDriver Es;
// The program the driver has in use, as UseProgram last set it. Code that deletes that program or
// changes the context must put this back to 0, or a later UseProgram could skip a call the driver
// needs.
GLuint CurrentProgram = 0;

// The one way to change programs: a direct Es.UseProgram would leave CurrentProgram stale, and the
// next draw could then send its uniforms to the wrong program.
void UseProgram(GLuint Program) {
    if (Program == CurrentProgram) return;
    Es.UseProgram(Program);
    CurrentProgram = Program;
}

// Matrices are column by column, as OpenGL lays them out: elements 12, 13 and 14 are the
// translation, and element column * 4 + row is one cell.
TMatrix Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// Gives A times B, so a point is transformed by B first and by A second. Projection times
// model-view is therefore Multiply(projection, modelview).
TMatrix Multiply(const TMatrix& A, const TMatrix& B) {
    TMatrix p{};
    // Here i is the row and j the column of the result: cell (i, j) is row i of A, read with steps
    // of 4, times column j of B, which lies in one piece. The result is a separate matrix, so A or
    // B may be the matrix that the caller then assigns to.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            p[j * 4 + i] = A[i] * B[j * 4] + A[4 + i] * B[j * 4 + 1] + A[8 + i] * B[j * 4 + 2] +
                           A[12 + i] * B[j * 4 + 3];
    return p;
}

} // namespace gles2

using namespace gles2;

namespace {

// One vertex as the streaming buffer holds it.
struct TVertex {
    // Submit gives the driver these fields by offsetof, with 4, 3, 4, 2 and 2 floats, so a change
    // of type or count here needs the matching change in its tables.
    float Position[4];
    float Normal[3];
    float Color[4];
    // The coordinates of both units lie next to each other: the second unit's pair starts two
    // floats after the first's, which is how Submit finds it.
    float Tex[Units][2];
};

// One client array as the game described it. Nothing is read when the pointer is given: the data
// is fetched at each draw, so client memory must still be valid then.
struct TArray {
    bool Enabled = false;
    GLint Size = 4;
    GLenum Type = GL_FLOAT;
    // Zero means tightly packed, as in OpenGL. Code that steps through the array has to replace it
    // with the size of one element first.
    GLsizei Stride = 0;
    const void* Pointer = nullptr;
    GLuint Buffer = 0; ///< the array buffer bound when the pointer was given: Pointer is an offset in it
};

// An array of a game program's own attribute (glVertexAttribPointerARB), by location.
struct TGameArray : TArray {
    GLboolean Normalized = GL_FALSE;
};
// The bits of GameArraysOn and the array GameArrays are both indexed by location, so a location
// must be checked against MaxAttribs, which is at most this, before it is used.
constexpr GLuint MaxGameAttribs = 16;

// The fields of the prelude's light structure, as the desktop's gl_LightSourceParameters has them.
constexpr int LightFields = 12;
// The order is a contract: FeedGameState addresses the locations by position, 0 for ambient, 3 for
// position, 4 for halfVector and so on up to 11. A name moved here must move there too.
const char* const LightFieldNames[LightFields] = {"ambient",           "diffuse",
                                                  "specular",          "position",
                                                  "halfVector",        "spotDirection",
                                                  "spotExponent",      "spotCutoff",
                                                  "spotCosCutoff",     "constantAttenuation",
                                                  "linearAttenuation", "quadraticAttenuation"};
// Where a game's program takes the fixed-function state its prelude declares beyond the matrices
// (lights, material, texture matrices, and the uniforms of the fixed fragment stage), looked up at
// its first draw after each link; -1 where the program does not read it.
struct TGameUniforms {
    // Location -1 means that the program has no such uniform. The Uniform helpers and Changed skip
    // negative locations, so most callers need no test of their own.
    GLint TextureMatrix = -1, ModelAmbient = -1;
    GLint Material[5] = {-1, -1, -1, -1, -1}; ///< emission, ambient, diffuse, specular, shininess
    // Filled with zeros here and not with -1, so the entries mean nothing until GameUniformsOf has
    // looked every one of them up.
    GLint Light[MaxLights][LightFields] = {};
    GLint TexEnv = -1, Fog = -1, FogColor = -1, AlphaTest = -1;
    // Set when at least one material or light field has a location. It lets a program that uses no
    // lighting skip the whole block of light uniforms at each draw.
    bool Lit = false; ///< reads a light or the material at all
    TProgram Sent;    ///< the values last given, so that a draw sends only those that changed
};

// The backend's own record of a texture. It answers the queries ES lacks and decides whether the
// texture is complete enough to be used.
struct TTexture {
    GLsizei Width = 0, Height = 0;
    GLint InternalFormat = 0; ///< as the game gave it
    TBase Base = BaseNone;    ///< the format the driver holds
    // Bit n stands for level n: a 4 by 2 texture with its levels 4x2, 2x1 and 1x1 has the value 7.
    int Levels = 0;           ///< a bit per level given
    // These are the values OpenGL starts a texture with. The default minifying filter needs
    // mipmaps, so a texture with level 0 alone counts as incomplete until the game changes the
    // filter or gives the other levels.
    GLint MinFilter = GL_NEAREST_MIPMAP_LINEAR, MagFilter = GL_LINEAR, WrapS = GL_REPEAT, WrapT = GL_REPEAT;
    GLfloat Anisotropy = 1;
    std::vector<uint8_t> Texels; ///< level 0 in the driver's format, for the pixel reads of the texture
};

// A generic attribute's value, (0, 0, 0, 1) until the game gives one.
struct TGeneric {
    float Value[4] = {0, 0, 0, 1};
};
constexpr GLuint GenericLocations = 16;

// The attribute groups glPushAttrib saves that the engine uses.
struct TEnables {
    // Blend, DepthTest, CullFace and Scissor are switched in the driver by ApplyDriverEnables. The
    // others have no such switch there: lighting, fog, alpha test and textures act through the
    // choice of program and its uniforms.
    bool Lighting = false, ColorMaterial = false, AlphaTest = false, Blend = false, DepthTest = false;
    bool CullFace = false, Fog = false, Normalize = false, Scissor = false, LineSmooth = false;
    bool Light[MaxLights] = {};
    // One flag per unit. EnableFlag picks the entry by the active unit, so the same glEnable call
    // changes different flags depending on glActiveTexture.
    bool Texture[Units] = {};
};

// Kept as one structure so that a push and a pop of GL_LIGHTING_BIT copy it whole. Light positions
// and spot directions in it are already in eye coordinates.
struct TLighting {
    TLight Lights[MaxLights];
    TMaterial Front, Back;
    float ModelAmbient[4] = {0.2f, 0.2f, 0.2f, 1};
    bool TwoSide = false;
};

// A texture's parameters, which GL_TEXTURE_BIT saves for the texture bound to each unit.
struct TSampler {
    GLint MinFilter = 0, MagFilter = 0, WrapS = 0, WrapT = 0;
    GLfloat Anisotropy = 1;
    // Without this flag the zeros above would be taken for saved parameters, and a pop would write
    // them into a texture that was bound with no record at the push.
    bool Kept = false; ///< the unit had a texture at the push
};

// What glPushAttrib saves: every group the engine pushes, whichever bits this push names.
struct TAttribFrame {
    // The mask is looked at only by the pop, which uses it to pick the groups to bring back.
    GLbitfield Mask = 0;
    TEnables Enables;
    TLighting Lighting;
    GLenum DepthFunc = GL_LESS;
    GLint Viewport[4] = {};
    // GL_CURRENT_BIT
    float Color[4] = {}, Normal[3] = {}, Tex[Units][2] = {};
    // GL_COLOR_BUFFER_BIT
    GLenum AlphaFunc = GL_ALWAYS, BlendSrc = GL_ONE, BlendDst = GL_ZERO;
    GLfloat AlphaRef = 0, ClearColor[4] = {};
    // GL_POLYGON_BIT
    GLenum PolygonMode[2] = {GL_FILL, GL_FILL};
    // GL_TEXTURE_BIT
    GLuint Bound[Units] = {};
    GLenum TexEnv[Units] = {}, ActiveUnit = 0;
    TSampler Samplers[Units];
};

// What glPushClientAttrib saves: the vertex array group.
struct TClientAttribFrame {
    // The pop restores the arrays only when GL_CLIENT_VERTEX_ARRAY_BIT is in here; the frame
    // leaves the stack either way.
    GLbitfield Mask = 0;
    TArray Vertex, NormalArray, ColorArray, TexArray[Units];
    GLenum ClientUnit = 0;
    GLuint ArrayBuffer = 0, ElementBuffer = 0;
    // Copies of the array descriptions, not of the vertex data: memory or buffers that change
    // between push and pop show their new contents afterwards.
    std::array<TGameArray, MaxGameAttribs> GameArrays;
    uint32_t GameArraysOn = 0;
};

// Both attribute stacks are as deep as OpenGL implementations make them at least.
constexpr size_t AttribStackDepth = 16;

struct TList {
    // Each command is a closure with its arguments stored by value. Replaying a list means calling
    // them in order, and they act on the state of that moment, not on the state at recording.
    std::vector<std::function<void()>> Commands;
};

// Where a game's linked program takes the matrices and the backend's attributes, looked up at its
// first draw after a link instead of by name at every draw.
struct TGameLocations {
    GLint ModelView = -1, Projection = -1, ModelViewProjection = -1, Normal = -1;
    // A location equal to its own index means the program reads that input of the backend;
    // AttribUsed makes that comparison.
    GLint Attributes[AttrCount] = {};
};

// Everything a context owns apart from the scratch vectors, Batch, the counters of vertices drawn
// and CurrentProgram. Start and Stop reset it by assigning a fresh TState, so a new field needs a
// default value that is right for a new context.
struct TState {
    bool Started = false;
    std::string Version;
    GLenum Error = GL_NO_ERROR;
    // matrices
    GLenum MatrixMode = GL_MODELVIEW;
    // Each stack starts with one identity matrix and is never emptied, since a pop keeps the last
    // one. That is why back() is used everywhere without a check.
    std::vector<TMatrix> ModelView{Identity()}, Projection{Identity()}, Texture{Identity()};
    // current values
    float Color[4] = {1, 1, 1, 1};
    // The current values are copied into each vertex as it is given, so changing them does not
    // disturb primitives that already wait in Batch.
    float Normal[3] = {0, 0, 1};
    float Tex[Units][2] = {};
    // enables and state
    TEnables Enables;
    TLighting Lighting;
    GLenum AlphaFunc = GL_ALWAYS;
    GLfloat AlphaRef = 0;
    GLenum BlendSrc = GL_ONE, BlendDst = GL_ZERO;
    GLenum DepthFunc = GL_LESS;
    GLenum FogMode = GL_EXP;
    GLfloat FogStart = 0, FogEnd = 1, FogDensity = 1, FogColor[4] = {0, 0, 0, 0};
    // Each unit starts with GL_MODULATE, the OpenGL default. UsePipeline only asks whether the
    // mode is GL_REPLACE and treats the rest alike.
    GLenum TexEnv[Units] = {GL_MODULATE, GL_MODULATE};
    GLuint Bound[Units] = {};
    GLenum ActiveUnit = 0, ClientUnit = 0;
    GLint Viewport[4] = {}, Scissor[4] = {};
    // Clamped to 0..1 when set, so a query gives back the clamped colour.
    GLfloat ClearColor[4] = {};
    GLfloat LineWidth = 1;
    GLenum PolygonMode[2] = {GL_FILL, GL_FILL};
    GLint PackAlignment = 4, UnpackAlignment = 4;
    std::unordered_map<GLenum, GLenum> Hints;
    // arrays and buffers
    TArray Vertex, NormalArray, ColorArray, TexArray[Units];
    GLuint ArrayBuffer = 0, ElementBuffer = 0;
    // A copy of every buffer's bytes. It is needed because ES 2 cannot read a buffer back, while
    // the CPU path, the index range checks and glGetBufferSubData all need the contents.
    std::unordered_map<GLuint, std::vector<uint8_t>> Buffers;
    /// The largest index of each range (offset, count, type) of an element buffer drawn so far;
    /// forgotten when the buffer's contents change.
    std::unordered_map<GLuint, std::map<std::tuple<size_t, GLsizei, GLenum>, uint32_t>> LastIndices;
    // Keyed by the driver's own texture names. Binding a texture makes its record, and deleting it
    // removes the record, so a missing entry means there is nothing to draw from.
    std::unordered_map<GLuint, TTexture> Textures;
    // immediate mode
    bool InBegin = false;
    GLenum BeginMode = 0;
    // The vertices of the present glBegin in the order given, not yet split into triangles or
    // lines.
    std::vector<TVertex> Immediate;
    // The game's generic attributes: their current values, and per vertex of the present glBegin
    // those of the locations given inside it, which the driver's one current value cannot carry.
    TGeneric Generic[GenericLocations];
    GLuint GenericGiven = 0; ///< a bit per location given inside the present glBegin
    // For each location marked in GenericGiven the list is as long as Immediate: GenericAttrib
    // fills in the earlier vertices and Vertex4 adds one entry per vertex. EndWithGenericValues
    // indexes both with the same number and relies on it.
    std::vector<TGeneric> GenericImmediate[GenericLocations];
    // lists
    std::unordered_map<GLuint, TList> Lists;
    // Only ever grows, so a name that glGenLists handed out is not handed out again after its list
    // is deleted. It starts at 1 because 0 is not a valid list.
    GLuint NextList = 1;
    GLuint ListBuilding = 0;
    GLenum ListMode = GL_COMPILE;
    TList Building;
    // How many glCallList calls are running inside each other. Above 0 nothing is recorded, so a
    // list called while another is built in GL_COMPILE_AND_EXECUTE mode adds one call to it and
    // not all its commands.
    int Replaying = 0;
    GLuint ListBase = 0;
    // attribute stacks
    std::vector<TAttribFrame> AttribStack;
    std::vector<TClientAttribFrame> ClientAttribStack;
    // programs of the game
    GLuint GameProgram = 0;
    std::array<TGameArray, MaxGameAttribs> GameArrays;
    uint32_t GameArraysOn = 0;     ///< a bit per location whose array is enabled
    GLuint MaxAttribs = AttrCount; ///< the locations the driver has, at most MaxGameAttribs
    /// Per program: bit 0 a vertex shader attached, 1 a fragment shader, 2 the fixed fragment stage.
    std::unordered_map<GLuint, uint8_t> Stages;
    // An entry exists only after the program's first draw. Linking or deleting the program erases
    // it, because a link may move every location and resets the values of the uniforms.
    std::unordered_map<GLuint, TGameUniforms> GameUniforms;
    std::unordered_map<GLuint, TGameLocations> GameLocations; ///< forgotten at a link and a delete
    // feedback
    GLenum RenderMode = GL_RENDER;
    // The game's own memory, written while GL_FEEDBACK is on; it has to stay valid until the game
    // leaves that mode.
    GLfloat* FeedbackBuffer = nullptr;
    GLsizei FeedbackSize = 0;
    GLenum FeedbackType = GL_2D;
    // Counts every value produced, also those that no longer fit, so it can pass FeedbackSize; the
    // size is compared before each write.
    GLint FeedbackCount = 0;
    bool FeedbackOverflow = false;
    // the driver's objects of the backend
    GLuint Stream = 0;
    GLuint QuadIndices = 0;    ///< 0 1 2 0 2 3, 4 5 6 4 6 7, ...: quads as triangles
    // The quad index buffer is made for the largest draw so far. A draw of fewer quads uses the
    // front part of it, since the indices of quad q do not depend on the total.
    size_t QuadIndexQuads = 0; ///< how many quads QuadIndices holds
    GLuint StreamIndices = 0;  ///< indices made on the CPU for one draw
    GLuint GameStream = 0;     ///< a game's arrays gathered on the CPU for one draw
    bool UintIndices = false;  ///< the driver draws 32-bit indices
    // Mirrors the driver's enable switches. All changes go through SetAttribArray; a direct call
    // to the driver would make this wrong and leave an array switched on with an old pointer.
    GLuint EnabledAttribs = 0; ///< a bit per attribute location with its array enabled
    GLuint GenericStream = 0;  ///< per-vertex values of generic attributes given inside glBegin
    // Nonzero only while EndWithGenericValues submits its draw. Submit and FeedGameArrays leave
    // these locations alone, or they would switch off the arrays just set up.
    GLuint GenericArrays = 0;  ///< a bit per location that a draw reads from GenericStream
};

// The state of the one context. It is a plain global with no lock, so the calls have to come from
// a single thread at a time.
TState S;

// Keeps the first error until glGetError reads it, as OpenGL does; later errors are dropped so
// that the cause is not hidden by its consequences.
void SetError(GLenum Error) {
    if (S.Error == GL_NO_ERROR) S.Error = Error;
}

// Whether Stack can take one more frame of the Depth it may hold; GL_STACK_OVERFLOW when not.
template <typename T> bool CanPush(const std::vector<T>& Stack, size_t Depth) {
    // The size counts the frames already held: with a depth of 32 a matrix stack of 31 may grow
    // once more, and one of 32 is refused and left unchanged.
    if (Stack.size() < Depth) return true;
    SetError(GL_STACK_OVERFLOW);
    return false;
}

// Whether Stack holds a frame above the Keep it never gives up; GL_STACK_UNDERFLOW when not.
template <typename T> bool CanPop(const std::vector<T>& Stack, size_t Keep = 0) {
    // For matrix stacks Keep is 1, so a stack with one matrix refuses the pop; for attribute
    // stacks it is 0 and the stack may become empty.
    if (Stack.size() > Keep) return true;
    SetError(GL_STACK_UNDERFLOW);
    return false;
}

// ---- display lists ------------------------------------------------------------------------

// True when the call is only recorded into the list being built (GL_COMPILE); the caller then
// returns without carrying it out.
template <typename F> bool Recorded(F&& Call) {
    // While a list is replayed its commands call the same public functions again. Without the test
    // of Replaying they would be recorded a second time, and in GL_COMPILE mode they would do
    // nothing at all.
    if (!S.ListBuilding || S.Replaying) return false;
    S.Building.Commands.emplace_back(std::forward<F>(Call));
    // In GL_COMPILE_AND_EXECUTE mode the answer is false although the call was recorded, so the
    // caller goes on and carries it out as well.
    return S.ListMode == GL_COMPILE;
}

// The closure copies what it names, but a pointer is copied as a pointer. A function that takes an
// array must therefore copy the contents into a local first and record that, as OrvexGlLoadMatrixd
// does. The macro contains a return, so it only fits functions that return void.
#define ORVEX_RECORD(Call)                                                                                   \
    if (Recorded([=] { Call; })) return

// ---- matrices -----------------------------------------------------------------------------

std::vector<TMatrix>& Stack() {
    // Any mode other than projection and texture ends at the model-view stack, so there is always
    // a stack to return.
    switch (S.MatrixMode) {
    case GL_PROJECTION: return S.Projection;
    case GL_TEXTURE: return S.Texture;
    default: return S.ModelView;
    }
}

// The reference is valid only until the stack is pushed or popped, since a push may move the
// vector's memory.
TMatrix& Top() { return Stack().back(); }

// The new matrix goes on the right, so it acts on vertices before what was on the stack: translate
// and then rotate turns an object about its own origin first.
void MultiplyTop(const TMatrix& M) { Top() = Multiply(Top(), M); }

// Angle is in degrees and counterclockwise when looking against the axis. For 90 degrees about z,
// m[1] is 1 and m[4] is -1, which takes the x axis to the y axis.
TMatrix RotationMatrix(float Angle, float X, float Y, float Z) {
    TMatrix m = Identity();
    const float radians = Angle * float(M_PI / 180.0);
    const float s = std::sin(radians), c = std::cos(radians);
    // Rotations about one axis are built exactly, as OpenGL implementations do.
    if (X == 0 && Y == 0 && Z != 0) {
        // A negative axis with an angle is the positive axis with the opposite angle. The call
        // recurses once at most, because the sign is then positive, and the length of the axis
        // does not matter in these branches.
        if (Z < 0) return RotationMatrix(-Angle, 0, 0, -Z);
        m[0] = c, m[5] = c, m[1] = s, m[4] = -s;
        return m;
    }
    if (X == 0 && Z == 0 && Y != 0) {
        if (Y < 0) return RotationMatrix(-Angle, 0, -Y, 0);
        // For the y axis the signs are the other way round from z: sine is positive in m[8] and
        // negative in m[2], so a positive angle turns z towards x.
        m[0] = c, m[10] = c, m[8] = s, m[2] = -s;
        return m;
    }
    if (Y == 0 && Z == 0 && X != 0) {
        if (X < 0) return RotationMatrix(-Angle, -X, 0, 0);
        m[5] = c, m[10] = c, m[6] = s, m[9] = -s;
        return m;
    }
    const float length = std::sqrt(X * X + Y * Y + Z * Z);
    // An axis of nearly no length has no direction. The identity is returned before the division,
    // so a rotation about (0, 0, 0) leaves the stack as it was and brings no infinities into it.
    if (length <= 1e-4f) return m;
    X /= length, Y /= length, Z /= length;
    const float xx = X * X, yy = Y * Y, zz = Z * Z, xy = X * Y, yz = Y * Z, zx = Z * X;
    const float xs = X * s, ys = Y * s, zs = Z * s, one_c = 1.0f - c;
    // The general axis and angle formula, valid only for the unit vector made just above. Each
    // pair of mirrored cells shares the product term and differs in the sign of the sine term.
    m[0] = one_c * xx + c, m[4] = one_c * xy - zs, m[8] = one_c * zx + ys;
    m[1] = one_c * xy + zs, m[5] = one_c * yy + c, m[9] = one_c * yz - xs;
    m[2] = one_c * zx - ys, m[6] = one_c * yz + xs, m[10] = one_c * zz + c;
    return m;
}

// The inverse transpose of the upper 3 by 3 of M: what turns normals into eye coordinates.
std::array<float, 9> NormalMatrix(const TMatrix& M) {
    // The letters name the cells row by row, a b c over d e f over g h i, while M is stored by
    // columns; that is why b comes from M[4] and d from M[1].
    const float a = M[0], b = M[4], c = M[8], d = M[1], e = M[5], f = M[9], g = M[2], h = M[6], i = M[10];
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float D = -(b * i - c * h), E = a * i - c * g, F = -(a * h - b * g);
    const float G = b * f - c * e, H = -(a * f - c * d), I = a * e - b * d;
    const float det = a * A + b * B + c * C;
    // A matrix that flattens space has no inverse, so all normals become zero instead of infinite.
    // For a uniform scale by 2 the determinant is 8, each cofactor on the diagonal is 4, and the
    // result is 0.5 on the diagonal.
    const float inv = det != 0 ? 1.0f / det : 0.0f;
    // The transpose of the inverse is the cofactor matrix over the determinant, column by column.
    return {A * inv, D * inv, G * inv, B * inv, E * inv, H * inv, C * inv, F * inv, I * inv};
}

// ---- textures and pixels ------------------------------------------------------------------

int Components(TBase Base) {
    // Also the bytes per pixel, since the backend stores every format with one byte per component.
    // BaseNone gives 0.
    switch (Base) {
    case BaseAlpha:
    case BaseLuminance: return 1;
    case BaseLuminanceAlpha: return 2;
    case BaseRGB: return 3;
    case BaseRGBA: return 4;
    default: return 0;
    }
}

// Takes both forms OpenGL 1.1 allows: the old component counts 1 to 4 and the named formats.
// Anything not listed, the count 4 included, is kept as RGBA, which loses no component.
TBase BaseOfInternal(GLint Internal) {
    switch (Internal) {
    case 1:
    case GL_LUMINANCE:
    case GL_LUMINANCE8: return BaseLuminance;
    case 2:
    case GL_LUMINANCE_ALPHA:
    case GL_LUMINANCE8_ALPHA8: return BaseLuminanceAlpha;
    case GL_ALPHA:
    case GL_ALPHA8: return BaseAlpha;
    case 3:
    case GL_RGB:
    case GL_RGB8:
    case GL_BGR: return BaseRGB;
    default: return BaseRGBA;
    }
}

// ES 2 wants the internal format and the pixel format to be the same, so this one value serves for
// both in Upload.
GLenum EsFormat(TBase Base) {
    switch (Base) {
    case BaseAlpha: return GL_ALPHA;
    case BaseLuminance: return GL_LUMINANCE;
    case BaseLuminanceAlpha: return GL_LUMINANCE_ALPHA;
    case BaseRGB: return GL_RGB;
    default: return GL_RGBA;
    }
}

// With one byte per component this is also the size of a pixel in the game's memory. The default
// of 4 covers GL_RGBA and GL_BGRA.
int FormatComponents(GLenum Format) {
    switch (Format) {
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_RED: return 1;
    case GL_LUMINANCE_ALPHA: return 2;
    case GL_RGB:
    case GL_BGR: return 3;
    default: return 4;
    }
}

// A pixel of Format read as RGBA bytes.
void ToRGBA(GLenum Format, const uint8_t* P, uint8_t* Out) {
    switch (Format) {
    // An alpha-only pixel has black as its colour, which is what OpenGL gives when such an image
    // is expanded.
    case GL_ALPHA: Out[0] = Out[1] = Out[2] = 0, Out[3] = P[0]; break;
    // Luminance goes into all three colours with full alpha, so a conversion to RGB gives a grey
    // of the same brightness.
    case GL_LUMINANCE:
    case GL_RED: Out[0] = Out[1] = Out[2] = P[0], Out[3] = 255; break;
    case GL_LUMINANCE_ALPHA: Out[0] = Out[1] = Out[2] = P[0], Out[3] = P[1]; break;
    case GL_RGB: Out[0] = P[0], Out[1] = P[1], Out[2] = P[2], Out[3] = 255; break;
    case GL_BGR: Out[0] = P[2], Out[1] = P[1], Out[2] = P[0], Out[3] = 255; break;
    // Only the order changes: the bytes 10 20 30 40 in BGRA come out as 30 20 10 40.
    case GL_BGRA: Out[0] = P[2], Out[1] = P[1], Out[2] = P[0], Out[3] = P[3]; break;
    default: std::memcpy(Out, P, 4); break;
    }
}

// RGBA bytes written as a pixel of Format (luminance is the red component, as OpenGL reads it).
void FromRGBA(GLenum Format, const uint8_t* In, uint8_t* P) {
    switch (Format) {
    // Only the alpha is kept. An RGB source has 255 there after ToRGBA, so an RGB image stored as
    // alpha becomes fully opaque.
    case GL_ALPHA: P[0] = In[3]; break;
    case GL_LUMINANCE:
    case GL_RED: P[0] = In[0]; break;
    // Green and blue are dropped. Going through ToRGBA and back gives the same two bytes, as
    // ToRGBA copied the luminance into red.
    case GL_LUMINANCE_ALPHA: P[0] = In[0], P[1] = In[3]; break;
    case GL_RGB: P[0] = In[0], P[1] = In[1], P[2] = In[2]; break;
    case GL_BGR: P[0] = In[2], P[1] = In[1], P[2] = In[0]; break;
    case GL_BGRA: P[0] = In[2], P[1] = In[1], P[2] = In[0], P[3] = In[3]; break;
    default: std::memcpy(P, In, 4); break;
    }
}

// Rounds a row up to the alignment: 3 pixels of 3 bytes are 9 bytes, and with an alignment of 4
// the row takes (9 + 3) / 4 * 4 = 12. An alignment below 1 counts as 1, which also avoids a
// division by zero.
size_t RowBytes(GLsizei Width, int Components, GLint Alignment) {
    const size_t row = size_t(Width) * size_t(Components);
    const size_t a = size_t(std::max(Alignment, 1));
    return (row + a - 1) / a * a;
}

// A game's pixels, rows as the unpack alignment lays them out, as tight rows of the driver's format.
std::vector<uint8_t> Converted(GLsizei W, GLsizei H, GLenum Format, const void* Pixels, TBase Base) {
    // Two sizes are at work: from is the step in the game's memory and to the step in the result.
    // They differ as soon as an image is stored in another format than it was given in.
    const int from = FormatComponents(Format), to = Components(Base);
    const GLenum target = EsFormat(Base);
    std::vector<uint8_t> out(size_t(W) * size_t(H) * size_t(to));
    // A null pointer is allowed and means an image without contents yet; the result is then all
    // zeros but has its full size, so it can be uploaded like any other.
    if (!Pixels) return out;
    // Only the source has padded rows. The result is tight, which is why Upload sets an alignment
    // of 1.
    const size_t stride = RowBytes(W, from, S.UnpackAlignment);
    const auto* src = static_cast<const uint8_t*>(Pixels);
    uint8_t rgba[4];
    for (GLsizei y = 0; y < H; ++y)
        for (GLsizei x = 0; x < W; ++x) {
            ToRGBA(Format, src + size_t(y) * stride + size_t(x) * size_t(from), rgba);
            // Every pixel takes the detour over RGBA. This costs a little time but needs only one
            // conversion per format and direction instead of one for each pair of formats.
            FromRGBA(target, rgba, &out[(size_t(y) * size_t(W) + size_t(x)) * size_t(to)]);
        }
    return out;
}

// The record for the active unit's binding, or null when that name has none. The pointer stays
// good while other textures are added, but not after this one is deleted.
TTexture* BoundTexture() {
    auto found = S.Textures.find(S.Bound[S.ActiveUnit]);
    return found == S.Textures.end() ? nullptr : &found->second;
}

// Of the filters OpenGL knows, only these two read level 0 alone; the other four choose between
// levels.
bool Mipmapped(GLint Filter) { return Filter != GL_NEAREST && Filter != GL_LINEAR; }

// Complete as OpenGL 1.1 counts it: an incomplete texture on an enabled unit textures nothing.
bool Complete(const TTexture& T) {
    // Without level 0 or with an empty side there is nothing to sample, whatever the filter is.
    if (!(T.Levels & 1) || T.Width <= 0 || T.Height <= 0) return false;
    if (!Mipmapped(T.MinFilter)) return true;
    // Counts the levels down to 1 by 1 from the longer side: 64 by 32 gives 64, 32, 16, 8, 4, 2
    // and 1, so 7 levels.
    int levels = 1;
    for (GLsizei side = std::max(T.Width, T.Height); side > 1; side /= 2)
        ++levels;
    // All the bits from 0 up to the last level must be set, for 7 levels the mask 127. Bits above
    // that do not matter.
    return (T.Levels & ((1 << levels) - 1)) == (1 << levels) - 1;
}

// Halves a picture of Components bytes per pixel, averaging each 2 by 2 block (a side of 1 stays).
std::vector<uint8_t> Halved(const std::vector<uint8_t>& In, GLsizei W, GLsizei H, int Components,
                            GLsizei& OutW, GLsizei& OutH) {
    // An odd side is rounded down, so 5 becomes 2, and a side that has reached 1 stays there while
    // the other goes on shrinking.
    OutW = std::max(W / 2, 1), OutH = std::max(H / 2, 1);
    std::vector<uint8_t> out(size_t(OutW) * size_t(OutH) * size_t(Components));
    for (GLsizei y = 0; y < OutH; ++y)
        for (GLsizei x = 0; x < OutW; ++x)
            for (int c = 0; c < Components; ++c) {
                // The clamp matters for a side of 1: both columns of the block are then column 0,
                // and the same pixels are simply counted twice. For a width of 5 the output column
                // 1 reads columns 2 and 3, and column 4 is left out.
                const GLsizei x0 = std::min(2 * x, W - 1), x1 = std::min(2 * x + 1, W - 1);
                const GLsizei y0 = std::min(2 * y, H - 1), y1 = std::min(2 * y + 1, H - 1);
                // Returns unsigned so that the sum of four bytes, up to 1020, does not overflow.
                const auto at = [&](GLsizei X, GLsizei Y) {
                    return unsigned(In[(size_t(Y) * size_t(W) + size_t(X)) * size_t(Components) + size_t(c)]);
                };
                // Adding 2 before dividing by 4 rounds to the nearest value: 1, 2, 2 and 2 give 9
                // / 4 = 2 and not 7 / 4 = 1.
                out[(size_t(y) * size_t(OutW) + size_t(x)) * size_t(Components) + size_t(c)] =
                    uint8_t((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
            }
    return out;
}

// Scales a picture to another size by averaging the source area under each pixel.
std::vector<uint8_t> Scaled(const std::vector<uint8_t>& In, GLsizei W, GLsizei H, int Components,
                            GLsizei OutW, GLsizei OutH) {
    std::vector<uint8_t> out(size_t(OutW) * size_t(OutH) * size_t(Components));
    // The size of one output pixel in source pixels. From 3 columns to 2 it is 1.5; when enlarging
    // it is below 1.
    const float sx = float(W) / float(OutW), sy = float(H) / float(OutH);
    for (GLsizei y = 0; y < OutH; ++y)
        for (GLsizei x = 0; x < OutW; ++x) {
            // The rectangle of the source that this output pixel covers; it may begin and end
            // inside source pixels.
            const float x0 = float(x) * sx, x1 = x0 + sx, y0 = float(y) * sy, y1 = y0 + sy;
            for (int c = 0; c < Components; ++c) {
                float sum = 0, area = 0;
                // Starts at the source pixel that contains the edge and stops at the picture's
                // border, so rounding in y1 or x1 cannot lead to a read outside the picture.
                for (GLsizei yy = GLsizei(y0); yy < H && float(yy) < y1; ++yy)
                    for (GLsizei xx = GLsizei(x0); xx < W && float(xx) < x1; ++xx) {
                        // The width of the overlap between the source pixel and the rectangle.
                        // From 3 columns to 2, output column 0 covers 0 to 1.5 and takes column 0
                        // with weight 1 and column 1 with 0.5.
                        const float wx = std::min(float(xx + 1), x1) - std::max(float(xx), x0);
                        const float wy = std::min(float(yy + 1), y1) - std::max(float(yy), y0);
                        sum += wx * wy *
                               In[(size_t(yy) * size_t(W) + size_t(xx)) * size_t(Components) + size_t(c)];
                        area += wx * wy;
                    }
                // Divides by the area that was really covered and not by sx * sy, so a rectangle
                // cut off at the border is not darkened. The 0.5 rounds to the nearest byte.
                out[(size_t(y) * size_t(OutW) + size_t(x)) * size_t(Components) + size_t(c)] =
                    uint8_t(area > 0 ? sum / area + 0.5f : 0);
            }
        }
    return out;
}

// Expects tight rows in the format of Base and works on the texture bound to the active unit in
// the driver, so the caller has to have bound it.
void Upload(GLint Level, TBase Base, GLsizei W, GLsizei H, const std::vector<uint8_t>& Texels) {
    // The driver's default alignment of 4 would misread rows such as 3 RGB pixels, which are 9
    // bytes here. The game's own alignment was already used up in Converted.
    Es.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLenum format = EsFormat(Base);
    Es.TexImage2D(GL_TEXTURE_2D, Level, GLint(format), W, H, 0, format, GL_UNSIGNED_BYTE, Texels.data());
}

// ---- drawing ------------------------------------------------------------------------------

float Component(GLenum Type, const uint8_t* P, int I, bool Normalized) {
    switch (Type) {
    case GL_UNSIGNED_BYTE: return Normalized ? P[I] / 255.0f : float(P[I]);
    case GL_BYTE: return float(reinterpret_cast<const int8_t*>(P)[I]);
    case GL_SHORT: {
        int16_t v;
        // Copied byte by byte because a game may place its arrays at any address, and a direct
        // read of an unaligned value is undefined in C++.
        std::memcpy(&v, P + 2 * I, 2);
        return float(v);
    }
    case GL_UNSIGNED_SHORT: {
        uint16_t v;
        std::memcpy(&v, P + 2 * I, 2);
        return float(v);
    }
    case GL_INT: {
        int32_t v;
        std::memcpy(&v, P + 4 * I, 4);
        return float(v);
    }
    case GL_DOUBLE: {
        double v;
        std::memcpy(&v, P + 8 * I, 8);
        return float(v);
    }
    // Every other type, GL_FLOAT above all, is read as a 4 byte float.
    default: {
        float v;
        std::memcpy(&v, P + 4 * I, 4);
        return v;
    }
    }
}

// Has to agree with the reads in Component and IndexAt, as strides and bounds are worked out from
// these sizes.
int TypeBytes(GLenum Type) {
    switch (Type) {
    case GL_UNSIGNED_BYTE:
    case GL_BYTE: return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT: return 2;
    case GL_DOUBLE: return 8;
    default: return 4;
    }
}

// The bytes an array reads from: client memory, or the backend's copy of its buffer.
const uint8_t* ArrayBase(const TArray& A, size_t& Available) {
    // With a buffer the pointer is only an offset, as in OpenGL, and must not be read as an
    // address.
    if (A.Buffer) {
        auto found = S.Buffers.find(A.Buffer);
        if (found == S.Buffers.end()) return nullptr;
        const size_t offset = reinterpret_cast<size_t>(A.Pointer);
        // Stops before the subtraction below, which would wrap to a huge number and make every
        // bounds check pass.
        if (offset > found->second.size()) return nullptr;
        Available = found->second.size() - offset;
        return found->second.data() + offset;
    }
    // The size of the game's own memory is not known, so for it the limit is the largest number
    // there is and the game vouches for its indices.
    Available = SIZE_MAX;
    return static_cast<const uint8_t*>(A.Pointer);
}

// Returns false and leaves Out untouched when the element cannot be read. Callers put the current
// or default values into Out first, so these remain for a vertex past the end.
bool Fetch(const TArray& A, GLint Index, bool Normalized, float* Out, int Max) {
    size_t available = 0;
    const uint8_t* base = ArrayBase(A, available);
    if (!base) return false;
    const size_t bytes = size_t(TypeBytes(A.Type));
    // A stride of 0 is replaced by the element size: with 3 floats vertex 2 starts at byte 24.
    const size_t stride = A.Stride ? size_t(A.Stride) : bytes * size_t(A.Size);
    const size_t at = size_t(Index) * stride;
    // The last byte of the element must lie inside the buffer, so with 3 tight floats vertex 2
    // needs 36 bytes available and not just 24.
    if (at + bytes * size_t(A.Size) > available) return false;
    // Components the array does not have keep what the caller put there: a position of size 2
    // keeps z at 0 and w at 1. Components beyond Max are skipped, as a third texture coordinate
    // is.
    for (int i = 0; i < std::min(int(A.Size), Max); ++i)
        Out[i] = Component(A.Type, base + at, i, Normalized);
    return true;
}

// Fills everything but the position, which the caller must set. The sizes come from the vertex
// fields, which match the arrays in S.
void CurrentVertex(TVertex& V) {
    std::memcpy(V.Normal, S.Normal, sizeof(V.Normal));
    std::memcpy(V.Color, S.Color, sizeof(V.Color));
    std::memcpy(V.Tex, S.Tex, sizeof(V.Tex));
}

// Vertex Index of the enabled arrays, the current values standing in for the others.
TVertex ArrayVertex(GLint Index) {
    TVertex v;
    CurrentVertex(v);
    // Set before the fetch because an array of 2 or 3 components leaves z or w alone, and OpenGL
    // takes 0 and 1 for them.
    v.Position[0] = v.Position[1] = v.Position[2] = 0, v.Position[3] = 1;
    if (S.Vertex.Enabled) Fetch(S.Vertex, Index, false, v.Position, 4);
    if (S.NormalArray.Enabled) Fetch(S.NormalArray, Index, false, v.Normal, 3);
    if (S.ColorArray.Enabled) {
        // A colour array of three components means opaque, so the current colour's alpha must not
        // show through here.
        v.Color[3] = 1;
        Fetch(S.ColorArray, Index, true, v.Color, 4);
    }
    for (int u = 0; u < Units; ++u)
        if (S.TexArray[u].Enabled) Fetch(S.TexArray[u], Index, false, v.Tex[u], 2);
    return v;
}

// The one test for whether a unit takes part in a draw: enabled, something bound, and that texture
// complete. Base is BaseNone whenever the answer is false.
bool UnitTextures(int Unit, TBase& Base) {
    Base = BaseNone;
    if (!S.Enables.Texture[Unit] || !S.Bound[Unit]) return false;
    auto found = S.Textures.find(S.Bound[Unit]);
    if (found == S.Textures.end() || !Complete(found->second)) return false;
    Base = found->second.Base;
    return true;
}

// True when the uniform at Location takes values other than those it was last given (the cache
// then holds V): uniforms that stay as they were are not sent again.
bool Changed(const TProgram& P, GLint Location, const float* V, int N) {
    if (Location < 0) return false;
    // A location far beyond a program's uniforms (no driver here gives one) is sent every time.
    constexpr GLint Kept = 4096;
    if (Location >= Kept) return true;
    // The table grows to the highest location met so far. New entries have Set false, so their
    // first value is sent whatever it is.
    if (size_t(Location) >= P.Given.size()) P.Given.resize(size_t(Location) + 1);
    TProgram::TCached& c = P.Given[size_t(Location)];
    // The comparison is by bytes, so no rounding is involved. The cache belongs to one program: a
    // uniform set around these helpers would not be noticed here, and a later equal value would be
    // held back.
    if (c.Set && std::memcmp(c.Values, V, sizeof(float) * size_t(N)) == 0) return false;
    c.Set = true;
    std::memcpy(c.Values, V, sizeof(float) * size_t(N));
    return true;
}

// For this and the helpers below the program P must already be current, because glUniform calls
// always address the program in use.
void Uniform4(const TProgram& P, GLint Location, const float* V) {
    if (Changed(P, Location, V, 4)) Es.Uniform4fv(Location, 1, V);
}

void Uniform3(const TProgram& P, GLint Location, float X, float Y, float Z) {
    // Packed into an array only for the comparison with the cache; the driver gets the three
    // numbers.
    const float v[3] = {X, Y, Z};
    if (Changed(P, Location, v, 3)) Es.Uniform3f(Location, X, Y, Z);
}

void Uniform2(const TProgram& P, GLint Location, float X, float Y) {
    const float v[2] = {X, Y};
    if (Changed(P, Location, v, 2)) Es.Uniform2f(Location, X, Y);
}

// One value per call, compared in the same cache. Negative locations end in Changed, so a uniform
// the compiler removed costs nearly nothing.
void Uniform1(const TProgram& P, GLint Location, float X) {
    if (Changed(P, Location, &X, 1)) Es.Uniform1f(Location, X);
}

// Makes the program for the present state current and gives it the state's values.
bool UsePipeline() {
    // The key describes which code the program needs, not the values it works with. Two states
    // with equal keys share one program and differ only in the uniforms sent below.
    TProgramKey key;
    const TEnables& e = S.Enables;
    key.Lighting = e.Lighting;
    // With lighting off the light fields stay at their defaults, so changes to lights and
    // materials do not lead to further programs that would do the same work.
    if (e.Lighting) {
        key.ColorMaterial = e.ColorMaterial;
        key.Normalize = e.Normalize;
        key.TwoSide = S.Lighting.TwoSide;
        for (int i = 0; i < MaxLights; ++i) {
            if (!e.Light[i]) continue;
            const TLight& l = S.Lighting.Lights[i];
            key.Lights |= uint8_t(1 << i);
            // A light with w = 0 is directional: it has no distance, so it cannot be attenuated
            // and only its direction counts.
            if (l.Position[3] != 0) {
                key.Positional |= uint8_t(1 << i);
                // Attenuation of 1, 0, 0 divides by 1, so the code for it can be left out of the
                // program.
                if (l.Attenuation[0] != 1 || l.Attenuation[1] != 0 || l.Attenuation[2] != 0)
                    key.Attenuated |= uint8_t(1 << i);
            }
            // In OpenGL a cutoff of 180 degrees means light in all directions, which needs no cone
            // test.
            if (l.SpotCutoff != 180) key.Spot |= uint8_t(1 << i);
            // A specular term that is black in every channel adds nothing. Light and material are
            // multiplied per channel, so a red light on a blue material also counts as black.
            const float* ms = S.Lighting.Front.Specular;
            if (l.Specular[0] * ms[0] != 0 || l.Specular[1] * ms[1] != 0 || l.Specular[2] * ms[2] != 0)
                key.Specular |= uint8_t(1 << i);
        }
    }
    // The program has code for linear fog, and the range sent below is made for that formula.
    key.Fog = e.Fog && S.FogMode == GL_LINEAR;
    for (int u = 0; u < Units; ++u) {
        TBase base;
        // A unit that does not texture keeps its default in the key, so an incomplete texture
        // draws exactly like a disabled unit.
        if (UnitTextures(u, base)) {
            key.Base[u] = base;
            key.Replace[u] = S.TexEnv[u] == GL_REPLACE;
        }
    }
    // The comparison functions are consecutive in OpenGL, from GL_NEVER to GL_ALWAYS, so the key
    // is 1 for GL_NEVER, 2 for GL_LESS and 5 for GL_GREATER. 0 is left to mean no test, which also
    // covers GL_ALWAYS.
    if (e.AlphaTest && S.AlphaFunc != GL_ALWAYS) key.AlphaFunc = uint8_t(S.AlphaFunc - GL_NEVER + 1);

    const TProgram* p = ProgramFor(key);
    // With no program there is nothing to draw with; the callers then drop the draw.
    if (!p) return false;
    UseProgram(p->Name);
    const TMatrix& mv = S.ModelView.back();
    // Built on the CPU once per draw, so that the program does one matrix product per vertex and
    // not two.
    const TMatrix mvp = Multiply(S.Projection.back(), mv);
    // Compared with what this program was last given and not with the previous draw, because each
    // program has uniforms of its own.
    if (Changed(*p, p->MVP, mvp.data(), 16)) Es.UniformMatrix4fv(p->MVP, 1, GL_FALSE, mvp.data());
    if (Changed(*p, p->MV, mv.data(), 16)) Es.UniformMatrix4fv(p->MV, 1, GL_FALSE, mv.data());
    if (key.Lighting) {
        // Normals need the inverse transpose and not the model-view matrix itself: under a scale
        // that differs by axis they would otherwise no longer stand at right angles to the
        // surface.
        const std::array<float, 9> n = NormalMatrix(mv);
        if (Changed(*p, p->NormalMatrix, n.data(), 9))
            Es.UniformMatrix3fv(p->NormalMatrix, 1, GL_FALSE, n.data());
        // The values the program takes as the fixed pipeline computes them once for every vertex
        // (LightingCode): colour products where the vertex colour stands in for none of the two.
        const TMaterial& m = S.Lighting.Front;
        // With colour material on, ambient and diffuse come from the vertex, so the products with
        // the material cannot be made here.
        const bool cm = key.ColorMaterial;
        const auto product = [](const float* A, const float* B, float* Out) {
            for (int k = 0; k < 3; ++k)
                Out[k] = A[k] * B[k];
            // The alpha is taken from the first factor alone; light and material alphas are not
            // multiplied.
            Out[3] = A[3];
        };
        float scene[4];
        product(S.Lighting.ModelAmbient, m.Ambient, scene);
        // The part of the colour that no light changes: emission plus global ambient times
        // material ambient. With colour material only the emission can be settled here, and the
        // ambient light is sent on its own below. The alpha is the emission's in both cases.
        for (int k = 0; k < 4; ++k)
            scene[k] = cm ? m.Emission[k] : m.Emission[k] + (k < 3 ? scene[k] : 0);
        Uniform4(*p, p->SceneColor, scene);
        Uniform4(*p, p->ModelAmbient, S.Lighting.ModelAmbient);
        Uniform4(*p, p->MatDiffuse, m.Diffuse);
        Uniform1(*p, p->Shininess, m.Shininess);
        for (int i = 0; i < MaxLights; ++i) {
            // Uniforms of lights that are off are not sent; the program chosen for this key does
            // not use them.
            if (!(key.Lights & (1 << i))) continue;
            const TLight& l = S.Lighting.Lights[i];
            float ambient[4], diffuse[4], specular[4];
            product(l.Ambient, m.Ambient, ambient);
            product(l.Diffuse, m.Diffuse, diffuse);
            product(l.Specular, m.Specular, specular);
            if (key.Positional & (1 << i)) {
                // The position is already in eye coordinates, since OrvexGlLightfv transformed it
                // when the game gave it.
                Uniform4(*p, p->LightPosition[i], l.Position);
            } else {
                // A directional light's direction and the half vector of an infinite viewer.
                const float length = std::sqrt(l.Position[0] * l.Position[0] + l.Position[1] * l.Position[1] +
                                               l.Position[2] * l.Position[2]);
                // A light with no direction gets the zero vector and not a division by zero.
                const float d = length > 0 ? 1 / length : 0;
                const float v[4] = {l.Position[0] * d, l.Position[1] * d, l.Position[2] * d, 0};
                Uniform4(*p, p->LightPosition[i], v);
                // The viewer is taken to be infinitely far along z, so the half vector is the
                // direction plus (0, 0, 1), made unit length. A light from (1, 0, 0) gives (1, 0,
                // 1) and so about (0.707, 0, 0.707).
                const float hz = v[2] + 1;
                const float hl = std::sqrt(v[0] * v[0] + v[1] * v[1] + hz * hz);
                const float hd = hl > 0 ? 1 / hl : 0;
                if (p->LightHalf[i] >= 0) Uniform3(*p, p->LightHalf[i], v[0] * hd, v[1] * hd, hz * hd);
            }
            // Under colour material the light's bare colour is sent and the vertex colour is
            // multiplied in later; otherwise the finished product goes out. The specular part
            // always uses the material, because colour material replaces only ambient and diffuse.
            Uniform4(*p, p->LightAmbient[i], cm ? l.Ambient : ambient);
            Uniform4(*p, p->LightDiffuse[i], cm ? l.Diffuse : diffuse);
            Uniform4(*p, p->LightSpecular[i], specular);
            Uniform3(*p, p->LightSpotDirection[i], l.SpotDirection[0], l.SpotDirection[1],
                     l.SpotDirection[2]);
            // The cosine is sent in place of the angle, as a dot product of unit vectors can be
            // compared with it directly. The test avoids computing it for a program without a
            // spot.
            if (p->LightSpot[i] >= 0)
                Uniform2(*p, p->LightSpot[i], l.SpotExponent, std::cos(l.SpotCutoff * float(M_PI / 180.0)));
            Uniform3(*p, p->LightAttenuation[i], l.Attenuation[0], l.Attenuation[1], l.Attenuation[2]);
        }
    }
    if (key.AlphaFunc) Uniform1(*p, p->AlphaRef, std::clamp(S.AlphaRef, 0.0f, 1.0f));
    if (key.Fog) {
        Uniform4(*p, p->FogColor, S.FogColor);
        // Linear fog is (end - distance) / (end - start). The division is done here once: from 10
        // to 50 the factor is 1 / 40 = 0.025. Equal ends give 0 and no division by zero.
        const float range = S.FogEnd - S.FogStart;
        Uniform2(*p, p->FogRange, S.FogEnd, range != 0 ? 1.0f / range : 0.0f);
    }
    return true;
}

// Returns the cached locations or looks them up on the first call. The program must be current,
// because the sampler units are set here with Es.Uniform1i, which acts on the program in use.
TGameUniforms& GameUniformsOf(GLuint P) {
    auto [entry, made] = S.GameUniforms.try_emplace(P);
    TGameUniforms& u = entry->second;
    // An entry that was there already is complete. It was made after the last link, since a link
    // erases it.
    if (!made) return u;
    const auto at = [P](const std::string& Name) { return Es.GetUniformLocation(P, Name.c_str()); };
    u.TextureMatrix = at("orvex_TextureMatrix");
    u.ModelAmbient = at("orvex_LightModel.ambient");
    static const char* const material[5] = {"emission", "ambient", "diffuse", "specular", "shininess"};
    for (int f = 0; f < 5; ++f) {
        // Fields of a structure are looked up one by one under their full names; ES has no
        // location for the structure as a whole.
        u.Material[f] = at(std::string("orvex_FrontMaterial.") + material[f]);
        u.Lit = u.Lit || u.Material[f] >= 0;
    }
    for (int i = 0; i < MaxLights; ++i)
        for (int f = 0; f < LightFields; ++f) {
            // Arrays of structures work the same way, with the index written into the name. This
            // makes one query per light and field, which is why the results are kept until the
            // next link.
            u.Light[i][f] = at("orvex_LightSource[" + std::to_string(i) + "]." + LightFieldNames[f]);
            u.Lit = u.Lit || u.Light[i][f] >= 0;
        }
    u.TexEnv = at("orvex_TexEnv");
    u.Fog = at("orvex_Fog");
    u.FogColor = at("orvex_FogColor");
    u.AlphaTest = at("orvex_AlphaTest");
    // The fixed fragment stage's samplers read units 0 and 1 for good.
    const GLint sampler0 = at("orvex_Sampler0"), sampler1 = at("orvex_Sampler1");
    if (sampler0 >= 0) Es.Uniform1i(sampler0, 0);
    if (sampler1 >= 0) Es.Uniform1i(sampler1, 1);
    return u;
}

// A game's program, current: the lights, material and texture matrices of the present state, as
// its prelude's gl_LightSource, gl_FrontMaterial, gl_LightModel and gl_TextureMatrix; and, when
// the backend completed it with the fixed fragment stage, that stage's textures, fog and alpha test.
void FeedGameState(GLuint P) {
    TGameUniforms& u = GameUniformsOf(P);
    // What was sent is remembered per program, next to its locations, and both are lost together
    // at a link, when the driver resets its uniforms to zero as well.
    const TProgram& sent = u.Sent;
    if (u.TextureMatrix >= 0) {
        // The backend keeps one texture matrix stack, which both units' matrices read.
        const TMatrix& t = S.Texture.back();
        if (Changed(sent, u.TextureMatrix, t.data(), 16)) {
            // The uniform is an array of two matrices and is sent with one call, so the same stack
            // top is written twice in a row. Only the first copy is compared, as the second can
            // never differ.
            float both[32];
            std::copy(t.begin(), t.end(), both);
            std::copy(t.begin(), t.end(), both + 16);
            Es.UniformMatrix4fv(u.TextureMatrix, 2, GL_FALSE, both);
        }
    }
    // A program that reads no light or material skips all the calls below, which would each be
    // turned away by a location of -1.
    if (u.Lit) {
        const TMaterial& m = S.Lighting.Front;
        Uniform4(sent, u.ModelAmbient, S.Lighting.ModelAmbient);
        Uniform4(sent, u.Material[0], m.Emission);
        Uniform4(sent, u.Material[1], m.Ambient);
        Uniform4(sent, u.Material[2], m.Diffuse);
        Uniform4(sent, u.Material[3], m.Specular);
        Uniform1(sent, u.Material[4], m.Shininess);
        // All lights are sent, switched on or not: the game's shader reads gl_LightSource without
        // regard to glEnable and may use any of them.
        for (int i = 0; i < MaxLights; ++i) {
            const TLight& l = S.Lighting.Lights[i];
            const GLint* at = u.Light[i];
            Uniform4(sent, at[0], l.Ambient);
            Uniform4(sent, at[1], l.Diffuse);
            Uniform4(sent, at[2], l.Specular);
            Uniform4(sent, at[3], l.Position);
            // Computed only for programs that read it, as the two square roots would otherwise run
            // for every light at every draw.
            if (at[4] >= 0) {
                // The half vector of an infinite viewer: between the light's direction and the eye's z.
                const float* p = l.Position;
                const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
                // This value stays for a light at the origin, where no direction can be made. For
                // other lights the first three numbers are replaced and made unit length; the
                // fourth stays 1.
                float h[4] = {0, 0, 1, 1};
                if (length > 0) h[0] = p[0] / length, h[1] = p[1] / length, h[2] = p[2] / length + 1;
                const float hl = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
                if (hl > 0) h[0] /= hl, h[1] /= hl, h[2] /= hl;
                Uniform4(sent, at[4], h);
            }
            Uniform3(sent, at[5], l.SpotDirection[0], l.SpotDirection[1], l.SpotDirection[2]);
            Uniform1(sent, at[6], l.SpotExponent);
            Uniform1(sent, at[7], l.SpotCutoff);
            // A cutoff of 180 gives a cosine of -1, which every direction passes, so a shader that
            // compares with it treats such a light as no spot.
            if (at[8] >= 0) Uniform1(sent, at[8], std::cos(l.SpotCutoff * float(M_PI / 180.0)));
            Uniform1(sent, at[9], l.Attenuation[0]);
            Uniform1(sent, at[10], l.Attenuation[1]);
            Uniform1(sent, at[11], l.Attenuation[2]);
        }
    }
    if (u.TexEnv >= 0) {
        // Four numbers per unit: whether it textures, whether the texture has a colour, whether it
        // has an alpha, and whether it replaces instead of modulating. A unit that is off stays
        // all zero.
        float env[2][4] = {};
        for (int unit = 0; unit < Units; ++unit) {
            TBase base;
            if (!UnitTextures(unit, base)) continue;
            env[unit][0] = 1;
            // An alpha texture has no colour of its own, so the fixed stage must leave the
            // incoming colour alone. For a luminance-alpha texture both this and the next number
            // are 1.
            env[unit][1] = base != BaseAlpha;
            env[unit][2] = base == BaseAlpha || base == BaseLuminanceAlpha || base == BaseRGBA;
            env[unit][3] = S.TexEnv[unit] == GL_REPLACE;
        }
        // Eight floats are compared as one block, so a change in either unit sends both.
        if (Changed(sent, u.TexEnv, &env[0][0], 8)) Es.Uniform4fv(u.TexEnv, 2, &env[0][0]);
    }
    if (u.Fog >= 0) {
        const float range = S.FogEnd - S.FogStart;
        const bool on = S.Enables.Fog && S.FogMode == GL_LINEAR;
        // The first number is a switch, since this stage is one shader for all states and cannot
        // be rebuilt without fog. The other two are the end and the inverse range, as in
        // UsePipeline.
        Uniform3(sent, u.Fog, on ? 1.0f : 0.0f, S.FogEnd, range != 0 ? 1.0f / range : 0.0f);
        Uniform4(sent, u.FogColor, S.FogColor);
    }
    if (u.AlphaTest >= 0) {
        const bool on = S.Enables.AlphaTest && S.AlphaFunc != GL_ALWAYS;
        // The same numbering as the key in UsePipeline: 0 for no test, then 1 for GL_NEVER and
        // upwards. It is sent as a float together with the reference value.
        Uniform2(sent, u.AlphaTest, on ? float(S.AlphaFunc - GL_NEVER + 1) : 0.0f,
                 std::clamp(S.AlphaRef, 0.0f, 1.0f));
    }
}

// Looked up on the first use after a link and kept. The reference remains valid when other
// programs are added, because an unordered map does not move its entries.
const TGameLocations& GameLocationsOf(GLuint Program) {
    auto found = S.GameLocations.find(Program);
    if (found != S.GameLocations.end()) return found->second;
    TGameLocations& l = S.GameLocations[Program];
    l.ModelView = Es.GetUniformLocation(Program, "orvex_ModelViewMatrix");
    l.Projection = Es.GetUniformLocation(Program, "orvex_ProjectionMatrix");
    l.ModelViewProjection = Es.GetUniformLocation(Program, "orvex_ModelViewProjectionMatrix");
    l.Normal = Es.GetUniformLocation(Program, "orvex_NormalMatrix");
    // The names are bound to fixed locations before the link, so the answer is either the index
    // itself or -1 for an input that the program does not read.
    for (GLuint a = 0; a < AttrCount; ++a)
        l.Attributes[a] = Es.GetAttribLocation(Program, AttributeNames[a]);
    return l;
}

// A game's program: the matrices it may read, under the names its translated source gives them.
void FeedGameProgram() {
    const TGameLocations& l = GameLocationsOf(S.GameProgram);
    const TMatrix& mv = S.ModelView.back();
    // These matrices are sent at every draw without a look at the cache. The tests only spare the
    // products and inverses for programs that do not read them.
    if (l.ModelView >= 0) Es.UniformMatrix4fv(l.ModelView, 1, GL_FALSE, mv.data());
    if (l.Projection >= 0) Es.UniformMatrix4fv(l.Projection, 1, GL_FALSE, S.Projection.back().data());
    if (l.ModelViewProjection >= 0)
        Es.UniformMatrix4fv(l.ModelViewProjection, 1, GL_FALSE, Multiply(S.Projection.back(), mv).data());
    if (l.Normal >= 0) Es.UniformMatrix3fv(l.Normal, 1, GL_FALSE, NormalMatrix(mv).data());
    FeedGameState(S.GameProgram);
}

void FeedbackVertex(const TVertex& V) {
    // Feedback never reaches the driver: the transformation to window coordinates is done here
    // with the same matrices a draw would use.
    const TMatrix mvp = Multiply(S.Projection.back(), S.ModelView.back());
    float clip[4];
    for (int i = 0; i < 4; ++i)
        clip[i] = mvp[i] * V.Position[0] + mvp[4 + i] * V.Position[1] + mvp[8 + i] * V.Position[2] +
                  mvp[12 + i] * V.Position[3];
    // A w of 0 would divide by zero, so 1 takes its place and the point lands at some finite
    // position.
    const float w = clip[3] != 0 ? clip[3] : 1;
    // Maps -1..1 to the viewport. The middle of a 640 by 480 viewport at the origin comes out as
    // 320, 240. Depth below is mapped to 0..1 in the same way.
    const float x = (clip[0] / w * 0.5f + 0.5f) * float(S.Viewport[2]) + float(S.Viewport[0]);
    const float y = (clip[1] / w * 0.5f + 0.5f) * float(S.Viewport[3]) + float(S.Viewport[1]);
    const float z = clip[2] / w * 0.5f + 0.5f;
    const float values[3] = {x, y, z};
    // GL_3D writes x, y and z; every other type gets the two coordinates of GL_2D.
    for (int i = 0; i < (S.FeedbackType == GL_3D ? 3 : 2); ++i) {
        if (S.FeedbackCount < S.FeedbackSize)
            S.FeedbackBuffer[S.FeedbackCount] = values[i];
        else
            S.FeedbackOverflow = true;
        // Goes on counting after the buffer is full, without writing. OrvexGlRenderMode reports
        // the overflow by returning -1.
        ++S.FeedbackCount;
    }
}

// Tokens and coordinates share the one buffer and counter. Together they form the stream the game
// walks through, so the order of the calls is the format.
void FeedbackToken(float Token) {
    if (S.FeedbackCount < S.FeedbackSize)
        S.FeedbackBuffer[S.FeedbackCount] = Token;
    else
        S.FeedbackOverflow = true;
    ++S.FeedbackCount;
}

// Turns a primitive's vertices into what ES draws: triangles (quads split), lines (the edges of
// polygons in line mode) or points. (Also the vertices' indexes, for a game's arrays gathered
// alongside.)
template <typename TV> GLenum Assemble(GLenum Mode, const std::vector<TV>& In, std::vector<TV>& Out) {
    // Out is emptied before In is read, so the two must not be the same vector.
    Out.clear();
    const bool polygons = Mode == GL_QUADS || Mode == GL_TRIANGLES;
    // The mode of the front faces decides for all polygons here.
    const GLenum polygonMode = S.PolygonMode[0];
    if (polygons && polygonMode != GL_FILL) {
        const size_t corners = Mode == GL_QUADS ? 4 : 3;
        // Stops at the last whole polygon, so left-over vertices are ignored as in OpenGL: 10
        // vertices of GL_QUADS are 2 quads.
        for (size_t p = 0; p + corners <= In.size(); p += corners) {
            if (polygonMode == GL_POINT) {
                for (size_t i = 0; i < corners; ++i)
                    Out.push_back(In[p + i]);
                continue;
            }
            for (size_t i = 0; i < corners; ++i) {
                // Each corner with the next one, the last with the first: a triangle a b c becomes
                // ab, bc, ca. A quad gives its four sides and no diagonal, which is why this is
                // done before quads are split.
                Out.push_back(In[p + i]);
                Out.push_back(In[p + (i + 1) % corners]);
            }
        }
        return polygonMode == GL_POINT ? GL_POINTS : GL_LINES;
    }
    if (Mode == GL_QUADS) {
        for (size_t q = 0; q + 4 <= In.size(); q += 4) {
            // A quad 0 1 2 3 becomes 0 1 2 and 0 2 3, both turning the same way as the quad, so
            // culling treats them alike. QuadIndices uses the same split.
            Out.push_back(In[q]), Out.push_back(In[q + 1]), Out.push_back(In[q + 2]);
            Out.push_back(In[q]), Out.push_back(In[q + 2]), Out.push_back(In[q + 3]);
        }
        return GL_TRIANGLES;
    }
    // All other primitives go on as they are, in their own mode.
    Out = In;
    return Mode;
}

// Calls the driver only when the switch really changes. Locations must stay below 32, the number
// of bits in the record.
void SetAttribArray(GLuint Location, bool On) {
    const GLuint bit = 1u << Location;
    if (On && !(S.EnabledAttribs & bit)) Es.EnableVertexAttribArray(Location);
    if (!On && (S.EnabledAttribs & bit)) Es.DisableVertexAttribArray(Location);
    S.EnabledAttribs = On ? S.EnabledAttribs | bit : S.EnabledAttribs & ~bit;
}

// Scratch memory kept between draws so that it is not allocated anew each time. Its contents are
// valid only until the next Assemble into it.
std::vector<TVertex> Assembled;
std::vector<GLint> AssembledIndices;

// Draws assembled triangles, lines or points with the program of the present state; a game's
// arrays, when Indices gives the array vertex each one came from.
void Submit(GLenum Mode, const std::vector<TVertex>& Vertices, const std::vector<GLint>* Indices = nullptr);

void Draw(GLenum Mode, const std::vector<TVertex>& Vertices, const std::vector<GLint>* Indices = nullptr) {
    // With no context there is nothing to draw on. Feedback also ends here when the backend has
    // not been started.
    if (Vertices.empty() || !S.Started) return;
    if (S.RenderMode == GL_FEEDBACK) {
        // Polygons in line or point mode are fed back as their edges or corners, each polygon's
        // first edge with the reset token.
        const bool polygons = Mode == GL_QUADS || Mode == GL_TRIANGLES;
        const size_t polygonCorners = Mode == GL_QUADS ? 4 : 3;
        // Filled polygons are fed back whole, a quad with its four corners. They must not be
        // split, as the game expects the polygons it drew.
        const bool asIs = !polygons || S.PolygonMode[0] == GL_FILL;
        const GLenum mode = asIs ? Mode : Assemble(Mode, Vertices, Assembled);
        const std::vector<TVertex>& v = asIs ? Vertices : Assembled;
        // How many vertices follow one token, which depends on the mode after assembly.
        const size_t corners = mode == GL_QUADS ? 4 : mode == GL_TRIANGLES ? 3 : mode == GL_LINES ? 2 : 1;
        for (size_t p = 0, n = 0; p + corners <= v.size(); p += corners, ++n) {
            if (corners >= 3) {
                // A polygon is written as the token, the number of corners, then the corners. A
                // quad in GL_2D takes 2 + 4 * 2 = 10 values.
                FeedbackToken(float(GL_POLYGON_TOKEN));
                FeedbackToken(float(corners));
            } else if (corners == 2) {
                // The reset token tells the game that a new outline begins. For a quad in line
                // mode edges 0, 4, 8 and so on carry it; separate lines always do.
                const bool first = !polygons || n % polygonCorners == 0;
                FeedbackToken(first ? float(GL_LINE_RESET_TOKEN) : float(GL_LINE_TOKEN));
            } else {
                FeedbackToken(float(GL_POINT_TOKEN));
            }
            for (size_t i = 0; i < corners; ++i)
                FeedbackVertex(v[p + i]);
        }
        return;
    }
    const GLenum mode = Assemble(Mode, Vertices, Assembled);
    // The index list goes through the same assembly as the vertices, so entry n of one still
    // belongs to entry n of the other after quads are split.
    if (Indices) Assemble(Mode, *Indices, AssembledIndices);
    Submit(mode, Assembled, Indices ? &AssembledIndices : nullptr);
}

// Immediate-mode primitives waiting to be drawn as one: consecutive glBegin/glEnd pairs that
// assemble into the same kind of primitive under the same state. Every call of the layer other
// than the current values' and glBegin/glEnd draws them first (DrawBatch), so that they see the
// state they were given under.
std::vector<TVertex> Batch;
// The kind of primitive all vertices in Batch have. It is only meaningful while Batch is not
// empty.
GLenum BatchMode = 0;

// Draws what is waiting and empties the list. It must come before a change of state and before any
// other draw, or the waiting primitives would show the new state or appear in the wrong order.
// With nothing waiting it costs one test.
void DrawBatch() {
    if (Batch.empty()) return;
    // The vertices were assembled at glEnd, so they go straight to Submit. Draw would split or
    // outline them a second time.
    Submit(BatchMode, Batch);
    Batch.clear();
}

// Makes the game's program or the one of the present state current, with its uniforms.
bool UseStateProgram() {
    // A game's program takes the place of the fixed pipeline entirely; the generated programs are
    // used only when the game has none in use.
    if (!S.GameProgram) return UsePipeline();
    // Must come before the uniforms are fed, since they go to the program in use.
    UseProgram(S.GameProgram);
    FeedGameProgram();
    return true;
}

// Whether the draw feeds attribute location A: a game's program may have given a location the
// backend's inputs leave unused to an attribute of its own, whose value then comes from VFP's setters.
bool AttribUsed(GLuint A) {
    // Without a game's program every input of the backend is used. With one, a location counts
    // only if the program has the backend's own attribute there.
    return !S.GameProgram || GameLocationsOf(S.GameProgram).Attributes[A] == GLint(A);
}

// The game's array that feeds location L in this draw, or null: the game's program is current, the
// array enabled, and L not one of the backend's inputs that the program reads.
const TGameArray* GameArrayAt(GLuint L) {
    // The shift binds before the bitwise and, so this tests the bit of location L. The backend's
    // inputs win over a game's array at the same location.
    if (!S.GameProgram || !(S.GameArraysOn >> L & 1) || (L < AttrCount && AttribUsed(L))) return nullptr;
    return &S.GameArrays[L];
}

// Draws ask this to find out whether the index of each gathered vertex must be remembered too,
// which is wasted work otherwise.
bool GameArraysInUse() { return S.GameProgram && S.GameArraysOn; }

// The bytes of all gathered arrays for one draw, kept between draws to reuse the memory.
std::vector<uint8_t> GameGathered;

enum class TGameFeed : uint8_t { None, Direct, Gathered };

// Gives each location that is not the backend's input in this draw what it reads: the game's array
// from vertex First on (Direct), the game's arrays' vertices that Indices names gathered into the
// side stream (Gathered), or its current value (glVertexAttrib*): the array off.
void FeedGameArrays(TGameFeed Feed, GLint First, const std::vector<GLint>* Indices) {
    // Without a game's program there is one reason left to go on: arrays above the backend's
    // inputs that an earlier program left on and that have to be switched off now.
    if (!S.GameProgram && !(S.EnabledAttribs >> AttrCount)) return;
    size_t offsets[MaxGameAttribs] = {};
    if (Feed == TGameFeed::Gathered) {
        GameGathered.clear();
        // First pass: copies the data and remembers where each array begins. The pointers are set
        // in the second loop, after the whole stream has been uploaded.
        for (GLuint l = 0; l < S.MaxAttribs; ++l) {
            const TGameArray* g = GameArrayAt(l);
            if (!g) continue;
            size_t available = 0;
            const uint8_t* base = ArrayBase(*g, available);
            const size_t bytes = size_t(TypeBytes(g->Type)) * size_t(g->Size);
            const size_t stride = g->Stride ? size_t(g->Stride) : bytes;
            // Each array's vertices one after the other, tightly; a vertex past the array's end reads 0.
            offsets[l] = GameGathered.size();
            // Two arrays for 6 vertices, one of 3 floats and one of 4 bytes, take 72 and 24 bytes;
            // the second therefore starts at offset 72. The resize may move the memory, so out is
            // taken afterwards.
            GameGathered.resize(offsets[l] + Indices->size() * bytes, 0);
            uint8_t* out = GameGathered.data() + offsets[l];
            for (size_t v = 0; v < Indices->size(); ++v, out += bytes) {
                const size_t at = size_t((*Indices)[v]) * stride;
                // A vertex that cannot be read keeps the zeros from the resize, and the following
                // vertices still land in their own places.
                if (base && (*Indices)[v] >= 0 && at + bytes <= available) std::memcpy(out, base + at, bytes);
            }
        }
        if (!GameGathered.empty()) {
            if (!S.GameStream) Es.GenBuffers(1, &S.GameStream);
            // This buffer stays bound while the second loop sets its pointers, and
            // glVertexAttribPointer ties an array to the buffer bound at that moment.
            Es.BindBuffer(GL_ARRAY_BUFFER, S.GameStream);
            Es.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(GameGathered.size()), GameGathered.data(),
                          GL_STREAM_DRAW);
        }
    }
    for (GLuint l = 0; l < S.MaxAttribs; ++l) {
        // Values given vertex by vertex inside glBegin have their own array (EndWithGenericValues).
        if ((l < AttrCount && AttribUsed(l)) || (S.GenericArrays >> l & 1)) continue;
        const TGameArray* g = Feed == TGameFeed::None ? nullptr : GameArrayAt(l);
        // A location without an array is switched off, and the shader then reads the current value
        // that glVertexAttrib set.
        SetAttribArray(l, g != nullptr);
        if (!g) continue;
        if (Feed == TGameFeed::Gathered) {
            // The stride is 0 because the gathered values are tight, whatever stride the game's
            // own array has.
            Es.VertexAttribPointer(l, g->Size, g->Type, g->Normalized, 0,
                                   reinterpret_cast<const void*>(offsets[l]));
            continue;
        }
        const size_t stride = g->Stride ? size_t(g->Stride) : size_t(TypeBytes(g->Type)) * size_t(g->Size);
        // A buffer of 0 is right for an array in client memory: ES 2 then takes the pointer as an
        // address.
        Es.BindBuffer(GL_ARRAY_BUFFER, g->Buffer);
        Es.VertexAttribPointer(
            l, g->Size, g->Type, g->Normalized, g->Stride,
            reinterpret_cast<const void*>(reinterpret_cast<size_t>(g->Pointer) + size_t(First) * stride));
    }
}

// llvmpipe bins a frame's draws and fills their pixels on its threads only when the frame is
// flushed, at the swap: the threads wait while the frame is built, and the main thread waits while
// they fill it. A frame is handed over in parts instead, each a third of the vertices that the
// previous frame drew (and at least MinPart), so the threads fill one part's pixels while the
// next is built and only the last part is left at the swap. More parts cost more than they save:
// each one the driver sets up and the threads take up anew.
constexpr size_t MinPart = 16384;
// Reset by every flush, while FrameVertices runs on to the end of the frame.
size_t PartVertices = 0;  ///< drawn since the last flush, the layer's or the game's
size_t FrameVertices = 0; ///< drawn since the game's last glFlush or glFinish
size_t LastFrameVertices = 0;

// Called after each draw with the vertices or indices it used. If the last frame had 90000, the
// driver is flushed each time 30000 have been added; a frame of 9000 stays below MinPart and is
// not flushed here at all.
void Drawn(size_t Vertices) {
    PartVertices += Vertices;
    FrameVertices += Vertices;
    if (PartVertices >= std::max(MinPart, LastFrameVertices / 3)) {
        Es.Flush();
        PartVertices = 0;
    }
}

// The game flushed: its frame ends here (the swap flushes), and the next one's parts are sized by it.
void FrameFlushed() {
    // The length of this frame has to be saved before the counters are cleared. If it were lost,
    // the next frame would be cut into parts of the smallest size.
    LastFrameVertices = FrameVertices;
    FrameVertices = PartVertices = 0;
}

void Submit(GLenum Mode, const std::vector<TVertex>& Vertices, const std::vector<GLint>* Indices) {
    // The program comes first because AttribUsed and the game's arrays below depend on which one
    // is in use and on its locations.
    if (Vertices.empty() || !UseStateProgram()) return;
    Es.BindBuffer(GL_ARRAY_BUFFER, S.Stream);
    // Replaces the whole contents at every draw, so the driver can hand out new memory and need
    // not wait for earlier draws that still read the old.
    Es.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(Vertices.size() * sizeof(TVertex)), Vertices.data(),
                  GL_STREAM_DRAW);
    const GLsizei stride = sizeof(TVertex);
    // In the order of the attribute locations, the same order as the arrays in EnabledArrays. With
    // 4 byte floats these are 0, 16, 28, 44 and 52.
    static const size_t offsets[AttrCount] = {offsetof(TVertex, Position), offsetof(TVertex, Normal),
                                              offsetof(TVertex, Color), offsetof(TVertex, Tex),
                                              offsetof(TVertex, Tex) + 2 * sizeof(float)};
    static const GLint sizes[AttrCount] = {4, 3, 4, 2, 2};
    for (GLuint a = 0; a < AttrCount; ++a) {
        // This location already reads the values given inside glBegin, set up by
        // EndWithGenericValues just before.
        if (S.GenericArrays & (1u << a)) continue;
        const bool used = AttribUsed(a);
        // An input that the game's program does not read is switched off, so that its location is
        // free for an attribute of the program's own.
        SetAttribArray(a, used);
        if (used)
            Es.VertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride,
                                   reinterpret_cast<const void*>(offsets[a]));
    }
    // Has to come after the loop above: it may bind other buffers, and the pointers set before
    // keep the stream they were given with.
    FeedGameArrays(Indices ? TGameFeed::Gathered : TGameFeed::None, 0, Indices);
    // The driver's texture bindings are S.Bound already: every call that changes one binds it.
    Es.DrawArrays(Mode, 0, GLsizei(Vertices.size()));
    Drawn(Vertices.size());
}

// ---- buffer objects drawn by the driver ---------------------------------------------------

// The enabled arrays in the order of the attribute locations, null where an array is off.
std::array<const TArray*, AttrCount> EnabledArrays() {
    std::array<const TArray*, AttrCount> a{};
    // The order has to be that of the attribute locations, since the index in this list is used as
    // the location by PointAtBuffers.
    const TArray* all[AttrCount] = {&S.Vertex, &S.NormalArray, &S.ColorArray, &S.TexArray[0], &S.TexArray[1]};
    for (GLuint i = 0; i < AttrCount; ++i)
        if (all[i]->Enabled) a[i] = all[i];
    return a;
}

// Whether the driver can draw vertices 0 .. Last of the enabled arrays from their buffer objects
// as the CPU path would read them: every array in a buffer, of floats (colours also of bytes),
// with vertex Last inside its buffer.
bool DriverReads(GLint Last) {
    // Outlines, points and feedback need the vertices on the CPU, and without a position array
    // there is nothing for the driver to draw.
    if (!S.Vertex.Enabled || Last < 0 || S.PolygonMode[0] != GL_FILL || S.RenderMode != GL_RENDER)
        return false;
    const auto arrays = EnabledArrays();
    for (GLuint i = 0; i < AttrCount; ++i) {
        const TArray* a = arrays[i];
        if (!a) continue;
        // Other types go the CPU way, where Component turns them into floats. Bytes are taken for
        // colours only, where both ways scale them to 0..1.
        if (!a->Buffer || !(a->Type == GL_FLOAT || (i == AttrColor && a->Type == GL_UNSIGNED_BYTE)))
            return false;
        auto found = S.Buffers.find(a->Buffer);
        if (found == S.Buffers.end()) return false;
        const size_t bytes = size_t(TypeBytes(a->Type)) * size_t(a->Size);
        const size_t stride = a->Stride ? size_t(a->Stride) : bytes;
        // The end of the last vertex has to lie inside the buffer. With 120 bytes of 3 tight
        // floats vertex 9 ends at 9 * 12 + 12 = 120 and passes, vertex 10 does not. On failure the
        // CPU path draws, which checks every vertex.
        if (reinterpret_cast<size_t>(a->Pointer) + size_t(Last) * stride + bytes > found->second.size())
            return false;
    }
    // A game's array in client memory is read where it is, as the driver reads it; one in a buffer
    // must hold vertex Last.
    for (GLuint l = 0; GameArraysInUse() && l < S.MaxAttribs; ++l) {
        const TGameArray* g = GameArrayAt(l);
        // Arrays without a buffer are passed over, as their length is unknown.
        if (!g || !g->Buffer) continue;
        auto found = S.Buffers.find(g->Buffer);
        const size_t bytes = size_t(TypeBytes(g->Type)) * size_t(g->Size);
        const size_t stride = g->Stride ? size_t(g->Stride) : bytes;
        if (found == S.Buffers.end() ||
            reinterpret_cast<size_t>(g->Pointer) + size_t(Last) * stride + bytes > found->second.size())
            return false;
    }
    return true;
}

// Points the attributes at the enabled arrays' buffers, vertex First first, and gives the
// others the current values; then makes the state's program current.
bool PointAtBuffers(GLint First) {
    if (!UseStateProgram()) return false;
    const auto arrays = EnabledArrays();
    for (GLuint i = 0; i < AttrCount; ++i) {
        // Locations not read by the game's program are left to FeedGameArrays at the end, which
        // feeds or switches off exactly those.
        if (!AttribUsed(i)) continue;
        const TArray* a = arrays[i];
        // Switched off for a missing array, so that the constant set below is what the shader
        // reads for all vertices.
        SetAttribArray(i, a != nullptr);
        if (!a) {
            // The components that a value lacks stay 0, 0, 1: a texture coordinate of two floats
            // is sent as (s, t, 0, 1).
            float v[4] = {0, 0, 0, 1};
            if (i == AttrNormal) std::memcpy(v, S.Normal, sizeof(S.Normal));
            if (i == AttrColor) std::memcpy(v, S.Color, sizeof(S.Color));
            if (i >= AttrTex0) std::memcpy(v, S.Tex[i - AttrTex0], sizeof(S.Tex[0]));
            Es.VertexAttrib4fv(i, v);
            continue;
        }
        const size_t stride = a->Stride ? size_t(a->Stride) : size_t(TypeBytes(a->Type)) * size_t(a->Size);
        Es.BindBuffer(GL_ARRAY_BUFFER, a->Buffer);
        Es.VertexAttribPointer(
            i, a->Size, a->Type, a->Type == GL_UNSIGNED_BYTE ? GL_TRUE : GL_FALSE, GLsizei(a->Stride),
            reinterpret_cast<const void*>(reinterpret_cast<size_t>(a->Pointer) + size_t(First) * stride));
    }
    FeedGameArrays(TGameFeed::Direct, First, nullptr);
    return true;
}

// The driver knows the modes from GL_POINTS to GL_TRIANGLE_FAN, which are numbered 0 to 6. Quads
// are let through too, as the callers turn them into triangles.
bool DriverMode(GLenum Mode) { return Mode == GL_QUADS || Mode <= GL_TRIANGLE_FAN; }

// Draws Count vertices from First of arrays in buffer objects; false when the CPU path must.
bool DrawArraysFromBuffers(GLenum Mode, GLint First, GLsizei Count) {
    // The last vertex read is First + Count - 1: from 4 with 8 vertices it is 11. If any test
    // fails, nothing has been changed and the CPU path can start afresh.
    if (!DriverMode(Mode) || First < 0 || Count <= 0 || !DriverReads(First + Count - 1)) return false;
    if (Mode != GL_QUADS) {
        // Returns true although nothing was drawn: there is no program for this state, and the CPU
        // path would fail for the same reason.
        if (!PointAtBuffers(0)) return true;
        // The arrays are pointed at vertex 0 here because glDrawArrays takes the first vertex
        // itself.
        Es.DrawArrays(Mode, First, Count);
        Drawn(size_t(Count));
        return true;
    }
    const size_t quads = size_t(Count) / 4;
    // Fewer than four vertices make no quad. The draw is finished, so the answer is true.
    if (!quads) return true;
    // A 16-bit index reaches vertex 65535, which is enough for 16384 quads. A larger draw without
    // 32-bit indices goes to the CPU path, which needs no indices.
    if (!S.UintIndices && quads * 4 > 65536) return false;
    if (quads > S.QuadIndexQuads) {
        // Kept for the most quads drawn so far: every quads draw after takes its indices as they are.
        std::vector<uint32_t> wide;
        // Only one of the two lists is filled, depending on what the driver can draw, and the
        // upload below chooses by the same flag.
        std::vector<uint16_t> narrow;
        for (uint32_t q = 0; q < quads; ++q)
            for (uint32_t corner : {0u, 1u, 2u, 0u, 2u, 3u})
                S.UintIndices ? wide.push_back(4 * q + corner) : narrow.push_back(uint16_t(4 * q + corner));
        if (!S.QuadIndices) Es.GenBuffers(1, &S.QuadIndices);
        Es.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, S.QuadIndices);
        Es.BufferData(GL_ELEMENT_ARRAY_BUFFER,
                      GLsizeiptr(S.UintIndices ? wide.size() * 4 : narrow.size() * 2),
                      S.UintIndices ? static_cast<const void*>(wide.data()) : narrow.data(), GL_STATIC_DRAW);
        // Remembered after the upload, so a smaller draw skips this block. The buffer is always
        // rebuilt from quad 0 on, never extended.
        S.QuadIndexQuads = quads;
    }
    // Here the arrays start at First, since the shared indices count from 0 and ES 2 has no base
    // vertex to add to them.
    if (!PointAtBuffers(First)) return true;
    // Bound again even if it was just filled: in most draws the block above is skipped, and
    // another draw may have bound its own indices since.
    Es.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, S.QuadIndices);
    Es.DrawElements(GL_TRIANGLES, GLsizei(quads * 6), S.UintIndices ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                    nullptr);
    Drawn(quads * 6);
    return true;
}

uint32_t IndexAt(GLenum Type, const uint8_t* Base, size_t I) {
    if (Type == GL_UNSIGNED_BYTE) return Base[I];
    if (Type == GL_UNSIGNED_SHORT) {
        uint16_t v;
        std::memcpy(&v, Base + 2 * I, 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, Base + 4 * I, 4);
    return v;
}

// Draws Count indices from Base (Offset into the bound element buffer, when one is) of arrays
// in buffer objects; false when the CPU path must.
bool DrawElementsFromBuffers(GLenum Mode, GLsizei Count, GLenum Type, const uint8_t* Base, size_t Offset) {
    // Base must hold Count indices; the caller has checked that against the element buffer. The
    // test of the position buffer is a quick way out before the indices are scanned.
    if (!DriverMode(Mode) || Count <= 0 || !S.Vertex.Enabled || !S.Vertex.Buffer) return false;
    if (Type != GL_UNSIGNED_BYTE && Type != GL_UNSIGNED_SHORT && Type != GL_UNSIGNED_INT) return false;
    // A range of an element buffer is read for its largest index once, not at every draw.
    uint32_t* kept = nullptr;
    if (S.ElementBuffer) {
        auto& ranges = S.LastIndices[S.ElementBuffer];
        // UINT32_MAX marks a range that has not been scanned. A real index of that size would be
        // refused below anyway, so the mark cannot be mistaken for one.
        const auto range = ranges.try_emplace({Offset, Count, Type}, UINT32_MAX);
        // The pointer into the map stays valid until the end, since nothing is added to it or
        // erased from it in this function.
        kept = &range.first->second;
    }
    uint32_t last = kept ? *kept : UINT32_MAX;
    if (last == UINT32_MAX) {
        last = 0;
        // The scan finds out how far into the arrays the draw reaches, because DriverReads has to
        // check the buffers against the highest vertex.
        for (size_t i = 0; i < size_t(Count); ++i)
            last = std::max(last, IndexAt(Type, Base, i));
        if (kept) *kept = last;
    }
    // DriverReads takes a signed index, so anything above its range is turned away before the
    // conversion could make it negative.
    if (last > uint32_t(INT32_MAX) || !DriverReads(GLint(last))) return false;
    // The element buffer can be used as it is only if the driver knows both the mode and the index
    // type.
    const bool direct = S.ElementBuffer && Mode != GL_QUADS && (Type != GL_UNSIGNED_INT || S.UintIndices);
    // Decided by the indices in use and not by their type: 32-bit indices that stay below 65536
    // can be sent as 16-bit ones to a driver that has no others.
    const bool wide = last > 65535;
    if (!direct && wide && !S.UintIndices) return false;
    if (!PointAtBuffers(0)) return true;
    if (direct) {
        Es.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, S.ElementBuffer);
        // Offset is a position in the bound element buffer and not an address, which is how OpenGL
        // takes it while a buffer is bound.
        Es.DrawElements(Mode, Count, Type, reinterpret_cast<const void*>(Offset));
        Drawn(size_t(Count));
        return true;
    }
    // Quads, or indices in client memory: made into triangles' indices on the CPU.
    std::vector<uint32_t> indices;
    const size_t quads = size_t(Count) / 4;
    if (Mode == GL_QUADS) {
        for (size_t q = 0; q < quads; ++q)
            for (size_t corner : {0, 1, 2, 0, 2, 3})
                indices.push_back(IndexAt(Type, Base, 4 * q + corner));
    } else {
        for (size_t i = 0; i < size_t(Count); ++i)
            indices.push_back(IndexAt(Type, Base, i));
    }
    // Can only happen for quads, when fewer than four indices were given.
    if (indices.empty()) return true;
    std::vector<uint16_t> narrow;
    // Every value fits into 16 bits here, because wide is false only when the largest is at most
    // 65535.
    if (!wide) narrow.assign(indices.begin(), indices.end());
    if (!S.StreamIndices) Es.GenBuffers(1, &S.StreamIndices);
    Es.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, S.StreamIndices);
    // The buffer is filled anew for each draw, and the upload's size and pointer follow the same
    // flag as the index type in the draw.
    Es.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(wide ? indices.size() * 4 : narrow.size() * 2),
                  wide ? static_cast<const void*>(indices.data()) : narrow.data(), GL_STREAM_DRAW);
    Es.DrawElements(Mode == GL_QUADS ? GL_TRIANGLES : Mode, GLsizei(indices.size()),
                    wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr);
    Drawn(indices.size());
    return true;
}

// Separate from Assembled on purpose: Draw reads this one while it writes the other.
std::vector<TVertex> Gathered;
std::vector<GLint> GatheredIndices; ///< each gathered vertex's index, while a game's arrays are in use

void DrawArraysRange(GLenum Mode, GLint First, GLsizei Count) {
    // The way without copying is tried first. When it refuses, each vertex is built on the CPU,
    // which works for every array type and mode.
    if (S.Started && DrawArraysFromBuffers(Mode, First, Count)) return;
    const bool game = GameArraysInUse();
    Gathered.clear();
    GatheredIndices.clear();
    // Saves repeated growth for large draws; a negative count reserves nothing, and the loop below
    // does not run.
    Gathered.reserve(size_t(std::max(Count, 0)));
    for (GLint i = First; i < First + Count; ++i) {
        // Fetches from each enabled array and fills the rest from the current values, so the
        // result looks like a vertex given in glBegin.
        Gathered.push_back(ArrayVertex(i));
        if (game) GatheredIndices.push_back(i);
    }
    Draw(Mode, Gathered, game ? &GatheredIndices : nullptr);
}

// ---- enables ------------------------------------------------------------------------------

bool* EnableFlag(GLenum Cap) {
    // The one place that ties an enum to its flag. glEnable, glDisable, glIsEnabled and the
    // queries all use it, so a capability added here works in all of them.
    TEnables& e = S.Enables;
    switch (Cap) {
    case GL_LIGHTING: return &e.Lighting;
    case GL_COLOR_MATERIAL: return &e.ColorMaterial;
    case GL_ALPHA_TEST: return &e.AlphaTest;
    case GL_BLEND: return &e.Blend;
    case GL_DEPTH_TEST: return &e.DepthTest;
    case GL_CULL_FACE: return &e.CullFace;
    case GL_FOG: return &e.Fog;
    case GL_NORMALIZE: return &e.Normalize;
    case GL_SCISSOR_TEST: return &e.Scissor;
    case GL_LINE_SMOOTH: return &e.LineSmooth;
    // Depends on the active unit at the time of the call, so the pointer must be used at once and
    // not kept.
    case GL_TEXTURE_2D: return &e.Texture[S.ActiveUnit];
    default:
        // The light enums are consecutive, so the distance from GL_LIGHT0 is the index. Everything
        // else gives null, which callers report or pass on to the driver.
        if (Cap >= GL_LIGHT0 && Cap < GL_LIGHT0 + MaxLights) return &e.Light[Cap - GL_LIGHT0];
        return nullptr;
    }
}

// The driver's own part of the enables.
void ApplyDriverEnables() {
    // Only the capabilities ES itself has are sent. The flags in S are complete without a driver,
    // so calls before the start do no harm.
    if (!S.Started) return;
    const auto set = [](GLenum Cap, bool On) { On ? Es.Enable(Cap) : Es.Disable(Cap); };
    set(GL_BLEND, S.Enables.Blend);
    set(GL_DEPTH_TEST, S.Enables.DepthTest);
    set(GL_CULL_FACE, S.Enables.CullFace);
    set(GL_SCISSOR_TEST, S.Enables.Scissor);
}

// Copies the current colour into ambient and diffuse of both faces. It has to run when the colour
// changes and when the feature is switched on, so that glGetMaterial gives the right answer.
void ColorMaterialNow() {
    if (!S.Enables.ColorMaterial) return;
    std::memcpy(S.Lighting.Front.Ambient, S.Color, sizeof(S.Color));
    std::memcpy(S.Lighting.Front.Diffuse, S.Color, sizeof(S.Color));
    std::memcpy(S.Lighting.Back.Ambient, S.Color, sizeof(S.Color));
    std::memcpy(S.Lighting.Back.Diffuse, S.Color, sizeof(S.Color));
}

// Common end of all glColor calls. It does not draw the batch first, because each waiting vertex
// carries its own colour already.
void SetColor(float R, float G, float B, float A) {
    S.Color[0] = R, S.Color[1] = G, S.Color[2] = B, S.Color[3] = A;
    ColorMaterialNow();
}

// ---- queries ------------------------------------------------------------------------------

// The state a query names, as floats; false for a name the driver answers.
bool Query(GLenum Name, std::vector<double>& Out) {
    // Everything is collected as doubles, which hold each enum, 32-bit integer and float exactly;
    // QueryInto converts to the type the game asked for.
    const auto put = [&Out](std::initializer_list<double> V) { Out.assign(V.begin(), V.end()); };
    const auto matrix = [&Out](const TMatrix& M) { Out.assign(M.begin(), M.end()); };
    const auto color = [&Out](const float* C) { Out.assign(C, C + 4); };
    switch (Name) {
    case GL_MODELVIEW_MATRIX: matrix(S.ModelView.back()); return true;
    case GL_PROJECTION_MATRIX: matrix(S.Projection.back()); return true;
    // The depth includes the matrix at the bottom, so a fresh stack answers 1 and not 0.
    case GL_MODELVIEW_STACK_DEPTH: put({double(S.ModelView.size())}); return true;
    case GL_MATRIX_MODE: put({double(S.MatrixMode)}); return true;
    case GL_VIEWPORT: Out.assign(S.Viewport, S.Viewport + 4); return true;
    case GL_CURRENT_COLOR: color(S.Color); return true;
    case GL_CURRENT_NORMAL: Out.assign(S.Normal, S.Normal + 3); return true;
    // Two coordinates are stored per unit; r and q are answered with their defaults 0 and 1.
    case GL_CURRENT_TEXTURE_COORDS: put({S.Tex[S.ActiveUnit][0], S.Tex[S.ActiveUnit][1], 0, 1}); return true;
    case GL_COLOR_CLEAR_VALUE: color(S.ClearColor); return true;
    case GL_BLEND_SRC: put({double(S.BlendSrc)}); return true;
    case GL_BLEND_DST: put({double(S.BlendDst)}); return true;
    case GL_DEPTH_FUNC: put({double(S.DepthFunc)}); return true;
    case GL_ALPHA_TEST_FUNC: put({double(S.AlphaFunc)}); return true;
    case GL_ALPHA_TEST_REF: put({double(S.AlphaRef)}); return true;
    case GL_FOG_MODE: put({double(S.FogMode)}); return true;
    case GL_FOG_START: put({double(S.FogStart)}); return true;
    case GL_FOG_END: put({double(S.FogEnd)}); return true;
    case GL_FOG_COLOR: color(S.FogColor); return true;
    case GL_FOG_HINT:
    case GL_PERSPECTIVE_CORRECTION_HINT:
    case GL_LINE_SMOOTH_HINT: {
        auto found = S.Hints.find(Name);
        // A hint that the game never set reads as GL_DONT_CARE, OpenGL's starting value.
        put({double(found == S.Hints.end() ? GL_DONT_CARE : found->second)});
        return true;
    }
    case GL_LIGHT_MODEL_AMBIENT: color(S.Lighting.ModelAmbient); return true;
    case GL_LIGHT_MODEL_TWO_SIDE: put({double(S.Lighting.TwoSide)}); return true;
    case GL_TEXTURE_BINDING_2D: put({double(S.Bound[S.ActiveUnit])}); return true;
    case GL_ACTIVE_TEXTURE: put({double(GL_TEXTURE0 + S.ActiveUnit)}); return true;
    case GL_CLIENT_ACTIVE_TEXTURE: put({double(GL_TEXTURE0 + S.ClientUnit)}); return true;
    case GL_MAX_TEXTURE_UNITS: put({double(Units)}); return true;
    case GL_ARRAY_BUFFER_BINDING: put({double(S.ArrayBuffer)}); return true;
    case GL_ELEMENT_ARRAY_BUFFER_BINDING: put({double(S.ElementBuffer)}); return true;
    case GL_CURRENT_PROGRAM: put({double(S.GameProgram)}); return true;
    case GL_LIST_INDEX: put({double(S.ListBuilding)}); return true;
    case GL_LIST_BASE: put({double(S.ListBase)}); return true;
    case GL_ATTRIB_STACK_DEPTH: put({double(S.AttribStack.size())}); return true;
    case GL_POLYGON_MODE: put({double(S.PolygonMode[0]), double(S.PolygonMode[1])}); return true;
    case GL_LINE_WIDTH: put({double(S.LineWidth)}); return true;
    case GL_PACK_ALIGNMENT: put({double(S.PackAlignment)}); return true;
    case GL_UNPACK_ALIGNMENT: put({double(S.UnpackAlignment)}); return true;
    case GL_MAX_MODELVIEW_STACK_DEPTH:
    // The same 32 that OrvexGlPushMatrix allows; the two have to be changed together, or a game
    // that trusts this number would meet an overflow.
    case GL_MAX_PROJECTION_STACK_DEPTH: put({32}); return true;
    default: {
        // Names of capabilities may be queried like values and give 0 or 1. This comes last, and
        // what is not known here either goes to the driver.
        bool* flag = EnableFlag(Name);
        if (flag) {
            put({double(*flag)});
            return true;
        }
        return false;
    }
    }
}

// Params must have room for as many values as the query yields, up to 16 for a matrix.
template <typename T> void QueryInto(GLenum Name, T* Params, bool Integer) {
    std::vector<double> values;
    if (Query(Name, values)) {
        const bool colorLike = Name == GL_CURRENT_COLOR || Name == GL_COLOR_CLEAR_VALUE ||
                               Name == GL_FOG_COLOR || Name == GL_LIGHT_MODEL_AMBIENT;
        for (size_t i = 0; i < values.size(); ++i) {
            double v = values[i];
            // Colours read as integers map [0, 1] onto the whole integer range, as OpenGL does.
            if (Integer && colorLike) v = std::round(v * 2147483647.0);
            Params[i] = Integer ? T(std::llround(v)) : T(v);
        }
        return;
    }
    // Without a driver the game's memory is left as it was.
    if (!S.Started) return;
    // The driver's answer, as many values as the query has.
    int count = 1;
    if (Name == GL_SCISSOR_BOX || Name == GL_COLOR_WRITEMASK) count = 4;
    if (Name == GL_MAX_VIEWPORT_DIMS || Name == GL_DEPTH_RANGE || Name == GL_ALIASED_LINE_WIDTH_RANGE)
        count = 2;
    if (Integer) {
        // The driver writes into a local array first, and only the number of values the game
        // expects is copied out.
        GLint v[16] = {};
        Es.GetIntegerv(Name, v);
        for (int i = 0; i < count; ++i)
            Params[i] = T(v[i]);
        return;
    }
    GLfloat v[16] = {};
    Es.GetFloatv(Name, v);
    for (int i = 0; i < count; ++i)
        Params[i] = T(v[i]);
}

// ---- the attribute stack ------------------------------------------------------------------

void ApplyViewport() {
    // The values in S are kept in either case, as feedback computes window coordinates from them.
    if (S.Started) Es.Viewport(S.Viewport[0], S.Viewport[1], S.Viewport[2], S.Viewport[3]);
}

// GL_TEXTURE_BIT's part of a pop: each unit's binding, enable and environment, the parameters of
// the textures bound at the push (a texture deleted since stays deleted), and the active unit.
void RestoreTextures(const TAttribFrame& Frame) {
    for (int u = 0; u < Units; ++u) {
        S.Enables.Texture[u] = Frame.Enables.Texture[u];
        S.TexEnv[u] = Frame.TexEnv[u];
        auto found = S.Textures.find(Frame.Bound[u]);
        // A texture deleted since the push has no record any more. Binding its name again would
        // create a new, empty texture, so the unit gets 0.
        S.Bound[u] = found == S.Textures.end() ? 0 : Frame.Bound[u];
        if (!S.Started) continue;
        // The loop moves the driver's active unit; it is put right by the last line of the
        // function. Without this call every binding would go to the same unit.
        Es.ActiveTexture(GL_TEXTURE0 + GLenum(u));
        Es.BindTexture(GL_TEXTURE_2D, S.Bound[u]);
        if (found == S.Textures.end() || !Frame.Samplers[u].Kept) continue;
        // Only what changed goes to the driver: anisotropy only where the game set it.
        TTexture& t = found->second;
        const TSampler& was = Frame.Samplers[u];
        const auto put = [](GLint& Now, GLint Was, GLenum Name) {
            if (Now == Was) return;
            Now = Was;
            // ES has no GL_CLAMP, so the driver gets the nearest mode it knows. The record keeps
            // GL_CLAMP, which is what the game expects to read back.
            Es.TexParameteri(GL_TEXTURE_2D, Name, Was == GL_CLAMP ? GL_CLAMP_TO_EDGE : Was);
        };
        put(t.MinFilter, was.MinFilter, GL_TEXTURE_MIN_FILTER);
        put(t.MagFilter, was.MagFilter, GL_TEXTURE_MAG_FILTER);
        put(t.WrapS, was.WrapS, GL_TEXTURE_WRAP_S);
        put(t.WrapT, was.WrapT, GL_TEXTURE_WRAP_T);
        if (t.Anisotropy != was.Anisotropy) {
            t.Anisotropy = was.Anisotropy;
            Es.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, was.Anisotropy);
        }
    }
    S.ActiveUnit = Frame.ActiveUnit;
    if (S.Started) Es.ActiveTexture(GL_TEXTURE0 + S.ActiveUnit);
}

// ---- the driver's objects -----------------------------------------------------------------

template <typename F> bool FetchEntry(F& Entry, const char* Name) {
    // Entry has the exact function type from the driver table, so the template makes the cast
    // match each function. Null means that the context lacks it.
    Entry = reinterpret_cast<F>(os::Sys().GLProcAddress(Name));
    return Entry != nullptr;
}

// ORVEX_GL_DISABLE hides what the backend provides, as it hides the driver's extensions for gl1.
bool HiddenByUser(const char* Name) {
    // The variable holds a list of extension names with white space between them. Whole words are
    // compared, so a name that is only the beginning of another does not hide it.
    const char* list = std::getenv("ORVEX_GL_DISABLE");
    if (!list) return false;
    std::istringstream words(list);
    std::string word;
    while (words >> word)
        if (word == Name) return true;
    return false;
}

// ---- shader objects of the game ----------------------------------------------------------

bool VertexShader(GLuint Shader) {
    GLint type = 0;
    // The driver is asked each time, so no table of shader types is kept. A name that is no shader
    // leaves type at 0 and counts as not a vertex shader.
    Es.GetShaderiv(Shader, GL_SHADER_TYPE, &type);
    return type == GL_VERTEX_SHADER;
}

} // namespace

// ============================================================================================
// The calls of <orvex/gl.h>
// ============================================================================================

extern "C" {

// ---- state ----------------------------------------------------------------------------------

void OrvexGlEnable(GLenum cap) {
    // Comes before the recording, because the waiting primitives were given before this call and
    // belong to the old state even when this call is only recorded.
    DrawBatch();
    ORVEX_RECORD(OrvexGlEnable(cap));
    bool* flag = EnableFlag(cap);
    if (!flag) {
        SetError(GL_INVALID_ENUM);
        return;
    }
    *flag = true;
    // The material follows the current colour from the moment of enabling and not only from the
    // next glColor on.
    if (cap == GL_COLOR_MATERIAL) ColorMaterialNow();
    // Sends the driver all its switches, changed or not, which keeps this function free of a list
    // of its own.
    ApplyDriverEnables();
}

void OrvexGlDisable(GLenum cap) {
    DrawBatch();
    ORVEX_RECORD(OrvexGlDisable(cap));
    bool* flag = EnableFlag(cap);
    if (!flag) {
        SetError(GL_INVALID_ENUM);
        return;
    }
    *flag = false;
    // The material keeps the last colour when GL_COLOR_MATERIAL is switched off, so nothing needs
    // to be undone.
    ApplyDriverEnables();
}

GLboolean OrvexGlIsEnabled(GLenum cap) {
    DrawBatch();
    switch (cap) {
    case GL_VERTEX_ARRAY: return S.Vertex.Enabled;
    case GL_NORMAL_ARRAY: return S.NormalArray.Enabled;
    case GL_COLOR_ARRAY: return S.ColorArray.Enabled;
    // Array flags follow the client's active unit, while GL_TEXTURE_2D below follows the server's;
    // the two are set by different calls.
    case GL_TEXTURE_COORD_ARRAY: return S.TexArray[S.ClientUnit].Enabled;
    default: break;
    }
    bool* flag = EnableFlag(cap);
    if (!flag) {
        SetError(GL_INVALID_ENUM);
        return GL_FALSE;
    }
    return *flag ? GL_TRUE : GL_FALSE;
}

void OrvexGlAlphaFunc(GLenum func, GLclampf ref) {
    DrawBatch();
    ORVEX_RECORD(OrvexGlAlphaFunc(func, ref));
    S.AlphaFunc = func;
    // Clamped as OpenGL does. The function is stored without a word to the driver, since ES 2 has
    // no alpha test and the program does it.
    S.AlphaRef = std::clamp(ref, 0.0f, 1.0f);
}

void OrvexGlBlendFunc(GLenum sfactor, GLenum dfactor) {
    DrawBatch();
    ORVEX_RECORD(OrvexGlBlendFunc(sfactor, dfactor));
    S.BlendSrc = sfactor, S.BlendDst = dfactor;
    // The factors are kept as well, because queries and the attribute stack need them.
    if (S.Started) Es.BlendFunc(sfactor, dfactor);
}

void OrvexGlDepthFunc(GLenum func) {
    DrawBatch();
    ORVEX_RECORD(OrvexGlDepthFunc(func));
    S.DepthFunc = func;
    if (S.Started) Es.DepthFunc(func);
}

void OrvexGlClear(GLbitfield mask) {
    DrawBatch();
    ORVEX_RECORD(OrvexGlClear(mask));
    // ES knows only these three buffers and rejects the whole call if another bit is set, so the
    // accumulation bit is taken out.
    if (S.Started) Es.Clear(mask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
}

void OrvexGlClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
    DrawBatch();
    S.ClearColor[0] = std::clamp(red, 0.0f, 1.0f), S.ClearColor[1] = std::clamp(green, 0.0f, 1.0f);
    S.ClearColor[2] = std::clamp(blue, 0.0f, 1.0f), S.ClearColor[3] = std::clamp(alpha, 0.0f, 1.0f);
    // The driver clamps for itself and ends with the same colour as the stored one.
    if (S.Started) Es.ClearColor(red, green, blue, alpha);
}

void OrvexGlHint(GLenum target, GLenum mode) {
    DrawBatch();
    // Only remembered for the queries. Nothing is sent to the driver.
    S.Hints[target] = mode;
}

void OrvexGlFinish() {
    DrawBatch();
    // Both glFinish and glFlush count as the end of a frame here, which sets the size of the parts
    // for the next one. The batch has to be drawn first so that its vertices still count for this
    // frame.
    FrameFlushed();
    if (S.Started) Es.Finish();
}

void OrvexGlFlush() {
    DrawBatch();
    FrameFlushed();
    if (S.Started) Es.Flush();
}

GLenum OrvexGlGetError() {
    DrawBatch();
    // The backend's own error is reported first and cleared. The driver's is asked for only when
    // there is none, so neither gets lost: the other one comes with the next call.
    GLenum error = S.Error;
    S.Error = GL_NO_ERROR;
    if (error == GL_NO_ERROR && S.Started) error = Es.GetError();
    return error;
}

const GLubyte* OrvexGlGetString(GLenum name) {
    DrawBatch();
    if (!S.Started) return nullptr;
    // The string is made in Start and begins with a desktop version number; the pointer remains
    // valid until the backend stops. Other names are answered by the driver.
    if (name == GL_VERSION) return reinterpret_cast<const GLubyte*>(S.Version.c_str());
    return Es.GetString(name);
}

void OrvexGlGetIntegerv(GLenum pname, GLint* params) {
    DrawBatch();
    QueryInto(pname, params, true);
}
void OrvexGlGetFloatv(GLenum pname, GLfloat* params) {
    DrawBatch();
    QueryInto(pname, params, false);
}
void OrvexGlGetDoublev(GLenum pname, GLdouble* params) {
    DrawBatch();
    QueryInto(pname, params, false);
}

void OrvexGlViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    DrawBatch();
    // Stored even before the start, and needed afterwards for feedback and for the queries.
    S.Viewport[0] = x, S.Viewport[1] = y, S.Viewport[2] = width, S.Viewport[3] = height;
    ApplyViewport();
}

void OrvexGlScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
    DrawBatch();
    S.Scissor[0] = x, S.Scissor[1] = y, S.Scissor[2] = width, S.Scissor[3] = height;
    if (S.Started) Es.Scissor(x, y, width, height);
}

void OrvexGlLineWidth(GLfloat width) {
    DrawBatch();
    S.LineWidth = width;
    if (S.Started) Es.LineWidth(width);
}

void OrvexGlPolygonMode(GLenum face, GLenum mode) {
    DrawBatch();
    // Each face has its own mode, and GL_FRONT_AND_BACK passes both tests. ES has no polygon mode,
    // so Assemble turns polygons into lines or points instead.
    if (face == GL_FRONT || face == GL_FRONT_AND_BACK) S.PolygonMode[0] = mode;
    if (face == GL_BACK || face == GL_FRONT_AND_BACK) S.PolygonMode[1] = mode;
}

void OrvexGlPixelStorei(GLenum pname, GLint param) {
    DrawBatch();
    // Neither alignment is handed to the driver. The backend converts the pixels itself with these
    // values and tells the driver the alignment of its own buffers.
    if (pname == GL_PACK_ALIGNMENT) S.PackAlignment = param;
    if (pname == GL_UNPACK_ALIGNMENT) S.UnpackAlignment = param;
}

void OrvexGlPushAttrib(GLbitfield mask) {
    DrawBatch();
    if (!CanPush(S.AttribStack, AttribStackDepth)) return;
    // All groups are copied whatever the mask says, which keeps the push simple; the mask decides
    // at the pop.
    TAttribFrame frame;
    frame.Mask = mask;
    frame.Enables = S.Enables;
    frame.Lighting = S.Lighting;
    frame.DepthFunc = S.DepthFunc;
    std::copy(S.Viewport, S.Viewport + 4, frame.Viewport);
    std::copy(S.Color, S.Color + 4, frame.Color);
    std::copy(S.Normal, S.Normal + 3, frame.Normal);
    std::memcpy(frame.Tex, S.Tex, sizeof(S.Tex));
    frame.AlphaFunc = S.AlphaFunc, frame.AlphaRef = S.AlphaRef;
    frame.BlendSrc = S.BlendSrc, frame.BlendDst = S.BlendDst;
    std::copy(S.ClearColor, S.ClearColor + 4, frame.ClearColor);
    std::copy(S.PolygonMode, S.PolygonMode + 2, frame.PolygonMode);
    frame.ActiveUnit = S.ActiveUnit;
    for (int u = 0; u < Units; ++u) {
        frame.Bound[u] = S.Bound[u], frame.TexEnv[u] = S.TexEnv[u];
        auto found = S.Textures.find(S.Bound[u]);
        // With no record there are no parameters to save, and Kept stays false so that the pop
        // does not touch them.
        if (found == S.Textures.end()) continue;
        const TTexture& t = found->second;
        frame.Samplers[u] = {t.MinFilter, t.MagFilter, t.WrapS, t.WrapT, t.Anisotropy, true};
    }
    S.AttribStack.push_back(frame);
}

void OrvexGlPopAttrib() {
    DrawBatch();
    if (!CanPop(S.AttribStack)) return;
    // A copy and not a reference, as the next line destroys the stack's own frame.
    const TAttribFrame frame = S.AttribStack.back();
    S.AttribStack.pop_back();
    if (frame.Mask & GL_CURRENT_BIT) {
        // The current colour comes back without passing through the colour material, as in Mesa:
        // the next draw takes its material from it anyway.
        std::copy(frame.Color, frame.Color + 4, S.Color);
        std::copy(frame.Normal, frame.Normal + 3, S.Normal);
        std::memcpy(S.Tex, frame.Tex, sizeof(S.Tex));
    }
    // Brings back all the switches at once. The groups below restore those of their own part again
    // from the same frame, so a mask with several bits gives the same result in any order.
    if (frame.Mask & GL_ENABLE_BIT) S.Enables = frame.Enables;
    if (frame.Mask & GL_LIGHTING_BIT) {
        S.Lighting = frame.Lighting;
        S.Enables.Lighting = frame.Enables.Lighting;
        S.Enables.ColorMaterial = frame.Enables.ColorMaterial;
        std::copy(frame.Enables.Light, frame.Enables.Light + MaxLights, S.Enables.Light);
    }
    if (frame.Mask & GL_COLOR_BUFFER_BIT) {
        S.Enables.AlphaTest = frame.Enables.AlphaTest, S.Enables.Blend = frame.Enables.Blend;
        S.AlphaFunc = frame.AlphaFunc, S.AlphaRef = frame.AlphaRef;
        S.BlendSrc = frame.BlendSrc, S.BlendDst = frame.BlendDst;
        std::copy(frame.ClearColor, frame.ClearColor + 4, S.ClearColor);
        if (S.Started) {
            // These belong to the driver and have to be sent again; the alpha test next to them is
            // read from S by the next draw.
            Es.BlendFunc(S.BlendSrc, S.BlendDst);
            Es.ClearColor(S.ClearColor[0], S.ClearColor[1], S.ClearColor[2], S.ClearColor[3]);
        }
    }
    if (frame.Mask & GL_DEPTH_BUFFER_BIT) {
        S.DepthFunc = frame.DepthFunc;
        S.Enables.DepthTest = frame.Enables.DepthTest;
        if (S.Started) Es.DepthFunc(S.DepthFunc);
    }
    if (frame.Mask & GL_POLYGON_BIT) {
        std::copy(frame.PolygonMode, frame.PolygonMode + 2, S.PolygonMode);
        S.Enables.CullFace = frame.Enables.CullFace;
    }
    if (frame.Mask & GL_TEXTURE_BIT) RestoreTextures(frame);
    // One call after all groups have changed the flags, so that the driver sees the final state
    // once. It must come after the last group that restores an enable.
    ApplyDriverEnables();
    if (frame.Mask & GL_VIEWPORT_BIT) {
        std::copy(frame.Viewport, frame.Viewport + 4, S.Viewport);
        ApplyViewport();
    }
}

void OrvexGlPushClientAttrib(GLbitfield mask) {
    DrawBatch();
    if (!CanPush(S.ClientAttribStack, AttribStackDepth)) return;
    TClientAttribFrame frame;
    frame.Mask = mask;
    frame.Vertex = S.Vertex, frame.NormalArray = S.NormalArray, frame.ColorArray = S.ColorArray;
    std::copy(S.TexArray, S.TexArray + Units, frame.TexArray);
    frame.ClientUnit = S.ClientUnit;
    frame.ArrayBuffer = S.ArrayBuffer, frame.ElementBuffer = S.ElementBuffer;
    frame.GameArrays = S.GameArrays, frame.GameArraysOn = S.GameArraysOn;
    S.ClientAttribStack.push_back(frame);
}

void OrvexGlPopClientAttrib() {
    DrawBatch();
    if (!CanPop(S.ClientAttribStack)) return;
    const TClientAttribFrame frame = S.ClientAttribStack.back();
    S.ClientAttribStack.pop_back();
    // The frame is off the stack by now: push and pop stay paired even for a mask that saved
    // nothing the backend knows.
    if (!(frame.Mask & GL_CLIENT_VERTEX_ARRAY_BIT)) return;
    S.Vertex = frame.Vertex, S.NormalArray = frame.NormalArray, S.ColorArray = frame.ColorArray;
    std::copy(frame.TexArray, frame.TexArray + Units, S.TexArray);
    S.ClientUnit = frame.ClientUnit;
    // A buffer deleted since the push is not bound again, as the name no longer names a buffer.
    S.ArrayBuffer = S.Buffers.count(frame.ArrayBuffer) ? frame.ArrayBuffer : 0;
    S.ElementBuffer = S.Buffers.count(frame.ElementBuffer) ? frame.ElementBuffer : 0;
    // The game's own attribute arrays belong to the same group, so their descriptions and their
    // switches come back together.
    S.GameArrays = frame.GameArrays, S.GameArraysOn = frame.GameArraysOn;
}

// ---- matrices -------------------------------------------------------------------------------

void OrvexGlMatrixMode(GLenum mode) {
    DrawBatch();
    ORVEX_RECORD(OrvexGlMatrixMode(mode));
    // The mode selects the stack for all matrix calls that follow. Lights always use the
    // model-view stack, whatever is set here.
    S.MatrixMode = mode;
}

void OrvexGlLoadIdentity() {
    DrawBatch();
    ORVEX_RECORD(OrvexGlLoadIdentity());
    // Only the top changes; the matrices below it are still there after a pop.
    Top() = Identity();
}

void OrvexGlLoadMatrixd(const GLdouble* m) {
    DrawBatch();
    TMatrix loaded{};
    // The copy in floats serves two ends: the stacks hold floats, and a recorded command needs its
    // own values, as the game may reuse the memory that m points to.
    for (size_t i = 0; i < loaded.size(); ++i)
        loaded[i] = GLfloat(m[i]);
    // Top() is evaluated when the list is replayed, so the matrix goes to whichever stack is
    // selected then.
    ORVEX_RECORD(Top() = loaded);
    Top() = loaded;
}

void OrvexGlMultMatrixf(const GLfloat* m) {
    DrawBatch();
    // Copied before it is recorded, since the closure would otherwise keep only the game's
    // pointer.
    TMatrix factor;
    std::copy(m, m + 16, factor.begin());
    ORVEX_RECORD(MultiplyTop(factor));
    MultiplyTop(factor);
}

void OrvexGlPushMatrix() {
    DrawBatch();
    ORVEX_RECORD(OrvexGlPushMatrix());
    auto& stack = Stack();
    if (!CanPush(stack, 32)) return;
    // The new top starts as a copy of the old, so transformations go on from where they were and a
    // pop undoes them.
    stack.push_back(stack.back());
}

void OrvexGlPopMatrix() {
    DrawBatch();
    ORVEX_RECORD(OrvexGlPopMatrix());
    auto& stack = Stack();
    // The 1 protects the bottom matrix. If it could go, the next call to Top would read an empty
    // vector.
    if (!CanPop(stack, 1)) return;
    stack.pop_back();
}

void OrvexGlTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    DrawBatch();
    ORVEX_RECORD(OrvexGlTranslatef(x, y, z));
    TMatrix& m = Top();
    // A multiplication by a translation changes only the last column, so the other twelve values
    // are left as they are. m[12 + i] is read and written in the same step, which is fine as no
    // other row needs it.
    for (int i = 0; i < 4; ++i)
        m[12 + i] = m[i] * x + m[4 + i] * y + m[8 + i] * z + m[12 + i];
}

void OrvexGlTranslated(GLdouble x, GLdouble y, GLdouble z) {
    DrawBatch();
    // The float version does the recording, so it happens once and not twice.
    OrvexGlTranslatef(GLfloat(x), GLfloat(y), GLfloat(z));
}

void OrvexGlScalef(GLfloat x, GLfloat y, GLfloat z) {
    DrawBatch();
    ORVEX_RECORD(OrvexGlScalef(x, y, z));
    TMatrix& m = Top();
    // The same as multiplying by a diagonal matrix: column 0 is scaled by x, column 1 by y and
    // column 2 by z, while the translation stays.
    for (int i = 0; i < 4; ++i)
        m[i] *= x, m[4 + i] *= y, m[8 + i] *= z;
}

void OrvexGlRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    DrawBatch();
    ORVEX_RECORD(OrvexGlRotatef(angle, x, y, z));
    // An angle of 0 would multiply by the identity; leaving it out saves the work and keeps the
    // matrix free of rounding.
    if (angle != 0) MultiplyTop(RotationMatrix(angle, x, y, z));
}

void OrvexGlRotated(GLdouble angle, GLdouble x, GLdouble y, GLdouble z) {
    DrawBatch();
    OrvexGlRotatef(GLfloat(angle), GLfloat(x), GLfloat(y), GLfloat(z));
}

void OrvexGlOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble near_val,
                  GLdouble far_val) {
    DrawBatch();
    ORVEX_RECORD(OrvexGlOrtho(left, right, bottom, top, near_val, far_val));
    const float l = float(left), r = float(right), b = float(bottom), t = float(top), n = float(near_val),
                f = float(far_val);
    // Maps each range to -1..1. With left 0 and right 640, m[0] is 2 / 640 and m[12] is -1, so x =
    // 640 gives 2 - 1 = 1.
    TMatrix m = Identity();
    m[0] = 2.0f / (r - l), m[12] = -(r + l) / (r - l);
    m[5] = 2.0f / (t - b), m[13] = -(t + b) / (t - b);
    // The sign is negative because the eye looks along negative z: a point at z = -near comes out
    // at -1 and one at -far at 1.
    m[10] = -2.0f / (f - n), m[14] = -(f + n) / (f - n);
    MultiplyTop(m);
}

void OrvexGluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
    DrawBatch();
    // Half the angle of view in radians. The work is done in doubles and only the finished values
    // become floats.
    const double radians = fovy / 2 * M_PI / 180;
    const double deltaZ = zFar - zNear, sine = std::sin(radians);
    // These values would divide by zero, so the call leaves the matrix alone, as GLU does.
    if (deltaZ == 0 || sine == 0 || aspect == 0) return;
    const double cotangent = std::cos(radians) / sine;
    TMatrix m = Identity();
    m[0] = float(cotangent / aspect);
    m[5] = float(cotangent);
    // With near 1 and far 3, m[10] is -2 and m[14] is -3. A point at z = -1 gets (2 - 3) / 1 = -1
    // and one at z = -3 gets (6 - 3) / 3 = 1.
    m[10] = float(-(zFar + zNear) / deltaZ);
    // Puts -z into w, which makes the later division shrink distant things. m[15] has to become 0
    // for that, as the identity set it to 1.
    m[11] = -1;
    m[14] = float(-2 * zNear * zFar / deltaZ);
    m[15] = 0;
    MultiplyTop(m);
}

// GLU's look-at: the eye's axes, in floats, as rows of a rotation, then the eye moved to the origin.
void OrvexGluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY,
                    GLdouble centerZ, GLdouble upX, GLdouble upY, GLdouble upZ) {
    DrawBatch();
    const auto normalize = [](float* V) {
        const float r = std::sqrt(V[0] * V[0] + V[1] * V[1] + V[2] * V[2]);
        // A vector of no length is left at zero and not divided.
        if (r == 0.0f) return;
        V[0] /= r, V[1] /= r, V[2] /= r;
    };
    const auto cross = [](const float* A, const float* B, float* Out) {
        Out[0] = A[1] * B[2] - A[2] * B[1];
        Out[1] = A[2] * B[0] - A[0] * B[2];
        Out[2] = A[0] * B[1] - A[1] * B[0];
    };
    float forward[3] = {float(centerX - eyeX), float(centerY - eyeY), float(centerZ - eyeZ)};
    float up[3] = {float(upX), float(upY), float(upZ)}, side[3];
    normalize(forward);
    // Side is at right angles to both the view and the given up. Up is then computed again from
    // side and forward, because the game's up need not be at right angles to the view.
    cross(forward, up, side);
    normalize(side);
    cross(side, forward, up);
    // Written by columns, so the axes appear as rows when read across the groups of four. Forward
    // is negated because the eye looks along negative z.
    const GLfloat m[16] = {side[0], up[0], -forward[0], 0, side[1], up[1], -forward[1], 0,
                           side[2], up[2], -forward[2], 0, 0,       0,     0,           1};
    OrvexGlMultMatrixf(m);
    // Multiplied after the rotation and so applied to points first: the eye goes to the origin,
    // and then the axes are turned.
    OrvexGlTranslated(-eyeX, -eyeY, -eyeZ);
}

// ---- immediate mode -------------------------------------------------------------------------

void OrvexGlBegin(GLenum mode) {
    // There is no DrawBatch here, unlike in the state calls: leaving the earlier primitives
    // waiting is what lets pairs be joined into one draw.
    ORVEX_RECORD(OrvexGlBegin(mode));
    S.InBegin = true;
    S.BeginMode = mode;
    S.Immediate.clear();
    // Walks over the set bits to empty only the lists used by the last glBegin, in case its glEnd
    // did not clear them.
    for (GLuint given = S.GenericGiven, l = 0; given; given >>= 1, ++l)
        S.GenericImmediate[l].clear();
    S.GenericGiven = 0;
}

// Draws the primitive just ended whose generic attributes were given vertex by vertex: the same
// assembly as the backend's own inputs, on the vertices' numbers, picks each one's values, which
// go to the driver in an array of their own.
void EndWithGenericValues() {
    // Numbers stand in for the vertices, so that one assembly serves the vertices and any number
    // of generic attributes.
    std::vector<uint32_t> order(S.Immediate.size()), assembled;
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    GLenum mode = S.BeginMode;
    if (mode == GL_LINE_STRIP) {
        std::vector<uint32_t> lines;
        for (uint32_t i = 1; i < order.size(); ++i)
            lines.push_back(i - 1), lines.push_back(i);
        order.swap(lines);
        mode = GL_LINES;
    }
    // The assembled numbers may name a vertex several times, as a quad's first corner is used by
    // both triangles.
    mode = Assemble(mode, order, assembled);
    Assembled.clear();
    for (uint32_t i : assembled)
        Assembled.push_back(S.Immediate[i]);
    // Earlier primitives have to be drawn first to keep the order, and before the arrays below are
    // set up, since they are to read the plain current values.
    DrawBatch();
    std::vector<TGeneric> values;
    for (GLuint given = S.GenericGiven, l = 0; given; given >>= 1, ++l)
        if (given & 1)
            for (uint32_t i : assembled)
                values.push_back(S.GenericImmediate[l][i]);
    if (!S.GenericStream) Es.GenBuffers(1, &S.GenericStream);
    Es.BindBuffer(GL_ARRAY_BUFFER, S.GenericStream);
    Es.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(values.size() * sizeof(TGeneric)), values.data(),
                  GL_STREAM_DRAW);
    size_t offset = 0;
    for (GLuint l = 0; l < GenericLocations; ++l) {
        if (!(S.GenericGiven & (1u << l))) continue;
        // Every value is stored with four floats, 16 bytes, so with 6 vertices the second location
        // starts at byte 96.
        SetAttribArray(l, true);
        Es.VertexAttribPointer(l, 4, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(offset));
        offset += assembled.size() * sizeof(TGeneric);
    }
    // Tells Submit and FeedGameArrays to keep their hands off these locations, for this one draw
    // only.
    S.GenericArrays = S.GenericGiven;
    Submit(mode, Assembled);
    S.GenericArrays = 0;
    // As after glEnd in OpenGL, the last value given is the current one.
    for (GLuint l = 0; l < GenericLocations; ++l) {
        if (!(S.GenericGiven & (1u << l))) continue;
        SetAttribArray(l, false);
        // Inside glBegin the value was only kept in S, so the driver hears of it here. The array
        // must be off by then, or later draws would read on from the stream.
        Es.VertexAttrib4fv(l, S.Generic[l].Value);
        S.GenericImmediate[l].clear();
    }
    S.GenericGiven = 0;
}

void OrvexGlEnd() {
    ORVEX_RECORD(OrvexGlEnd());
    // A glEnd with no glBegin is an error and must not draw the old vertices again.
    if (!S.InBegin) {
        SetError(GL_INVALID_OPERATION);
        return;
    }
    S.InBegin = false;
    // Values that differ from vertex to vertex cannot join the batch, whose vertices have no room
    // for them.
    if (S.GenericGiven && S.RenderMode == GL_RENDER && S.Started) {
        EndWithGenericValues();
        return;
    }
    GLenum mode = S.BeginMode;
    // Separate lines can be joined with those of other pairs, a strip cannot: its end would be
    // connected to the next one's start.
    if (mode == GL_LINE_STRIP) {
        std::vector<TVertex> lines;
        for (size_t i = 1; i < S.Immediate.size(); ++i)
            lines.push_back(S.Immediate[i - 1]), lines.push_back(S.Immediate[i]);
        S.Immediate.swap(lines);
        mode = GL_LINES;
    }
    if (S.RenderMode != GL_RENDER || !S.Started) {
        // Feedback needs the primitives before assembly, with their quads whole; Draw handles that
        // itself.
        Draw(mode, S.Immediate);
        return;
    }
    mode = Assemble(mode, S.Immediate, Assembled);
    // Loops, strips and fans depend on where they begin and end, so they are drawn at once and
    // alone, after what was waiting.
    if (mode != GL_TRIANGLES && mode != GL_LINES && mode != GL_POINTS) {
        DrawBatch();
        Submit(mode, Assembled);
        return;
    }
    // One batch holds one kind of primitive. Changing from triangles to lines therefore draws the
    // triangles first.
    if (mode != BatchMode) DrawBatch();
    BatchMode = mode;
    Batch.insert(Batch.end(), Assembled.begin(), Assembled.end());
}

static void Vertex4(float X, float Y, float Z) {
    TVertex v;
    // Colour, normal and texture coordinates are fixed at this moment; what the game sets after
    // the vertex belongs to the next one.
    CurrentVertex(v);
    v.Position[0] = X, v.Position[1] = Y, v.Position[2] = Z, v.Position[3] = 1;
    S.Immediate.push_back(v);
    // Every location in use gets one value per vertex, also when the game did not give it again,
    // so that the lists stay as long as Immediate.
    for (GLuint given = S.GenericGiven, l = 0; given; given >>= 1, ++l)
        if (given & 1) S.GenericImmediate[l].push_back(S.Generic[l]);
}

void OrvexGlVertex2f(GLfloat x, GLfloat y) {
    ORVEX_RECORD(OrvexGlVertex2f(x, y));
    Vertex4(x, y, 0);
}

void OrvexGlVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    ORVEX_RECORD(OrvexGlVertex3f(x, y, z));
    Vertex4(x, y, z);
}

// Goes through the version by value, which records the three numbers and not the pointer.
void OrvexGlVertex3fv(const GLfloat* v) { OrvexGlVertex3f(v[0], v[1], v[2]); }

void OrvexGlNormal3f(GLfloat nx, GLfloat ny, GLfloat nz) {
    ORVEX_RECORD(OrvexGlNormal3f(nx, ny, nz));
    // No batch is drawn here: the normal goes into vertices as they are given, and the waiting
    // ones have theirs.
    S.Normal[0] = nx, S.Normal[1] = ny, S.Normal[2] = nz;
}

void OrvexGlNormal3fv(const GLfloat* v) { OrvexGlNormal3f(v[0], v[1], v[2]); }

void OrvexGlTexCoord2f(GLfloat s, GLfloat t) {
    ORVEX_RECORD(OrvexGlTexCoord2f(s, t));
    // Sets the coordinates of unit 0 whichever unit is active, as OpenGL does for this call.
    S.Tex[0][0] = s, S.Tex[0][1] = t;
}

void OrvexGlTexCoord2fv(const GLfloat* v) { OrvexGlTexCoord2f(v[0], v[1]); }

void OrvexGlColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
    ORVEX_RECORD(OrvexGlColor4f(red, green, blue, alpha));
    SetColor(red, green, blue, alpha);
}

// Three components mean an alpha of 1, so an earlier transparent colour does not carry over.
void OrvexGlColor3f(GLfloat red, GLfloat green, GLfloat blue) { OrvexGlColor4f(red, green, blue, 1); }
void OrvexGlColor3fv(const GLfloat* v) { OrvexGlColor4f(v[0], v[1], v[2], 1); }
void OrvexGlColor3ub(GLubyte red, GLubyte green, GLubyte blue) {
    // Bytes map to the range 0..1: 255 gives 1 and 51 gives 0.2.
    OrvexGlColor4f(red / 255.0f, green / 255.0f, blue / 255.0f, 1);
}
void OrvexGlColor4ub(GLubyte red, GLubyte green, GLubyte blue, GLubyte alpha) {
    OrvexGlColor4f(red / 255.0f, green / 255.0f, blue / 255.0f, alpha / 255.0f);
}

// ---- lights, materials, fog, texture environment --------------------------------------------

void OrvexGlLightfv(GLenum light, GLenum pname, const GLfloat* params) {
    DrawBatch();
    if (light < GL_LIGHT0 || light >= GL_LIGHT0 + MaxLights) {
        SetError(GL_INVALID_ENUM);
        return;
    }
    TLight& l = S.Lighting.Lights[light - GL_LIGHT0];
    // The matrix in force now is used, and not the one at the draw. So a light given before the
    // camera is set moves with the camera, and one given after it stays in the scene.
    const TMatrix& m = S.ModelView.back();
    switch (pname) {
    case GL_AMBIENT: std::copy(params, params + 4, l.Ambient); break;
    case GL_DIFFUSE: std::copy(params, params + 4, l.Diffuse); break;
    case GL_SPECULAR: std::copy(params, params + 4, l.Specular); break;
    case GL_POSITION:
        // All four components take part, so a directional light with w = 0 is turned but not moved
        // by the translation in column 3.
        for (int i = 0; i < 4; ++i)
            l.Position[i] =
                m[i] * params[0] + m[4 + i] * params[1] + m[8 + i] * params[2] + m[12 + i] * params[3];
        break;
    case GL_SPOT_DIRECTION:
        // A direction has no position, so only the upper 3 by 3 part is applied.
        for (int i = 0; i < 3; ++i)
            l.SpotDirection[i] = m[i] * params[0] + m[4 + i] * params[1] + m[8 + i] * params[2];
        break;
    case GL_SPOT_EXPONENT: l.SpotExponent = params[0]; break;
    case GL_SPOT_CUTOFF: l.SpotCutoff = params[0]; break;
    case GL_CONSTANT_ATTENUATION: l.Attenuation[0] = params[0]; break;
    case GL_LINEAR_ATTENUATION: l.Attenuation[1] = params[0]; break;
    case GL_QUADRATIC_ATTENUATION: l.Attenuation[2] = params[0]; break;
    default: SetError(GL_INVALID_ENUM); break;
    }
}

void OrvexGlLightf(GLenum light, GLenum pname, GLfloat param) {
    DrawBatch();
    OrvexGlLightfv(light, pname, &param);
}

void OrvexGlGetLightfv(GLenum light, GLenum pname, GLfloat* params) {
    DrawBatch();
    if (light < GL_LIGHT0 || light >= GL_LIGHT0 + MaxLights) return;
    const TLight& l = S.Lighting.Lights[light - GL_LIGHT0];
    switch (pname) {
    case GL_AMBIENT: std::copy(l.Ambient, l.Ambient + 4, params); break;
    case GL_DIFFUSE: std::copy(l.Diffuse, l.Diffuse + 4, params); break;
    case GL_SPECULAR: std::copy(l.Specular, l.Specular + 4, params); break;
    // Gives the position in eye coordinates as it was stored, which is not what the game passed in
    // unless the matrix was the identity, and is what OpenGL returns too.
    case GL_POSITION: std::copy(l.Position, l.Position + 4, params); break;
    case GL_SPOT_DIRECTION: std::copy(l.SpotDirection, l.SpotDirection + 3, params); break;
    case GL_SPOT_EXPONENT: params[0] = l.SpotExponent; break;
    case GL_SPOT_CUTOFF: params[0] = l.SpotCutoff; break;
    case GL_CONSTANT_ATTENUATION: params[0] = l.Attenuation[0]; break;
    case GL_LINEAR_ATTENUATION: params[0] = l.Attenuation[1]; break;
    case GL_QUADRATIC_ATTENUATION: params[0] = l.Attenuation[2]; break;
    default: SetError(GL_INVALID_ENUM); break;
    }
}

void OrvexGlLightModelfv(GLenum pname, const GLfloat* params) {
    DrawBatch();
    if (pname == GL_LIGHT_MODEL_AMBIENT) std::copy(params, params + 4, S.Lighting.ModelAmbient);
    // Whether back faces are lit as well is part of the program's key, so a change here may lead
    // to another program at the next draw.
    if (pname == GL_LIGHT_MODEL_TWO_SIDE) S.Lighting.TwoSide = params[0] != 0;
}

void OrvexGlLightModeli(GLenum pname, GLint param) {
    DrawBatch();
    if (pname == GL_LIGHT_MODEL_TWO_SIDE) S.Lighting.TwoSide = param != 0;
}

void OrvexGlMaterialfv(GLenum face, GLenum pname, const GLfloat* params) {
    DrawBatch();
    if (S.ListBuilding && !S.Replaying) {
        std::array<GLfloat, 4> copy{};
        // Shininess has one value and the game's array may end after it, so reading four would go
        // too far.
        std::copy(params, params + (pname == GL_SHININESS ? 1 : 4), copy.begin());
        // The closure holds the array itself, by value, so the game may free or change params
        // right after the call.
        if (Recorded([=] { OrvexGlMaterialfv(face, pname, copy.data()); })) return;
    }
    // Front and back are handled by the same code; GL_FRONT_AND_BACK is skipped by neither test
    // and sets both.
    for (TMaterial* m : {&S.Lighting.Front, &S.Lighting.Back}) {
        if ((m == &S.Lighting.Front && face == GL_BACK) || (m == &S.Lighting.Back && face == GL_FRONT))
            continue;
        switch (pname) {
        case GL_AMBIENT: std::copy(params, params + 4, m->Ambient); break;
        case GL_DIFFUSE: std::copy(params, params + 4, m->Diffuse); break;
        case GL_AMBIENT_AND_DIFFUSE:
            std::copy(params, params + 4, m->Ambient);
            std::copy(params, params + 4, m->Diffuse);
            break;
        case GL_SPECULAR: std::copy(params, params + 4, m->Specular); break;
        case GL_EMISSION: std::copy(params, params + 4, m->Emission); break;
        case GL_SHININESS: m->Shininess = params[0]; break;
        default: break;
        }
    }
}

void OrvexGlMaterialf(GLenum face, GLenum pname, GLfloat param) {
    DrawBatch();
    // Filled up to four values because OrvexGlMaterialfv copies four for the colours.
    const GLfloat params[4] = {param, 0, 0, 0};
    OrvexGlMaterialfv(face, pname, params);
}

void OrvexGlGetMaterialfv(GLenum face, GLenum pname, GLfloat* params) {
    DrawBatch();
    const TMaterial& m = face == GL_BACK ? S.Lighting.Back : S.Lighting.Front;
    switch (pname) {
    case GL_AMBIENT: std::copy(m.Ambient, m.Ambient + 4, params); break;
    case GL_DIFFUSE: std::copy(m.Diffuse, m.Diffuse + 4, params); break;
    case GL_SPECULAR: std::copy(m.Specular, m.Specular + 4, params); break;
    case GL_EMISSION: std::copy(m.Emission, m.Emission + 4, params); break;
    case GL_SHININESS: params[0] = m.Shininess; break;
    default: SetError(GL_INVALID_ENUM); break;
    }
}

void OrvexGlFogf(GLenum pname, GLfloat param) {
    DrawBatch();
    switch (pname) {
    case GL_FOG_START: S.FogStart = param; break;
    case GL_FOG_END: S.FogEnd = param; break;
    case GL_FOG_DENSITY: S.FogDensity = param; break;
    // The mode arrives as a float and survives the trip, since enum values are small enough to be
    // exact in one: GL_LINEAR is 9729.
    case GL_FOG_MODE: S.FogMode = GLenum(param); break;
    default: SetError(GL_INVALID_ENUM); break;
    }
}

void OrvexGlFogi(GLenum pname, GLint param) {
    DrawBatch();
    OrvexGlFogf(pname, GLfloat(param));
}

void OrvexGlFogfv(GLenum pname, const GLfloat* params) {
    DrawBatch();
    // The colour is the one parameter with four values. The others have one and share the code of
    // the single version.
    if (pname == GL_FOG_COLOR) {
        for (int i = 0; i < 4; ++i)
            S.FogColor[i] = std::clamp(params[i], 0.0f, 1.0f);
        return;
    }
    OrvexGlFogf(pname, params[0]);
}

void OrvexGlTexEnvi(GLenum target, GLenum pname, GLint param) {
    DrawBatch();
    // Set for the active unit only, so each unit can have its own mode.
    if (target == GL_TEXTURE_ENV && pname == GL_TEXTURE_ENV_MODE) S.TexEnv[S.ActiveUnit] = GLenum(param);
}

void OrvexGlGetTexEnviv(GLenum target, GLenum pname, GLint* params) {
    DrawBatch();
    if (target == GL_TEXTURE_ENV && pname == GL_TEXTURE_ENV_MODE) params[0] = GLint(S.TexEnv[S.ActiveUnit]);
}

// ---- textures -------------------------------------------------------------------------------

void OrvexGlGenTextures(GLsizei n, GLuint* textures) {
    DrawBatch();
    // The names come from the driver and are used unchanged in S.Textures, so no translation
    // between two sets of names is needed.
    if (S.Started) Es.GenTextures(n, textures);
}

void OrvexGlDeleteTextures(GLsizei n, const GLuint* textures) {
    DrawBatch();
    for (GLsizei i = 0; i < n; ++i) {
        S.Textures.erase(textures[i]);
        // A deleted texture is unbound from every unit, as OpenGL does and as the driver does with
        // its own active bindings. If the name stayed here, a new texture with the same name would
        // seem to be bound.
        for (GLuint& bound : S.Bound)
            if (bound == textures[i]) bound = 0;
    }
    if (S.Started) Es.DeleteTextures(n, textures);
}

GLboolean OrvexGlIsTexture(GLuint texture) {
    DrawBatch();
    return S.Started && texture ? Es.IsTexture(texture) : GL_FALSE;
}

void OrvexGlBindTexture(GLenum target, GLuint texture) {
    DrawBatch();
    ORVEX_RECORD(OrvexGlBindTexture(target, texture));
    S.Bound[S.ActiveUnit] = texture;
    if (!S.Started) return;
    // Bound in the driver at once and not at the draw. Submit counts on the driver's bindings
    // being those of S.Bound.
    Es.BindTexture(target, texture);
    // Adds a record with OpenGL's default parameters for a new name and leaves an existing one
    // alone.
    S.Textures.try_emplace(texture);
}

void OrvexGlTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                       GLint border, GLenum format, GLenum type, const GLvoid* pixels) {
    DrawBatch();
    (void)border, (void)type;
    // The limit of 15 keeps the shift of the level bit well inside the range of an int.
    if (!S.Started || target != GL_TEXTURE_2D || level < 0 || level > 15 || width < 0 || height < 0) {
        SetError(GL_INVALID_VALUE);
        return;
    }
    TTexture& t = S.Textures[S.Bound[S.ActiveUnit]];
    const TBase base = BaseOfInternal(internalFormat);
    // Each component is one byte. The record and the driver then hold the same bytes, in the
    // driver's format.
    std::vector<uint8_t> texels = Converted(width, height, format, pixels, base);
    if (level == 0) {
        t.Width = width, t.Height = height, t.InternalFormat = internalFormat, t.Base = base;
        // A new level 0 starts the texture afresh: the bits of older levels are dropped. A game
        // that gives level 0 last therefore has to give the smaller levels again before the
        // texture is complete.
        t.Levels = 1;
        t.Texels = texels;
    } else {
        t.Levels |= 1 << level;
    }
    Upload(level, base, width, height, texels);
}

void OrvexGlTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                          GLsizei height, GLenum format, GLenum type, const GLvoid* pixels) {
    DrawBatch();
    (void)type;
    if (S.ListBuilding && !S.Replaying) {
        // The rows' padding is copied along with the pixels, as the replay reads them with the
        // same alignment.
        const size_t bytes = RowBytes(width, FormatComponents(format), S.UnpackAlignment) * size_t(height);
        // Shared because glCallList copies the commands of a list before it runs them; a plain
        // vector inside the closure would copy all the pixels each time.
        auto copy = std::make_shared<std::vector<uint8_t>>(static_cast<const uint8_t*>(pixels),
                                                           static_cast<const uint8_t*>(pixels) + bytes);
        const GLint alignment = S.UnpackAlignment;
        const bool compileOnly = Recorded([=] {
            const GLint saved = S.UnpackAlignment;
            // The copy is laid out as the game's memory was when the call was recorded, so that
            // alignment is set for the replay and the present one is put back afterwards.
            S.UnpackAlignment = alignment;
            OrvexGlTexSubImage2D(target, level, xoffset, yoffset, width, height, format, type, copy->data());
            S.UnpackAlignment = saved;
        });
        if (compileOnly) return;
    }
    TTexture* t = BoundTexture();
    if (!S.Started || !t || !pixels) return;
    // Converted into the format the texture was created with, because ES cannot store another one
    // in a part of it.
    const std::vector<uint8_t> texels = Converted(width, height, format, pixels, t->Base);
    const int c = Components(t->Base);
    // The backend's copy of level 0 is kept in step with the driver's. Rows below the lower edge
    // are left out and each row is cut at the right edge, so the copy stays inside Texels.
    if (level == 0 && !t->Texels.empty())
        for (GLsizei y = 0; y < height && yoffset + y < t->Height; ++y)
            std::memcpy(&t->Texels[(size_t(yoffset + y) * size_t(t->Width) + size_t(xoffset)) * size_t(c)],
                        &texels[size_t(y) * size_t(width) * size_t(c)],
                        size_t(std::min(width, t->Width - xoffset)) * size_t(c));
    Es.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    Es.TexSubImage2D(target, level, xoffset, yoffset, width, height, EsFormat(t->Base), GL_UNSIGNED_BYTE,
                     texels.data());
}

void OrvexGlCopyTexImage2D(GLenum target, GLint level, GLenum internalformat, GLint x, GLint y, GLsizei width,
                           GLsizei height, GLint border) {
    DrawBatch();
    if (!S.Started) return;
    TTexture& t = S.Textures[S.Bound[S.ActiveUnit]];
    TBase base = BaseOfInternal(GLint(internalformat));
    if (level == 0)
        t.Width = width, t.Height = height, t.InternalFormat = GLint(internalformat), t.Base = base;
    t.Levels |= 1 << level;
    // The driver copies from its own frame buffer. Texels cannot be filled by that, which is why
    // level 0 is read back below.
    Es.CopyTexImage2D(target, level, EsFormat(base), x, y, width, height, border);
    if (level == 0) {
        std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
        // A row of RGBA pixels is a multiple of 4 bytes, so with this alignment the rows have no
        // padding and the vector has exactly the right size.
        Es.PixelStorei(GL_PACK_ALIGNMENT, 4);
        Es.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        const int c = Components(base);
        t.Texels.resize(size_t(width) * size_t(height) * size_t(c));
        // Reduces the RGBA pixels to the components the texture keeps; for luminance that is the
        // red one.
        for (size_t i = 0; i < size_t(width) * size_t(height); ++i)
            FromRGBA(EsFormat(base), &rgba[i * 4], &t.Texels[i * size_t(c)]);
    }
}

void OrvexGlTexParameteri(GLenum target, GLenum pname, GLint param) {
    DrawBatch();
    TTexture* t = BoundTexture();
    // The record takes the game's own value, GL_CLAMP included, so that queries and the attribute
    // stack give back what was set.
    if (t) {
        if (pname == GL_TEXTURE_MIN_FILTER) t->MinFilter = param;
        if (pname == GL_TEXTURE_MAG_FILTER) t->MagFilter = param;
        if (pname == GL_TEXTURE_WRAP_S) t->WrapS = param;
        if (pname == GL_TEXTURE_WRAP_T) t->WrapT = param;
        if (pname == GL_TEXTURE_MAX_ANISOTROPY_EXT) t->Anisotropy = GLfloat(param);
    }
    if (S.Started) Es.TexParameteri(target, pname, param == GL_CLAMP ? GL_CLAMP_TO_EDGE : param);
}

void OrvexGlTexParameterf(GLenum target, GLenum pname, GLfloat param) {
    DrawBatch();
    if (pname == GL_TEXTURE_MAX_ANISOTROPY_EXT) {
        TTexture* t = BoundTexture();
        if (t) t->Anisotropy = param;
        if (S.Started) Es.TexParameterf(target, pname, param);
        return;
    }
    // All parameters besides the anisotropy are enums or integers, so they can go through the
    // integer version.
    OrvexGlTexParameteri(target, pname, GLint(param));
}

void OrvexGlGetTexParameteriv(GLenum target, GLenum pname, GLint* params) {
    DrawBatch();
    (void)target;
    TTexture* t = BoundTexture();
    // Without a texture record params is left untouched.
    if (!t) return;
    switch (pname) {
    case GL_TEXTURE_MIN_FILTER: params[0] = t->MinFilter; break;
    case GL_TEXTURE_MAG_FILTER: params[0] = t->MagFilter; break;
    case GL_TEXTURE_WRAP_S: params[0] = t->WrapS; break;
    case GL_TEXTURE_WRAP_T: params[0] = t->WrapT; break;
    case GL_TEXTURE_MAX_ANISOTROPY_EXT: params[0] = GLint(t->Anisotropy); break;
    default: SetError(GL_INVALID_ENUM); break;
    }
}

void OrvexGlGetTexLevelParameteriv(GLenum target, GLint level, GLenum pname, GLint* params) {
    DrawBatch();
    (void)target;
    TTexture* t = BoundTexture();
    // A level that was never given answers like an empty one: size 0 and no components.
    const bool defined = t && (t->Levels & (1 << level));
    // The size of a level follows from level 0: for 64 by 16 level 5 is 2 by 1, where the height
    // would be 0 without the lower limit.
    const GLsizei w = defined ? std::max(t->Width >> level, 1) : 0,
                  h = defined ? std::max(t->Height >> level, 1) : 0;
    const TBase base = defined ? t->Base : BaseNone;
    switch (pname) {
    case GL_TEXTURE_WIDTH: params[0] = w; break;
    case GL_TEXTURE_HEIGHT: params[0] = h; break;
    case GL_TEXTURE_INTERNAL_FORMAT: params[0] = defined ? t->InternalFormat : 1; break;
    case GL_TEXTURE_ALPHA_SIZE:
        // The driver holds every component with 8 bits as far as this backend is concerned, so the
        // answer is 8 for a component that exists and 0 for one that does not.
        params[0] = base == BaseAlpha || base == BaseLuminanceAlpha || base == BaseRGBA ? 8 : 0;
        break;
    case GL_TEXTURE_LUMINANCE_SIZE:
        params[0] = base == BaseLuminance || base == BaseLuminanceAlpha ? 8 : 0;
        break;
    case GL_TEXTURE_RED_SIZE:
    case GL_TEXTURE_GREEN_SIZE:
    case GL_TEXTURE_BLUE_SIZE: params[0] = base == BaseRGB || base == BaseRGBA ? 8 : 0; break;
    default: SetError(GL_INVALID_ENUM); break;
    }
}

void OrvexGlGetTexImage(GLenum target, GLint level, GLenum format, GLenum type, GLvoid* pixels) {
    DrawBatch();
    (void)target, (void)type;
    TTexture* t = BoundTexture();
    // Only level 0 is kept on the CPU, so the other levels cannot be answered.
    if (!t || level != 0 || t->Texels.empty() || !pixels) return;
    if (t->Base == BaseRGB || t->Base == BaseRGBA) {
        // Colour textures are read from the driver, so what a frame buffer drew into them shows.
        GLint previous = 0;
        // The game may be drawing into a frame buffer of its own. Its binding has to be restored
        // at the end, or its next draws would go elsewhere.
        Es.GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        GLuint frame = 0;
        Es.GenFramebuffers(1, &frame);
        Es.BindFramebuffer(GL_FRAMEBUFFER, frame);
        // ES has no glGetTexImage. The way round is to attach the texture to a temporary frame
        // buffer and read its pixels.
        Es.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, S.Bound[S.ActiveUnit],
                                0);
        std::vector<uint8_t> rgba(size_t(t->Width) * size_t(t->Height) * 4);
        // If the driver does not accept the texture as a target, the copy in Texels is used as it
        // is.
        if (Es.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
            Es.PixelStorei(GL_PACK_ALIGNMENT, 4);
            Es.ReadPixels(0, 0, t->Width, t->Height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            const int c = Components(t->Base);
            for (size_t i = 0; i < size_t(t->Width) * size_t(t->Height); ++i)
                FromRGBA(EsFormat(t->Base), &rgba[i * 4], &t->Texels[i * size_t(c)]);
        }
        Es.BindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
        Es.DeleteFramebuffers(1, &frame);
    }
    const int from = Components(t->Base), to = FormatComponents(format);
    // The rows are written with the game's pack alignment, and bytes that only pad a row are not
    // touched.
    const size_t stride = RowBytes(t->Width, to, S.PackAlignment);
    auto* out = static_cast<uint8_t*>(pixels);
    uint8_t rgba[4];
    for (GLsizei y = 0; y < t->Height; ++y)
        for (GLsizei x = 0; x < t->Width; ++x) {
            ToRGBA(EsFormat(t->Base), &t->Texels[(size_t(y) * size_t(t->Width) + size_t(x)) * size_t(from)],
                   rgba);
            // A luminance texture read as RGBA has its luminance in red only, as OpenGL returns it.
            if (t->Base == BaseLuminance || t->Base == BaseLuminanceAlpha) rgba[1] = rgba[2] = 0;
            FromRGBA(format, rgba, out + size_t(y) * stride + size_t(x) * size_t(to));
        }
}

GLint OrvexGluBuild2DMipmaps(GLenum target, GLint internalFormat, GLsizei width, GLsizei height,
                             GLenum format, GLenum type, const void* data) {
    DrawBatch();
    (void)type;
    constexpr GLint InvalidValue = 100901; // GLU_INVALID_VALUE
    // Nothing has been changed at this point, so a failing call leaves the texture as it was.
    if (!S.Started || width <= 0 || height <= 0 || !data) return InvalidValue;
    TTexture& t = S.Textures[S.Bound[S.ActiveUnit]];
    const TBase base = BaseOfInternal(internalFormat);
    const int c = Components(base);
    std::vector<uint8_t> level = Converted(width, height, format, data, base);
    // A side that is not a power of two is first scaled to the nearest one, as GLU does.
    const auto power = [](GLsizei Side) {
        // Finds the largest power of two not above the side and takes the next one if that is
        // nearer. For 100 it is between 64, 36 away, and 128, 28 away, and gives 128; for 96 both
        // are 32 away and the smaller wins.
        GLsizei p = 1;
        while (p * 2 <= Side)
            p *= 2;
        return (Side - p) > (p * 2 - Side) ? p * 2 : p;
    };
    GLsizei w = power(width), h = power(height);
    GLint maxSize = 0;
    Es.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Both sides are halved together to keep the shape, until the longer one fits the driver's
    // limit.
    while (maxSize > 0 && (w > maxSize || h > maxSize))
        w = std::max(w / 2, 1), h = std::max(h / 2, 1);
    // Scaling only happens when a side has changed; otherwise the pixels are used exactly as
    // converted.
    if (w != width || h != height) level = Scaled(level, width, height, c, w, h);
    // The levels are cleared because the loop below gives every one of them. At its end all bits
    // from level 0 to the last are set, so the texture is complete for any filter.
    t.Width = w, t.Height = h, t.InternalFormat = internalFormat, t.Base = base, t.Levels = 0;
    // Copied before the loop, which overwrites level with ever smaller pictures.
    t.Texels = level;
    for (GLint l = 0;; ++l) {
        Upload(l, base, w, h, level);
        t.Levels |= 1 << l;
        // The test is after the upload, so the 1 by 1 level is still given. A 4 by 2 picture is
        // uploaded as 4x2, 2x1 and 1x1.
        if (w == 1 && h == 1) break;
        GLsizei nw, nh;
        level = Halved(level, w, h, c, nw, nh);
        w = nw, h = nh;
    }
    (void)target;
    return 0;
}

// ---- pixels ---------------------------------------------------------------------------------

void OrvexGlReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                       GLvoid* pixels) {
    DrawBatch();
    (void)type;
    if (!S.Started || width <= 0 || height <= 0 || !pixels) return;
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    Es.PixelStorei(GL_PACK_ALIGNMENT, 4);
    // Always read as RGBA bytes, the combination every ES driver must offer; the game's format is
    // made from that on the CPU.
    Es.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    const int to = FormatComponents(format);
    // The target rows follow the game's alignment: 3 pixels in GL_RGB take 12 bytes with an
    // alignment of 4, the last 3 of them left alone.
    const size_t stride = RowBytes(width, to, S.PackAlignment);
    auto* out = static_cast<uint8_t*>(pixels);
    for (GLsizei row = 0; row < height; ++row)
        for (GLsizei col = 0; col < width; ++col)
            FromRGBA(format, &rgba[(size_t(row) * size_t(width) + size_t(col)) * 4],
                     out + size_t(row) * stride + size_t(col) * size_t(to));
}

// ---- arrays and buffers ---------------------------------------------------------------------

static TArray* ClientArray(GLenum cap) {
    // Kept apart from EnableFlag because these switches belong to the client state, which
    // glPushClientAttrib saves and display lists never record.
    switch (cap) {
    case GL_VERTEX_ARRAY: return &S.Vertex;
    case GL_NORMAL_ARRAY: return &S.NormalArray;
    case GL_COLOR_ARRAY: return &S.ColorArray;
    case GL_TEXTURE_COORD_ARRAY: return &S.TexArray[S.ClientUnit];
    default: return nullptr;
    }
}

void OrvexGlEnableClientState(GLenum cap) {
    DrawBatch();
    // An unknown array name is passed over in silence and changes nothing.
    if (TArray* a = ClientArray(cap)) a->Enabled = true;
}

void OrvexGlDisableClientState(GLenum cap) {
    DrawBatch();
    if (TArray* a = ClientArray(cap)) a->Enabled = false;
}

static void SetPointer(TArray& A, GLint Size, GLenum Type, GLsizei Stride, const GLvoid* Pointer) {
    // Remembers the buffer bound at this moment. A later glBindBuffer does not change arrays
    // already described, so the buffer has to be bound before the pointer is given. Enabled is
    // left as it is.
    A.Size = Size, A.Type = Type, A.Stride = Stride, A.Pointer = Pointer, A.Buffer = S.ArrayBuffer;
}

void OrvexGlVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* ptr) {
    DrawBatch();
    SetPointer(S.Vertex, size, type, stride, ptr);
}
void OrvexGlNormalPointer(GLenum type, GLsizei stride, const GLvoid* ptr) {
    DrawBatch();
    // Normals always have three components, so the call has no size and 3 is filled in.
    SetPointer(S.NormalArray, 3, type, stride, ptr);
}
void OrvexGlColorPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* ptr) {
    DrawBatch();
    SetPointer(S.ColorArray, size, type, stride, ptr);
}
void OrvexGlTexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* ptr) {
    DrawBatch();
    SetPointer(S.TexArray[S.ClientUnit], size, type, stride, ptr);
}

void OrvexGlInterleavedArrays(GLenum format, GLsizei stride, const GLvoid* pointer) {
    DrawBatch();
    if (format != GL_T2F_N3F_V3F) {
        SetError(GL_INVALID_ENUM);
        return;
    }
    // One vertex is 2 + 3 + 3 floats, 32 bytes, which is the step when the game gives a stride of
    // 0.
    const GLsizei s = stride ? stride : 8 * sizeof(float);
    // An offset into a buffer when one is bound: counted as an integer, not added to a null pointer.
    const uintptr_t base = reinterpret_cast<uintptr_t>(pointer);
    S.ColorArray.Enabled = false;
    S.TexArray[S.ClientUnit].Enabled = true;
    S.NormalArray.Enabled = true;
    S.Vertex.Enabled = true;
    SetPointer(S.TexArray[S.ClientUnit], 2, GL_FLOAT, s, pointer);
    // The format's order is texture coordinates, normal, position: they start at bytes 0, 8 and 20
    // of each vertex.
    SetPointer(S.NormalArray, 3, GL_FLOAT, s, reinterpret_cast<const void*>(base + 2 * sizeof(float)));
    SetPointer(S.Vertex, 3, GL_FLOAT, s, reinterpret_cast<const void*>(base + 5 * sizeof(float)));
}

void OrvexGlClientActiveTexture(GLenum texture) {
    DrawBatch();
    // A unit beyond the last is reduced to the last. As the number is unsigned, a name below
    // GL_TEXTURE0 wraps to a large one and ends there too, so the index is always inside the
    // arrays.
    S.ClientUnit = std::min<GLenum>(texture - GL_TEXTURE0, Units - 1);
}
void OrvexGlClientActiveTextureARB(GLenum texture) {
    DrawBatch();
    OrvexGlClientActiveTexture(texture);
}

void OrvexGlActiveTextureARB(GLenum texture) {
    DrawBatch();
    S.ActiveUnit = std::min<GLenum>(texture - GL_TEXTURE0, Units - 1);
    // The driver follows at once, because texture calls there act on its active unit.
    if (S.Started) Es.ActiveTexture(GL_TEXTURE0 + S.ActiveUnit);
}

void OrvexGlDrawArrays(GLenum mode, GLint first, GLsizei count) {
    DrawBatch();
    DrawArraysRange(mode, first, count);
}

void OrvexGlDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices) {
    DrawBatch();
    const uint8_t* base = static_cast<const uint8_t*>(indices);
    size_t available = SIZE_MAX;
    // With an element buffer bound the pointer is an offset, and the indices are read from the
    // backend's copy of that buffer.
    if (S.ElementBuffer) {
        auto found = S.Buffers.find(S.ElementBuffer);
        const size_t offset = reinterpret_cast<size_t>(indices);
        // An offset past the end draws nothing, and the subtraction below cannot wrap.
        if (found == S.Buffers.end() || offset > found->second.size()) return;
        base = found->second.data() + offset;
        available = found->second.size() - offset;
    }
    const size_t bytes = size_t(TypeBytes(type));
    // The driver's path is taken only if all the indices lie inside the buffer, since it reads
    // Count of them without further checks.
    if (S.Started && count > 0 && size_t(count) * bytes <= available &&
        DrawElementsFromBuffers(mode, count, type, base, reinterpret_cast<size_t>(indices)))
        return;
    const bool game = GameArraysInUse();
    Gathered.clear();
    GatheredIndices.clear();
    // The CPU path stops at the last index that lies completely inside the buffer, so a count that
    // is too large draws the part that exists.
    for (GLsizei i = 0; i < count && (size_t(i) + 1) * bytes <= available; ++i) {
        GLint index = 0;
        if (type == GL_UNSIGNED_BYTE) index = base[i];
        if (type == GL_UNSIGNED_SHORT) {
            uint16_t v;
            std::memcpy(&v, base + 2 * size_t(i), 2);
            index = v;
        }
        if (type == GL_UNSIGNED_INT) {
            uint32_t v;
            std::memcpy(&v, base + 4 * size_t(i), 4);
            index = GLint(v);
        }
        // A vertex named several times is built several times; the gathered list no longer needs
        // indices and is drawn in order.
        Gathered.push_back(ArrayVertex(index));
        if (game) GatheredIndices.push_back(index);
    }
    Draw(mode, Gathered, game ? &GatheredIndices : nullptr);
}

void OrvexGlGenBuffers(GLsizei n, GLuint* buffers) {
    DrawBatch();
    if (!S.Started) return;
    Es.GenBuffers(n, buffers);
    // Creates an empty copy for each name, so that the buffer counts as existing from now on.
    for (GLsizei i = 0; i < n; ++i)
        S.Buffers[buffers[i]];
}

void OrvexGlDeleteBuffers(GLsizei n, const GLuint* buffers) {
    DrawBatch();
    for (GLsizei i = 0; i < n; ++i) {
        S.Buffers.erase(buffers[i]);
        // The same name may be given to a new buffer later, and its index ranges have nothing to
        // do with those kept here.
        S.LastIndices.erase(buffers[i]);
        if (S.ArrayBuffer == buffers[i]) S.ArrayBuffer = 0;
        if (S.ElementBuffer == buffers[i]) S.ElementBuffer = 0;
    }
    if (S.Started) Es.DeleteBuffers(n, buffers);
}

void OrvexGlBindBuffer(GLenum target, GLuint buffer) {
    DrawBatch();
    // Only noted here. The driver's binding is set at each upload and draw, because the backend
    // binds buffers of its own in between.
    if (target == GL_ARRAY_BUFFER) S.ArrayBuffer = buffer;
    if (target == GL_ELEMENT_ARRAY_BUFFER) S.ElementBuffer = buffer;
    // Naming the entry is enough to create it, so a game may bind a name that it chose itself.
    if (buffer) S.Buffers[buffer];
}

void OrvexGlBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    DrawBatch();
    (void)usage;
    const GLuint name = target == GL_ARRAY_BUFFER ? S.ArrayBuffer : S.ElementBuffer;
    // Buffer 0 is not an object, so there is nothing to store into.
    if (!name || size < 0) {
        SetError(GL_INVALID_OPERATION);
        return;
    }
    std::vector<uint8_t>& b = S.Buffers[name];
    // The old contents are gone and the size is exactly what was asked for. With no data given the
    // zeros remain and are uploaded, so both copies start out equal.
    b.assign(size_t(size), 0);
    // The largest indices were found in the old contents. If they were kept, DriverReads would
    // check the wrong last vertex.
    S.LastIndices.erase(name);
    if (data) std::memcpy(b.data(), data, size_t(size));
    // The driver holds its own copy, which draws read; the backend's serves reads back and checks.
    if (!S.Started) return;
    // Bound by name each time, as any draw may have left another buffer bound in the driver.
    Es.BindBuffer(target, name);
    Es.BufferData(target, size, b.data(),
                  usage == GL_STREAM_DRAW    ? GL_STREAM_DRAW
                  : usage == GL_DYNAMIC_DRAW ? GL_DYNAMIC_DRAW
                                             : GL_STATIC_DRAW);
}

void OrvexGlBufferSubDataARB(GLenum target, GLintptrARB offset, GLsizeiptrARB size, const void* data) {
    DrawBatch();
    const GLuint name = target == GL_ARRAY_BUFFER ? S.ArrayBuffer : S.ElementBuffer;
    auto found = S.Buffers.find(name);
    // The range has to lie inside the size set by glBufferData; a write never makes a buffer
    // larger.
    if (!name || found == S.Buffers.end() || offset < 0 || size < 0 ||
        size_t(offset + size) > found->second.size()) {
        SetError(GL_INVALID_VALUE);
        return;
    }
    std::memcpy(found->second.data() + offset, data, size_t(size));
    // All ranges of the buffer are dropped, not only those that overlap the change, which is
    // simple and costs one new scan each.
    S.LastIndices.erase(name);
    if (!S.Started) return;
    Es.BindBuffer(target, name);
    Es.BufferSubData(target, offset, size, data);
}

void OrvexGlGetBufferSubDataARB(GLenum target, GLintptrARB offset, GLsizeiptrARB size, void* data) {
    DrawBatch();
    const GLuint name = target == GL_ARRAY_BUFFER ? S.ArrayBuffer : S.ElementBuffer;
    auto found = S.Buffers.find(name);
    if (!name || found == S.Buffers.end() || offset < 0 || size < 0 ||
        size_t(offset + size) > found->second.size()) {
        SetError(GL_INVALID_VALUE);
        return;
    }
    // Served from the backend's copy, so the driver does not have to finish its work first.
    std::memcpy(data, found->second.data() + offset, size_t(size));
}

GLboolean OrvexGlIsBufferARB(GLuint buffer) {
    DrawBatch();
    return buffer && S.Buffers.count(buffer) ? GL_TRUE : GL_FALSE;
}
void OrvexGlGenBuffersARB(GLsizei n, GLuint* buffers) {
    DrawBatch();
    OrvexGlGenBuffers(n, buffers);
}
void OrvexGlDeleteBuffersARB(GLsizei n, const GLuint* buffers) {
    DrawBatch();
    OrvexGlDeleteBuffers(n, buffers);
}
void OrvexGlBindBufferARB(GLenum target, GLuint buffer) {
    DrawBatch();
    OrvexGlBindBuffer(target, buffer);
}
void OrvexGlBufferDataARB(GLenum target, GLsizeiptrARB size, const void* data, GLenum usage) {
    DrawBatch();
    OrvexGlBufferData(target, size, data, usage);
}

// ---- display lists --------------------------------------------------------------------------

GLuint OrvexGlGenLists(GLsizei range) {
    DrawBatch();
    if (range <= 0) return 0;
    const GLuint first = S.NextList;
    S.NextList += GLuint(range);
    // The names are reserved as empty lists: glIsList answers true for them and calling one does
    // nothing.
    for (GLsizei i = 0; i < range; ++i)
        S.Lists[first + GLuint(i)];
    return first;
}

void OrvexGlDeleteLists(GLuint list, GLsizei range) {
    DrawBatch();
    // Names without a list are skipped, as erasing what is not there has no effect.
    for (GLsizei i = 0; i < range; ++i)
        S.Lists.erase(list + GLuint(i));
}

GLboolean OrvexGlIsList(GLuint list) {
    DrawBatch();
    return S.Lists.count(list) ? GL_TRUE : GL_FALSE;
}

void OrvexGlNewList(GLuint list, GLenum mode) {
    DrawBatch();
    // Lists cannot be built inside one another. The first list goes on being recorded after the
    // error.
    if (S.ListBuilding || list == 0) {
        SetError(list == 0 ? GL_INVALID_VALUE : GL_INVALID_OPERATION);
        return;
    }
    S.ListBuilding = list;
    S.ListMode = mode;
    // Commands gather in Building and not in the list itself, so an old list of the same name can
    // still be called until glEndList replaces it.
    S.Building = {};
}

void OrvexGlEndList() {
    DrawBatch();
    if (!S.ListBuilding) {
        SetError(GL_INVALID_OPERATION);
        return;
    }
    S.Lists[S.ListBuilding] = std::move(S.Building);
    S.Building = {};
    // Cleared last: from here on Recorded answers false and calls take effect again.
    S.ListBuilding = 0;
}

void OrvexGlCallList(GLuint list) {
    DrawBatch();
    ORVEX_RECORD(OrvexGlCallList(list));
    auto found = S.Lists.find(list);
    // An unknown list is ignored, as in OpenGL. The limit on the depth ends a list that calls
    // itself before it uses up the program's stack.
    if (found == S.Lists.end() || S.Replaying > 64) return;
    ++S.Replaying;
    // A copy: a command of the list may rebuild the list itself.
    const std::vector<std::function<void()>> commands = found->second.Commands;
    for (const auto& command : commands)
        command();
    --S.Replaying;
}

void OrvexGlCallLists(GLsizei n, GLenum type, const GLvoid* lists) {
    DrawBatch();
    const auto* bytes = static_cast<const uint8_t*>(lists);
    for (GLsizei i = 0; i < n; ++i) {
        GLuint offset = 0;
        if (type == GL_UNSIGNED_BYTE) offset = bytes[i];
        if (type == GL_UNSIGNED_SHORT) {
            uint16_t v;
            std::memcpy(&v, bytes + 2 * size_t(i), 2);
            offset = v;
        }
        if (type == GL_UNSIGNED_INT) std::memcpy(&offset, bytes + 4 * size_t(i), 4);
        // Each entry is an offset from the list base, which is how text is drawn: with a base of
        // 1000 the byte 65, the letter A, calls list 1065.
        OrvexGlCallList(S.ListBase + offset);
    }
}

void OrvexGlListBase(GLuint base) {
    DrawBatch();
    S.ListBase = base;
}

// ---- feedback -------------------------------------------------------------------------------

void OrvexGlFeedbackBuffer(GLsizei size, GLenum type, GLfloat* buffer) {
    DrawBatch();
    // Only the place is noted. Writing begins when glRenderMode switches to GL_FEEDBACK.
    S.FeedbackBuffer = buffer, S.FeedbackSize = size, S.FeedbackType = type;
}

GLint OrvexGlRenderMode(GLenum mode) {
    DrawBatch();
    GLint result = 0;
    // The count must be taken before the mode changes. The answer tells the game how many values
    // were written, or -1 if they did not fit; leaving any other mode gives 0.
    if (S.RenderMode == GL_FEEDBACK) result = S.FeedbackOverflow ? -1 : S.FeedbackCount;
    S.RenderMode = mode;
    // Each feedback pass starts at the beginning of the buffer again.
    S.FeedbackCount = 0;
    S.FeedbackOverflow = false;
    return result;
}

// ---- framebuffer objects --------------------------------------------------------------------

void OrvexGlGenFramebuffersEXT(GLsizei n, GLuint* framebuffers) {
    DrawBatch();
    // This and the calls below go straight to the driver, as ES 2 has frame buffer objects of its
    // own with the same enums.
    Es.GenFramebuffers(n, framebuffers);
}
void OrvexGlDeleteFramebuffersEXT(GLsizei n, const GLuint* framebuffers) {
    DrawBatch();
    Es.DeleteFramebuffers(n, framebuffers);
}
void OrvexGlBindFramebufferEXT(GLenum target, GLuint framebuffer) {
    // Waiting primitives belong to the frame buffer that was bound when they were given, so they
    // have to be drawn before it changes.
    DrawBatch();
    Es.BindFramebuffer(target, framebuffer);
}
void OrvexGlGenRenderbuffersEXT(GLsizei n, GLuint* renderbuffers) {
    DrawBatch();
    Es.GenRenderbuffers(n, renderbuffers);
}
void OrvexGlDeleteRenderbuffersEXT(GLsizei n, const GLuint* renderbuffers) {
    DrawBatch();
    Es.DeleteRenderbuffers(n, renderbuffers);
}
void OrvexGlBindRenderbufferEXT(GLenum target, GLuint renderbuffer) {
    DrawBatch();
    Es.BindRenderbuffer(target, renderbuffer);
}
void OrvexGlRenderbufferStorageEXT(GLenum target, GLenum internalformat, GLsizei width, GLsizei height) {
    DrawBatch();
    Es.RenderbufferStorage(target, internalformat, width, height);
}
void OrvexGlFramebufferRenderbufferEXT(GLenum target, GLenum attachment, GLenum renderbuffertarget,
                                       GLuint renderbuffer) {
    DrawBatch();
    Es.FramebufferRenderbuffer(target, attachment, renderbuffertarget, renderbuffer);
}
void OrvexGlFramebufferTexture2DEXT(GLenum target, GLenum attachment, GLenum textarget, GLuint texture,
                                    GLint level) {
    DrawBatch();
    // Texture names are the driver's own, so they can be passed on without a look into S.Textures.
    Es.FramebufferTexture2D(target, attachment, textarget, texture, level);
}
GLenum OrvexGlCheckFramebufferStatusEXT(GLenum target) {
    DrawBatch();
    return Es.CheckFramebufferStatus(target);
}

// ---- shader objects -------------------------------------------------------------------------

GLhandleARB OrvexGlCreateProgramObjectARB() {
    DrawBatch();
    return Es.CreateProgram();
}
GLhandleARB OrvexGlCreateShaderObjectARB(GLenum shaderType) {
    DrawBatch();
    return Es.CreateShader(shaderType);
}

void OrvexGlShaderSourceARB(GLhandleARB shaderObj, GLsizei count, const GLcharARB** string,
                            const GLint* length) {
    DrawBatch();
    std::string source;
    // Joins the pieces into one text. A missing length array, or a negative entry in it, means
    // that the piece ends with a zero byte.
    for (GLsizei i = 0; i < count; ++i)
        source +=
            length && length[i] >= 0 ? std::string(string[i], size_t(length[i])) : std::string(string[i]);
    // The game writes desktop GLSL. The translation needs the kind of shader, because vertex and
    // fragment stages get different declarations.
    const std::string translated = GameShaderSource(source.c_str(), VertexShader(shaderObj));
    const char* text = translated.c_str();
    // The driver copies the text during the call, so the local string may end with this function.
    Es.ShaderSource(shaderObj, 1, &text, nullptr);
}

void OrvexGlCompileShaderARB(GLhandleARB shaderObj) {
    DrawBatch();
    Es.CompileShader(shaderObj);
}
void OrvexGlAttachObjectARB(GLhandleARB containerObj, GLhandleARB obj) {
    DrawBatch();
    // Creates the entry with no bits set for a program that is met for the first time.
    uint8_t& stages = S.Stages[containerObj];
    const bool vertex = VertexShader(obj);
    // A fragment shader of the game's takes the place of the fixed stage the backend gave the program.
    if (!vertex && (stages & 4) && S.Started) {
        Es.DetachShader(containerObj, FixedFragmentShader());
        // The bit has to go along with the shader, or the next fragment shader would try to detach
        // it again.
        stages = uint8_t(stages & ~4);
    }
    Es.AttachShader(containerObj, obj);
    stages = uint8_t(stages | (vertex ? 1 : 2));
}

void OrvexGlLinkProgramARB(GLhandleARB programObj) {
    DrawBatch();
    // ES links no program without a fragment shader: one of vertex shaders only gets the fixed
    // pipeline's fragment stage, as desktop GL gives it.
    uint8_t& stages = S.Stages[programObj];
    // True only for a program with vertex shaders and nothing else. With a game's fragment shader
    // bit 1 is set; after an earlier completion bit 2 is set, and the fixed stage is still
    // attached.
    if (stages == 1 && S.Started) {
        const GLuint fixed = FixedFragmentShader();
        if (fixed) {
            Es.AttachShader(programObj, fixed);
            stages = uint8_t(stages | 4);
        }
    }
    // Has to come before the link, as locations bound to names take effect only then.
    BindGameAttributes(programObj);
    Es.LinkProgram(programObj);
    // A link may give every uniform and attribute a new location and sets the uniforms back to 0.
    // Without this the next draw would use old locations and hold back values it believes the
    // program still has.
    S.GameUniforms.erase(programObj);
    S.GameLocations.erase(programObj);
}

void OrvexGlUseProgramObjectARB(GLhandleARB programObj) {
    DrawBatch();
    // The driver is not told yet: the program is made current by the next draw or the next uniform
    // call. 0 brings back the fixed pipeline.
    S.GameProgram = programObj;
}

void OrvexGlDeleteObjectARB(GLhandleARB obj) {
    DrawBatch();
    if (Es.IsProgram(obj)) {
        if (S.GameProgram == obj) S.GameProgram = 0;
        // Forgotten so that the next UseProgram calls the driver, even if a new program should
        // come to bear the same name.
        if (CurrentProgram == obj) CurrentProgram = 0;
        S.Stages.erase(obj);
        S.GameUniforms.erase(obj);
        Es.DeleteProgram(obj);
        S.GameLocations.erase(obj);
    } else if (Es.IsShader(obj)) {
        Es.DeleteShader(obj);
    }
}

GLboolean OrvexGlIsProgram(GLuint program) {
    DrawBatch();
    return S.Started ? Es.IsProgram(program) : GL_FALSE;
}

void OrvexGlGetObjectParameterivARB(GLhandleARB obj, GLenum pname, GLint* params) {
    DrawBatch();
    // Programs and shaders share one set of calls in the ARB extension, but ES has separate ones,
    // so the driver is asked which of the two it is.
    const bool program = Es.IsProgram(obj);
    GLenum name = pname;
    // The extension's names for the status queries are replaced by those of ES; any other name is
    // passed on unchanged.
    if (pname == GL_OBJECT_COMPILE_STATUS_ARB) name = GL_COMPILE_STATUS;
    if (pname == GL_OBJECT_LINK_STATUS_ARB) name = GL_LINK_STATUS;
    if (pname == GL_OBJECT_INFO_LOG_LENGTH_ARB) name = GL_INFO_LOG_LENGTH;
    program ? Es.GetProgramiv(obj, name, params) : Es.GetShaderiv(obj, name, params);
}

void OrvexGlGetInfoLogARB(GLhandleARB obj, GLsizei maxLength, GLsizei* length, GLcharARB* infoLog) {
    DrawBatch();
    Es.IsProgram(obj) ? Es.GetProgramInfoLog(obj, maxLength, length, infoLog)
                      : Es.GetShaderInfoLog(obj, maxLength, length, infoLog);
}

GLint OrvexGlGetAttribLocationARB(GLhandleARB programObj, const GLcharARB* name) {
    DrawBatch();
    return Es.GetAttribLocation(programObj, name);
}
GLint OrvexGlGetUniformLocationARB(GLhandleARB programObj, const GLcharARB* name) {
    DrawBatch();
    return Es.GetUniformLocation(programObj, name);
}

// Uniforms go to the game's program, which must be current for them as in OpenGL.
void OrvexGlUniform1fARB(GLint location, GLfloat v0) {
    DrawBatch();
    // A draw by the fixed pipeline, or one not yet made, may have left another program in use, and
    // the value would then go there.
    UseProgram(S.GameProgram);
    Es.Uniform1f(location, v0);
}
void OrvexGlUniform2fARB(GLint location, GLfloat v0, GLfloat v1) {
    DrawBatch();
    UseProgram(S.GameProgram);
    Es.Uniform2f(location, v0, v1);
}
void OrvexGlUniform3fARB(GLint location, GLfloat v0, GLfloat v1, GLfloat v2) {
    DrawBatch();
    UseProgram(S.GameProgram);
    Es.Uniform3f(location, v0, v1, v2);
}
void OrvexGlUniform1iARB(GLint location, GLint v0) {
    DrawBatch();
    // Samplers are set through this call too, as they take the number of a texture unit.
    UseProgram(S.GameProgram);
    Es.Uniform1i(location, v0);
}

} // extern "C"

// A generic attribute outside glBegin sets its current value; inside, it goes with each vertex
// that follows (EndWithGenericValues draws them).
static void GenericAttrib(GLuint Index, float X, float Y, float Z) {
    // Waiting primitives are to be drawn with the old value, which the driver still has at this
    // point.
    DrawBatch();
    if (Index >= GenericLocations) {
        Es.VertexAttrib3f(Index, X, Y, Z); // the driver's own answer: GL_INVALID_VALUE
        return;
    }
    if (S.InBegin && !(S.GenericGiven & (1u << Index))) {
        // The vertices before the first value inside this glBegin keep the value current at glBegin.
        S.GenericImmediate[Index].assign(S.Immediate.size(), S.Generic[Index]);
        S.GenericGiven |= 1u << Index;
    }
    // The fourth component is always 1, as in OpenGL for the calls with fewer values.
    S.Generic[Index] = {{X, Y, Z, 1}};
    // Inside glBegin the driver is not told, since one current value could not serve several
    // vertices; glEnd sends the last one.
    if (!S.InBegin) Es.VertexAttrib4fv(Index, S.Generic[Index].Value);
}

extern "C" {

// Components not given are 0, so a call with one value sets (x, 0, 0, 1).
void OrvexGlVertexAttrib1fARB(GLuint index, GLfloat x) { GenericAttrib(index, x, 0, 0); }
void OrvexGlVertexAttrib2fARB(GLuint index, GLfloat x, GLfloat y) { GenericAttrib(index, x, y, 0); }
void OrvexGlVertexAttrib3fARB(GLuint index, GLfloat x, GLfloat y, GLfloat z) {
    GenericAttrib(index, x, y, z);
}

} // extern "C"

// ============================================================================================

namespace gpu {

const char* Backend() { return "gles2"; }

bool Start() {
    bool all = true;
// The call stands before the && so that every entry is fetched even after one has failed; the
// other way round the rest would be skipped.
#define ORVEX_ES_FETCH(Name) all = FetchEntry(gles2::Es.Name, "gl" #Name) && all;
    ORVEX_ES_CALLS(ORVEX_ES_FETCH)
#undef ORVEX_ES_FETCH
    if (!all) return false;
    const char* version = reinterpret_cast<const char*>(Es.GetString(GL_VERSION));
    // Throws away everything from an earlier context, whose object names mean nothing in this one.
    S = TState{};
    Batch.clear();
    // A new context has no program in use. Batch and this variable live outside S and need their
    // own reset.
    CurrentProgram = 0;
    S.Started = true;
    S.Version = std::string("1.5 Orvex gles2 on ") + (version ? version : "");
    // OpenGL 1.1's initial state, where ES starts otherwise.
    S.Lighting.Lights[0].Diffuse[0] = S.Lighting.Lights[0].Diffuse[1] = S.Lighting.Lights[0].Diffuse[2] = 1;
    S.Lighting.Lights[0].Specular[0] = S.Lighting.Lights[0].Specular[1] = S.Lighting.Lights[0].Specular[2] =
        1;
    GLint viewport[4] = {};
    Es.GetIntegerv(GL_VIEWPORT, viewport);
    // A new context has its viewport set to the window, and the scissor box starts the same, so
    // feedback and queries are right before the game sets either.
    std::copy(viewport, viewport + 4, S.Viewport);
    std::copy(viewport, viewport + 4, S.Scissor);
    Es.GenBuffers(1, &S.Stream);
    GLint attribs = 0;
    Es.GetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attribs);
    // At least the backend's own inputs and at most what the tables hold: a driver with 32
    // locations is used up to 16, and one with 8 gives 8.
    S.MaxAttribs = std::clamp(GLuint(std::max(attribs, 0)), GLuint(AttrCount), MaxGameAttribs);
    // 32-bit indices: core in OpenGL ES 3, an extension of ES 2.
    const char* extensions = reinterpret_cast<const char*>(Es.GetString(GL_EXTENSIONS));
    // The first 11 characters of the version tell ES 2 from later ones. With ES 2 the extension
    // list decides.
    S.UintIndices = (version && std::strncmp(version, "OpenGL ES 2", 11) != 0) ||
                    (extensions && std::strstr(extensions, "GL_OES_element_index_uint"));
    Es.Enable(GL_DITHER);
    return true;
}

void Stop() {
    if (!S.Started) return;
    // What is waiting still needs the programs and buffers that are removed next, so it is drawn
    // first.
    DrawBatch();
    ForgetPrograms();
    // These were made on demand, so any of them may still be 0.
    for (GLuint buffer : {S.Stream, S.QuadIndices, S.StreamIndices, S.GameStream, S.GenericStream})
        if (buffer) Es.DeleteBuffers(1, &buffer);
    // Also sets Started to false, after which the calls that test it leave the driver alone, and a
    // second Stop returns at once.
    S = TState{};
}

bool ExtensionNamed(const char* Name) {
    // What the user hides is denied before the lists are looked at, so this works for the
    // backend's extensions and the driver's alike.
    if (!Name || HiddenByUser(Name) || !S.Started) return false;
    static const char* const provided[] = {"GL_ARB_multitexture", "GL_EXT_framebuffer_object",
                                           "GL_ARB_shader_objects", "GL_ARB_vertex_buffer_object"};
    for (const char* p : provided)
        if (std::strcmp(p, Name) == 0) return true;
    // What the backend passes on as it is: the driver's own extension of the same name.
    return std::strcmp(Name, "GL_EXT_texture_filter_anisotropic") == 0 && os::Sys().GLExtensionNamed(Name);
}

void* ProcAddress(const char* Name) {
    if (!Name || !S.Started) return nullptr;
// Expands to one comparison per extension call. The game gets the backend's own function and never
// the driver's, so its calls pass through S and the batch.
#define ORVEX_GL_LOOK_UP(Result, Name_, Parameters, Arguments)                                               \
    if (std::strcmp(Name, "gl" #Name_) == 0) return reinterpret_cast<void*>(&OrvexGl##Name_);
    ORVEX_GL_EXTENSION_CALLS(ORVEX_GL_LOOK_UP)
#undef ORVEX_GL_LOOK_UP
    return nullptr;
}

} // namespace gpu

// ============================================================================================
// Arrays of a game's own attributes: kept as the client arrays are, and fed by each draw while a
// game's program is current (FeedGameArrays), from their buffers or client memory where the
// driver reads the draw itself, gathered on the CPU with the rest of its vertices otherwise. Uniform
// arrays go to the game's program as the single uniforms do.

extern "C" {

void OrvexGlUniform4fvARB(GLint location, GLsizei count, const GLfloat* value) {
    DrawBatch();
    // The array goes to the game's program, which must be in use for it; count is the number of
    // vectors of four floats.
    UseProgram(S.GameProgram);
    Es.Uniform4fv(location, count, value);
}

void OrvexGlVertexAttribPointerARB(GLuint index, GLint size, GLenum type, GLboolean normalized,
                                   GLsizei stride, const void* pointer) {
    DrawBatch();
    // MaxAttribs is at most the length of GameArrays, so an index that passes is safe to use for
    // both the array and its bit.
    if (index >= S.MaxAttribs || size < 1 || size > 4 || stride < 0) {
        SetError(GL_INVALID_VALUE);
        return;
    }
    // The types an ES driver reads.
    if (type != GL_BYTE && type != GL_UNSIGNED_BYTE && type != GL_SHORT && type != GL_UNSIGNED_SHORT &&
        type != GL_FLOAT) {
        SetError(GL_INVALID_ENUM);
        return;
    }
    TGameArray& a = S.GameArrays[index];
    // Keeps the buffer bound now along with the pointer, just as for the fixed arrays, so one
    // description serves both kinds.
    SetPointer(a, size, type, stride, pointer);
    a.Normalized = normalized ? GL_TRUE : GL_FALSE;
}

void OrvexGlEnableVertexAttribArrayARB(GLuint index) {
    DrawBatch();
    if (index >= S.MaxAttribs) {
        SetError(GL_INVALID_VALUE);
        return;
    }
    // Only the bit is set. The driver's switch follows at the next draw, when it is known whether
    // the program in use reads this location.
    S.GameArraysOn |= 1u << index;
}

void OrvexGlDisableVertexAttribArrayARB(GLuint index) {
    DrawBatch();
    if (index >= S.MaxAttribs) {
        SetError(GL_INVALID_VALUE);
        return;
    }
    // The description is kept, so the array can be switched on again without giving the pointer
    // anew.
    S.GameArraysOn &= ~(1u << index);
}

} // extern "C"

// Tells the layer that this backend has vertex arrays for the game's own attributes.
bool gpu::GameVertexArrays() { return true; }
