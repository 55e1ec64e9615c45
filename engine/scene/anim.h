// Animated models (.mxa): the file's records, its bounded reader and its writer, and the pose
// arithmetic the characters run on it: clips sampled into node transforms, node transforms into
// placed matrices, and meshes skinned by them. No GL and no engine object: the players
// (scene/actors.cpp), the importer and the tests share it. Depends on the bounded reader.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

/// The limits of the format; a file over any of them is refused.
namespace anim_limits {
constexpr uint32_t MaxNodes = 4096;          ///< nodes (bones and the nodes meshes hang on)
constexpr uint32_t MaxMeshes = 1024;         ///< meshes
constexpr uint32_t MaxJoints = 256;          ///< joints of one mesh (a vertex names them by a byte)
constexpr uint32_t MaxVertices = 1u << 22;   ///< vertices of one mesh
constexpr uint64_t MaxTriangles = 4'000'000; ///< triangles of all meshes together
constexpr uint32_t MaxClips = 1024;          ///< clips
constexpr uint32_t MaxChannels = 16384;      ///< channels of one clip
constexpr uint64_t MaxKeys = 4'000'000;      ///< key frames of all channels of all clips together
constexpr float MaxClipSeconds = 3600;       ///< a clip's duration
constexpr float MaxCoordinate = 1e9f;        ///< any position, translation or matrix entry
constexpr uint32_t MaxNameBytes = 64;        ///< a node, mesh, clip or texture name
constexpr uint32_t WeightsPerVertex = 4;     ///< bone weights a vertex holds
constexpr float WeightSumTolerance = 1e-3f;  ///< how far a vertex's weights may sum from 1
constexpr float UnitTolerance = 1e-3f;       ///< how far a rotation or normal may be from unit length
} // namespace anim_limits

/// A position or direction of an animated mesh, and a texture coordinate: types of their own, apart
/// from the engine's TVec3 and the content tools' double-precision TVec3d.
struct TAnimVec3 {
    float x, y, z;
};
struct TAnimVec2 {
    float x, y;
};

/// Translation, rotation (unit quaternion x, y, z, w) and scale: a node's transform.
struct TTrs {
    float T[3] = {0, 0, 0};
    float R[4] = {0, 0, 0, 1};
    float S[3] = {1, 1, 1};
};

/// An affine transform: three rows of four, the last column the translation.
struct TMat34 {
    float M[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
};

struct TAnimNode {
    std::string Name;
    int32_t Parent = -1; ///< an earlier node, or -1 for a root
    TTrs Rest;           ///< the transform when no clip moves the node
};

/// A node a mesh's vertices follow, and the matrix from the mesh's space into that node's at bind.
struct TAnimJoint {
    int32_t Node = 0;
    TMat34 InverseBind;
};

struct TAnimMesh {
    std::string Name;
    std::string Texture; ///< a picture beside the file; empty for none
    float Ambient[3] = {0, 0, 0}, Diffuse[3] = {0, 0, 0}, Specular[3] = {0, 0, 0};
    float Shininess = 0;
    int32_t Node = -1;              ///< the node that places an unskinned mesh; -1 for the model's origin
    std::vector<TAnimJoint> Joints; ///< empty for a rigid mesh
    std::vector<TAnimVec3> Positions, Normals;
    std::vector<TAnimVec2> Uvs;                ///< one per vertex when the mesh has a texture, else empty
    std::vector<std::array<uint8_t, 4>> Bones; ///< joint indexes, one set per vertex when skinned
    std::vector<std::array<float, 4>> Weights; ///< their weights, summing to 1
    std::vector<std::array<uint32_t, 3>> Triangles;
};

enum class TAnimPath : uint8_t { Translation = 0, Rotation = 1, Scale = 2 };
enum class TAnimInterp : uint8_t { Step = 0, Linear = 1, CubicSpline = 2 };

/// Key frames of one property of one node.
struct TAnimChannel {
    int32_t Node = 0;
    TAnimPath Path = TAnimPath::Translation;
    TAnimInterp Interp = TAnimInterp::Linear;
    std::vector<float> Times; ///< seconds, strictly increasing, within the clip
    /// Width floats a key (3, or 4 for a rotation); a cubic spline's keys hold in-tangent, value
    /// and out-tangent, three times as many.
    std::vector<float> Values;
};

struct TAnimClip {
    std::string Name;
    float Duration = 0; ///< seconds
    std::vector<TAnimChannel> Channels;
};

struct TAnimModel {
    std::vector<TAnimNode> Nodes;
    std::vector<TAnimMesh> Meshes;
    std::vector<TAnimClip> Clips;
};

/// The floats one key of Channel holds.
uint32_t KeyWidth(const TAnimChannel& Channel);

/// The file's bytes for Model (which must pass CheckAnimModel).
std::vector<uint8_t> EncodeAnimModel(const TAnimModel& Model);
/// Reads a file's bytes into Model: false with Why (and Model empty) when it is damaged or breaks
/// a limit. Nothing is read outside the bytes, and every count is checked before it is used.
bool DecodeAnimModel(const uint8_t* Data, size_t Size, TAnimModel& Model, std::string& Why);
/// Whether Model keeps every rule of the format: false with Why for the first it breaks.
bool CheckAnimModel(const TAnimModel& Model, std::string& Why);

/// The matrix of a transform.
TMat34 MatrixOf(const TTrs& Trs);
/// A * B.
TMat34 Multiply(const TMat34& A, const TMat34& B);

/// Every node's transform under Clip at Time seconds (clamped to the clip): the rest transforms
/// with the clip's channels in their place. Locals holds one per node.
void SampleClip(const TAnimModel& Model, const TAnimClip& Clip, float Time, TTrs* Locals);
/// A blended towards B by Weight (0 gives A, 1 gives B), node by node, into A.
void BlendPoses(TTrs* A, const TTrs* B, size_t Count, float Weight);
/// Placed matrices of every node from their transforms (parents come before children).
void PlaceNodes(const TAnimModel& Model, const TTrs* Locals, TMat34* Globals);
/// Mesh's vertices and normals moved by the placed nodes: skinned through its joints (Joints
/// takes one matrix a joint), or carried by its node. Normals come out of unit length.
void SkinMesh(const TAnimMesh& Mesh, const TMat34* Globals, TMat34* Joints, TAnimVec3* Positions,
              TAnimVec3* Normals);
