// Animated models for orvex-import. The reader walks Assimp's node tree into the format's node list
// (parents first, under one root that turns a y-up model z-up and scales it), takes each mesh
// instance with its vertices in Assimp's order, its bones as joints (the four heaviest weights of
// a vertex kept and made to sum to 1) and each animation as a clip of linear channels (Assimp
// hands every key over as linear, rotations spherical), then holds the whole to the format's
// rules before it is sent.
#include "import_anim.h"

#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "scene/anim.h"

namespace {

using namespace anim_limits;

// Cuts at a byte count, and only what goes into the output: ByName and the lookups of bones and
// channels use Assimp's uncut name, so two long names that share a beginning still find their own
// nodes.
std::string Cut(const aiString& Name) {
    std::string s = Name.C_Str();
    return s.size() > MaxNameBytes ? s.substr(0, MaxNameBytes) : s;
}

// Both halves are needed: isfinite turns away NaN and infinity, the bound a number that is finite
// but too large for the format. Unqualified, MaxCoordinate is not the one in import_limits.
bool Finite(float V) { return std::isfinite(V) && std::fabs(V) <= MaxCoordinate; }

// Assimp stores its matrix row after row from a1 to d4, with the translation in the fourth column.
// The first three rows are copied in that layout, so M[1][3] takes p[7], which is b4, the y
// translation. The fourth row is dropped, as the target has no place for it.
TMat34 RowsOf(const aiMatrix4x4& A) {
    TMat34 m;
    const float* p = &A.a1;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            m.M[i][j] = p[i * 4 + j];
    return m;
}

// Used for one scene and then thrown away: Build runs once, and Out, ByName, Instances and Keys_
// gather state across its steps. The scene, job and material reader are held by reference and must
// outlive it.
class TBuilder {
public:
    TBuilder(const aiScene& Scene, const TReaderJob& Job, const TMaterialReader& Material, TReadModel& Model)
        : Scene(Scene), Job(Job), Material(Material), Model(Model) {}

    bool Build(std::string& Why) {
        // The order matters: Nodes fills ByName and Instances, Meshes walks Instances and finds
        // its bones through ByName, and Clips finds its channels there. The first step to fail has
        // set Why and ends the run.
        if (!Nodes(Why) || !Meshes(Why) || !Clips(Why)) return false;
        if (!CheckAnimModel(Out, Why)) return false;
        // Written only after the check has passed. The dropped counts, AnimatedTextures and
        // whatever the material reader adds are written along the way, so after a false return
        // Model may be partly filled and must not be used.
        Model.Animated = EncodeAnimModel(Out);
        return true;
    }

private:
    // Returns false in every case, so that a caller can set the reason and leave in one statement.
    bool Fail(std::string& Why, const std::string& What) {
        Why = What;
        return false;
    }

    // Walks the tree depth first with a stack of its own rather than by recursion, so a deeply
    // nested file meets the depth limit and not the end of the call stack.
    bool Nodes(std::string& Why) {
        TAnimNode root;
        if (!Job.UpZ) {
            // A quarter turn about x takes the model's y up to z.
            root.Rest.R[0] = root.Rest.R[3] = float(std::sqrt(0.5));
        }
        // Scale and turn sit on the added root alone. Vertices, bind matrices and key frames
        // therefore stay in the file's own units and axes, and need no change of their own.
        for (float& s : root.Rest.S)
            s = float(Job.Scale);
        // The added root becomes node 0, which is why the walk starts Assimp's own root with
        // parent 0.
        Out.Nodes.push_back(root);
        struct TVisit {
            const aiNode* Node;
            int32_t Parent;
            uint32_t Depth;
        };
        std::vector<TVisit> stack;
        if (Scene.mRootNode) stack.push_back({Scene.mRootNode, 0, 0});
        while (!stack.empty()) {
            // A copy, not a reference: pop_back ends the element's life, and pushing the children
            // may move the stack's storage.
            const TVisit v = stack.back();
            stack.pop_back();
            if (v.Depth > import_limits::MaxNodeDepth)
                return Fail(Why, "the node tree is nested deeper than " +
                                     std::to_string(import_limits::MaxNodeDepth) + " levels");
            // The added root counts too, so a file may bring one node less than MaxNodes.
            if (Out.Nodes.size() >= MaxNodes)
                return Fail(Why, "more than the limit of " + std::to_string(MaxNodes) + " nodes");
            // A node gets its index when it is popped, and its children are pushed only
            // afterwards, so a parent's index is always smaller than its children's.
            const int32_t index = int32_t(Out.Nodes.size());
            TAnimNode n;
            n.Name = Cut(v.Node->mName);
            n.Parent = v.Parent;
            aiVector3D scale, position;
            aiQuaternion rotation;
            // The rest pose is kept as separate translation, rotation and scale, because each clip
            // channel drives just one of the three. The check below runs on the decomposed values,
            // so it also catches a number that went bad in the decomposition.
            v.Node->mTransformation.Decompose(scale, rotation, position);
            rotation.Normalize();
            const float values[10] = {position.x, position.y, position.z, rotation.x, rotation.y,
                                      rotation.z, rotation.w, scale.x,    scale.y,    scale.z};
            for (float f : values)
                if (!Finite(f)) return Fail(Why, "a node transform is not finite");
            std::copy(values, values + 3, n.Rest.T);
            std::copy(values + 3, values + 7, n.Rest.R);
            std::copy(values + 7, values + 10, n.Rest.S);
            Out.Nodes.push_back(n);
            // emplace leaves an existing entry alone, so when names repeat, bones and channels all
            // go to the node met first in the walk.
            ByName.emplace(v.Node->mName.C_Str(), index);
            if (v.Node->mNumMeshes && !v.Node->mMeshes) return Fail(Why, "a node's mesh list is missing");
            for (unsigned i = 0; i < v.Node->mNumMeshes; ++i) {
                const unsigned m = v.Node->mMeshes[i];
                if (m >= Scene.mNumMeshes || !Scene.mMeshes[m])
                    return Fail(Why, "a node names mesh " + std::to_string(m) + " of " +
                                         std::to_string(Scene.mNumMeshes));
                // A mesh named by two nodes gives two entries here and later two output meshes,
                // each tied to its own node.
                Instances.emplace_back(m, index);
            }
            if (v.Node->mNumChildren && !v.Node->mChildren) return Fail(Why, "a node's children are missing");
            // Pushed last to first, so the first child is popped first and the nodes come out in
            // file order. Null children are passed over.
            for (unsigned i = v.Node->mNumChildren; i-- > 0;)
                if (v.Node->mChildren[i]) stack.push_back({v.Node->mChildren[i], index, v.Depth + 1});
        }
        return true;
    }

    // Turns each instance into one output mesh. Positions stay as the mesh has them, without the
    // node's transform, since out.Node tells where the mesh hangs.
    bool Meshes(std::string& Why) {
        // Summed over instances, not over distinct meshes: a mesh of 1,000 triangles used by three
        // nodes counts 3,000 against the limit.
        uint64_t triangles = 0;
        for (const auto& [m, node] : Instances) {
            const aiMesh& mesh = *Scene.mMeshes[m];
            const std::string label = "mesh '" + std::string(mesh.mName.C_Str()) + "'";
            if (!mesh.mVertices || (mesh.mNumFaces && !mesh.mFaces))
                return Fail(Why, label + ": its lists are missing");
            TAnimMesh out;
            out.Name = Cut(mesh.mName);
            out.Node = node;
            for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
                const aiFace& face = mesh.mFaces[f];
                if (face.mNumIndices == 1) ++Model.DroppedPoints;
                if (face.mNumIndices == 2) ++Model.DroppedLines;
                // Points and lines are counted for the report and left out; only faces of exactly
                // three corners go on.
                if (face.mNumIndices != 3) continue;
                if (!face.mIndices) return Fail(Why, label + ": a face's index list is missing");
                std::array<uint32_t, 3> t{face.mIndices[0], face.mIndices[1], face.mIndices[2]};
                for (uint32_t i : t)
                    if (i >= mesh.mNumVertices)
                        return Fail(Why, label + ": index " + std::to_string(i) + " is outside its " +
                                             std::to_string(mesh.mNumVertices) + " vertices");
                out.Triangles.push_back(t);
            }
            // Skipped before anything is pushed, so a mesh of nothing but points or lines leaves
            // no entry in Out.Meshes or AnimatedTextures and the two lists stay in step.
            if (out.Triangles.empty()) continue;
            triangles += out.Triangles.size();
            if (triangles > import_limits::MaxTriangles)
                return Fail(Why, "more than the limit of " + std::to_string(import_limits::MaxTriangles) +
                                     " triangles");
            if (mesh.mNumVertices > MaxVertices)
                return Fail(Why,
                            label + ": more than the limit of " + std::to_string(MaxVertices) + " vertices");
            // Only a carrier for the material reader's results: the colours, shininess and texture
            // index are taken out of it, and the rest of the part is not used.
            TReadPart part;
            Material(mesh.mMaterialIndex < Scene.mNumMaterials ? Scene.mMaterials[mesh.mMaterialIndex]
                                                               : nullptr,
                     part);
            std::copy(part.Ambient, part.Ambient + 3, out.Ambient);
            std::copy(part.Diffuse, part.Diffuse + 3, out.Diffuse);
            std::copy(part.Specular, part.Specular + 3, out.Specular);
            out.Shininess = part.Shininess;
            const aiVector3D* uvs = mesh.mTextureCoords[0];
            // Without texture coordinates a texture cannot be placed, so the mesh is marked as
            // having none, and the Uvs stay empty below.
            const int32_t texture = uvs ? part.Texture : -1;
            const size_t count = mesh.mNumVertices;
            // Every vertex is kept in its place, even one no triangle uses, because the triangles
            // and the bone weights both refer to vertices by Assimp's index.
            out.Positions.resize(count);
            out.Normals.resize(count);
            for (size_t i = 0; i < count; ++i) {
                const aiVector3D& p = mesh.mVertices[i];
                if (!Finite(p.x) || !Finite(p.y) || !Finite(p.z))
                    return Fail(Why, label + ": a position is not a finite number");
                out.Positions[i] = {p.x, p.y, p.z};
                // The fallback for a mesh without normals, or for a normal of no length or with a
                // bad number in it. The length is worked out in double, where the squares of large
                // or tiny floats neither overflow nor vanish.
                TAnimVec3 n{0, 0, 1};
                if (mesh.mNormals) {
                    const aiVector3D& a = mesh.mNormals[i];
                    const double length =
                        std::sqrt(double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z);
                    if (std::isfinite(length) && length > 1e-12)
                        n = {float(a.x / length), float(a.y / length), float(a.z / length)};
                }
                out.Normals[i] = n;
            }
            if (texture >= 0) {
                out.Uvs.resize(count);
                for (size_t i = 0; i < count; ++i) {
                    if (!std::isfinite(uvs[i].x) || !std::isfinite(uvs[i].y))
                        return Fail(Why, label + ": a texture coordinate is not a finite number");
                    out.Uvs[i] = {uvs[i].x, uvs[i].y};
                }
            }
            if (mesh.mNumBones > 0 && !Skin(mesh, label, out, Why)) return false;
            Out.Meshes.push_back(std::move(out));
            // Pushed together with the mesh, so entry i is the texture of mesh i; FinishAnimated
            // relies on one texture name for each mesh.
            Model.AnimatedTextures.push_back(texture);
        }
        if (Out.Meshes.empty()) return Fail(Why, "the file holds no triangles");
        return true;
    }

    // Out is here the mesh being filled and hides the member of the same name. Weights come listed
    // by bone, so they are first gathered by vertex, then cut down and normalized.
    bool Skin(const aiMesh& Mesh, const std::string& Label, TAnimMesh& Out, std::string& Why) {
        if (!Mesh.mBones) return Fail(Why, Label + ": its bone list is missing");
        const size_t count = Mesh.mNumVertices;
        std::vector<std::vector<std::pair<float, uint32_t>>> influences(count);
        for (unsigned b = 0; b < Mesh.mNumBones; ++b) {
            const aiBone* bone = Mesh.mBones[b];
            if (!bone) return Fail(Why, Label + ": a bone is missing");
            const std::string name = bone->mName.C_Str();
            const auto node = ByName.find(name);
            TAnimJoint joint;
            // A bone whose node the file lacks holds its vertices where they were bound: with the
            // mesh's own node, as if unskinned.
            joint.Node = node != ByName.end() ? node->second : Out.Node >= 0 ? Out.Node : 0;
            if (node != ByName.end()) joint.InverseBind = RowsOf(bone->mOffsetMatrix);
            for (float f : joint.InverseBind.M[0])
                if (!Finite(f)) return Fail(Why, Label + ": bone '" + name + "' has a matrix out of range");
            if (bone->mNumWeights && !bone->mWeights)
                return Fail(Why, Label + ": a bone's weights are missing");
            for (unsigned w = 0; w < bone->mNumWeights; ++w) {
                const aiVertexWeight& weight = bone->mWeights[w];
                if (weight.mVertexId >= count)
                    return Fail(Why, Label + ": bone '" + name + "' weighs vertex " +
                                         std::to_string(weight.mVertexId) + " of " + std::to_string(count));
                // Written as a negated range test because a comparison with NaN is false, which
                // makes NaN fail here as well. A weight of zero passes.
                if (!(weight.mWeight >= 0 && weight.mWeight <= 1e6f))
                    return Fail(Why,
                                Label + ": bone '" + name + "' has a weight that is not a number in range");
                // The joint is pushed after this loop, so the present size of Joints is the index
                // it is about to get.
                influences[weight.mVertexId].emplace_back(weight.mWeight, uint32_t(Out.Joints.size()));
            }
            Out.Joints.push_back(joint);
        }
        // Assimp's readers drop a weight that is not a number or names a bone out of range, so a
        // vertex of a skinned mesh that no bone weighs is what such damage leaves behind.
        Out.Bones.resize(count);
        Out.Weights.resize(count);
        for (size_t v = 0; v < count; ++v) {
            auto& list = influences[v];
            if (list.empty())
                return Fail(Why, Label + ": no bone weighs vertex " + std::to_string(v) +
                                     " (its weights are missing, not numbers, or name bones out of range)");
            // The sort is stable, so equal weights keep the order of the bones and the same file
            // always loses the same ones. With 0.4, 0.2, 0.2, 0.1 and 0.1, the last 0.1 goes; the
            // other four sum to 0.9 and become about 0.444, 0.222, 0.222 and 0.111.
            std::stable_sort(list.begin(), list.end(),
                             [](const auto& A, const auto& B) { return A.first > B.first; });
            if (list.size() > WeightsPerVertex) list.resize(WeightsPerVertex);
            double sum = 0;
            for (const auto& [w, j] : list)
                sum += w;
            // A vertex may be listed by bones with zero weights only; dividing by that sum would
            // give NaN.
            if (!(sum > 0))
                return Fail(Why,
                            Label + ": the bone weights of vertex " + std::to_string(v) + " sum to zero");
            for (size_t k = 0; k < WeightsPerVertex; ++k) {
                // Unused slots get joint 0 with weight 0, so they add nothing. The clamp keeps the
                // index within a byte; the number of joints is tested after the loop.
                Out.Bones[v][k] = k < list.size() ? uint8_t(std::min<uint32_t>(list[k].second, 255)) : 0;
                Out.Weights[v][k] = k < list.size() ? float(list[k].first / sum) : 0.0f;
            }
        }
        if (Out.Joints.size() > MaxJoints)
            return Fail(Why, Label + ": more than the limit of " + std::to_string(MaxJoints) + " bones");
        return true;
    }

    // Serves position, rotation and scaling keys alike. An empty list succeeds without adding a
    // channel, so that part of the node is left undriven by this clip.
    template <typename Key>
    bool Keys(const Key* List, unsigned Count, double TicksPerSecond, TAnimPath Path, int32_t Node,
              const std::string& Clip, TAnimClip& Out, double& End, std::string& Why) {
        if (Count == 0) return true;
        if (!List) return Fail(Why, "clip '" + Clip + "': its key frames are missing");
        // Runs on over all channels and clips of the file and counts keys before doubles are
        // dropped, so the limit also bounds the work done here.
        Keys_ += Count;
        if (Keys_ > MaxKeys)
            return Fail(Why, "more than the limit of " + std::to_string(MaxKeys) + " key frames");
        TAnimChannel c;
        c.Node = Node;
        c.Path = Path;
        c.Interp = TAnimInterp::Linear;
        for (unsigned k = 0; k < Count; ++k) {
            // Ticks become seconds: tick 50 at 25 ticks a second is 2 s.
            const double seconds = List[k].mTime / TicksPerSecond;
            if (!std::isfinite(seconds) || seconds < 0 || seconds > MaxClipSeconds)
                return Fail(Why, "clip '" + Clip + "': a key frame's time lies outside 0.." +
                                     std::to_string(int(MaxClipSeconds)) + " seconds");
            const float t = float(seconds);
            // Compared as floats, the form in which they are stored, so the times written to a
            // channel rise strictly. A step backwards is refused rather than sorted.
            if (!c.Times.empty() && t < c.Times.back())
                return Fail(Why, "clip '" + Clip + "': key frame times out of order");
            // Two keys at one time (or times a float cannot tell apart): the first is kept.
            if (!c.Times.empty() && t == c.Times.back()) continue;
            c.Times.push_back(t);
            float v[4];
            if constexpr (std::is_same_v<Key, aiQuatKey>) {
                aiQuaternion q = List[k].mValue;
                const double length =
                    std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
                // A quaternion of almost no length has no direction to normalize. The negated test
                // also catches NaN.
                if (!(length > 1e-6) || !std::isfinite(length))
                    return Fail(Why, "clip '" + Clip + "': a rotation key is not a rotation");
                v[0] = float(q.x / length), v[1] = float(q.y / length), v[2] = float(q.z / length),
                v[3] = float(q.w / length);
            } else {
                v[0] = List[k].mValue.x, v[1] = List[k].mValue.y, v[2] = List[k].mValue.z;
            }
            // The width is asked of the channel, so it must have its Path by now. Vector keys fill
            // only v[0] to v[2].
            for (uint32_t i = 0; i < KeyWidth(c); ++i) {
                if (!Finite(v[i]))
                    return Fail(Why, "clip '" + Clip + "': a key frame's value is out of range");
                c.Values.push_back(v[i]);
            }
        }
        // Times cannot be empty here: Count is above zero and the first key is never dropped. A
        // key later than the stated duration lengthens the clip.
        End = std::max(End, double(c.Times.back()));
        Out.Channels.push_back(std::move(c));
        return true;
    }

    bool Clips(std::string& Why) {
        if (Scene.mNumAnimations && !Scene.mAnimations) return Fail(Why, "the animation list is missing");
        if (Scene.mNumAnimations > MaxClips)
            return Fail(Why, "more than the limit of " + std::to_string(MaxClips) + " clips");
        for (unsigned a = 0; a < Scene.mNumAnimations; ++a) {
            const aiAnimation* anim = Scene.mAnimations[a];
            if (!anim) continue;
            TAnimClip clip;
            clip.Name = Cut(anim->mName);
            if (clip.Name.empty()) clip.Name = "clip " + std::to_string(a);
            // A file that gives no tick rate is read at 25 ticks a second, so a duration of 100
            // ticks becomes 4 s.
            const double tps = anim->mTicksPerSecond > 0 ? anim->mTicksPerSecond : 25.0;
            double end = anim->mDuration / tps;
            // An unusable duration is no reason to refuse: it starts at zero and the last key time
            // raises it.
            if (!std::isfinite(end) || end < 0) end = 0;
            if (anim->mNumChannels && !anim->mChannels)
                return Fail(Why, "an animation's channels are missing");
            // Each animated node can give three channels (translation, rotation, scale), so a
            // third of the channel limit is the most nodes that surely fit.
            if (anim->mNumChannels > MaxChannels / 3)
                return Fail(Why, "clip '" + clip.Name + "': more than the limit of " +
                                     std::to_string(MaxChannels / 3) + " animated nodes");
            for (unsigned c = 0; c < anim->mNumChannels; ++c) {
                const aiNodeAnim* channel = anim->mChannels[c];
                if (!channel) continue;
                const auto node = ByName.find(channel->mNodeName.C_Str());
                // A channel for a name that is not in the tree has nothing to move and is left
                // out.
                if (node == ByName.end()) continue;
                if (!Keys(channel->mPositionKeys, channel->mNumPositionKeys, tps, TAnimPath::Translation,
                          node->second, clip.Name, clip, end, Why) ||
                    !Keys(channel->mRotationKeys, channel->mNumRotationKeys, tps, TAnimPath::Rotation,
                          node->second, clip.Name, clip, end, Why) ||
                    !Keys(channel->mScalingKeys, channel->mNumScalingKeys, tps, TAnimPath::Scale,
                          node->second, clip.Name, clip, end, Why))
                    return false;
            }
            // Tested after the keys because the file's own duration may exceed the limit even when
            // each key lies within it.
            if (end > MaxClipSeconds)
                return Fail(Why, "clip '" + clip.Name + "' is longer than the limit of " +
                                     std::to_string(int(MaxClipSeconds)) + " seconds");
            clip.Duration = float(end);
            Out.Clips.push_back(std::move(clip));
        }
        return true;
    }

    const aiScene& Scene;
    const TReaderJob& Job;
    const TMaterialReader& Material;
    TReadModel& Model;
    TAnimModel Out;
    std::map<std::string, int32_t> ByName; ///< the first node of each name
    // Pairs of Assimp mesh index and output node index, in the order of the walk.
    std::vector<std::pair<unsigned, int32_t>> Instances;
    uint64_t Keys_ = 0;
};

} // namespace

bool SceneIsAnimated(const aiScene& Scene) {
    // Each list pointer is tested along with its count, so a scene with a count but no list is
    // taken as having nothing there.
    for (unsigned m = 0; m < Scene.mNumMeshes; ++m)
        if (Scene.mMeshes && Scene.mMeshes[m] && Scene.mMeshes[m]->mNumBones > 0) return true;
    for (unsigned a = 0; a < Scene.mNumAnimations; ++a)
        if (Scene.mAnimations && Scene.mAnimations[a] && Scene.mAnimations[a]->mNumChannels > 0) return true;
    return false;
}

bool ReadAnimatedScene(const aiScene& Scene, const TReaderJob& Job, const TMaterialReader& Material,
                       TReadModel& Model, std::string& Why) {
    return TBuilder(Scene, Job, Material, Model).Build(Why);
}

// Decodes the model, puts in the texture names and encodes it again. File is written only on
// success, while Summary may be partly filled when a later texture name is refused.
bool FinishAnimated(const TWireBytes& Model, const std::vector<std::string>& Textures, TWireBytes& File,
                    TAnimSummary& Summary, std::string& Why) {
    TAnimModel model;
    if (!DecodeAnimModel(Model.data(), Model.size(), model, Why)) return false;
    if (Textures.size() != model.Meshes.size())
        return Why = "the texture list does not match the meshes", false;
    // A set of nodes, so a bone shared by several meshes counts once: two meshes on the same 30
    // bones give 30, not 60.
    std::set<int32_t> bones;
    Summary = {};
    for (size_t m = 0; m < model.Meshes.size(); ++m) {
        if (Textures[m].size() > MaxNameBytes) return Why = "a texture name is longer than 64 bytes", false;
        model.Meshes[m].Texture = Textures[m];
        for (const TAnimJoint& j : model.Meshes[m].Joints)
            bones.insert(j.Node);
        Summary.Triangles += model.Meshes[m].Triangles.size();
    }
    Summary.Meshes = uint32_t(model.Meshes.size());
    Summary.Nodes = uint32_t(model.Nodes.size());
    Summary.Bones = uint32_t(bones.size());
    for (const TAnimClip& c : model.Clips)
        Summary.Clips.emplace_back(c.Name, c.Duration);
    File = EncodeAnimModel(model);
    return true;
}
