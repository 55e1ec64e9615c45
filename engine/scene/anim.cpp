// Animated models (.mxa): the writer, the bounded reader and the checks every file passes, and the
// pose arithmetic (key frames sampled, poses blended, nodes placed, meshes skinned). The reader
// takes the file's bytes through TReader, which refuses any read past the end; every count is held
// to its limit and to the bytes left before anything is sized for it.
#include "scene/anim.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/reader.h"
#include "orvex/sys_main.h"

// Turns animated models into bytes and back, and turns clips into poses and skinned vertices.
// DecodeAnimModel rebuilds a model from the layout EncodeAnimModel writes, then passes it to
// CheckAnimModel, whose guarantees let the pose code index and divide without tests of its own. A
// frame runs SampleClip into one local transform per node, optionally BlendPoses with a second
// pose, then PlaceNodes and SkinMesh, each step needing the result of the one before. The
// functions share no mutable state: callers own the pose and output buffers and must size them.
// The size assertion holds because vector arrays are also walked as flat floats.
static_assert(sizeof(TAnimVec3) == 12 && sizeof(TAnimVec2) == 8,
              "mesh arrays are read straight from the file");

namespace {

using namespace anim_limits;

constexpr uint8_t Magic[4] = {'M', 'X', 'A', '1'};
// Bit 0 of a mesh's flag byte: set when texture coordinates follow the normals. The reader refuses
// a mesh with other bits set.
constexpr uint8_t FlagUvs = 1;

// ---- writing ----------------------------------------------------------------------------------

class TOut {
public:
    void Bytes(const void* Data, size_t Size) {
        const auto* p = static_cast<const uint8_t*>(Data);
        Data_.insert(Data_.end(), p, p + Size);
    }
    void U8(uint8_t V) { Data_.push_back(V); }
    // Least significant byte first whatever the host's order: 0x01020304 is stored as 04 03 02 01.
    void U32(uint32_t V) {
        for (int i = 0; i < 4; ++i)
            Data_.push_back(uint8_t(V >> (8 * i)));
    }
    void I32(int32_t V) { U32(uint32_t(V)); }
    // The float's bit pattern goes through U32, so it gets the same byte order as the integers.
    // memcpy reads the bits without breaking the aliasing rules.
    void F32(float V) {
        uint32_t bits;
        std::memcpy(&bits, &V, 4);
        U32(bits);
    }
    void Floats(const float* V, size_t Count) {
        for (size_t i = 0; i < Count; ++i)
            F32(V[i]);
    }
    // One length byte, then the characters with no terminator; TIn::Name reads the same form.
    void Name(const std::string& S) {
        U8(uint8_t(S.size()));
        Bytes(S.data(), S.size());
    }
    // Copies the elements as they lie in memory, so their struct layout is part of the format, and
    // on a little-endian host the bytes match what U32 and F32 would write. An empty list writes
    // nothing, since sizeof does not evaluate V[0].
    template <typename Vector> void Array(const Vector& V) { Bytes(V.data(), V.size() * sizeof(V[0])); }
    std::vector<uint8_t> Data_;
};

// Ten floats, 40 bytes, in the order TIn::Trs takes them back: translation, rotation, scale.
void PutTrs(TOut& Out, const TTrs& Trs) {
    Out.Floats(Trs.T, 3);
    Out.Floats(Trs.R, 4);
    Out.Floats(Trs.S, 3);
}

void PutMatrix(TOut& Out, const TMat34& M) { Out.Floats(&M.M[0][0], 12); }

// ---- checking ---------------------------------------------------------------------------------

bool Finite(float V) { return std::isfinite(V) && std::fabs(V) <= MaxCoordinate; }
// Visits all the values rather than stopping at the first bad one; the result is the same, and the
// loop body has no early exit.
bool AllFinite(const float* V, size_t Count) {
    bool ok = true;
    for (size_t i = 0; i < Count; ++i)
        ok = Finite(V[i]) && ok;
    return ok;
}
// Sums in double, where the square of a finite float cannot overflow. A NaN or infinite component
// makes the sum non-finite and so fails.
bool UnitLength(const float* V, int Count) {
    double sum = 0;
    for (int i = 0; i < Count; ++i)
        sum += double(V[i]) * V[i];
    return std::isfinite(sum) && std::fabs(std::sqrt(sum) - 1) <= UnitTolerance;
}

bool CheckTrs(const TTrs& Trs) { return AllFinite(Trs.T, 3) && UnitLength(Trs.R, 4) && AllFinite(Trs.S, 3); }

std::string Of(const char* What, size_t Index) { return std::string(What) + " " + std::to_string(Index); }

// Holds one mesh to the rules SkinMesh relies on: lists of equal length and node, joint and vertex
// indices in range. Why is written only on failure, prefixed with the mesh's index. The order
// matters, since the length checks must pass before the loops below index one list by another's
// size.
bool CheckMesh(const TAnimMesh& Mesh, size_t Index, size_t Nodes, std::string& Why) {
    const std::string mesh = Of("mesh", Index);
    auto fail = [&](const std::string& What) {
        Why = mesh + ": " + What;
        return false;
    };
    if (Mesh.Name.size() > MaxNameBytes || Mesh.Texture.size() > MaxNameBytes)
        return fail("a name longer than 64 bytes");
    const float* colours[3] = {Mesh.Ambient, Mesh.Diffuse, Mesh.Specular};
    // The comparisons ask for values inside the range, so a NaN, which compares false, is refused
    // too.
    bool unit = Mesh.Shininess >= 0 && Mesh.Shininess <= 1;
    for (const float* c : colours)
        for (int k = 0; k < 3; ++k)
            unit = unit && c[k] >= 0 && c[k] <= 1;
    if (!unit) return fail("a material colour outside 0..1");
    // -1 is allowed and means the mesh hangs from no node. Nodes is widened to a signed type so
    // that the negative index is not turned into a huge unsigned one.
    if (Mesh.Node < -1 || Mesh.Node >= int64_t(Nodes)) return fail("its node is not in the file");
    const size_t v = Mesh.Positions.size();
    if (v == 0 || Mesh.Triangles.empty()) return fail("no vertices or no triangles");
    if (v > MaxVertices) return fail("more than the limit of " + std::to_string(MaxVertices) + " vertices");
    if (Mesh.Joints.size() > MaxJoints)
        return fail("more than the limit of " + std::to_string(MaxJoints) + " joints");
    // A mesh counts as skinned as soon as it has joints. Bones and weights must then have one
    // entry per vertex, and without joints both must be empty; texture coordinates may be left out
    // either way.
    const bool skinned = !Mesh.Joints.empty();
    if (Mesh.Normals.size() != v || (!Mesh.Uvs.empty() && Mesh.Uvs.size() != v) ||
        Mesh.Bones.size() != (skinned ? v : 0) || Mesh.Weights.size() != (skinned ? v : 0))
        return fail("its lists differ in length");
    for (const TAnimJoint& j : Mesh.Joints) {
        if (j.Node < 0 || j.Node >= int64_t(Nodes)) return fail("a joint names a node not in the file");
        if (!AllFinite(&j.InverseBind.M[0][0], 12)) return fail("an inverse bind matrix is out of range");
    }
    // Reads the positions as v * 3 consecutive floats. Positions[0] exists because an empty list
    // was refused above.
    if (!AllFinite(&Mesh.Positions[0].x, v * 3)) return fail("a position is out of range");
    for (const TAnimVec3& n : Mesh.Normals)
        if (!UnitLength(&n.x, 3)) return fail("a normal is not of unit length");
    for (const TAnimVec2& t : Mesh.Uvs)
        if (!Finite(t.x) || !Finite(t.y)) return fail("a texture coordinate is out of range");
    for (size_t i = 0; i < Mesh.Bones.size(); ++i) {
        float sum = 0;
        for (uint32_t k = 0; k < WeightsPerVertex; ++k) {
            const float w = Mesh.Weights[i][k];
            if (!(w >= 0 && w <= 1))
                return fail(Of("vertex", i) + " has a weight outside 0..1 or not a number");
            // Checked even where the weight is 0, because SkinMesh reads all four joint matrices
            // of a vertex whatever their weights.
            if (Mesh.Bones[i][k] >= Mesh.Joints.size())
                return fail(Of("vertex", i) + " names joint " + std::to_string(Mesh.Bones[i][k]) + " of " +
                            std::to_string(Mesh.Joints.size()));
            sum += w;
        }
        if (!(std::fabs(sum - 1) <= WeightSumTolerance))
            return fail(Of("vertex", i) + "'s weights sum to " + std::to_string(sum) + ", not 1");
    }
    // Gathers the result with bitwise OR, so the loop runs over all the triangles without
    // branching and is tested once at the end. The message therefore cannot say which triangle
    // failed.
    uint32_t outside = 0;
    for (const auto& t : Mesh.Triangles)
        outside |= uint32_t(t[0] >= v) | uint32_t(t[1] >= v) | uint32_t(t[2] >= v);
    if (outside) return fail("a triangle names a vertex outside its list");
    return true;
}

// Checks one channel against its clip's duration, which the caller has already found to be in
// range. Why gets the bare reason, and CheckAnimModel puts the clip and channel in front of it.
bool CheckChannel(const TAnimChannel& C, float Duration, size_t Nodes, std::string& Why) {
    auto fail = [&](const char* What) {
        Why = What;
        return false;
    };
    if (C.Node < 0 || C.Node >= int64_t(Nodes)) return fail("it moves a node not in the file");
    if (uint8_t(C.Path) > 2 || uint8_t(C.Interp) > 2) return fail("an unknown property or interpolation");
    const size_t keys = C.Times.size();
    // Floats per key: a cubic key holds an in-tangent, a value and an out-tangent, so a cubic
    // rotation takes 3 * 4 = 12 and a linear translation 3.
    const uint32_t width = KeyWidth(C), stride = width * (C.Interp == TAnimInterp::CubicSpline ? 3 : 1);
    if (keys == 0) return fail("no key frames");
    if (C.Values.size() != keys * stride) return fail("its values do not match its key frames");
    for (size_t k = 0; k < keys; ++k) {
        const float t = C.Times[k];
        if (!(t >= 0 && t <= Duration)) return fail("a key frame's time lies outside the clip");
        // Times must rise strictly: SampleChannel searches them as a sorted list and divides by
        // the gap between neighbours, so two equal times would give a zero span.
        if (k > 0 && !(t > C.Times[k - 1])) return fail("key frame times out of order");
    }
    if (!AllFinite(C.Values.data(), C.Values.size())) return fail("a key frame's value is out of range");
    if (C.Path == TAnimPath::Rotation) {
        // Only the value has to be a unit quaternion, not the tangents on either side of it. In a
        // cubic channel key 1 starts at float 12 and its value at 12 + 4 = 16.
        const size_t at = C.Interp == TAnimInterp::CubicSpline ? 4 : 0;
        for (size_t k = 0; k < keys; ++k)
            if (!UnitLength(&C.Values[k * stride + at], 4)) return fail("a rotation is not of unit length");
    }
    return true;
}

// ---- reading ----------------------------------------------------------------------------------

/// Reads the fields of one record after another; the first short read spends the reader.
class TIn {
public:
    TIn(TReader& In) : In(In) {}
    // The result starts at zero, so a read that leaves it alone yields 0 and not an indeterminate
    // value. Callers must ask the reader's Ok() before trusting a zero; the other scalar reads
    // work the same way.
    uint8_t U8() {
        uint8_t v = 0;
        In.U8(v);
        return v;
    }
    uint32_t U32() {
        uint32_t v = 0;
        In.U32(v);
        return v;
    }
    int32_t I32() {
        int32_t v = 0;
        In.I32(v);
        return v;
    }
    float F32() {
        float v = 0;
        In.F32(v);
        return v;
    }
    void Floats(float* V, size_t Count) {
        // Zeroes the whole run when the read fails, so that no partly filled transform or matrix
        // is left behind.
        if (!In.Read(V, Count * 4)) std::fill(V, V + Count, 0.0f);
    }
    bool Name(std::string& S) {
        const uint8_t length = U8();
        if (length > MaxNameBytes) return false;
        // Large enough for the highest length a single byte can give, 255.
        char bytes[256];
        if (!In.Read(bytes, length)) return false;
        S.assign(bytes, length);
        return true;
    }
    void Trs(TTrs& Trs) {
        Floats(Trs.T, 3);
        Floats(Trs.R, 4);
        Floats(Trs.S, 3);
    }
    TReader& In;
};

} // namespace

uint32_t KeyWidth(const TAnimChannel& Channel) { return Channel.Path == TAnimPath::Rotation ? 4 : 3; }

// The one set of rules for a model, whether decoded or built in memory. It stops at the first
// failure and leaves the reason in Why. The comma expressions assign the message and then return
// false.
bool CheckAnimModel(const TAnimModel& Model, std::string& Why) {
    if (Model.Nodes.size() > MaxNodes) return Why = "more than the limit of 4096 nodes", false;
    if (Model.Meshes.empty()) return Why = "no meshes", false;
    if (Model.Meshes.size() > MaxMeshes) return Why = "more than the limit of 1024 meshes", false;
    if (Model.Clips.size() > MaxClips) return Why = "more than the limit of 1024 clips", false;
    for (size_t i = 0; i < Model.Nodes.size(); ++i) {
        const TAnimNode& n = Model.Nodes[i];
        if (n.Name.size() > MaxNameBytes) return Why = Of("node", i) + ": a name longer than 64 bytes", false;
        // A parent must come before its child, which rules out cycles and lets PlaceNodes finish
        // in one forward pass. Node 0 can therefore only have parent -1.
        if (n.Parent < -1 || n.Parent >= int64_t(i))
            return Why = Of("node", i) + ": its parent is not an earlier node (a cycle or a forward link)",
                   false;
        if (!CheckTrs(n.Rest)) return Why = Of("node", i) + ": its transform is out of range", false;
    }
    uint64_t triangles = 0;
    for (size_t i = 0; i < Model.Meshes.size(); ++i) {
        if (!CheckMesh(Model.Meshes[i], i, Model.Nodes.size(), Why)) return false;
        triangles += Model.Meshes[i].Triangles.size();
        if (triangles > MaxTriangles) return Why = "more than the limit of 4000000 triangles", false;
    }
    uint64_t keys = 0;
    for (size_t i = 0; i < Model.Clips.size(); ++i) {
        const TAnimClip& c = Model.Clips[i];
        const std::string clip = Of("clip", i);
        if (c.Name.size() > MaxNameBytes) return Why = clip + ": a name longer than 64 bytes", false;
        if (!(c.Duration >= 0 && c.Duration <= MaxClipSeconds))
            return Why = clip + ": its duration is outside 0..3600 seconds", false;
        if (c.Channels.size() > MaxChannels)
            return Why = clip + ": more than the limit of 16384 channels", false;
        for (size_t k = 0; k < c.Channels.size(); ++k) {
            // The limit applies to the keys of all clips together, and is tested before
            // CheckChannel walks this channel's keys.
            keys += c.Channels[k].Times.size();
            if (keys > MaxKeys) return Why = "more than the limit of 4000000 key frames", false;
            // CheckChannel has left its reason in Why, and the right-hand side is built in full
            // before it is assigned, giving for example "clip 0, channel 2: no key frames".
            if (!CheckChannel(c.Channels[k], c.Duration, Model.Nodes.size(), Why))
                return Why = clip + Of(", channel", k) + ": " + Why, false;
        }
    }
    return true;
}

// Writes the header with the three counts, then nodes, meshes and clips. DecodeAnimModel reads the
// fields in exactly this order, so a change here needs the same change there. The model is not
// checked on the way out.
std::vector<uint8_t> EncodeAnimModel(const TAnimModel& Model) {
    TOut out;
    out.Bytes(Magic, 4);
    out.U32(uint32_t(Model.Nodes.size()));
    out.U32(uint32_t(Model.Meshes.size()));
    out.U32(uint32_t(Model.Clips.size()));
    for (const TAnimNode& n : Model.Nodes) {
        out.Name(n.Name);
        out.I32(n.Parent);
        PutTrs(out, n.Rest);
    }
    for (const TAnimMesh& m : Model.Meshes) {
        out.Name(m.Name);
        out.Name(m.Texture);
        out.Floats(m.Ambient, 3);
        out.Floats(m.Diffuse, 3);
        out.Floats(m.Specular, 3);
        out.F32(m.Shininess);
        out.I32(m.Node);
        out.U32(uint32_t(m.Positions.size()));
        out.U32(uint32_t(m.Triangles.size()));
        out.U32(uint32_t(m.Joints.size()));
        out.U8(m.Uvs.empty() ? 0 : FlagUvs);
        for (const TAnimJoint& j : m.Joints) {
            out.I32(j.Node);
            PutMatrix(out, j.InverseBind);
        }
        // Lists carry no length of their own: the counts above, the flag byte and the joint count
        // tell the reader how much to take. An absent list is empty and adds no bytes.
        out.Array(m.Positions);
        out.Array(m.Normals);
        out.Array(m.Uvs);
        out.Array(m.Bones);
        out.Array(m.Weights);
        out.Array(m.Triangles);
    }
    for (const TAnimClip& c : Model.Clips) {
        out.Name(c.Name);
        out.F32(c.Duration);
        out.U32(uint32_t(c.Channels.size()));
        for (const TAnimChannel& ch : c.Channels) {
            out.I32(ch.Node);
            out.U8(uint8_t(ch.Path));
            out.U8(uint8_t(ch.Interp));
            out.U32(uint32_t(ch.Times.size()));
            out.Array(ch.Times);
            out.Array(ch.Values);
        }
    }
    // Data_ is a member of a local object, so a plain return would copy the whole buffer; the move
    // hands it over.
    return std::move(out.Data_);
}

// Replaces whatever Model held. On failure Model is left empty and Why holds the reason, so a
// caller never sees a half-read model.
bool DecodeAnimModel(const uint8_t* Data, size_t Size, TAnimModel& Model, std::string& Why) {
    Model = {};
    auto fail = [&](const std::string& What) {
        Why = What;
        Model = {};
        return false;
    };
    // The stream's size is a signed 32-bit number; the clamp keeps a larger size from turning
    // negative in the cast.
    TMemoryStream stream(Data, int32_t(std::min<size_t>(Size, INT32_MAX)));
    TReader reader(stream);
    TIn in(reader);
    uint8_t magic[4] = {};
    if (!reader.Read(magic, 4) || std::memcmp(magic, Magic, 4) != 0) return fail("not an animated model");
    // Each declarator is evaluated in full before the next, so the counts are read in file order.
    // As arguments of a single call their order would not be fixed.
    const uint32_t nodes = in.U32(), meshes = in.U32(), clips = in.U32();
    // Short reads come back as zero counts, so the reader's state is tested before the counts are
    // used.
    if (!reader.Ok()) return fail("shorter than its header");
    // The smallest record of each kind bounds its count by the bytes left before any is made.
    if (nodes > MaxNodes || int64_t(nodes) * 45 > reader.Left()) return fail("too many nodes for the file");
    if (meshes == 0) return fail("no meshes");
    if (meshes > MaxMeshes || int64_t(meshes) * 67 > reader.Left())
        return fail("too many meshes for the file");
    // 9 bytes is a clip with an empty name and no channels: 1 + 4 for the duration + 4 for the
    // channel count.
    if (clips > MaxClips || int64_t(clips) * 9 > reader.Left()) return fail("too many clips for the file");

    Model.Nodes.resize(nodes);
    for (uint32_t i = 0; i < nodes; ++i) {
        TAnimNode& n = Model.Nodes[i];
        if (!in.Name(n.Name)) return fail(Of("node", i) + ": a name longer than 64 bytes or cut short");
        n.Parent = in.I32();
        in.Trs(n.Rest);
        if (!reader.Ok()) return fail("truncated");
        if (n.Parent < -1 || n.Parent >= int64_t(i))
            return fail(Of("node", i) + ": its parent is not an earlier node (a cycle or a forward link)");
    }
    uint64_t triangles = 0;
    Model.Meshes.resize(meshes);
    for (uint32_t i = 0; i < meshes; ++i) {
        TAnimMesh& m = Model.Meshes[i];
        if (!in.Name(m.Name) || !in.Name(m.Texture))
            return fail(Of("mesh", i) + ": a name longer than 64 bytes or cut short");
        in.Floats(m.Ambient, 3);
        in.Floats(m.Diffuse, 3);
        in.Floats(m.Specular, 3);
        m.Shininess = in.F32();
        m.Node = in.I32();
        const uint32_t vertices = in.U32(), count = in.U32(), joints = in.U32();
        const uint8_t flags = in.U8();
        if (!reader.Ok()) return fail("truncated");
        if (flags & ~FlagUvs) return fail(Of("mesh", i) + ": unknown flags");
        if (vertices > MaxVertices) return fail(Of("mesh", i) + ": more than the limit of 4194304 vertices");
        if (joints > MaxJoints) return fail(Of("mesh", i) + ": more than the limit of 256 joints");
        // Added up in 64 bits across the meshes, so 32-bit counts from the file cannot wrap the
        // total back under the limit.
        triangles += count;
        if (triangles > MaxTriangles) return fail("more than the limit of 4000000 triangles");
        const bool uvs = flags & FlagUvs, skinned = joints > 0;
        // Position and normal take 12 bytes each, texture coordinates 8, and skinning 4 joint
        // bytes plus 4 float weights, 20. A skinned vertex with texture coordinates thus costs 52.
        const int64_t perVertex = 24 + (uvs ? 8 : 0) + (skinned ? 20 : 0);
        // Tested before any list is resized, so a small file cannot ask for a large allocation. A
        // joint is 4 bytes of node index plus 48 of matrix. The counts are already limited, so the
        // sum stays far inside 64 bits.
        if (int64_t(joints) * 52 + int64_t(vertices) * perVertex + int64_t(count) * 12 > reader.Left())
            return fail(Of("mesh", i) + ": its lists reach past the end of the file");
        m.Joints.resize(joints);
        for (TAnimJoint& j : m.Joints) {
            j.Node = in.I32();
            in.Floats(&j.InverseBind.M[0][0], 12);
        }
        if (!reader.ReadArray(m.Positions, vertices) || !reader.ReadArray(m.Normals, vertices) ||
            (uvs && !reader.ReadArray(m.Uvs, vertices)) ||
            (skinned && !reader.ReadArray(m.Bones, vertices)) ||
            (skinned && !reader.ReadArray(m.Weights, vertices)) || !reader.ReadArray(m.Triangles, count))
            return fail("truncated");
    }
    uint64_t keys = 0;
    Model.Clips.resize(clips);
    for (uint32_t i = 0; i < clips; ++i) {
        TAnimClip& c = Model.Clips[i];
        if (!in.Name(c.Name)) return fail(Of("clip", i) + ": a name longer than 64 bytes or cut short");
        c.Duration = in.F32();
        const uint32_t channels = in.U32();
        if (!reader.Ok()) return fail("truncated");
        if (channels > MaxChannels || int64_t(channels) * 14 > reader.Left())
            return fail(Of("clip", i) + ": too many channels for the file");
        c.Channels.resize(channels);
        for (uint32_t k = 0; k < channels; ++k) {
            TAnimChannel& ch = c.Channels[k];
            ch.Node = in.I32();
            const uint8_t path = in.U8(), interp = in.U8();
            const uint32_t count = in.U32();
            if (!reader.Ok()) return fail("truncated");
            // Refused before the casts, because KeyWidth and the stride below depend on both enums
            // being known values.
            if (path > 2 || interp > 2)
                return fail(Of("clip", i) + Of(", channel", k) + ": an unknown property or interpolation");
            ch.Path = TAnimPath(path);
            ch.Interp = TAnimInterp(interp);
            keys += count;
            if (keys > MaxKeys) return fail("more than the limit of 4000000 key frames");
            const uint64_t stride = KeyWidth(ch) * (ch.Interp == TAnimInterp::CubicSpline ? 3u : 1u);
            // A key costs one time plus its values: a linear translation (1 + 3) * 4 = 16 bytes, a
            // cubic rotation (1 + 12) * 4 = 52.
            if (int64_t(count) * int64_t(1 + stride) * 4 > reader.Left())
                return fail(Of("clip", i) + Of(", channel", k) +
                            ": its key frames reach past the end of the file");
            if (!reader.ReadArray(ch.Times, count) || !reader.ReadArray(ch.Values, int64_t(count * stride)))
                return fail("truncated");
        }
    }
    // The reading above only makes sure the lists fit the file. Ranges, unit lengths and most
    // cross-references are checked here, on the finished model.
    if (!CheckAnimModel(Model, Why)) return fail(Why);
    return true;
}

// ---- poses ------------------------------------------------------------------------------------

TMat34 MatrixOf(const TTrs& L) {
    // The rotation is a quaternion stored x, y, z, w and must be of unit length for these formulas
    // to give a pure rotation. Scaling the columns applies scale first, then rotation, then
    // translation. With z = w = 0.7071 (a quarter turn about z) and S = (2, 1, 1), the point (1,
    // 0, 0) goes to (0, 2, 0) plus T.
    const float x = L.R[0], y = L.R[1], z = L.R[2], w = L.R[3];
    TMat34 m;
    const float r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                           {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                           {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            m.M[i][j] = r[i][j] * L.S[j];
        m.M[i][3] = L.T[i];
    }
    return m;
}

// Applies B first and then A, as for a child's matrix under its parent's. The missing fourth row
// is taken as 0 0 0 1, which is why A's translation enters only the last column.
TMat34 Multiply(const TMat34& A, const TMat34& B) {
    TMat34 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            r.M[i][j] = A.M[i][0] * B.M[0][j] + A.M[i][1] * B.M[1][j] + A.M[i][2] * B.M[2][j] +
                        (j == 3 ? A.M[i][3] : 0.0f);
    return r;
}

namespace {

void Normalize4(float* Q) {
    // A zero quaternion has no direction to keep and is left as it is, which avoids dividing by
    // zero.
    const float length = std::sqrt(Q[0] * Q[0] + Q[1] * Q[1] + Q[2] * Q[2] + Q[3] * Q[3]);
    if (length > 0)
        for (int i = 0; i < 4; ++i)
            Q[i] /= length;
}

// The shorter way round from A to B, by the angle between them.
void Slerp(const float* A, const float* B, float S, float* Out) {
    float b[4] = {B[0], B[1], B[2], B[3]};
    double dot = double(A[0]) * b[0] + double(A[1]) * b[1] + double(A[2]) * b[2] + double(A[3]) * b[3];
    // Q and -Q are the same rotation, so a negative dot product means that negating B gives the
    // nearer of its two forms. With a dot of -0.5 the angle drops from 120 to 60 degrees. The copy
    // b keeps the caller's B unchanged.
    if (dot < 0) {
        dot = -dot;
        for (float& v : b)
            v = -v;
    }
    double wa = 1 - S, wb = S;
    // Close to parallel, the sine nears zero and the division would lose precision, so below about
    // 1.8 degrees the plain linear weights stay. For an angle of 60 degrees and S = 0.5 both
    // weights are sin 30 / sin 60 = 0.577.
    if (dot < 0.9995) {
        const double angle = std::acos(std::min(dot, 1.0)), sine = std::sin(angle);
        wa = std::sin((1 - S) * angle) / sine;
        wb = std::sin(S * angle) / sine;
    }
    for (int i = 0; i < 4; ++i)
        Out[i] = float(wa * A[i] + wb * b[i]);
    Normalize4(Out);
}

// The channel's value at Time into Out (KeyWidth floats).
void SampleChannel(const TAnimChannel& C, float Time, float* Out) {
    const uint32_t width = KeyWidth(C);
    const bool cubic = C.Interp == TAnimInterp::CubicSpline;
    const size_t stride = width * (cubic ? 3 : 1), at = cubic ? width : 0;
    const size_t keys = C.Times.size();
    // Finds the first key strictly later than Time. Before the first key the first value holds,
    // and from the last key on the last one does; Step takes the latest key not after Time. With
    // keys at 0, 1 and 2 and Time 1.25, next is key 2, so k0 = 1, k1 = 2 and s = 0.25.
    const auto next = std::upper_bound(C.Times.begin(), C.Times.end(), Time);
    if (next == C.Times.begin() || next == C.Times.end() || C.Interp == TAnimInterp::Step) {
        const size_t k = next == C.Times.begin() ? 0 : size_t(next - C.Times.begin()) - 1;
        std::memcpy(Out, &C.Values[std::min(k, keys - 1) * stride + at], width * 4);
        return;
    }
    const size_t k1 = size_t(next - C.Times.begin()), k0 = k1 - 1;
    const float span = C.Times[k1] - C.Times[k0], s = (Time - C.Times[k0]) / span;
    const float* v0 = &C.Values[k0 * stride + at];
    const float* v1 = &C.Values[k1 * stride + at];
    if (!cubic) {
        if (width == 4) return Slerp(v0, v1, s, Out);
        for (uint32_t i = 0; i < width; ++i)
            Out[i] = v0[i] + (v1[i] - v0[i]) * s;
        return;
    }
    // Hermite between the two values with the first key's out-tangent and the second's in-tangent.
    const float* out0 = v0 + width;
    // v0 and v1 point at the middle of their keys' three parts, so the out-tangent lies one width
    // after v0 and the in-tangent one width before v1.
    const float* in1 = v1 - width;
    const float s2 = s * s, s3 = s2 * s;
    // At s = 0 only h00 is non-zero and the result is the first value. At s = 0.5 the weights are
    // 0.5, 0.125, 0.5 and -0.125. Tangents are slopes per second, hence their scaling by span
    // below.
    const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    for (uint32_t i = 0; i < width; ++i)
        Out[i] = h00 * v0[i] + h10 * span * out0[i] + h01 * v1[i] + h11 * span * in1[i];
    // Blending component by component does not keep a quaternion at unit length, and MatrixOf
    // needs one.
    if (width == 4) Normalize4(Out);
}

} // namespace

// Locals must have room for one transform per node. Nodes start in their rest transform, so
// whatever the clip does not move keeps it. If two channels drive the same property of a node, the
// later one wins.
void SampleClip(const TAnimModel& Model, const TAnimClip& Clip, float Time, TTrs* Locals) {
    for (size_t i = 0; i < Model.Nodes.size(); ++i)
        Locals[i] = Model.Nodes[i].Rest;
    // Time past either end holds the end pose; looping is left to the caller. The clamp needs a
    // duration of at least 0, which CheckAnimModel ensures.
    Time = std::clamp(Time, 0.0f, Clip.Duration);
    for (const TAnimChannel& c : Clip.Channels) {
        TTrs& l = Locals[size_t(c.Node)];
        float* target = c.Path == TAnimPath::Translation ? l.T : c.Path == TAnimPath::Rotation ? l.R : l.S;
        SampleChannel(c, Time, target);
    }
}

// Mixes B into A in place: Weight 0 keeps A's pose and 1 reaches B's. Translation and scale go in
// a straight line, so 2 and 6 at 0.25 give 3, while rotation takes Slerp's shorter arc. Both
// arrays need Count entries for the same nodes.
void BlendPoses(TTrs* A, const TTrs* B, size_t Count, float Weight) {
    for (size_t n = 0; n < Count; ++n) {
        TTrs& a = A[n];
        const TTrs& b = B[n];
        for (int i = 0; i < 3; ++i) {
            a.T[i] += (b.T[i] - a.T[i]) * Weight;
            a.S[i] += (b.S[i] - a.S[i]) * Weight;
        }
        float r[4];
        Slerp(a.R, b.R, Weight, r);
        std::memcpy(a.R, r, sizeof(r));
    }
}

// Depends on parents standing before their children: Globals[parent] is already final when a child
// reads it. Locals and Globals each need one entry per node.
void PlaceNodes(const TAnimModel& Model, const TTrs* Locals, TMat34* Globals) {
    for (size_t i = 0; i < Model.Nodes.size(); ++i) {
        const int32_t parent = Model.Nodes[i].Parent;
        Globals[i] =
            parent < 0 ? MatrixOf(Locals[i]) : Multiply(Globals[size_t(parent)], MatrixOf(Locals[i]));
    }
}

// Globals comes from PlaceNodes. Joints is scratch space for at least as many matrices as the mesh
// has joints, and both outputs need one entry per vertex. __restrict promises that the outputs
// overlap neither each other nor the mesh's lists.
void SkinMesh(const TAnimMesh& Mesh, const TMat34* Globals, TMat34* Joints, TAnimVec3* __restrict Positions,
              TAnimVec3* __restrict Normals) {
    const size_t count = Mesh.Positions.size();
    const TAnimVec3* __restrict p = Mesh.Positions.data();
    const TAnimVec3* __restrict n = Mesh.Normals.data();
    auto place = [](const float(*M)[4], const TAnimVec3& P, const TAnimVec3& N, TAnimVec3& OutP,
                    TAnimVec3& OutN) {
        OutP = {M[0][0] * P.x + M[0][1] * P.y + M[0][2] * P.z + M[0][3],
                M[1][0] * P.x + M[1][1] * P.y + M[1][2] * P.z + M[1][3],
                M[2][0] * P.x + M[2][1] * P.y + M[2][2] * P.z + M[2][3]};
        // A normal is a direction, so the translation column is left out. Scale and blended
        // matrices change its length, so it is brought back to 1, or stays zero if it collapsed to
        // nothing.
        const float x = M[0][0] * N.x + M[0][1] * N.y + M[0][2] * N.z;
        const float y = M[1][0] * N.x + M[1][1] * N.y + M[1][2] * N.z;
        const float z = M[2][0] * N.x + M[2][1] * N.y + M[2][2] * N.z;
        const float length = std::sqrt(x * x + y * y + z * z);
        const float inverse = length > 0 ? 1 / length : 0;
        OutN = {x * inverse, y * inverse, z * inverse};
    };
    if (Mesh.Joints.empty()) {
        // Without joints the whole mesh moves rigidly with its node, or takes a
        // default-constructed matrix when it has none.
        const TMat34 m = Mesh.Node >= 0 ? Globals[size_t(Mesh.Node)] : TMat34{};
        for (size_t v = 0; v < count; ++v)
            place(m.M, p[v], n[v], Positions[v], Normals[v]);
        return;
    }
    // The inverse bind matrix takes a vertex into the joint's own space, and the joint's global
    // matrix puts it where the joint is now. Built once per joint, not per vertex. Mesh.Node plays
    // no part in a skinned mesh.
    for (size_t j = 0; j < Mesh.Joints.size(); ++j)
        Joints[j] = Multiply(Globals[size_t(Mesh.Joints[j].Node)], Mesh.Joints[j].InverseBind);
    const std::array<uint8_t, 4>* __restrict bones = Mesh.Bones.data();
    const std::array<float, 4>* __restrict weights = Mesh.Weights.data();
    for (size_t v = 0; v < count; ++v) {
        float m[3][4];
        const float* j0 = &Joints[bones[v][0]].M[0][0];
        const float* j1 = &Joints[bones[v][1]].M[0][0];
        const float* j2 = &Joints[bones[v][2]].M[0][0];
        const float* j3 = &Joints[bones[v][3]].M[0][0];
        const float w0 = weights[v][0], w1 = weights[v][1], w2 = weights[v][2], w3 = weights[v][3];
        float* out = &m[0][0];
        // Blends the four 3x4 matrices as flat runs of 12 floats, then transforms the vertex once.
        // The weights sum to about 1, so if all four joints share one matrix, the vertex follows
        // it as a rigid mesh would.
        for (int k = 0; k < 12; ++k)
            out[k] = j0[k] * w0 + j1[k] * w1 + j2[k] * w2 + j3[k] * w3;
        place(m, p[v], n[v], Positions[v], Normals[v]);
    }
}
