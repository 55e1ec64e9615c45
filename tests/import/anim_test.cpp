// orvex-import on animated models nobody here made (Debian's assimp-testmodels): each converts to an
// .mxa whose pose, worked out by the engine at the start, at key frames and between them, puts
// every skinned vertex where Assimp's own scene puts it at that time (computed here from Assimp's
// nodes, bones and keys with its own interpolation); and hostile animated files made here are
// refused with one line and nothing written.
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../../tools/importer.h"
#include "corpus.h"
#include "scene/anim.h"
#include "test_support.h"

namespace fs = std::filesystem;
using corpus::Quoted;
using corpus::TRun;

namespace {

// Arguments go to the shell as they stand, so a path that may hold spaces or quotes has to pass
// through Quoted first. Relative paths resolve against the test's working directory, which the
// child process inherits.
TRun Import(const std::string& Arguments) { return corpus::Run(Quoted(ORVEX_IMPORT_TOOL) + " " + Arguments); }

// Bones and Clip are matched as text in the tool's summary line, while Path also gives the test
// its name.
struct TAnimatedModel {
    const char* Path;
    uint32_t Bones;   ///< bones the summary names
    const char* Clip; ///< the first clip's name
};

const TAnimatedModel AnimatedModels[] = {
    {"glTF2/simple_skin/simple_skin.gltf", 2, "clip 0"},
    // Two of its four bones have no node in the file: their vertices stay where they were bound.
    {"X/anim_test.x", 3, "cylinder_test"},
    {"FBX/huesitos.fbx", 9, "Armature|Action"},
    {"FBX/animation_with_skeleton.fbx", 14, "Armature|ArmatureAction"},
    {"BVH/01_01.bvh", 34, "Motion"},
};

// gtest finds this by argument-dependent lookup, so a failing row prints its path instead of the
// struct's raw bytes.
void PrintTo(const TAnimatedModel& Model, std::ostream* Out) { *Out << Model.Path; }

// ---- Assimp's own pose ------------------------------------------------------------------------

template <typename Key> const Key* Around(const Key* Keys, unsigned Count, double Ticks, float& S) {
    // Returns the key at or before Ticks, with S as the fraction of the way to the next one. With
    // keys at 0, 10 and 20, Ticks 15 gives the key at 10 and S = 0.5; Ticks 10 gives the same key
    // and S = 0. S above 0 therefore promises that a following key exists, which is what lets
    // LocalAt read p[1]. Count must be at least 1.
    S = 0;
    // Times before the first key hold its value; there is no extrapolation.
    if (Count == 1 || Ticks <= Keys[0].mTime) return &Keys[0];
    for (unsigned k = 0; k + 1 < Count; ++k)
        if (Ticks < Keys[k + 1].mTime) {
            // The divisor is positive: this step is reached only when Ticks is at or past key k,
            // and Ticks lies before key k + 1.
            S = float((Ticks - Keys[k].mTime) / (Keys[k + 1].mTime - Keys[k].mTime));
            return &Keys[k];
        }
    // At or past the last key its value holds, and S is still 0, so the caller does not read
    // beyond the array.
    return &Keys[Count - 1];
}

/// A node's transform at Ticks: its own, or its channel's keys interpolated as Assimp does
/// (linear for positions and scales, aiQuaternion::Interpolate for rotations).
aiMatrix4x4 LocalAt(const aiNode* Node, const aiAnimation* Anim, double Ticks) {
    // The first channel bearing the node's name wins. A null Anim skips the search, which gives
    // the pose of the nodes as the file places them.
    const aiNodeAnim* channel = nullptr;
    for (unsigned c = 0; Anim && c < Anim->mNumChannels && !channel; ++c)
        if (Anim->mChannels[c]->mNodeName == Node->mName) channel = Anim->mChannels[c];
    if (!channel) return Node->mTransformation;
    // The three tracks share s, and each call of Around overwrites it, so a track's interpolation
    // has to be finished before the next track is looked up. The tracks may have different key
    // counts and times.
    float s;
    const aiVectorKey* p = Around(channel->mPositionKeys, channel->mNumPositionKeys, Ticks, s);
    aiVector3D position = p->mValue;
    if (s > 0) position = p->mValue + (p[1].mValue - p->mValue) * s;
    const aiQuatKey* r = Around(channel->mRotationKeys, channel->mNumRotationKeys, Ticks, s);
    aiQuaternion rotation = r->mValue;
    if (s > 0) aiQuaternion::Interpolate(rotation, r->mValue, r[1].mValue, s);
    // The matrix built below is a pure rotation only for a unit quaternion, and a key taken
    // directly from the file need not be one.
    rotation.Normalize();
    const aiVectorKey* k = Around(channel->mScalingKeys, channel->mNumScalingKeys, Ticks, s);
    aiVector3D scale = k->mValue;
    if (s > 0) scale = k->mValue + (k[1].mValue - k->mValue) * s;
    // The channel replaces the node's own transform rather than adding to it. The matrix scales
    // first, then rotates, then moves.
    return aiMatrix4x4(scale, rotation, position);
}

// Bones look their node up by name, while meshes need the node that places them, so one walk of
// the tree collects both.
struct TAssimpPose {
    std::map<std::string, aiMatrix4x4> ByName;                    ///< first node of each name
    std::vector<std::pair<const aiMesh*, aiMatrix4x4>> Instances; ///< walk order, with their node's
};

TAssimpPose PoseAt(const aiScene& Scene, const aiAnimation* Anim, double Seconds) {
    TAssimpPose pose;
    // A clip that states no tick rate is read at 25 ticks a second, so 0.5 s is tick 12.5. The
    // test's own tps uses the same fallback; if the two differed, its sample times would miss the
    // keys.
    const double tps = Anim && Anim->mTicksPerSecond > 0 ? Anim->mTicksPerSecond : 25;
    struct TVisit {
        const aiNode* Node;
        aiMatrix4x4 Parent;
    };
    std::vector<TVisit> stack{{Scene.mRootNode, aiMatrix4x4()}};
    while (!stack.empty()) {
        // This has to be a copy: pop_back destroys the element, and the pushes below may move the
        // rest.
        const TVisit v = stack.back();
        stack.pop_back();
        // A parent is placed before its children are pushed, so v.Parent already holds the whole
        // chain from the root.
        const aiMatrix4x4 global = v.Parent * LocalAt(v.Node, Anim, Seconds * tps);
        // emplace leaves an existing entry alone, so of several nodes with one name the first in
        // walk order is kept.
        pose.ByName.emplace(v.Node->mName.C_Str(), global);
        // A mesh used by two nodes gives two instances, each with its own placement.
        for (unsigned i = 0; i < v.Node->mNumMeshes; ++i)
            pose.Instances.emplace_back(Scene.mMeshes[v.Node->mMeshes[i]], global);
        // Children are pushed last to first so that they pop in file order: 1, 2, 3 are pushed as
        // 3, 2, 1. The result is a depth-first walk in file order, and the test relies on it
        // because it pairs meshes with the engine's by index. Counting down with i-- > 0 also
        // handles a node without children, although i is unsigned.
        for (unsigned i = v.Node->mNumChildren; i-- > 0;)
            stack.push_back({v.Node->mChildren[i], global});
    }
    return pose;
}

/// Every skinned vertex of every mesh with triangles, turned y-up to z-up as the tool turns them.
std::vector<std::vector<aiVector3D>> AssimpVertices(const aiScene& Scene, const aiAnimation* Anim,
                                                    double Seconds) {
    const TAssimpPose pose = PoseAt(Scene, Anim, Seconds);
    std::vector<std::vector<aiVector3D>> meshes;
    for (const auto& [mesh, node] : pose.Instances) {
        // Meshes of only points or lines are left out, since an extra list here would shift the
        // pairing with the engine's meshes.
        bool triangles = false;
        for (unsigned f = 0; f < mesh->mNumFaces; ++f)
            triangles = triangles || mesh->mFaces[f].mNumIndices == 3;
        if (!triangles) continue;
        // The format keeps the four heaviest weights of a vertex, made to sum to 1 (bone order breaks ties).
        std::vector<std::vector<std::pair<float, aiMatrix4x4>>> influences(mesh->mNumVertices);
        for (unsigned b = 0; b < mesh->mNumBones; ++b) {
            const aiBone* bone = mesh->mBones[b];
            const auto found = pose.ByName.find(bone->mName.C_Str());
            // mOffsetMatrix takes a vertex from the mesh's space to the bone's, and the bone
            // node's global transform takes it on into the scene. A bone whose name matches no
            // node uses the mesh's own node instead, without the offset, so its vertices do not
            // follow the clip's bones.
            const aiMatrix4x4 m = found != pose.ByName.end() ? found->second * bone->mOffsetMatrix : node;
            for (unsigned w = 0; w < bone->mNumWeights; ++w)
                influences[bone->mWeights[w].mVertexId].emplace_back(bone->mWeights[w].mWeight, m);
        }
        std::vector<aiVector3D> sum(mesh->mNumVertices, aiVector3D(0, 0, 0));
        std::vector<float> weight(mesh->mNumVertices, 0);
        for (unsigned i = 0; i < mesh->mNumVertices; ++i) {
            auto& list = influences[i];
            // The sort must be stable: influences were added in bone order, and with equal weights
            // that order decides which four remain.
            std::stable_sort(list.begin(), list.end(),
                             [](const auto& A, const auto& B) { return A.first > B.first; });
            for (size_t k = 0; k < std::min<size_t>(4, list.size()); ++k) {
                // Positions are blended before any division. With weights 0.4, 0.3, 0.15, 0.1 and
                // 0.05 the last is dropped, the rest sum to 0.95, and the division below makes the
                // first count for 0.4 / 0.95, about 0.421.
                sum[i] += (list[k].second * mesh->mVertices[i]) * list[k].first;
                weight[i] += list[k].first;
            }
        }
        std::vector<aiVector3D> out(mesh->mNumVertices);
        for (unsigned i = 0; i < mesh->mNumVertices; ++i) {
            // A vertex without weight moves rigidly with the mesh's node, which also avoids
            // dividing by zero.
            const aiVector3D p = weight[i] > 0 ? sum[i] / weight[i] : node * mesh->mVertices[i];
            // The turn comes last, after all of Assimp's matrices, which work in the file's axes.
            // Up, (0, 1, 0), becomes (0, 0, 1).
            out[i] = aiVector3D(p.x, -p.z, p.y);
        }
        meshes.push_back(out);
    }
    return meshes;
}

// ---- the engine's pose ------------------------------------------------------------------------

std::vector<std::vector<TAnimVec3>> EngineVertices(const TAnimModel& Model, int32_t Clip, float Seconds) {
    // The steps depend on each other: local transforms come first, PlaceNodes turns them into
    // global ones, and SkinMesh reads those for each mesh. The joints buffer has room for the
    // format's limit and is reused from mesh to mesh.
    std::vector<TTrs> locals(Model.Nodes.size());
    std::vector<TMat34> globals(Model.Nodes.size()), joints(anim_limits::MaxJoints);
    // A negative Clip poses the model by its nodes' Rest transforms, with no clip sampled.
    if (Clip >= 0)
        SampleClip(Model, Model.Clips[size_t(Clip)], Seconds, locals.data());
    else
        for (size_t i = 0; i < locals.size(); ++i)
            locals[i] = Model.Nodes[i].Rest;
    PlaceNodes(Model, locals.data(), globals.data());
    std::vector<std::vector<TAnimVec3>> meshes;
    for (const TAnimMesh& m : Model.Meshes) {
        // SkinMesh takes a buffer for normals too; they are dropped here, as only positions are
        // compared.
        std::vector<TAnimVec3> positions(m.Positions.size()), normals(m.Positions.size());
        SkinMesh(m, globals.data(), joints.data(), positions.data(), normals.data());
        meshes.push_back(positions);
    }
    return meshes;
}

TAnimModel ReadMxa(const std::string& Path) {
    const std::string bytes = testing_support::ReadFile(Path);
    TAnimModel model;
    std::string why;
    // This is an EXPECT because gtest's ASSERT macros return without a value and do not compile in
    // a function that returns one. A failed decode is thus recorded, and the caller still goes on
    // with the model as it stands.
    EXPECT_TRUE(DecodeAnimModel(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), model, why))
        << why;
    return model;
}

class AnimatedCorpusTest : public testing::TestWithParam<TAnimatedModel> {
protected:
    // gtest builds a new fixture for each row, so each model gets a TempDir of its own.
    testing_support::TempDir Dir;
};

TEST_P(AnimatedCorpusTest, PoseMatchesAssimpsAtKeysAndBetween) {
    const TAnimatedModel& row = GetParam();
    const std::string source = corpus::ModelsDir() + "/" + row.Path;
    // The output is asked for as .mxss on purpose: the tool has to notice the animation and change
    // the extension itself.
    const TRun run = Import(Quoted(source) + " out/model.mxss");
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_FALSE(fs::exists("out/model.mxss")) << "an animated model writes its .mxa alone";
    EXPECT_NE(run.Out.find("-> out/model.mxa: "), std::string::npos) << run.Out;
    // The leading space keeps a count from matching the tail of a longer one: " 4 bone" is not
    // found in " 14 bones". Leaving off the plural lets "1 bone" match as well.
    EXPECT_NE(run.Out.find(" " + std::to_string(row.Bones) + " bone"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("'" + std::string(row.Clip) + "' "), std::string::npos) << run.Out;

    const TAnimModel model = ReadMxa("out/model.mxa");
    Assimp::Importer importer;
    // Vertices are compared by index, which holds only if this import uses the same
    // post-processing flags as the tool. The importer owns the scene, so it has to outlive every
    // use of scene and anim.
    const aiScene* scene = importer.ReadFile(source, ImportPostProcess);
    ASSERT_NE(scene, nullptr);
    ASSERT_GT(scene->mNumAnimations, 0u);
    // Every animation has to arrive as a clip, though only the first is compared pose by pose.
    ASSERT_EQ(model.Clips.size(), size_t(scene->mNumAnimations));
    const aiAnimation* anim = scene->mAnimations[0];
    const double tps = anim->mTicksPerSecond > 0 ? anim->mTicksPerSecond : 25;
    // The start, a few key frames of the busiest channel, the points halfway between them, the end.
    const aiNodeAnim* busiest = anim->mChannels[0];
    // The channel with the most rotation keys offers the widest choice of key frames to sample.
    for (unsigned c = 0; c < anim->mNumChannels; ++c)
        if (anim->mChannels[c]->mNumRotationKeys > busiest->mNumRotationKeys) busiest = anim->mChannels[c];
    std::vector<double> times = {0, model.Clips[0].Duration};
    const unsigned keys = busiest->mNumRotationKeys;
    for (unsigned k : {1u, keys / 3, keys / 2, keys - 2})
        if (k + 1 < keys) {
            const double at = busiest->mRotationKeys[k].mTime / tps,
                         next = busiest->mRotationKeys[k + 1].mTime / tps;
            times.push_back(at);
            times.push_back((at + next) / 2);
            // Halfway between two rotations, spherical and normalised linear interpolation agree,
            // so a point a third of the way is needed to tell them apart. For keys at ticks 10 and
            // 20 and 25 ticks a second the times are 0.4, 0.6 and about 0.533 s.
            times.push_back(at + (next - at) / 3);
        }

    // The extent is the largest absolute coordinate of the unanimated pose. Corpus models differ
    // in size, and float error grows with the coordinates, so the tolerance follows it: an extent
    // of 100 allows about 0.02. The small constant keeps it above zero.
    float extent = 0;
    for (const auto& mesh : AssimpVertices(*scene, nullptr, 0))
        for (const aiVector3D& p : mesh)
            extent = std::max({extent, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    const float tolerance = 2e-4f * extent + 1e-5f;
    bool moved = false;
    // This is the clip at time 0, not the nodes' Rest transforms, so moved records motion within
    // the clip itself.
    const auto rest = EngineVertices(model, 0, 0);
    for (double t : times) {
        const auto expected = AssimpVertices(*scene, anim, t);
        const auto got = EngineVertices(model, 0, float(t));
        // The sizes are asserted, not merely expected, because the loops below index both sides
        // with the same numbers.
        ASSERT_EQ(got.size(), expected.size());
        for (size_t m = 0; m < got.size(); ++m) {
            ASSERT_EQ(got[m].size(), expected[m].size());
            for (size_t v = 0; v < got[m].size(); ++v) {
                const aiVector3D& e = expected[m][v];
                const TAnimVec3& g = got[m][v];
                ASSERT_NEAR(g.x, e.x, tolerance) << "mesh " << m << " vertex " << v << " at " << t << " s";
                ASSERT_NEAR(g.y, e.y, tolerance) << "mesh " << m << " vertex " << v << " at " << t << " s";
                ASSERT_NEAR(g.z, e.z, tolerance) << "mesh " << m << " vertex " << v << " at " << t << " s";
                // The threshold is well above the comparison's tolerance so that rounding does not
                // pass for motion: at an extent of 1 the three differences must add up to more
                // than about 0.0021.
                moved = moved || std::fabs(g.x - rest[m][v].x) + std::fabs(g.y - rest[m][v].y) +
                                         std::fabs(g.z - rest[m][v].z) >
                                     10 * tolerance;
            }
        }
    }
    EXPECT_TRUE(moved) << "the clip moves no vertex: the comparison shows nothing";
}

INSTANTIATE_TEST_SUITE_P(Models, AnimatedCorpusTest, testing::ValuesIn(AnimatedModels),
                         [](const testing::TestParamInfo<TAnimatedModel>& Info) {
                             // gtest accepts only letters, digits and underscores in these names,
                             // so "BVH/01_01.bvh" becomes "BVH_01_01_bvh". Two paths that differ
                             // only in punctuation would collide.
                             std::string name;
                             // The cast matters because isalnum is undefined for a negative char.
                             for (const char* p = Info.param.Path; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// ---- hostile animated files -------------------------------------------------------------------

std::string Base64(const std::vector<uint8_t>& Bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < Bytes.size(); i += 3) {
        // Three bytes form one 24-bit number, with missing ones taken as zero, which is then cut
        // into four 6-bit digits. A lone byte 0xFF gives 0xFF0000, so digits 63 and 48, written
        // "/w" and padded to "/w==".
        const uint32_t n = uint32_t(Bytes[i]) << 16 |
                           (i + 1 < Bytes.size() ? uint32_t(Bytes[i + 1]) << 8 : 0) |
                           (i + 2 < Bytes.size() ? Bytes[i + 2] : 0);
        out += digits[n >> 18 & 63];
        out += digits[n >> 12 & 63];
        out += i + 1 < Bytes.size() ? digits[n >> 6 & 63] : '=';
        out += i + 2 < Bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

/// A glTF 2.0 file of one skinned triangle on two joints and a clip turning the second, with the
/// damage a case asks for.
struct TSkinCase {
    // The cases are initialised by position, so a field added or moved here shifts the values in
    // every row and in both "good" files.
    const char* Name;
    uint16_t Joint = 1;    ///< the joint index of the third vertex
    float Weight = 1;      ///< that vertex's weight on it (the others weigh 1 on joint 0)
    float SecondTime = 1;  ///< the second key frame's time (the first is at 0.5)
    uint32_t KeyCount = 2; ///< the clip's key frames as its accessors claim them
    bool Cycle = false;    ///< the second joint's node lists the first as its child
    const char* Refusal;   ///< what the line says
};

std::string SkinnedGltf(const TSkinCase& C) {
    std::vector<uint8_t> data;
    // Values are copied as they lie in memory. glTF data is little-endian, so the file is right
    // only on a little-endian host.
    auto put = [&](const void* P, size_t N) {
        const auto* b = static_cast<const uint8_t*>(P);
        data.insert(data.end(), b, b + N);
    };
    const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    // Each vertex has four joint slots and uses the first; entry 8 is the third vertex's first
    // slot, and its weight sits at the same place in the next array.
    const uint16_t joints[12] = {0, 0, 0, 0, 0, 0, 0, 0, C.Joint, 0, 0, 0};
    const float weights[12] = {1, 0, 0, 0, 1, 0, 0, 0, C.Weight, 0, 0, 0};
    // The matrices are stored column by column. The second moves by -1 along y, which cancels the
    // knee's translation of +1, so the triangle is undeformed until the clip turns the knee.
    const float ibm[32] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0,  0, 1,
                           1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1};
    const float times[2] = {0.5f, C.SecondTime};
    // Quaternions are stored x, y, z, w: no rotation, then 90 degrees about z, whose half angle
    // has a sine and cosine of 0.7071.
    const float rotations[8] = {0, 0, 0, 1, 0, 0, 0.70710678f, 0.70710678f};
    // The accessor reads three indices; the fourth fills the block up to 8 bytes.
    const uint16_t indices[4] = {0, 1, 2, 0};
    // This order and these sizes are repeated by hand in the bufferViews below: the blocks start
    // at 0, 36, 60, 108, 236, 244 and 276, for 284 bytes in all. Changing an array means changing
    // the offsets after it.
    put(positions, 36), put(joints, 24), put(weights, 48), put(ibm, 128), put(times, 8), put(rotations, 32),
        put(indices, 8);
    // The count goes into both the time and the rotation accessor while the data still holds two
    // keys, so a larger KeyCount claims more than the buffer contains.
    const std::string count = std::to_string(C.KeyCount);
    // Nodes are numbered root 0, body 1, hip 2, knee 3, and the skin lists nodes 2 and 3, so joint
    // 1 is the knee, the node the clip turns. With Cycle set, the knee lists the hip as a child,
    // and the hip lists itself too.
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],
"nodes":[{"name":"root","children":[1,2]},{"name":"body","mesh":0,"skin":0},
{"name":"hip","children":[3)" +
           std::string(C.Cycle ? ",2" : "") + R"(]},{"name":"knee","translation":[0,1,0])" +
           std::string(C.Cycle ? ",\"children\":[2]" : "") + R"(}],
"meshes":[{"primitives":[{"attributes":{"POSITION":0,"JOINTS_0":1,"WEIGHTS_0":2},"indices":6}]}],
"skins":[{"inverseBindMatrices":3,"joints":[2,3]}],
"animations":[{"name":"bend","channels":[{"sampler":0,"target":{"node":3,"path":"rotation"}}],
"samplers":[{"input":4,"output":5,"interpolation":"LINEAR"}]}],
"buffers":[{"byteLength":)" +
           std::to_string(data.size()) + R"(,"uri":"data:application/octet-stream;base64,)" + Base64(data) +
           R"("}],
"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":24},
{"buffer":0,"byteOffset":60,"byteLength":48},{"buffer":0,"byteOffset":108,"byteLength":128},
{"buffer":0,"byteOffset":236,"byteLength":8},{"buffer":0,"byteOffset":244,"byteLength":32},
{"buffer":0,"byteOffset":276,"byteLength":8}],
"accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},
{"bufferView":1,"componentType":5123,"count":3,"type":"VEC4"},
{"bufferView":2,"componentType":5126,"count":3,"type":"VEC4"},
{"bufferView":3,"componentType":5126,"count":2,"type":"MAT4"},
{"bufferView":4,"componentType":5126,"count":)" +
           count + R"(,"type":"SCALAR","min":[0.5],"max":[1]},
{"bufferView":5,"componentType":5126,"count":)" +
           count + R"(,"type":"VEC4"},
{"bufferView":6,"componentType":5123,"count":3,"type":"SCALAR"}]})";
}

class AnimImportTest : public testing::Test {
protected:
    testing_support::TempDir Dir;
};

TEST_F(AnimImportTest, HostileSkinsAndClipsAreRefusedWithNothingWritten) {
    // Joint and Weight reach only the third vertex, which is why the refusals name vertex 2. Joint
    // 7 is out of range because the skin has two joints.
    const TSkinCase cases[] = {
        // Assimp drops such weights, and the vertex is left with none.
        {"bone index out of range", 7, 1, 1, 2, false, "no bone weighs vertex 2"},
        {"weight not a number", 1, NAN, 1, 2, false, "no bone weighs vertex 2"},
        {"weights summing to zero", 1, 0, 1, 2, false, "no bone weighs vertex 2"},
        // Assimp's validation refuses this one before the reader's own check sees it.
        {"key frame times out of order", 1, 1, 0.25f, 2, false, ""},
        {"a billion key frames", 1, 1, 1, 1'000'000'000, false, ""},
        {"a cycle in the hierarchy", 1, 1, 1, 2, true, ""},
    };
    // The undamaged file converts, so each refusal below is its damage's.
    testing_support::WriteFile("good.gltf", SkinnedGltf({"good", 1, 1, 1, 2, false, ""}));
    // The good model goes to a folder of its own, so that "out" does not exist when the refusals
    // are checked.
    const TRun good = Import("good.gltf good/model.mxa");
    ASSERT_EQ(good.Status, 0) << good.Err;
    // The clip lasts 1.000 s although its keys span 0.5 to 1: its length runs from time 0 to the
    // last key.
    EXPECT_NE(good.Out.find("2 bones, 1 clip ('bend' 1.000 s)"), std::string::npos) << good.Out;
    for (const TSkinCase& c : cases) {
        SCOPED_TRACE(c.Name);
        testing_support::WriteFile("case.gltf", SkinnedGltf(c));
        const TRun run = Import("case.gltf out/model.mxa");
        // Exit code 1 is a refusal. A crash of the tool would give another status, since
        // corpus::Run reports -1 when the program does not exit normally.
        EXPECT_EQ(run.Status, 1) << run.Out;
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
        // rfind with position 0 can match only at the start, so this checks the prefix.
        EXPECT_EQ(run.Err.rfind("orvex-import: ", 0), 0u) << run.Err;
        EXPECT_NE(run.Err.find(c.Refusal), std::string::npos) << run.Err;
        // Even the folder must not be made. All cases share it, so one that leaves it behind makes
        // the later ones fail here as well.
        EXPECT_FALSE(fs::exists("out")) << "nothing is written for a refused model";
    }
}

TEST_F(AnimImportTest, StaticOptionAndMxaNamesChooseTheFormat) {
    testing_support::WriteFile("skin.gltf", SkinnedGltf({"good", 1, 1, 1, 2, false, ""}));
    // The same skinned file that converts to an animated model elsewhere has to give only a static
    // scene under --static.
    const TRun flat = Import("--static skin.gltf flat/model.mxss");
    ASSERT_EQ(flat.Status, 0) << flat.Err;
    EXPECT_TRUE(fs::exists("flat/model.mxss"));
    EXPECT_FALSE(fs::exists("flat/model.mxa"));
    // A static model named .mxa becomes an animated model without clips.
    const TRun box = Import(Quoted(corpus::ModelsDir() + "/OBJ/WusonOBJ.obj") + " box/model.mxa");
    ASSERT_EQ(box.Status, 0) << box.Err;
    EXPECT_NE(box.Out.find("0 bones, 0 clips"), std::string::npos) << box.Out;
    EXPECT_EQ(ReadMxa("box/model.mxa").Meshes.size(), 1u);
    // The option asks for a static model and the name for an animated one, and the tool refuses
    // the contradiction instead of letting one of them win.
    EXPECT_EQ(Import("--static skin.gltf x/model.mxa").Status, 1);
}

} // namespace
