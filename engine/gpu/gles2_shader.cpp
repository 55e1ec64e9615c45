// The gles2 backend's programs: the fixed-function pipeline of OpenGL 1.1 written out in GLSL ES
// 1.00 for one combination of state at a time (lighting per vertex as OpenGL computes it, texture
// environments, alpha test, linear fog), built at first use and cached; and the translation of a
// game's desktop GLSL onto the same attributes and matrices.
#include "gpu/gles2.h"

#include <cstring>
#include <memory>

#include "core/eng.h"

namespace gles2 {

// Every field that changes the generated source has its own bits, so two states share a program
// only if their text is the same. Bits 0 to 4 hold the flags, 8 to 39 the four light masks of a
// byte each, 40 to 49 the textures, 52 to 55 the alpha test, 56 to 63 the specular mask. Lighting
// with light 0 and a BaseRGB texture (4) on unit 0 packs to 1 | 1 << 8 | 4 << 40 = 0x40000000101.
// A new field needs free bits here as well as code in the generators.
uint64_t TProgramKey::Packed() const {
    uint64_t k = 0;
    k |= uint64_t(Lighting) | uint64_t(ColorMaterial) << 1 | uint64_t(Normalize) << 2 |
         uint64_t(TwoSide) << 3 | uint64_t(Fog) << 4;
    // The cast comes before the shift: a uint8_t promotes only to int, and a shift by 32 would be
    // undefined there.
    k |= uint64_t(Lights) << 8 | uint64_t(Positional) << 16 | uint64_t(Spot) << 24 |
         uint64_t(Attenuated) << 32;
    // Replace has to be 0 or 1, since a 2 in Replace[0] would read as Replace[1]. Each Base has
    // four bits for its values of 0 to 5.
    k |= uint64_t(Base[0]) << 40 | uint64_t(Base[1]) << 44 | uint64_t(Replace[0]) << 48 |
         uint64_t(Replace[1]) << 49;
    // AlphaFunc runs from 0 to 8 and fits its four bits; a value of 16 or more would spill into
    // the specular mask.
    k |= uint64_t(AlphaFunc) << 52 | uint64_t(Specular) << 56;
    return k;
}

namespace {

// Keyed by Packed(). A null value marks a key the driver refused. The unique_ptr keeps each
// TProgram at one address when the map rehashes, so pointers handed out by ProgramFor hold until
// ForgetPrograms.
std::unordered_map<uint64_t, std::unique_ptr<TProgram>> Programs;
GLuint FixedFragment = 0; ///< FixedFragmentShader's, once made

// Shared by the generated and the game's vertex shaders. The names must match AttributeNames
// letter for letter, because locations are bound by name before the link; a name that differs
// would get whatever location the linker picks.
const char* const VertexInputs = "attribute vec4 orvex_Vertex;\n"
                                 "attribute vec3 orvex_Normal;\n"
                                 "attribute vec4 orvex_Color;\n"
                                 "attribute vec4 orvex_MultiTexCoord0;\n"
                                 "attribute vec4 orvex_MultiTexCoord1;\n";

std::string N(int I) { return std::to_string(I); }

// What a game's vertex shader writes for the fragment stage (gl_BackColor is kept but not
// passed on: a program's colour is its front colour) and what its fragment shader reads.
const char* const VertexOutputs = "varying vec4 orvex_FrontColor;\nvec4 orvex_BackColor;\n"
                                  "varying vec4 orvex_TexCoord[2];\nvarying float orvex_FogFragCoord;\n";
// GLSL ES 1.00 gives fragment shaders no default float precision, so the precision statement has
// to precede the first float varying. The varyings must agree in name and type with those in
// VertexOutputs, or the program does not link.
const char* const FragmentInputs = "#ifdef GL_FRAGMENT_PRECISION_HIGH\nprecision highp float;\n#else\n"
                                   "precision mediump float;\n#endif\nvarying vec4 orvex_FrontColor;\n"
                                   "varying vec4 orvex_TexCoord[2];\nvarying float orvex_FogFragCoord;\n";

// The colour one side of a vertex gets from its lights: OpenGL 1.1's lighting equation, with
// the half vector of an infinite viewer and no separate specular colour. What is the same at every
// vertex comes in uniforms, as the fixed pipeline computes it once: the products of the light's
// and the material's colours (those the vertex colour does not stand in for), the scene colour, a
// directional light's direction and half vector; a light whose specular product is black has no
// specular term.
std::string LightingCode(const TProgramKey& K, const char* Normal, const char* Out) {
    std::string s;
    // The braces give each side its own scope: with TwoSide this text appears twice in main, and n
    // and c would otherwise be declared twice. The text also reads eye, diffuse and, with
    // ColorMaterial, ambient, which VertexSource must have declared before it.
    s += "    {\n        vec3 n = " + std::string(Normal) + ";\n";
    // With ColorMaterial the ambient material is the vertex colour, so the global ambient product
    // can only be formed per vertex. uSceneColor must then leave that product out, or it would
    // count twice.
    s += K.ColorMaterial ? "        vec3 c = uSceneColor.rgb + uModelAmbient.rgb * ambient.rgb;\n"
                         : "        vec3 c = uSceneColor.rgb;\n";
    // The loop runs here, not in the shader: Lights = 5 writes blocks for lights 0 and 2 alone.
    // Each block indexes the uniform arrays by the light's own number, so slots are not compacted.
    for (int i = 0; i < MaxLights; ++i) {
        if (!(K.Lights & (1 << i))) continue;
        const std::string l = N(i);
        s += "        {\n";
        // A positional light's direction and distance differ at each vertex. With attenuation 1,
        // 0, 0.25 a vertex at distance 2 gets 1 / (1 + 0 + 0.25 * 4) = 0.5; without the Attenuated
        // bit the factor is simply 1.
        if (K.Positional & (1 << i)) {
            s += "            vec3 vp = uLightPosition[" + l + "].xyz - eye.xyz;\n";
            s += "            float d = length(vp);\n            vp = vp / d;\n";
            s += (K.Attenuated & (1 << i))
                     ? "            float att = 1.0 / (uLightAttenuation[" + l + "].x + uLightAttenuation[" +
                           l + "].y * d + uLightAttenuation[" + l + "].z * d * d);\n"
                     : std::string("            float att = 1.0;\n");
        } else {
            // The position serves as the direction to the light and is not normalised here, so the
            // uniform must already hold a unit vector.
            s += "            vec3 vp = uLightPosition[" + l + "].xyz;\n";
            s += "            float att = 1.0;\n";
        }
        // sd is the cosine between the spot's axis and the ray from the light to the vertex, so
        // uLightSpot.y must be the cosine of the cut-off and x the exponent. For a cut-off of 60
        // degrees (0.5) and exponent 2, a cosine of 0.8 scales att by 0.64, while 0.4 lies outside
        // the cone and gives 0. The max keeps pow from a negative base, which GLSL leaves
        // undefined.
        if (K.Spot & (1 << i)) {
            s += "            float sd = dot(-vp, normalize(uLightSpotDirection[" + l + "]));\n";
            s += "            att *= sd >= uLightSpot[" + l + "].y ? pow(max(sd, 0.0), uLightSpot[" + l +
                 "].x) : 0.0;\n";
        }
        s += "            float nl = max(dot(n, vp), 0.0);\n";
        const bool specular = K.Specular & (1 << i);
        if (specular) {
            // With an infinite viewer the eye direction is the constant (0, 0, 1). A directional
            // light's half vector is then constant too and comes in uLightHalf, which must be of
            // unit length as nothing normalises it here.
            s += (K.Positional & (1 << i)) ? "            vec3 h = normalize(vp + vec3(0.0, 0.0, 1.0));\n"
                                           : "            vec3 h = uLightHalf[" + l + "];\n";
            s += "            float nh = max(dot(n, h), 0.0);\n";
            // A vertex facing away from the light gets no highlight even where nh is above 0.
            // Shininess 0 is answered with 1.0 directly, since pow(0, 0) is undefined in GLSL.
            s += "            float sp = nl > 0.0 ? (uShininess > 0.0 ? pow(nh, uShininess) : 1.0) : 0.0;\n";
        }
        // This statement stays open until the next append closes its parenthesis. Without
        // ColorMaterial the light uniforms must already hold light times material; with it,
        // ambient and diffuse must hold the light's colours alone, as the vertex colour is
        // multiplied in here. The light's ambient part fades with att like the others.
        s += K.ColorMaterial
                 ? "            c += att * (uLightAmbient[" + l +
                       "].rgb * ambient.rgb + nl * uLightDiffuse[" + l + "].rgb * diffuse.rgb"
                 : "            c += att * (uLightAmbient[" + l + "].rgb + nl * uLightDiffuse[" + l + "].rgb";
        s += specular ? " + sp * uLightSpecular[" + l + "].rgb);\n" : ");\n";
        s += "        }\n";
    }
    // Alpha is the diffuse alpha, untouched by the lights. The clamp comes at the vertex, before
    // interpolation: a sum of 1.5 enters the rasteriser as 1.0, which changes the colours across
    // the whole triangle.
    s += "        " + std::string(Out) + " = clamp(vec4(c, diffuse.a), 0.0, 1.0);\n    }\n";
    return s;
}

// Builds the text in the order GLSL needs: declarations first, then eye, the material colours and
// the normal, which LightingCode's text uses. The varyings must stay in step with those in
// FragmentSource.
std::string VertexSource(const TProgramKey& K) {
    std::string s = "#version 100\n";
    s += VertexInputs;
    s += "uniform mat4 uMVP;\nuniform mat4 uMV;\nuniform mat3 uNormalMatrix;\n";
    s += "varying vec4 vColor;\nvarying vec4 vBackColor;\nvarying vec2 vTex0;\nvarying vec2 vTex1;\n"
         "varying float vFog;\n";
    // Without Lighting these are not declared, and ProgramFor then finds -1 for each. The arrays
    // have MaxLights slots however few lights are on, because the blocks index them by light
    // number.
    if (K.Lighting) {
        s += "uniform vec4 uSceneColor;\nuniform vec4 uModelAmbient;\n"
             "uniform vec4 uMatDiffuse;\nuniform float uShininess;\n";
        const std::string n = N(MaxLights);
        s += "uniform vec4 uLightPosition[" + n + "];\nuniform vec4 uLightAmbient[" + n +
             "];\nuniform vec4 uLightDiffuse[" + n + "];\nuniform vec4 uLightSpecular[" + n +
             "];\nuniform vec3 uLightHalf[" + n + "];\nuniform vec3 uLightSpotDirection[" + n +
             "];\nuniform vec2 uLightSpot[" + n + "];\nuniform vec3 uLightAttenuation[" + n + "];\n";
    }
    s += "void main() {\n";
    s += "    gl_Position = uMVP * orvex_Vertex;\n";
    s += "    vec4 eye = uMV * orvex_Vertex;\n";
    if (K.Lighting) {
        s += K.ColorMaterial ? "    vec4 ambient = orvex_Color;\n    vec4 diffuse = orvex_Color;\n"
                             : "    vec4 diffuse = uMatDiffuse;\n";
        // Without Normalize the transformed normal keeps its length and the lighting scales with
        // it: a normal of length 0.5 halves nl.
        s += K.Normalize ? "    vec3 normal = normalize(uNormalMatrix * orvex_Normal);\n"
                         : "    vec3 normal = uNormalMatrix * orvex_Normal;\n";
        s += LightingCode(K, "normal", "vColor");
        // The back side is the whole light sum run again with the normal turned round, so TwoSide
        // doubles the lighting work per vertex.
        if (K.TwoSide)
            s += LightingCode(K, "-normal", "vBackColor");
        else
            s += "    vBackColor = vColor;\n";
    } else {
        s += "    vColor = orvex_Color;\n    vBackColor = orvex_Color;\n";
    }
    s += "    vTex0 = orvex_MultiTexCoord0.xy;\n    vTex1 = orvex_MultiTexCoord1.xy;\n";
    // Fog depth is the distance along the eye's z axis, not the straight distance. The eye looks
    // down negative z, so a vertex at z = -30 gets 30.
    s += "    vFog = abs(eye.z);\n";
    s += "}\n";
    return s;
}

// One texture unit's environment applied to the colour so far.
std::string TextureCode(const TProgramKey& K, int Unit) {
    const uint8_t base = K.Base[Unit];
    // A unit that does not texture adds no text, so the colour passes on unchanged.
    if (base == BaseNone) return "";
    const std::string u = N(Unit);
    std::string s = "    {\n        vec4 t = texture2D(uSampler" + u + ", vTex" + u + ");\n";
    // These flags pick the components the texture's format supplies; the others keep the incoming
    // value. BaseRGB leaves c.a alone even under GL_REPLACE, and BaseAlpha leaves c.rgb alone.
    const bool hasColor = base != BaseAlpha,
               hasAlpha = base == BaseAlpha || base == BaseLuminanceAlpha || base == BaseRGBA;
    if (K.Replace[Unit]) {
        if (hasColor) s += "        c.rgb = t.rgb;\n";
        if (hasAlpha) s += "        c.a = t.a;\n";
    } else {
        if (hasColor) s += "        c.rgb *= t.rgb;\n";
        if (hasAlpha) s += "        c.a *= t.a;\n";
    }
    return s + "    }\n";
}

// The fragment's steps follow the fixed pipeline: unit 0, unit 1 on its result, fog, then the
// alpha test. The #version line has to stay at the very start of the text.
std::string FragmentSource(const TProgramKey& K) {
    std::string s = "#version 100\n#ifdef GL_FRAGMENT_PRECISION_HIGH\nprecision highp float;\n#else\n"
                    "precision mediump float;\n#endif\n";
    s += "varying vec4 vColor;\nvarying vec4 vBackColor;\nvarying vec2 vTex0;\nvarying vec2 vTex1;\n"
         "varying float vFog;\n";
    // A sampler is lowp unless it says otherwise, and Mesa then fetches texels as half floats and
    // widens each one again: highp keeps the fetch in the floats the rest of the program uses.
    s += "uniform highp sampler2D uSampler0;\nuniform highp sampler2D uSampler1;\nuniform float uAlphaRef;\n"
         "uniform vec4 uFogColor;\nuniform vec2 uFogRange;\n";
    s += "void main() {\n";
    s += K.TwoSide ? "    vec4 c = gl_FrontFacing ? vColor : vBackColor;\n" : "    vec4 c = vColor;\n";
    s += TextureCode(K, 0);
    s += TextureCode(K, 1);
    // uFogRange holds the end distance and 1 / (end - start). For fog from 20 to 100, a depth of
    // 60 gives (100 - 60) / 80 = 0.5, an even mix; from 100 on only the fog colour is left. Alpha
    // is not fogged, so the test below sees the textured alpha.
    if (K.Fog)
        s += "    c.rgb = mix(uFogColor.rgb, c.rgb, clamp((uFogRange.x - vFog) * uFogRange.y, 0.0, 1.0));\n";
    // The table follows the order of OpenGL's constants from GL_NEVER, moved up by one so that 0
    // can mean no test. GL_GREATER is GL_NEVER + 4, so AlphaFunc is 5 and picks entry 4. The mask
    // keeps the index within the eight entries.
    if (K.AlphaFunc) {
        static const char* const tests[8] = {
            "false",           "c.a < uAlphaRef",  "c.a == uAlphaRef", "c.a <= uAlphaRef",
            "c.a > uAlphaRef", "c.a != uAlphaRef", "c.a >= uAlphaRef", "true"};
        s += "    if (!(" + std::string(tests[(K.AlphaFunc - 1) & 7]) + ")) discard;\n";
    }
    s += "    gl_FragColor = c;\n}\n";
    return s;
}

// Returns 0 after logging the driver's message and deleting the shader, so a caller has nothing to
// release on failure. On success the caller owns the shader.
GLuint Compile(GLenum Type, const std::string& Source) {
    const GLuint shader = Es.CreateShader(Type);
    const char* text = Source.c_str();
    Es.ShaderSource(shader, 1, &text, nullptr);
    Es.CompileShader(shader);
    GLint ok = 0;
    Es.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // The buffer starts zeroed and its last byte is withheld from the driver, so the text is
        // terminated even when the log is cut short.
        char log[2048] = {};
        Es.GetShaderInfoLog(shader, sizeof(log) - 1, nullptr, log);
        LogLine("OpenGL  : ", std::string("gles2 pipeline shader refused: ") + log);
        Es.DeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

// The index is the location: this order must follow TAttribute.
const char* const AttributeNames[AttrCount] = {"orvex_Vertex", "orvex_Normal", "orvex_Color",
                                               "orvex_MultiTexCoord0", "orvex_MultiTexCoord1"};

// A binding takes effect only at the next link, so calling this on a linked program changes
// nothing until it is linked again. OpenGL accepts names the shader does not declare, so no check
// is needed.
void BindGameAttributes(GLuint Program) {
    for (GLuint i = 0; i < AttrCount; ++i)
        Es.BindAttribLocation(Program, i, AttributeNames[i]);
}

const TProgram* ProgramFor(const TProgramKey& Key) {
    const uint64_t packed = Key.Packed();
    auto found = Programs.find(packed);
    // A remembered refusal is found here too and returns null.
    if (found != Programs.end()) return found->second.get();
    auto program = std::make_unique<TProgram>();
    const GLuint vs = Compile(GL_VERTEX_SHADER, VertexSource(Key));
    const GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, FragmentSource(Key)) : 0;
    TProgram* result = nullptr;
    if (vs && fs) {
        const GLuint p = Es.CreateProgram();
        Es.AttachShader(p, vs);
        Es.AttachShader(p, fs);
        BindGameAttributes(p);
        Es.LinkProgram(p);
        GLint ok = 0;
        Es.GetProgramiv(p, GL_LINK_STATUS, &ok);
        if (ok) {
            program->Name = p;
            // A uniform that is not declared, or that the linker dropped as unused, gives -1, and
            // OpenGL ignores a set to location -1.
            const auto at = [p](const std::string& Name) { return Es.GetUniformLocation(p, Name.c_str()); };
            program->MVP = at("uMVP");
            program->MV = at("uMV");
            program->NormalMatrix = at("uNormalMatrix");
            program->SceneColor = at("uSceneColor");
            program->ModelAmbient = at("uModelAmbient");
            program->MatDiffuse = at("uMatDiffuse");
            program->Shininess = at("uShininess");
            program->AlphaRef = at("uAlphaRef");
            program->FogColor = at("uFogColor");
            program->FogRange = at("uFogRange");
            program->Sampler[0] = at("uSampler0");
            program->Sampler[1] = at("uSampler1");
            // Elements of a uniform array are looked up one by one, as in "uLightPosition[3]".
            // Lights outside the key are not used by the shader, so their locations may be -1.
            for (int i = 0; i < MaxLights; ++i) {
                const std::string l = "[" + N(i) + "]";
                program->LightPosition[i] = at("uLightPosition" + l);
                program->LightAmbient[i] = at("uLightAmbient" + l);
                program->LightDiffuse[i] = at("uLightDiffuse" + l);
                program->LightSpecular[i] = at("uLightSpecular" + l);
                program->LightHalf[i] = at("uLightHalf" + l);
                program->LightSpotDirection[i] = at("uLightSpotDirection" + l);
                program->LightSpot[i] = at("uLightSpot" + l);
                program->LightAttenuation[i] = at("uLightAttenuation" + l);
            }
            // Uniform1i acts on the current program, so this one must be made current first, and
            // it stays current on return. Sampler values live in the program, so unit 0 and unit 1
            // are set once here.
            UseProgram(p);
            if (program->Sampler[0] >= 0) Es.Uniform1i(program->Sampler[0], 0);
            if (program->Sampler[1] >= 0) Es.Uniform1i(program->Sampler[1], 1);
            result = program.get();
        } else {
            char log[2048] = {};
            Es.GetProgramInfoLog(p, sizeof(log) - 1, nullptr, log);
            LogLine("OpenGL  : ", std::string("gles2 pipeline program refused: ") + log);
            Es.DeleteProgram(p);
        }
    }
    // A shader attached to a live program is only marked for deletion and goes with the program;
    // after a failed link the program is already gone and the shaders are freed at once.
    if (vs) Es.DeleteShader(vs);
    if (fs) Es.DeleteShader(fs);
    // A refused key is remembered too, so it is not built again at every draw.
    Programs.emplace(packed, result ? std::move(program) : nullptr);
    // The move into the map passed on ownership, not the object, so result still points to it.
    return result;
}

// Pointers obtained from ProgramFor dangle after this. Refused keys are forgotten as well, so they
// are tried again at their next use.
void ForgetPrograms() {
    // A new context may hand out the same program names; a stale value here would make UseProgram
    // skip a switch it needs.
    CurrentProgram = 0;
    for (auto& entry : Programs)
        if (entry.second && entry.second->Name && Es.DeleteProgram) Es.DeleteProgram(entry.second->Name);
    Programs.clear();
    // The entry point is tested because the driver's table starts out null, so this can run before
    // it is filled.
    if (FixedFragment && Es.DeleteShader) Es.DeleteShader(FixedFragment);
    FixedFragment = 0;
}

std::string GameShaderSource(const char* Source, bool Vertex) {
    std::string text = Source ? Source : "";
    // A desktop #version line gives way to GLSL ES 1.00's.
    const size_t version = text.find("#version");
    // Only the text from #version up to the line's end goes, and the newline stays, so the game's
    // lines keep their numbers: "#version 120\nvoid main" becomes "\nvoid main". Without a newline
    // the rest of the text is erased.
    if (version != std::string::npos) {
        const size_t end = text.find('\n', version);
        text.erase(version, end == std::string::npos ? std::string::npos : end - version);
    }
    std::string prelude = "#version 100\n";
    // GLSL ES 1.00 lacks these desktop built-ins, so each is declared under a name of the
    // backend's and a macro maps the gl_ name to it. The declarations come before the macros and
    // the game's text after both.
    if (Vertex) {
        prelude += VertexInputs;
        prelude +=
            "uniform mat4 orvex_ModelViewMatrix;\nuniform mat4 orvex_ProjectionMatrix;\n"
            "uniform mat4 orvex_ModelViewProjectionMatrix;\nuniform mat3 orvex_NormalMatrix;\n"
            "uniform mat4 orvex_TextureMatrix[2];\n" +
            std::string(VertexOutputs) +
            // GLSL ES has no built-in lighting state: the desktop's structures under names of the
            // backend's, which it fills at each draw.
            "struct orvex_LightSourceParameters {\n"
            "    vec4 ambient; vec4 diffuse; vec4 specular; vec4 position; vec4 halfVector;\n"
            "    vec3 spotDirection; float spotExponent; float spotCutoff; float spotCosCutoff;\n"
            "    float constantAttenuation; float linearAttenuation; float quadraticAttenuation;\n"
            "};\n"
            "uniform orvex_LightSourceParameters orvex_LightSource[" +
            N(MaxLights) +
            "];\n"
            "struct orvex_MaterialParameters {\n"
            "    vec4 emission; vec4 ambient; vec4 diffuse; vec4 specular; float shininess;\n"
            "};\n"
            "uniform orvex_MaterialParameters orvex_FrontMaterial;\n"
            "struct orvex_LightModelParameters { vec4 ambient; };\n"
            "uniform orvex_LightModelParameters orvex_LightModel;\n"
            "#define gl_Vertex orvex_Vertex\n#define gl_Normal orvex_Normal\n#define gl_Color orvex_Color\n"
            "#define gl_MultiTexCoord0 orvex_MultiTexCoord0\n#define gl_MultiTexCoord1 orvex_MultiTexCoord1\n"
            "#define gl_ModelViewMatrix orvex_ModelViewMatrix\n"
            "#define gl_ProjectionMatrix orvex_ProjectionMatrix\n"
            "#define gl_ModelViewProjectionMatrix orvex_ModelViewProjectionMatrix\n"
            "#define gl_NormalMatrix orvex_NormalMatrix\n#define gl_TextureMatrix orvex_TextureMatrix\n"
            "#define gl_FrontColor orvex_FrontColor\n#define gl_BackColor orvex_BackColor\n"
            "#define gl_TexCoord orvex_TexCoord\n#define gl_FogFragCoord orvex_FogFragCoord\n"
            "#define gl_LightSource orvex_LightSource\n#define gl_FrontMaterial orvex_FrontMaterial\n"
            "#define gl_LightModel orvex_LightModel\n"
            "#define ftransform() (orvex_ModelViewProjectionMatrix * orvex_Vertex)\n";
    } else {
        // gl_Color means something else in this stage: the interpolated front colour, not the
        // vertex attribute.
        prelude += FragmentInputs;
        prelude += "#define gl_Color orvex_FrontColor\n#define gl_TexCoord orvex_TexCoord\n"
                   "#define gl_FogFragCoord orvex_FogFragCoord\n";
    }
    // #line restarts the count after the prelude, so the driver's messages refer to lines of the
    // game's source.
    return prelude + "#line 1\n" + text;
}

namespace {

// The alpha function arrives as a float holding a whole number, so it is compared with the halves
// between: 5 fails f < 4.5, passes f < 5.5 and tests c.a > r. The numbering is the same as
// TProgramKey's AlphaFunc.
const char* FixedFragmentSource() {
    // Unlike the generated programs', this one's texture environments, fog and alpha test are
    // uniforms: it serves every state, with the same arithmetic.
    static const std::string source =
        std::string("#version 100\n") + FragmentInputs +
        "uniform sampler2D orvex_Sampler0;\nuniform sampler2D orvex_Sampler1;\n"
        "uniform vec4 orvex_TexEnv[2];\n" // textured, colour, alpha, replace: 1 or 0 each
        "uniform vec3 orvex_Fog;\n"       // on, end, 1 / (end - start)
        "uniform vec4 orvex_FogColor;\n"
        "uniform vec2 orvex_AlphaTest;\n" // the function's index from GL_NEVER + 1 (0: off), reference
        "vec4 orvex_Texture(vec4 c, vec4 t, vec4 env) {\n"
        "    if (env.w > 0.5) {\n"
        "        if (env.y > 0.5) c.rgb = t.rgb;\n"
        "        if (env.z > 0.5) c.a = t.a;\n"
        "    } else {\n"
        "        if (env.y > 0.5) c.rgb *= t.rgb;\n"
        "        if (env.z > 0.5) c.a *= t.a;\n"
        "    }\n"
        "    return c;\n"
        "}\n"
        "void main() {\n"
        "    vec4 c = orvex_FrontColor;\n"
        "    if (orvex_TexEnv[0].x > 0.5)\n"
        "        c = orvex_Texture(c, texture2D(orvex_Sampler0, orvex_TexCoord[0].xy), orvex_TexEnv[0]);\n"
        "    if (orvex_TexEnv[1].x > 0.5)\n"
        "        c = orvex_Texture(c, texture2D(orvex_Sampler1, orvex_TexCoord[1].xy), orvex_TexEnv[1]);\n"
        "    if (orvex_Fog.x > 0.5)\n"
        "        c.rgb = mix(orvex_FogColor.rgb, c.rgb, clamp((orvex_Fog.y - orvex_FogFragCoord) * "
        "orvex_Fog.z, "
        "0.0, 1.0));\n"
        "    float f = orvex_AlphaTest.x, r = orvex_AlphaTest.y;\n"
        "    if (f > 0.5) {\n"
        "        bool pass = f < 1.5 ? false : f < 2.5 ? c.a < r : f < 3.5 ? c.a == r : f < 4.5 ? c.a <= r "
        ":\n"
        "                    f < 5.5 ? c.a > r : f < 6.5 ? c.a != r : f < 7.5 ? c.a >= r : true;\n"
        "        if (!pass) discard;\n"
        "    }\n"
        "    gl_FragColor = c;\n"
        "}\n";
    // The string is static, so the pointer outlives the call.
    return source.c_str();
}

} // namespace

// One shader serves all programs that need it, so callers attach it but must not delete it;
// ForgetPrograms does. 0 stands for both not made and refused, so a refused compile is tried again
// at the next call.
GLuint FixedFragmentShader() {
    if (!FixedFragment) FixedFragment = Compile(GL_FRAGMENT_SHADER, FixedFragmentSource());
    return FixedFragment;
}

} // namespace gles2
