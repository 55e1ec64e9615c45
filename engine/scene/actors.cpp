// Characters on animated models. A character's pose is worked out only when its clock or clip
// changed since the last one, into arrays it was given at its creation, and written into its own
// vertex-buffer units in place: a frame allocates nothing. Clocks are kept in double precision, so
// the pose at a time does not depend on the steps that led there.
#include "scene/actors.h"

#include "orvex/gl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/eng.h"
#include "core/reader.h"
#include "graphics/ogl.h"
#include "graphics/tex.h"
#include "graphics/vbo.h"
#include "graphics/vfp.h"
#include "gpu/gpu.h"
#include "orvex/anim.h"
#include "orvex/sys_main.h"

namespace {

struct TModelSlot {
    std::string FileName;
    TAnimModel Data;
    std::vector<std::string> TextureFiles; ///< per mesh, empty for none; loaded at the first draw
    std::vector<uint32_t> Textures;        ///< per mesh, 0 until loaded
    /// Per mesh, the joint indexes (4 bytes a vertex) then the weights (4 floats) the skinning
    /// shader reads; filled at the first draw through the shader, in a buffer object when the
    /// driver has them (SkinBuffers, 0 otherwise) or read from here.
    std::vector<std::vector<uint8_t>> SkinAttributes;
    std::vector<GLuint> SkinBuffers;
};

/// A clip playing on a character.
struct TPlay {
    int32_t Clip = -1;
    double Time = 0; ///< the clip's own time, not yet wrapped
    double Speed = 1;
    bool Loop = true;
};

/// What a part's vertex-buffer unit holds: the positions and normals skinned on the CPU for the
/// current pose, older ones, or the mesh's bind pose that the skinning shader moves.
enum class THolds : uint8_t { Current, Stale, Bind };

struct TPart {
    int32_t Unit = -1;
    std::vector<TAnimVec3> Positions, Normals;
    THolds Holds = THolds::Current;
};

struct TActor {
    int32_t Model = 0;
    TPlay Now, Fading;
    double Fade = 0, FadeLength = 0; ///< a cross-fade runs while FadeLength > 0
    bool Paused = false;
    bool PoseDirty = true, SkinDirty = true;
    int32_t Skinning = ANIM_SKIN_AUTO;
    std::vector<TTrs> Locals, Other;
    std::vector<TMat34> Globals, Joints;
    std::vector<TPart> Parts;
    float Min[3] = {0, 0, 0}, Max[3] = {0, 0, 0};
};

std::vector<std::unique_ptr<TModelSlot>> Models;
std::vector<std::unique_ptr<TActor>> Actors;

void Print(const std::string& Text) { LogLine("Anim    : ", Text); }

bool Running() { return Reg.Eng && !ShutdownBegun; }

TModelSlot* ModelAt(int32_t Id) {
    if (!Running() || Id <= 0 || size_t(Id) > Models.size()) return nullptr;
    return Models[size_t(Id) - 1].get();
}

TActor* ActorAt(int32_t Id) {
    if (!Running() || Id <= 0 || size_t(Id) > Actors.size()) return nullptr;
    return Actors[size_t(Id) - 1].get();
}

template <typename T> int32_t Place(std::vector<std::unique_ptr<T>>& Table, std::unique_ptr<T> Item) {
    auto free = std::find(Table.begin(), Table.end(), nullptr);
    if (free == Table.end()) free = Table.insert(Table.end(), nullptr);
    *free = std::move(Item);
    return int32_t(free - Table.begin()) + 1;
}

/// The clip's own time wrapped into it (looping) or held to it (once).
float ClipTime(const TAnimModel& Model, const TPlay& Play) {
    const float duration = Model.Clips[size_t(Play.Clip)].Duration;
    if (duration <= 0) return 0;
    if (!Play.Loop) return float(std::clamp(Play.Time, 0.0, double(duration)));
    double t = std::fmod(Play.Time, double(duration));
    if (t < 0) t += duration;
    return float(t);
}

void Pose(TActor& A, const TAnimModel& Model) {
    if (!A.PoseDirty) return;
    const size_t nodes = Model.Nodes.size();
    if (A.Now.Clip < 0) {
        for (size_t i = 0; i < nodes; ++i)
            A.Locals[i] = Model.Nodes[i].Rest;
    } else {
        SampleClip(Model, Model.Clips[size_t(A.Now.Clip)], ClipTime(Model, A.Now), A.Locals.data());
    }
    if (A.FadeLength > 0) {
        if (A.Fading.Clip < 0) {
            for (size_t i = 0; i < nodes; ++i)
                A.Other[i] = Model.Nodes[i].Rest;
        } else {
            SampleClip(Model, Model.Clips[size_t(A.Fading.Clip)], ClipTime(Model, A.Fading), A.Other.data());
        }
        BlendPoses(A.Other.data(), A.Locals.data(), nodes, float(A.Fade / A.FadeLength));
        std::swap(A.Locals, A.Other);
    }
    PlaceNodes(Model, A.Locals.data(), A.Globals.data());
    A.PoseDirty = false;
    A.SkinDirty = true;
}

// The renderer stands the file's z axis up: (x, y, z) is drawn at (x, z, -y).
void Skin(TActor& A, const TAnimModel& Model) {
    Pose(A, Model);
    if (!A.SkinDirty) return;
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (size_t m = 0; m < Model.Meshes.size(); ++m) {
        TPart& part = A.Parts[m];
        SkinMesh(Model.Meshes[m], A.Globals.data(), A.Joints.data(), part.Positions.data(),
                 part.Normals.data());
        for (const TAnimVec3& p : part.Positions) {
            const float drawn[3] = {p.x, p.z, -p.y};
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], drawn[k]);
                hi[k] = std::max(hi[k], drawn[k]);
            }
        }
        if (part.Holds == THolds::Current) part.Holds = THolds::Stale;
    }
    std::memcpy(A.Min, lo, sizeof(lo));
    std::memcpy(A.Max, hi, sizeof(hi));
    A.SkinDirty = false;
}

void LoadTextures(TModelSlot& Slot) {
    if (!Reg.Tex || !WindowUp()) return;
    for (size_t m = 0; m < Slot.TextureFiles.size(); ++m)
        if (!Slot.TextureFiles[m].empty()) {
            Slot.Textures[m] = Reg.Tex->LoadFromFile(Slot.TextureFiles[m].c_str(), false, false, 1);
            Slot.TextureFiles[m].clear();
        }
}

bool Finite(float V) { return std::isfinite(V); }

/// Puts a part's positions and normals into its unit: those skinned on the CPU, or the bind pose.
void Upload(TPart& Part, const TAnimMesh& Mesh, THolds What) {
    if (Part.Holds == What || !Reg.VBO || Part.Unit < 0) return;
    const bool bind = What == THolds::Bind;
    Reg.VBO->Rewrite(Part.Unit, 1, bind ? Mesh.Positions.data() : Part.Positions.data());
    Reg.VBO->Rewrite(Part.Unit, 2, bind ? Mesh.Normals.data() : Part.Normals.data());
    Part.Holds = What;
}

// The skinning shader: a vertex program only, so texturing, fog and the alpha test stay the fixed
// pipeline's (on gles2, the backend's fixed fragment stage). One text serves both backends: it
// reads the desktop's built-in state, which gles2's GLSL ES prelude declares and fills. It blends the joint matrices as SkinMesh does, then lights the vertex with OpenGL
// 1.1's equation (an infinite viewer, one-sided), the arithmetic of the fixed pipeline, so that its
// pixels match the CPU path's within rounding. One program is built for each combination of the
// state that shapes the code (lighting, colour material, normalising, the lights that are on), so
// that each light is written out with its own index and nothing is tested per vertex that the
// state fixes; its uniform rows are three a joint, AnimGpuMaxJoints of them.
struct TSkinKey {
    bool Lighting = false, ColorMaterial = false, Normalize = false;
    uint8_t Lights = 0;     ///< bit i: GL_LIGHT0 + i is on
    uint8_t Positional = 0; ///< and stands at a point (w not 0)
    uint8_t Spot = 0;       ///< and is a spot light (a cut-off other than 180 degrees)
    uint32_t Packed() const {
        return uint32_t(Lighting) | uint32_t(ColorMaterial) << 1 | uint32_t(Normalize) << 2 |
               uint32_t(Lights) << 3 | uint32_t(Positional) << 11 | uint32_t(Spot) << 19;
    }
};

/// The key of the state at hand.
TSkinKey SkinKeyNow() {
    TSkinKey k;
    k.Lighting = glIsEnabled(GL_LIGHTING);
    k.ColorMaterial = glIsEnabled(GL_COLOR_MATERIAL);
    k.Normalize = glIsEnabled(GL_NORMALIZE);
    if (k.Lighting)
        for (int i = 0; i < 8; ++i)
            if (glIsEnabled(GLenum(GL_LIGHT0 + i))) {
                const GLenum light = GLenum(GL_LIGHT0 + i);
                GLfloat position[4] = {0, 0, 1, 0}, cutoff = 180;
                glGetLightfv(light, GL_POSITION, position);
                glGetLightfv(light, GL_SPOT_CUTOFF, &cutoff);
                k.Lights = uint8_t(k.Lights | 1u << i);
                if (position[3] != 0) k.Positional = uint8_t(k.Positional | 1u << i);
                if (position[3] != 0 && cutoff != 180) k.Spot = uint8_t(k.Spot | 1u << i);
            }
    return k;
}

/// The shader's text for one key, in the lines (CR LF) the shader unit reads.
std::string SkinShaderText(const TSkinKey& K) {
    std::string s = "uniform vec4 uJoints[" + std::to_string(AnimGpuMaxJoints * 3) +
                    "];\r\n"
                    "attribute vec4 aJoints;\r\n"
                    "attribute vec4 aWeights;\r\n"
                    "void main() {\r\n"
                    "    vec4 r0 = vec4(0.0);\r\n"
                    "    vec4 r1 = vec4(0.0);\r\n"
                    "    vec4 r2 = vec4(0.0);\r\n"
                    "    for (int k = 0; k < 4; ++k) {\r\n"
                    "        int j = int(aJoints[k] + 0.5) * 3;\r\n"
                    "        float w = aWeights[k];\r\n"
                    "        r0 += uJoints[j] * w;\r\n"
                    "        r1 += uJoints[j + 1] * w;\r\n"
                    "        r2 += uJoints[j + 2] * w;\r\n"
                    "    }\r\n"
                    "    vec4 v = vec4(dot(r0, gl_Vertex), dot(r1, gl_Vertex), dot(r2, gl_Vertex), 1.0);\r\n"
                    "    vec4 eye = gl_ModelViewMatrix * v;\r\n"
                    "    gl_Position = gl_ModelViewProjectionMatrix * v;\r\n"
                    "    gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;\r\n"
                    "    gl_FogFragCoord = abs(eye.z);\r\n";
    if (!K.Lighting) return s + "    gl_FrontColor = gl_Color;\r\n    gl_BackColor = gl_Color;\r\n}";
    s += "    vec3 m = vec3(dot(r0.xyz, gl_Normal), dot(r1.xyz, gl_Normal), dot(r2.xyz, gl_Normal));\r\n"
         "    float len = length(m);\r\n"
         "    vec3 n = gl_NormalMatrix * (len > 0.0 ? m / len : vec3(0.0));\r\n";
    if (K.Normalize) s += "    n = normalize(n);\r\n";
    s += K.ColorMaterial ? "    vec4 ambient = gl_Color;\r\n    vec4 diffuse = gl_Color;\r\n"
                         : "    vec4 ambient = gl_FrontMaterial.ambient;\r\n"
                           "    vec4 diffuse = gl_FrontMaterial.diffuse;\r\n";
    s += "    vec3 c = gl_FrontMaterial.emission.rgb + gl_LightModel.ambient.rgb * ambient.rgb;\r\n"
         "    float s = gl_FrontMaterial.shininess;\r\n";
    for (int i = 0; i < 8; ++i) {
        if (!(K.Lights & (1u << i))) continue;
        // Each light's fields, named by its index: "L.position" is gl_LightSource[i].position.
        const std::string l = "gl_LightSource[" + std::to_string(i) + "]";
        auto add = [&](std::string Line) {
            for (size_t at = Line.find("L."); at != std::string::npos; at = Line.find("L.", at + l.size()))
                Line.replace(at, 1, l);
            s += Line + "\r\n";
        };
        add("    {");
        if (K.Positional & (1u << i)) {
            add("        vec3 vp = L.position.xyz - eye.xyz;");
            add("        float d = length(vp);");
            add("        vp = vp / d;");
            add("        float att = 1.0 / (L.constantAttenuation + L.linearAttenuation * d +");
            add("                           L.quadraticAttenuation * d * d);");
            if (K.Spot & (1u << i)) {
                add("        float sd = dot(-vp, normalize(L.spotDirection));");
                add("        att *= sd >= L.spotCosCutoff ? pow(max(sd, 0.0), L.spotExponent) : 0.0;");
            }
        } else {
            add("        vec3 vp = normalize(L.position.xyz);");
            add("        float att = 1.0;");
        }
        add("        float nl = max(dot(n, vp), 0.0);");
        add("        float nh = max(dot(n, normalize(vp + vec3(0.0, 0.0, 1.0))), 0.0);");
        add("        float sp = nl > 0.0 ? (s > 0.0 ? pow(nh, s) : 1.0) : 0.0;");
        add("        c += att * (L.ambient.rgb * ambient.rgb + nl * L.diffuse.rgb * diffuse.rgb +");
        add("                    sp * L.specular.rgb * gl_FrontMaterial.specular.rgb);");
        add("    }");
    }
    return s + "    gl_FrontColor = clamp(vec4(c, diffuse.a), 0.0, 1.0);\r\n"
               "    gl_BackColor = gl_FrontColor;\r\n}";
}

/// A skinning program and where its inputs are; Program 0 when it was refused.
struct TSkinProgram {
    int32_t Program = 0;
    GLint Joints = -1, JointAttribute = -1, WeightAttribute = -1;
};
/// The programs built so far, by key; a refused key is kept too, so it is not built again.
std::unordered_map<uint32_t, TSkinProgram> SkinPrograms;

/// Whether the driver can run the skinning shader at all: GLSL and arrays of generic attributes.
bool GpuSkinningPossible() {
    return ShadingLanguageSupported && Reg.VFP && gpu::GameVertexArrays() && ext::glGetUniformLocationARB &&
           ext::glUniform1fARB && gpu::ProcAddress("glUniform4fvARB");
}

/// The program for a key, built at its first use; Program 0 when it cannot be had (the shader unit
/// logs why).
const TSkinProgram& SkinProgram(const TSkinKey& Key) {
    auto found = SkinPrograms.find(Key.Packed());
    if (found != SkinPrograms.end()) return found->second;
    TSkinProgram& made = SkinPrograms[Key.Packed()];
    if (!GpuSkinningPossible()) return made;
    const std::string text = SkinShaderText(Key);
    // A program the game is putting together in the shader unit is set aside meanwhile.
    TVFP& vfp = *Reg.VFP;
    const int32_t pending = vfp.Program;
    vfp.Program = 0;
    int32_t program = 0;
    if (vfp.AddFromMemory(text.data(), int32_t(text.size()), nullptr)) program = vfp.Compile();
    vfp.Reset(); // what a refused text left behind
    vfp.Program = pending;
    if (program == 0) return made;
    const GLhandleARB p = GLhandleARB(program);
    made.Joints = glGetUniformLocationARB(p, "uJoints");
    made.JointAttribute = glGetAttribLocationARB(p, "aJoints");
    made.WeightAttribute = glGetAttribLocationARB(p, "aWeights");
    if (made.Joints < 0 || made.JointAttribute < 0 || made.WeightAttribute < 0)
        Reg.VFP->Free(program);
    else
        made.Program = program;
    return made;
}

/// Whether the shader runs here at all: the program for the engine's own lighting builds.
bool SkinningShaderRuns() {
    TSkinKey engine;
    engine.Lighting = engine.ColorMaterial = true;
    engine.Lights = 1;
    return SkinProgram(engine).Program != 0;
}

/// Whether the fixed pipeline's state is one the shader reproduces: one-sided lighting with an
/// infinite viewer (the engine's own). Under any other the CPU path draws.
bool ShaderMatchesState() {
    GLint twoSide = 0, localViewer = 0;
    glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &twoSide);
    glGetIntegerv(GL_LIGHT_MODEL_LOCAL_VIEWER, &localViewer);
    return twoSide == 0 && localViewer == 0;
}

/// The joint indexes and weights of a mesh, where the shader reads them.
void PrepareSkinAttributes(TModelSlot& Slot, size_t Mesh) {
    if (Slot.SkinAttributes.size() != Slot.Data.Meshes.size()) {
        Slot.SkinAttributes.assign(Slot.Data.Meshes.size(), {});
        Slot.SkinBuffers.assign(Slot.Data.Meshes.size(), 0);
    }
    std::vector<uint8_t>& bytes = Slot.SkinAttributes[Mesh];
    if (!bytes.empty()) return;
    const TAnimMesh& mesh = Slot.Data.Meshes[Mesh];
    const size_t count = mesh.Positions.size();
    bytes.resize(count * 4 + count * 4 * sizeof(float));
    std::memcpy(bytes.data(), mesh.Bones.data(), count * 4);
    std::memcpy(bytes.data() + count * 4, mesh.Weights.data(), count * 4 * sizeof(float));
    if (ext::glGenBuffersARB && ext::glBindBufferARB && ext::glBufferDataARB) {
        ext::glGenBuffersARB(1, &Slot.SkinBuffers[Mesh]);
        ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, Slot.SkinBuffers[Mesh]);
        ext::glBufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(bytes.size()), bytes.data(),
                             GL_STATIC_DRAW_ARB);
        ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    }
}

/// Draws one skinned mesh through the shader, which is in use.
void DrawThroughShader(const TSkinProgram& Gpu, TActor& A, TModelSlot& Slot, size_t Mesh) {
    const TAnimMesh& mesh = Slot.Data.Meshes[Mesh];
    PrepareSkinAttributes(Slot, Mesh);
    Upload(A.Parts[Mesh], mesh, THolds::Bind);
    for (size_t j = 0; j < mesh.Joints.size(); ++j)
        A.Joints[j] = Multiply(A.Globals[size_t(mesh.Joints[j].Node)], mesh.Joints[j].InverseBind);
    glUniform4fvARB(Gpu.Joints, GLsizei(mesh.Joints.size() * 3), &A.Joints[0].M[0][0]);
    const GLuint buffer = Slot.SkinBuffers[Mesh];
    // In a buffer the pointers are offsets into it, counted as integers (no arithmetic on null).
    const uintptr_t base = buffer ? 0 : reinterpret_cast<uintptr_t>(Slot.SkinAttributes[Mesh].data());
    const size_t count = mesh.Positions.size();
    if (ext::glBindBufferARB) ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
    glVertexAttribPointerARB(GLuint(Gpu.JointAttribute), 4, GL_UNSIGNED_BYTE, GL_FALSE, 0,
                             reinterpret_cast<const void*>(base));
    glVertexAttribPointerARB(GLuint(Gpu.WeightAttribute), 4, GL_FLOAT, GL_FALSE, 0,
                             reinterpret_cast<const void*>(base + count * 4));
    if (ext::glBindBufferARB) ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glEnableVertexAttribArrayARB(GLuint(Gpu.JointAttribute));
    glEnableVertexAttribArrayARB(GLuint(Gpu.WeightAttribute));
    Reg.VBO->Render(A.Parts[Mesh].Unit, GL_TRIANGLES, 0);
    glDisableVertexAttribArrayARB(GLuint(Gpu.JointAttribute));
    glDisableVertexAttribArrayARB(GLuint(Gpu.WeightAttribute));
}

} // namespace

void AnimReleaseAll() {
    Models.clear();
    Actors.clear();
    // The programs go with the context. It lives from the window's creation to shut-down (a display
    // mode change keeps it), so the programs and the models' attribute buffers are only cleared here.
    SkinPrograms.clear();
}

const TAnimModel* AnimModelData(int32_t Model) {
    const TModelSlot* slot = ModelAt(Model);
    return slot ? &slot->Data : nullptr;
}

const TAnimVec3* AnimSkinnedPositions(int32_t Actor, int32_t Mesh) {
    TActor* a = ActorAt(Actor);
    if (!a) return nullptr;
    const TAnimModel& model = Models[size_t(a->Model) - 1]->Data;
    if (Mesh < 0 || size_t(Mesh) >= model.Meshes.size()) return nullptr;
    Skin(*a, model);
    return a->Parts[size_t(Mesh)].Positions.data();
}

int32_t AnimLoad(const char* FileName) {
    if (!Running()) return 0;
    const std::string name = FileName ? FileName : "";
    TFileHandle file = FileOpen(name.c_str(), false);
    if (!FileValid(file)) {
        Print("Error Loading \"" + name + "\": file not found");
        return 0;
    }
    std::vector<uint8_t> bytes;
    {
        TFileView stream(file);
        TReader in(stream);
        bytes.resize(size_t(in.Left()));
        if (!in.Read(bytes.data(), bytes.size())) bytes.clear();
    }
    FileClose(file);
    auto slot = std::make_unique<TModelSlot>();
    std::string why;
    if (!DecodeAnimModel(bytes.data(), bytes.size(), slot->Data, why)) {
        Print("Damaged animated model (\"" + name + "\"): " + why);
        return 0;
    }
    slot->FileName = name;
    const std::string folder = FilePath(name);
    for (const TAnimMesh& m : slot->Data.Meshes)
        slot->TextureFiles.push_back(m.Texture.empty() ? std::string() : folder + m.Texture);
    slot->Textures.assign(slot->Data.Meshes.size(), 0);
    LoadTextures(*slot);
    const TAnimModel& data = slot->Data;
    const int32_t id = Place(Models, std::move(slot));
    size_t bones = 0;
    for (const TAnimMesh& m : data.Meshes)
        bones = std::max(bones, m.Joints.size());
    Print("Load  AID: " + IntToStr(id) + "\t" + name + " (" + IntToStr(int32_t(data.Meshes.size())) +
          " meshes, " + IntToStr(int32_t(data.Nodes.size())) + " nodes, " +
          IntToStr(int32_t(data.Clips.size())) + " clips)");
    return id;
}

void AnimUnload(int32_t Model) {
    if (!ModelAt(Model)) return;
    for (size_t i = 0; i < Actors.size(); ++i)
        if (Actors[i] && Actors[i]->Model == Model) AnimDestroy(int32_t(i) + 1);
    const TModelSlot& slot = *Models[size_t(Model) - 1];
    if (WindowUp() && ext::glDeleteBuffersARB)
        for (GLuint buffer : slot.SkinBuffers)
            if (buffer) ext::glDeleteBuffersARB(1, &buffer);
    Models[size_t(Model) - 1].reset();
}

int32_t AnimClipCount(int32_t Model) {
    const TModelSlot* slot = ModelAt(Model);
    return slot ? int32_t(slot->Data.Clips.size()) : 0;
}

std::string AnimClipName(int32_t Model, int32_t Clip) {
    const TModelSlot* slot = ModelAt(Model);
    if (!slot || Clip < 0 || size_t(Clip) >= slot->Data.Clips.size()) return "";
    return slot->Data.Clips[size_t(Clip)].Name;
}

float AnimClipDuration(int32_t Model, int32_t Clip) {
    const TModelSlot* slot = ModelAt(Model);
    if (!slot || Clip < 0 || size_t(Clip) >= slot->Data.Clips.size()) return 0;
    return slot->Data.Clips[size_t(Clip)].Duration;
}

int32_t AnimFindClip(int32_t Model, const char* Name) {
    const TModelSlot* slot = ModelAt(Model);
    if (!slot || !Name) return -1;
    for (size_t i = 0; i < slot->Data.Clips.size(); ++i)
        if (slot->Data.Clips[i].Name == Name) return int32_t(i);
    return -1;
}

int64_t AnimTriangleCount(int32_t Model) {
    const TModelSlot* slot = ModelAt(Model);
    int64_t triangles = 0;
    if (slot)
        for (const TAnimMesh& m : slot->Data.Meshes)
            triangles += int64_t(m.Triangles.size());
    return triangles;
}

int32_t AnimFindBone(int32_t Model, const char* Name) {
    const TModelSlot* slot = ModelAt(Model);
    if (!slot || !Name) return -1;
    for (size_t i = 0; i < slot->Data.Nodes.size(); ++i)
        if (slot->Data.Nodes[i].Name == Name) return int32_t(i);
    return -1;
}

int32_t AnimCreate(int32_t Model) {
    TModelSlot* slot = ModelAt(Model);
    if (!slot || !Reg.VBO || !WindowReady("Anim    : ", "AnimCreate")) return 0;
    const TAnimModel& data = slot->Data;
    auto actor = std::make_unique<TActor>();
    actor->Model = Model;
    const size_t nodes = data.Nodes.size();
    actor->Locals.resize(nodes);
    actor->Other.resize(nodes);
    actor->Globals.resize(nodes);
    size_t joints = 0;
    for (const TAnimMesh& m : data.Meshes)
        joints = std::max(joints, m.Joints.size());
    actor->Joints.resize(joints);
    actor->Parts.resize(data.Meshes.size());
    for (size_t m = 0; m < data.Meshes.size(); ++m) {
        const TAnimMesh& mesh = data.Meshes[m];
        TPart& part = actor->Parts[m];
        part.Positions.resize(mesh.Positions.size());
        part.Normals.resize(mesh.Positions.size());
    }
    Skin(*actor, data);
    for (size_t m = 0; m < data.Meshes.size(); ++m) {
        const TAnimMesh& mesh = data.Meshes[m];
        TPart& part = actor->Parts[m];
        Reg.VBO->AddData(0, int32_t(mesh.Triangles.size() * 3), mesh.Triangles.data());
        Reg.VBO->AddData(1, int32_t(part.Positions.size()), part.Positions.data());
        Reg.VBO->AddData(2, int32_t(part.Normals.size()), part.Normals.data());
        if (!mesh.Uvs.empty()) Reg.VBO->AddData(4, int32_t(mesh.Uvs.size()), mesh.Uvs.data());
        part.Unit = Reg.VBO->Compile();
    }
    return Place(Actors, std::move(actor));
}

void AnimDestroy(int32_t Actor) {
    TActor* a = ActorAt(Actor);
    if (!a) return;
    if (Reg.VBO && WindowUp())
        for (const TPart& p : a->Parts)
            if (p.Unit >= 0) Reg.VBO->Free(p.Unit);
    Actors[size_t(Actor) - 1].reset();
}

bool AnimPlay(int32_t Actor, int32_t Clip, bool Loop, float Speed) {
    TActor* a = ActorAt(Actor);
    if (!a || !Finite(Speed) || Clip < 0 || Clip >= AnimClipCount(a->Model)) return false;
    a->Now = {Clip, 0, Speed, Loop};
    a->FadeLength = a->Fade = 0;
    a->PoseDirty = true;
    return true;
}

bool AnimCrossFade(int32_t Actor, int32_t Clip, float Seconds, bool Loop, float Speed) {
    TActor* a = ActorAt(Actor);
    if (!a || !(Seconds >= 0) || !Finite(Seconds)) return false;
    if (Seconds == 0) return AnimPlay(Actor, Clip, Loop, Speed);
    const TPlay before = a->Now;
    if (!AnimPlay(Actor, Clip, Loop, Speed)) return false;
    a->Fading = before;
    a->FadeLength = Seconds;
    a->Fade = 0;
    return true;
}

bool AnimAdvance(int32_t Actor, float Seconds) {
    TActor* a = ActorAt(Actor);
    if (!a || !Finite(Seconds) || Seconds < 0) return false;
    if (a->Paused || Seconds == 0) return true;
    a->Now.Time += double(Seconds) * a->Now.Speed;
    if (a->FadeLength > 0) {
        a->Fading.Time += double(Seconds) * a->Fading.Speed;
        a->Fade += Seconds;
        if (a->Fade >= a->FadeLength) a->FadeLength = a->Fade = 0;
    }
    a->PoseDirty = true;
    return true;
}

bool AnimSetTime(int32_t Actor, float Seconds) {
    TActor* a = ActorAt(Actor);
    if (!a || !Finite(Seconds)) return false;
    a->Now.Time = Seconds;
    a->FadeLength = a->Fade = 0;
    a->PoseDirty = true;
    return true;
}

float AnimTime(int32_t Actor) {
    const TActor* a = ActorAt(Actor);
    if (!a || a->Now.Clip < 0) return 0;
    return ClipTime(Models[size_t(a->Model) - 1]->Data, a->Now);
}

int32_t AnimClip(int32_t Actor) {
    const TActor* a = ActorAt(Actor);
    return a ? a->Now.Clip : -1;
}

bool AnimPause(int32_t Actor, bool Paused) {
    TActor* a = ActorAt(Actor);
    if (!a) return false;
    a->Paused = Paused;
    return true;
}

bool AnimPaused(int32_t Actor) {
    const TActor* a = ActorAt(Actor);
    return a && a->Paused;
}

bool AnimSetSpeed(int32_t Actor, float Speed) {
    TActor* a = ActorAt(Actor);
    if (!a || !Finite(Speed)) return false;
    a->Now.Speed = Speed;
    return true;
}

bool AnimBoneMatrix(int32_t Actor, int32_t Bone, float* Matrix) {
    TActor* a = ActorAt(Actor);
    if (!a || !Matrix) return false;
    const TAnimModel& model = Models[size_t(a->Model) - 1]->Data;
    if (Bone < 0 || size_t(Bone) >= model.Nodes.size()) return false;
    Pose(*a, model);
    const TMat34& g = a->Globals[size_t(Bone)];
    // The drawn frame's rows: x, z and -y of the file's.
    const float* rows[3] = {g.M[0], g.M[2], g.M[1]};
    const float sign[3] = {1, 1, -1};
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 3; ++row)
            Matrix[col * 4 + row] = rows[row][col] * sign[row];
        Matrix[col * 4 + 3] = col == 3 ? 1.0f : 0.0f;
    }
    return true;
}

bool AnimSetSkinning(int32_t Actor, int32_t Skinning) {
    TActor* a = ActorAt(Actor);
    if (!a || Skinning < ANIM_SKIN_CPU || Skinning > ANIM_SKIN_AUTO) return false;
    if (Skinning == ANIM_SKIN_GPU && !(WindowUp() && SkinningShaderRuns())) return false;
    a->Skinning = Skinning;
    return true;
}

int32_t AnimSkinning(int32_t Actor) {
    const TActor* a = ActorAt(Actor);
    return a ? a->Skinning : -1;
}

bool AnimGpuSkinningAvailable() { return Running() && WindowUp() && SkinningShaderRuns(); }

bool AnimBounds(int32_t Actor, float* Min, float* Max) {
    TActor* a = ActorAt(Actor);
    if (!a || !Min || !Max) return false;
    Skin(*a, Models[size_t(a->Model) - 1]->Data);
    std::memcpy(Min, a->Min, sizeof(a->Min));
    std::memcpy(Max, a->Max, sizeof(a->Max));
    return true;
}

void AnimRender(int32_t Actor) {
    TActor* a = ActorAt(Actor);
    if (!a || !Reg.VBO || !WindowReady("Anim    : ", "AnimRender")) return;
    TModelSlot& slot = *Models[size_t(a->Model) - 1];
    LoadTextures(slot);
    Pose(*a, slot.Data);
    // Meshes of few enough joints go through the shader when the character asks for it and the
    // state allows; the rest are skinned on the CPU.
    const TSkinProgram* gpu =
        a->Skinning != ANIM_SKIN_CPU && ShaderMatchesState() ? &SkinProgram(SkinKeyNow()) : nullptr;
    const bool shader = gpu && gpu->Program != 0;
    auto onGpu = [&](const TAnimMesh& Mesh) {
        return shader && !Mesh.Joints.empty() && Mesh.Joints.size() <= size_t(AnimGpuMaxJoints);
    };
    bool cpu = false;
    for (const TAnimMesh& mesh : slot.Data.Meshes)
        cpu = cpu || !onGpu(mesh);
    if (cpu) Skin(*a, slot.Data);
    glRotatef(-90, 1, 0, 0);
    for (size_t m = 0; m < slot.Data.Meshes.size(); ++m) {
        const TAnimMesh& mesh = slot.Data.Meshes[m];
        const GLfloat ambient[4] = {mesh.Ambient[0], mesh.Ambient[1], mesh.Ambient[2], 1.0f};
        const GLfloat diffuse[4] = {mesh.Diffuse[0], mesh.Diffuse[1], mesh.Diffuse[2], 1.0f};
        const GLfloat specular[4] = {mesh.Specular[0], mesh.Specular[1], mesh.Specular[2], 1.0f};
        glColor3fv(mesh.Diffuse);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, mesh.Shininess * 128.0f);
        const bool textured = slot.Textures[m] != 0 && Reg.Tex;
        if (textured) {
            // A textured mesh draws white under its picture, as the mesh manager's do.
            glColor3f(1, 1, 1);
            Reg.Tex->Enable(slot.Textures[m], 0);
        }
        if (onGpu(mesh)) {
            Reg.VFP->Enable(gpu->Program);
            DrawThroughShader(*gpu, *a, slot, m);
            Reg.VFP->Disable();
        } else {
            Upload(a->Parts[m], mesh, THolds::Current);
            Reg.VBO->Render(a->Parts[m].Unit, GL_TRIANGLES, 0);
        }
        if (textured) Reg.Tex->Disable(0);
    }
    glRotatef(90, 1, 0, 0);
}
