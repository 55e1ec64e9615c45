// The gles2 backend's own state: what OpenGL 1.1 would keep (matrices, current values, lights,
// materials, enables, client arrays, lists) and the driver's OpenGL ES 2 entry points it draws
// with. gles2.cpp holds the calls of <orvex/gl.h>, gles2_shader.cpp the generated programs.
#pragma once

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace gles2 {

// The driver's entry points this backend uses: OpenGL ES 2.0 calls, taken from the context (never
// linked), under their names without the gl prefix.
// clang-format off
#define ORVEX_ES_CALLS(X)                                                                                    \
    X(ActiveTexture) X(AttachShader) X(BindAttribLocation) X(BindBuffer) X(BindFramebuffer)                  \
    X(BindRenderbuffer) X(BindTexture) X(BlendFunc) X(BufferData) X(BufferSubData)                           \
    X(CheckFramebufferStatus) X(Clear) X(ClearColor) X(CompileShader) X(CopyTexImage2D) X(CreateProgram)     \
    X(CreateShader) X(CullFace) X(DeleteBuffers) X(DeleteFramebuffers) X(DeleteProgram)                      \
    X(DeleteRenderbuffers) X(DeleteShader) X(DeleteTextures) X(DepthFunc) X(DetachShader) X(Disable)         \
    X(DisableVertexAttribArray) X(DrawArrays) X(DrawElements) X(Enable) X(EnableVertexAttribArray)           \
    X(Finish) X(Flush) X(FramebufferRenderbuffer) X(FramebufferTexture2D) X(GenBuffers)                      \
    X(GenFramebuffers) X(GenRenderbuffers) X(GenTextures) X(GetAttribLocation) X(GetError) X(GetFloatv)      \
    X(GetIntegerv)                                                                                           \
    X(GetProgramInfoLog) X(GetProgramiv) X(GetShaderInfoLog) X(GetShaderiv) X(GetString)                     \
    X(GetUniformLocation) X(IsProgram) X(IsShader) X(IsTexture) X(LineWidth) X(LinkProgram)                  \
    X(PixelStorei) X(ReadPixels) X(RenderbufferStorage) X(Scissor) X(ShaderSource) X(TexImage2D)             \
    X(TexParameterf) X(TexParameteri) X(TexSubImage2D) X(Uniform1f) X(Uniform1i) X(Uniform2f)                \
    X(Uniform3f) X(Uniform4fv) X(UniformMatrix3fv) X(UniformMatrix4fv) X(UseProgram) X(VertexAttrib1f)       \
    X(VertexAttrib2f) X(VertexAttrib3f) X(VertexAttrib4fv) X(VertexAttribPointer) X(Viewport)
// clang-format on

struct TDriver {
#define ORVEX_ES_SLOT(Name) decltype(&::gl##Name) Name = nullptr;
    ORVEX_ES_CALLS(ORVEX_ES_SLOT)
#undef ORVEX_ES_SLOT
};
extern TDriver Es;

/// A column-major 4 by 4 matrix, as OpenGL keeps it.
using TMatrix = std::array<float, 16>;
TMatrix Identity();
/// A * B, each element summed in the order OpenGL implementations use.
TMatrix Multiply(const TMatrix& A, const TMatrix& B);

/// The attribute locations of every program the backend links: its own and the game's.
enum TAttribute : GLuint { AttrPosition = 0, AttrNormal, AttrColor, AttrTex0, AttrTex1, AttrCount };

constexpr int MaxLights = 8;
constexpr int Units = 2;

struct TLight {
    float Ambient[4] = {0, 0, 0, 1}, Diffuse[4] = {0, 0, 0, 1}, Specular[4] = {0, 0, 0, 1};
    float Position[4] = {0, 0, 1, 0}; ///< in eye coordinates
    float SpotDirection[3] = {0, 0, -1};
    float SpotExponent = 0, SpotCutoff = 180;
    float Attenuation[3] = {1, 0, 0};
};

struct TMaterial {
    float Ambient[4] = {0.2f, 0.2f, 0.2f, 1}, Diffuse[4] = {0.8f, 0.8f, 0.8f, 1};
    float Specular[4] = {0, 0, 0, 1}, Emission[4] = {0, 0, 0, 1};
    float Shininess = 0;
};

/// The texture environment of a bound texture as a program needs it.
enum TBase : uint8_t { BaseNone = 0, BaseAlpha, BaseLuminance, BaseLuminanceAlpha, BaseRGB, BaseRGBA };

/// What selects one generated program: each field a few bits of its key.
struct TProgramKey {
    bool Lighting = false, ColorMaterial = false, Normalize = false, TwoSide = false, Fog = false;
    uint8_t Lights = 0;          ///< a bit per enabled light
    uint8_t Positional = 0;      ///< a bit per enabled light with w != 0
    uint8_t Spot = 0;            ///< a bit per enabled light with a cut-off below 180
    uint8_t Attenuated = 0;      ///< a bit per positional light with attenuation other than 1, 0, 0
    uint8_t Base[Units] = {};    ///< BaseNone: the unit does not texture
    uint8_t Replace[Units] = {}; ///< GL_REPLACE rather than GL_MODULATE
    uint8_t AlphaFunc = 0;       ///< 0: no alpha test, else the function's index (GL_NEVER + n)
    uint8_t Specular = 0;        ///< a bit per enabled light whose specular times the material's is not black
    uint64_t Packed() const;
};

/// One generated program with its uniforms' locations.
struct TProgram {
    GLuint Name = 0;
    GLint MVP = -1, MV = -1, NormalMatrix = -1, SceneColor = -1, MatDiffuse = -1;
    GLint Shininess = -1, AlphaRef = -1, FogColor = -1, FogRange = -1;
    GLint Sampler[Units] = {-1, -1};
    GLint LightPosition[MaxLights], LightAmbient[MaxLights], LightDiffuse[MaxLights];
    GLint LightSpecular[MaxLights], LightSpotDirection[MaxLights], LightSpot[MaxLights];
    GLint LightAttenuation[MaxLights], LightHalf[MaxLights];
    GLint ModelAmbient = -1, MatEmission = -1;
    /// The values last given to each uniform: a draw sends only those that changed.
    struct TCached {
        bool Set = false;
        float Values[16] = {};
    };
    mutable std::vector<TCached> Given; ///< by location: the driver numbers a program's uniforms from 0
};

/// The program current in the driver (0: none or unknown), so that a draw switches only on a change.
extern GLuint CurrentProgram;
/// Makes Program current in the driver unless it already is.
void UseProgram(GLuint Program);

/// The program for a key, built at its first use and kept; null when the driver refuses it.
const TProgram* ProgramFor(const TProgramKey& Key);
/// Deletes every generated program (the context is going).
void ForgetPrograms();
/// A game's shader source made GLSL ES 1.00: the fixed-function inputs it reads become the
/// backend's attributes and uniforms.
std::string GameShaderSource(const char* Source, bool Vertex);
/// The names of the backend's attributes in every program, in the order of their locations.
extern const char* const AttributeNames[AttrCount];
/// Binds the backend's attribute names to their locations in a game's program before it links.
void BindGameAttributes(GLuint Program);
/// The fragment shader that completes a game's program of a vertex shader only, as the fixed
/// pipeline's fragment stage does on desktop GL (textures, fog, alpha test, set by uniforms);
/// compiled at first use and kept until ForgetPrograms, 0 when the driver refuses it.
GLuint FixedFragmentShader();

} // namespace gles2
