// The reader: Assimp in the child process. Its IOSystem holds no file of its own: every name
// Assimp asks for goes to the tool over the socket (AskForFile) and comes back as bytes in memory,
// or not at all. Faces of more corners than the limit are refused before the triangulation,
// whose ear clipping costs the square of a face's corners.
#include "import_reader.h"

#include <assimp/BaseImporter.h>
#include <assimp/DefaultLogger.hpp>
#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <assimp/Importer.hpp>
#include <assimp/LogStream.hpp>
#include <assimp/importerdesc.h>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "import_anim.h"
#include "importer.h"
#include "import_sandbox.h"
#include "import_wire.h"
#include "mesh.h"

namespace {

struct TFormat {
    const char* Extension;
    const char* Name;
    const char* Importer; ///< Assimp's name for its importer of the format
};

// The extensions are matched exactly, so they must arrive in lower case and without the dot. The
// third column has to equal the name Assimp itself reports: with a wrong one,
// KeepOnlyTheFormatsImporter would remove every importer. Two extensions may share an importer, as
// gltf and glb do.
const TFormat Formats[] = {
    {"gltf", "glTF 2.0", "glTF2 Importer"},
    {"glb", "glTF 2.0", "glTF2 Importer"},
    {"obj", "OBJ", "Wavefront Object Importer"},
    {"3ds", "3DS", "Discreet 3DS Importer"},
    {"dae", "Collada", "Collada Importer"},
    {"zae", "Collada", "Collada Importer"},
    {"ply", "PLY", "Stanford Polygon Library (PLY) Importer"},
    {"stl", "STL", "Stereolithography (STL) Importer"},
    {"fbx", "FBX", "Autodesk FBX Importer"},
    {"x", "DirectX", "Direct3D XFile Importer"},
    {"b3d", "B3D", "BlitzBasic 3D Importer"},
    {"ms3d", "MS3D", "Milkshape 3D Importer"},
    {"smd", "SMD", "Valve SMD Importer"},
    {"md5mesh", "MD5", "Doom 3 / MD5 Mesh Importer"},
    {"iqm", "IQM", "Inter-Quake Model Importer"},
    {"bvh", "BVH", "BVH Importer (MoCap)"},
};

// A plain search through the table; null means that orvex-import does not read the format. The
// pointer stays valid, as the table is static.
const TFormat* FindFormat(const std::string& Extension) {
    for (const TFormat& f : Formats)
        if (Extension == f.Extension) return &f;
    return nullptr;
}

/// A refusal: one line for stderr.
struct TRefusal {
    std::string Line;
};

/// A file the tool handed over, read from memory.
class TMemoryStream : public Assimp::IOStream {
public:
    explicit TMemoryStream(TWireBytes Bytes) : Bytes(std::move(Bytes)) {}
    // Hands out whole items only, as fread does: with 10 bytes left and items of 4, a request for
    // 5 copies 8 bytes, returns 2 and leaves the position before the last 2 bytes. Dividing what
    // is left by Size also avoids the overflow that Size times Count could bring.
    size_t Read(void* Buffer, size_t Size, size_t Count) override {
        if (Size == 0 || Count == 0) return 0;
        const size_t left = Bytes.size() - Pos, whole = std::min(Count, left / Size);
        std::memcpy(Buffer, Bytes.data() + Pos, whole * Size);
        Pos += whole * Size;
        return whole;
    }
    // Streams are for reading only; zero items written tells Assimp that nothing was taken.
    size_t Write(const void*, size_t, size_t) override { return 0; }
    aiReturn Seek(size_t Offset, aiOrigin Origin) override {
        const size_t base = Origin == aiOrigin_SET ? 0 : Origin == aiOrigin_CUR ? Pos : Bytes.size();
        // The position never passes the end, so the subtraction cannot wrap. Comparing the offset
        // with what remains, instead of adding first, keeps a huge offset from overflowing. A
        // failed seek leaves the position as it was.
        if (Offset > Bytes.size() - base) return aiReturn_FAILURE;
        Pos = base + Offset;
        return aiReturn_SUCCESS;
    }
    size_t Tell() const override { return Pos; }
    size_t FileSize() const override { return Bytes.size(); }
    void Flush() override {}

private:
    TWireBytes Bytes;
    size_t Pos = 0;
};

/// Every file Assimp opens comes from the tool; what the tool does not give does not exist.
class TAskingIOSystem : public Assimp::IOSystem {
public:
    explicit TAskingIOSystem(int Socket) : Socket(Socket) {}
    // Asking whether a file exists already fetches it whole; the bytes stay in Files for the Open
    // that usually follows.
    bool Exists(const char* File) const override { return File && Fetch(File) != nullptr; }
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream* Open(const char* File, const char* Mode) override {
        // Modes that would write, append or update are turned down before the tool is asked for
        // anything.
        if (!File || !Mode || std::strchr(Mode, 'w') || std::strchr(Mode, 'a') || std::strchr(Mode, '+'))
            return nullptr;
        const TWireBytes* bytes = Fetch(File);
        // The stream gets its own copy of the bytes, so the same file can be opened several times,
        // each with its own position, and closing one leaves the cached bytes alone.
        return bytes ? new TMemoryStream(*bytes) : nullptr;
    }
    void Close(Assimp::IOStream* File) override { delete File; }

    /// The file's bytes, asked for once; null when the tool does not give them.
    const TWireBytes* Fetch(const std::string& File) const {
        // A refusal is remembered too, as a null entry, so a name the tool did not give is not
        // asked for again. The returned pointer stays valid while this object lives, since entries
        // are never removed.
        auto known = Files.find(File);
        if (known == Files.end()) {
            TWireBytes bytes;
            const bool given = AskForFile(Socket, File, bytes);
            known =
                Files.emplace(File, given ? std::make_unique<TWireBytes>(std::move(bytes)) : nullptr).first;
        }
        return known->second.get();
    }

private:
    int Socket;
    // Mutable because Exists is const in Assimp's interface, yet may have to fetch and remember a
    // file.
    mutable std::map<std::string, std::unique_ptr<TWireBytes>> Files;
};

// Starts as the identity, so a fresh one can stand as the parent of the root node. Doubles keep
// rounding small when many node transforms are multiplied.
struct TMat4 {
    double M[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// Assimp's floats lie row after row from a1, so p[i * 4 + j] is row i, column j, and the
// translation ends up in M[0][3], M[1][3] and M[2][3].
TMat4 FromAssimp(const aiMatrix4x4& A) {
    const float* p = &A.a1;
    TMat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.M[i][j] = double(p[i * 4 + j]);
    return r;
}

// The matrices act on column vectors, so in A * B it is B that applies first: a parent goes on the
// left and its child on the right.
TMat4 operator*(const TMat4& A, const TMat4& B) {
    TMat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += A.M[i][k] * B.M[k][j];
            r.M[i][j] = s;
        }
    return r;
}

// Products of finite transforms can still overflow, which is why the walk tests the combined
// matrix and not each node's own.
bool Finite(const TMat4& A) {
    for (const auto& row : A.M)
        for (double v : row)
            if (!std::isfinite(v)) return false;
    return true;
}

/// Assimp repairs some damage quietly, with a log line: faces whose indexes lie outside their
/// mesh are dropped, a mesh whose positions hold INF or NaN is deleted. Such a file is refused
/// here, so the first of those lines is kept, put in this tool's words.
class TWarnings : public Assimp::LogStream {
public:
    explicit TWarnings(std::string& Out) : Out(Out) {}
    void write(const char* Message) override {
        // Only the first match is kept: once Out holds a phrase, later messages are passed over.
        if (!Out.empty() || !Message) return;
        const std::string m = Message;
        // Matched by pieces of Assimp's wording, in two spellings. Should the library word its
        // messages differently, the damage would go unreported here.
        if (m.find("out-of-range") != std::string::npos || m.find("out of range") != std::string::npos)
            Out = "faces with indexes out of range";
        else if (m.find("fails on mesh positions") != std::string::npos &&
                 m.find("INF/NAN") != std::string::npos)
            Out = "a position is not a finite number (INF or NaN)";
    }

private:
    std::string& Out;
};

/// Assimp's log, kept for the length of one import.
class TAssimpLog {
public:
    explicit TAssimpLog(std::string& Warning) {
        // The zero asks for no default streams, so Assimp's log goes nowhere but to the stream
        // attached next.
        Assimp::DefaultLogger::create("", Assimp::Logger::NORMAL, 0);
        // The logger takes ownership of the stream and deletes it when it is killed. The string
        // behind Warning must therefore live longer than this object.
        Assimp::DefaultLogger::get()->attachStream(new TWarnings(Warning),
                                                   Assimp::Logger::Warn | Assimp::Logger::Err);
    }
    ~TAssimpLog() { Assimp::DefaultLogger::kill(); }
    TAssimpLog(const TAssimpLog&) = delete;
    TAssimpLog& operator=(const TAssimpLog&) = delete;
};

void Put(std::vector<float>& Out, const TVec3d& V) {
    Out.push_back(float(V.X));
    Out.push_back(float(V.Y));
    Out.push_back(float(V.Z));
}

// The test for finite numbers comes first because clamp would pass NaN through. Infinity becomes 0
// as well, not 1.
float Unit(float V) { return std::isfinite(V) ? std::clamp(V, 0.0f, 1.0f) : 0.0f; }

TColor ColorOf(const aiColor4D& C) { return {Unit(C.r), Unit(C.g), Unit(C.b)}; }

/// The scene walked into placed, turned triangles.
class TSceneReader {
public:
    TSceneReader(const TReaderJob& Job, const aiScene* Scene) : Job(Job), Scene(Scene) {}

    TReadModel Read() {
        Walk();
        return std::move(Model);
    }

    /// The scene as an animated model: its node tree, skins and clips (import_anim), with the
    /// materials and textures read as for the static scene.
    TReadModel ReadAnimated() {
        std::string why;
        // Lets the animated path use ReadMaterial, so its textures enter the same Model.Textures
        // list and its colours follow the same defaults.
        auto material = [this](const aiMaterial* Material, TReadPart& Part) { ReadMaterial(Material, Part); };
        if (!ReadAnimatedScene(*Scene, Job, material, Model, why)) throw TRefusal{Job.Input + ": " + why};
        return std::move(Model);
    }

private:
    void Walk() {
        struct TVisit {
            const aiNode* Node;
            TMat4 Parent;
            uint32_t Depth;
        };
        // The root starts with the identity as its parent and depth 0. ReadModel has already made
        // sure that there is a root.
        std::vector<TVisit> stack{{Scene->mRootNode, TMat4{}, 0}};
        while (!stack.empty()) {
            TVisit v = stack.back();
            stack.pop_back();
            if (v.Depth > import_limits::MaxNodeDepth)
                throw TRefusal{Job.Input + ": the node tree is nested deeper than " +
                               std::to_string(import_limits::MaxNodeDepth) + " levels"};
            // The parent's matrix is complete by now, so one product gives the node's place in the
            // scene, and the children inherit the result.
            const TMat4 global = v.Parent * FromAssimp(v.Node->mTransformation);
            if (!Finite(global)) throw TRefusal{Job.Input + ": a node transform is not finite"};
            if (v.Node->mNumMeshes && !v.Node->mMeshes)
                throw TRefusal{Job.Input + ": a node's mesh list is missing"};
            for (unsigned i = 0; i < v.Node->mNumMeshes; ++i) {
                const unsigned m = v.Node->mMeshes[i];
                if (m >= Scene->mNumMeshes || !Scene->mMeshes[m])
                    throw TRefusal{Job.Input + ": a node names mesh " + std::to_string(m) + " of " +
                                   std::to_string(Scene->mNumMeshes)};
                // Called once for each node that names the mesh, so a mesh used twice is written
                // out twice, each time in its own place.
                AddMesh(*Scene->mMeshes[m], global);
            }
            if (v.Node->mNumChildren && !v.Node->mChildren)
                throw TRefusal{Job.Input + ": a node's children are missing"};
            // Children pushed in reverse come off the stack in file order.
            for (unsigned i = v.Node->mNumChildren; i-- > 0;)
                if (v.Node->mChildren[i]) stack.push_back({v.Node->mChildren[i], global, v.Depth + 1});
        }
    }

    // Applies the top three rows, then the turn, then the job's scale. The fourth row is not used,
    // so there is no perspective division.
    TVec3d Place(const TMat4& M, const aiVector3D& P) const {
        const double x = P.x, y = P.y, z = P.z;
        const double tx = M.M[0][0] * x + M.M[0][1] * y + M.M[0][2] * z + M.M[0][3];
        const double ty = M.M[1][0] * x + M.M[1][1] * y + M.M[1][2] * z + M.M[1][3];
        const double tz = M.M[2][0] * x + M.M[2][1] * y + M.M[2][2] * z + M.M[2][3];
        return Turned({tx, ty, tz}) * Job.Scale;
    }
    /// The renderer stands the file's z axis up, so a y-up model's y becomes z and its z, -y.
    TVec3d Turned(TVec3d P) const { return Job.UpZ ? P : TVec3d{P.X, -P.Z, P.Y}; }

    void AddMesh(const aiMesh& Mesh, const TMat4& M) {
        const std::string label = "mesh '" + std::string(Mesh.mName.C_Str()) + "' of " + Job.Input;
        if (Mesh.mNumFaces && !Mesh.mFaces) throw TRefusal{label + ": its face list is missing"};
        if (!Mesh.mVertices) throw TRefusal{label + ": its vertex list is missing"};
        // Counts before building, so that the limits are tested and the arrays reserved before any
        // vertex is copied.
        uint64_t triangles = 0;
        for (unsigned f = 0; f < Mesh.mNumFaces; ++f) {
            const unsigned n = Mesh.mFaces[f].mNumIndices;
            if (n == 1) ++Model.DroppedPoints;
            if (n == 2) ++Model.DroppedLines;
            if (n == 3) ++triangles;
        }
        // A mesh of points and lines only adds to the dropped counts and gives no part.
        if (triangles == 0) return;
        // Triangles holds what earlier instances added, so the limit covers the whole scene, with
        // repeated meshes counted each time.
        if (Triangles + triangles > import_limits::MaxTriangles)
            throw TRefusal{Job.Input + ": more than the limit of " +
                           std::to_string(import_limits::MaxTriangles) + " triangles"};
        if (Model.Parts.size() >= import_limits::MaxParts)
            throw TRefusal{Job.Input + ": more than the limit of " + std::to_string(import_limits::MaxParts) +
                           " meshes"};

        // Normals go through the inverse transpose (the cofactors, up to the determinant's size).
        double c[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                // Taking the next two rows and columns in a cycle gives each cofactor its sign
                // without a separate sign table: for i = 0, j = 1 it is M12 * M20 - M10 * M22.
                const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
                c[i][j] = M.M[i1][j1] * M.M[i2][j2] - M.M[i1][j2] * M.M[i2][j1];
            }
        // The determinant by the first row. When it is negative the transform mirrors, and the
        // cofactors point opposite to the inverse transpose; the factor s below turns them back.
        const double det = M.M[0][0] * c[0][0] + M.M[0][1] * c[0][1] + M.M[0][2] * c[0][2];
        const bool mirrored = det < 0;
        auto normalOf = [&](const aiVector3D& N, TVec3d& Out) {
            // A determinant of zero means that the transform flattens the mesh and its normals
            // cannot be carried over. False tells the caller to use the face's own normal.
            if (det == 0 || !std::isfinite(N.x) || !std::isfinite(N.y) || !std::isfinite(N.z)) return false;
            const double s = mirrored ? -1 : 1;
            TVec3d t{s * (c[0][0] * N.x + c[0][1] * N.y + c[0][2] * N.z),
                     s * (c[1][0] * N.x + c[1][1] * N.y + c[1][2] * N.z),
                     s * (c[2][0] * N.x + c[2][1] * N.y + c[2][2] * N.z)};
            // Gets the same turn as the positions, but not the job's scale, which normalizing
            // would cancel anyway.
            t = Turned(t);
            const double length = std::sqrt(Dot(t, t));
            if (!(length > 1e-12) || !std::isfinite(length)) return false;
            Out = t * (1.0 / length);
            return true;
        };

        TReadPart part;
        part.Name = Mesh.mName.C_Str();
        const aiMaterial* material =
            Mesh.mMaterialIndex < Scene->mNumMaterials ? Scene->mMaterials[Mesh.mMaterialIndex] : nullptr;
        ReadMaterial(material, part);
        const aiVector3D* uvs = Mesh.mTextureCoords[0];
        // A texture without coordinates cannot be drawn, so the part gives it up. From here on
        // Texture >= 0 also means that uvs is not null.
        if (part.Texture >= 0 && !uvs) part.Texture = -1;

        // Vertices are not shared: each triangle brings three corners of three floats, thus 9, and
        // of two texture coordinates, thus 6.
        part.Positions.reserve(size_t(triangles) * 9);
        part.Normals.reserve(size_t(triangles) * 9);
        if (part.Texture >= 0) part.Uvs.reserve(size_t(triangles) * 6);
        for (unsigned f = 0; f < Mesh.mNumFaces; ++f) {
            const aiFace& face = Mesh.mFaces[f];
            if (face.mNumIndices != 3) continue;
            if (!face.mIndices) throw TRefusal{label + ": a face's index list is missing"};
            unsigned idx[3] = {face.mIndices[0], face.mIndices[1], face.mIndices[2]};
            // A mirroring transform turns the winding; swapping two corners turns it back.
            if (mirrored) std::swap(idx[1], idx[2]);
            TVec3d p[3];
            for (int k = 0; k < 3; ++k) {
                // Tested before the vertex is read, since an index beyond the list would read
                // outside its memory.
                if (idx[k] >= Mesh.mNumVertices)
                    throw TRefusal{label + ": index " + std::to_string(idx[k]) + " is outside its " +
                                   std::to_string(Mesh.mNumVertices) + " vertices"};
                const aiVector3D& v = Mesh.mVertices[idx[k]];
                if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
                    throw TRefusal{label + ": a position is not a finite number"};
                p[k] = Place(M, v);
                // Tested after placing, as the transform and the scale may push a modest
                // coordinate out of range. The negated form refuses NaN too.
                if (!(std::fabs(p[k].X) <= import_limits::MaxCoordinate &&
                      std::fabs(p[k].Y) <= import_limits::MaxCoordinate &&
                      std::fabs(p[k].Z) <= import_limits::MaxCoordinate))
                    throw TRefusal{label + ": a position lies beyond " +
                                   std::to_string(int64_t(import_limits::MaxCoordinate)) + " units"};
            }
            // Computed from the placed corners after a possible swap, so it already fits the final
            // winding and axes.
            const TVec3d flat = Normalized(Cross(p[1] - p[0], p[2] - p[0]));
            for (int k = 0; k < 3; ++k) {
                TVec3d n;
                // The file's normal is tried first, then the face's. A triangle without area has
                // neither to offer and gets straight up, so that every corner still has a normal.
                if (!Mesh.mNormals || !normalOf(Mesh.mNormals[idx[k]], n))
                    n = Dot(flat, flat) > 0 ? flat : TVec3d{0, 0, 1};
                Put(part.Positions, p[k]);
                Put(part.Normals, n);
                if (part.Texture >= 0) {
                    const aiVector3D& t = uvs[idx[k]];
                    if (!std::isfinite(t.x) || !std::isfinite(t.y))
                        throw TRefusal{label + ": a texture coordinate is not a finite number"};
                    part.Uvs.push_back(t.x);
                    part.Uvs.push_back(t.y);
                }
            }
        }
        Triangles += triangles;
        Model.Parts.push_back(std::move(part));
    }

    // Starts from a grey of 0.8 and replaces whatever the material gives. A null material is
    // allowed and leaves the defaults and no texture change.
    void ReadMaterial(const aiMaterial* Material, TReadPart& Part) {
        TMaterial m;
        m.Diffuse = {0.8f, 0.8f, 0.8f};
        if (Material) {
            aiColor4D c;
            // The classic diffuse colour wins; the base colour is only asked for when there is
            // none.
            if (Material->Get(AI_MATKEY_COLOR_DIFFUSE, c) == aiReturn_SUCCESS ||
                Material->Get(AI_MATKEY_BASE_COLOR, c) == aiReturn_SUCCESS)
                m.Diffuse = ColorOf(c);
            // Ambient follows the diffuse colour unless the file gives its own: a diffuse of 0.8
            // gives an ambient of 0.16. It has to come after the diffuse is known.
            m.Ambient = m.Diffuse * 0.2f;
            if (Material->Get(AI_MATKEY_COLOR_AMBIENT, c) == aiReturn_SUCCESS) m.Ambient = ColorOf(c);
            if (Material->Get(AI_MATKEY_COLOR_SPECULAR, c) == aiReturn_SUCCESS) m.Specular = ColorOf(c);
            float shininess = 0;
            // Brought from a scale of 0 to 128 to one of 0 to 1: 64 becomes 0.5, and anything
            // above 128 becomes 1.
            if (Material->Get(AI_MATKEY_SHININESS, shininess) == aiReturn_SUCCESS)
                m.Shininess = Unit(shininess / 128.0f);
            aiString path;
            if (Material->GetTexture(aiTextureType_DIFFUSE, 0, &path) == aiReturn_SUCCESS ||
                Material->GetTexture(aiTextureType_BASE_COLOR, 0, &path) == aiReturn_SUCCESS)
                Part.Texture = Texture(path.C_Str());
        } else {
            m.Ambient = m.Diffuse * 0.2f;
        }
        const TColor colours[3] = {m.Ambient, m.Diffuse, m.Specular};
        float* out[3] = {Part.Ambient, Part.Diffuse, Part.Specular};
        for (int i = 0; i < 3; ++i) {
            out[i][0] = Unit(colours[i].R);
            out[i][1] = Unit(colours[i].G);
            out[i][2] = Unit(colours[i].B);
        }
        Part.Shininess = Unit(m.Shininess);
    }

    /// The index of a material's texture reference among the textures handed back, -1 for none.
    /// Embedded pictures go with their bytes; a file is only named, for the tool to read.
    int Texture(const std::string& Reference) {
        using namespace import_limits;
        if (Reference.empty()) return -1;
        if (Reference.size() > MaxNameBytes) throw TRefusal{Job.Input + ": a texture reference is too long"};
        // Materials that share a reference share one entry, so an embedded picture is copied and
        // handed back only once.
        auto known = Known.find(Reference);
        if (known != Known.end()) return known->second;
        TReadTexture t;
        t.Reference = Reference;
        // Null means that the picture is not in the model. The entry then carries just its
        // reference, without bytes.
        const aiTexture* embedded = Scene->GetEmbeddedTexture(Reference.c_str());
        if (embedded) {
            if (!embedded->pcData)
                throw TRefusal{Job.Input + ": embedded texture '" + Reference + "' has no data"};
            // In Assimp a height of zero marks a picture still in its compressed file form, and
            // the width is then its length in bytes, hence the comparison with a byte limit.
            if (embedded->mHeight == 0) {
                if (embedded->mWidth > MaxTextureBytes)
                    throw TRefusal{Job.Input + ": embedded texture '" + Reference +
                                   "' is over the size limit"};
                const auto* data = reinterpret_cast<const uint8_t*>(embedded->pcData);
                t.Kind = TReadTexture::TKind::Embedded;
                t.Bytes.assign(data, data + embedded->mWidth);
                // The hint is a fixed array, so the length is bounded instead of trusting that a
                // terminator is there.
                t.Hint.assign(embedded->achFormatHint, strnlen(embedded->achFormatHint, 8));
            } else {
                if (embedded->mWidth == 0 || embedded->mHeight == 0 ||
                    embedded->mWidth > uint32_t(MaxTextureSide) ||
                    embedded->mHeight > uint32_t(MaxTextureSide))
                    throw TRefusal{Job.Input + ": embedded texture '" + Reference +
                                   "' is over the size limit"};
                t.Kind = TReadTexture::TKind::Texels;
                t.Width = embedded->mWidth;
                t.Height = embedded->mHeight;
                // Both sides have been checked against MaxTextureSide, so the largest block is
                // 8192 * 8192 * 4 bytes, 256 MiB. The cast makes the product 64-bit on such a
                // platform.
                t.Bytes.resize(size_t(t.Width) * t.Height * 4);
                for (size_t i = 0; i < size_t(t.Width) * t.Height; ++i) {
                    const aiTexel& x = embedded->pcData[i];
                    // Copied channel by channel because Assimp lays a texel out as b, g, r, a,
                    // while the bytes handed back go r, g, b, a.
                    t.Bytes[i * 4] = x.r, t.Bytes[i * 4 + 1] = x.g, t.Bytes[i * 4 + 2] = x.b,
                                t.Bytes[i * 4 + 3] = x.a;
                }
            }
        }
        Model.Textures.push_back(std::move(t));
        return Known[Reference] = int(Model.Textures.size() - 1);
    }

    const TReaderJob& Job;
    const aiScene* Scene;
    TReadModel Model;
    uint64_t Triangles = 0;
    // From a reference to its index in Model.Textures; entries there are only appended, so an
    // index stays right.
    std::map<std::string, int> Known;
};

/// The file is glTF 1.0: a binary one of version 1, or a text one whose asset's version is not a
/// string that starts with "2" (1.0 files give it as a number or as "1.0").
bool IsGltf1(const TWireBytes& B, bool Binary) {
    // The four bytes after the magic are the version in little-endian order, so version 1 reads 1,
    // 0, 0, 0. The size test comes first because the others read up to byte 7.
    if (Binary)
        return B.size() >= 8 && std::memcmp(B.data(), "glTF", 4) == 0 && B[4] == 1 && !B[5] && !B[6] && !B[7];
    // A light text search, not a JSON parse: it takes the first "version" after the first "asset".
    const std::string text(B.begin(), B.end());
    const size_t asset = text.find("\"asset\"");
    const size_t version = asset == std::string::npos ? asset : text.find("\"version\"", asset);
    // Without a version nothing is claimed, and the file goes on to Assimp, which judges it.
    if (version == std::string::npos) return false;
    // The 9 steps over "version" with its quotes, then blanks and the colon are skipped. A value
    // of 1.0 without quotes starts with a digit and counts as glTF 1.0; with "2.0" the character
    // after the quote is 2 and the file goes through.
    size_t at = text.find_first_not_of(" \t\r\n:", version + 9);
    if (at == std::string::npos) return false;
    if (text[at] != '"') return true;
    return at + 1 < text.size() && text[at + 1] != '2';
}

/// Faces before the triangulation: too many corners in one, or in all together, is refused.
void CheckPolygons(const TReaderJob& Job, const aiScene& Scene) {
    using namespace import_limits;
    uint64_t work = 0;
    for (unsigned m = 0; m < Scene.mNumMeshes; ++m) {
        const aiMesh* mesh = Scene.mMeshes ? Scene.mMeshes[m] : nullptr;
        if (!mesh || !mesh->mFaces) continue;
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            const uint64_t n = mesh->mFaces[f].mNumIndices;
            if (n > MaxPolygonCorners)
                throw TRefusal{"cannot read " + Job.Input + ": a face has " + std::to_string(n) +
                               " corners, more than the limit of " + std::to_string(MaxPolygonCorners)};
            // A quad adds 16 and a triangle nothing, as it needs no cutting. Three faces of 8192
            // corners add 201,326,592 and pass; a fourth brings 268,435,456 and is refused.
            if (n > 3) work += n * n;
            // Tested after each face, so the sum stays near the limit and cannot overflow.
            if (work > MaxPolygonWork)
                throw TRefusal{"cannot read " + Job.Input +
                               ": its polygons together are more than the limit of triangulation work"};
        }
    }
}

/// Only the importer of the job's format stays registered, so no other reader ever sees the file.
void KeepOnlyTheFormatsImporter(Assimp::Importer& Importer, const TFormat& Format) {
    // Collected first and removed afterwards, because unregistering while counting would shift the
    // indexes and skip importers.
    std::vector<Assimp::BaseImporter*> others;
    for (size_t i = 0; i < Importer.GetImporterCount(); ++i) {
        const aiImporterDesc* d = Importer.GetImporterInfo(i);
        if (!d || !d->mName || std::strcmp(d->mName, Format.Importer) != 0)
            others.push_back(Importer.GetImporter(i));
    }
    for (Assimp::BaseImporter* importer : others) {
        Importer.UnregisterLoader(importer);
        // Unregistering hands the importer back to the caller, so it has to be deleted here or it
        // would leak.
        delete importer;
    }
}

// Goes from the job to a finished model, and each refusal leaves as a TRefusal. The scene belongs
// to the importer and dies with it on return, so the model holds copies, not pointers into the
// scene.
TReadModel ReadModel(int Socket, const TReaderJob& Job) {
    const TFormat* format = FindFormat(Job.Extension);
    if (!format) throw TRefusal{"cannot read " + Job.Input + ": not a format orvex-import reads"};
    std::string warning;
    // The order of these three locals matters: they are destroyed in reverse, so the importer goes
    // before its log, and the log before the string it writes to.
    TAssimpLog log(warning);
    Assimp::Importer importer;
    KeepOnlyTheFormatsImporter(importer, *format);
    auto* files = new TAskingIOSystem(Socket);
    // The importer takes ownership of the handler and deletes it at its own end; files stays
    // usable until then.
    importer.SetIOHandler(files);
    if (Job.Extension == "gltf" || Job.Extension == "glb") {
        // Asks for the file ahead of Assimp. The bytes stay in the cache, so opening the same name
        // later does not send them over the socket again.
        const TWireBytes* bytes = files->Fetch(Job.File);
        if (bytes && IsGltf1(*bytes, Job.Extension == "glb"))
            throw TRefusal{"cannot read " + Job.Input +
                           ": glTF 1.0 is not read (convert the file to glTF 2.0)"};
    }
    // The same steps as ReadFile with every flag at once, with the faces checked between the
    // file's reading (validated as ReadFile validates) and the post-processing.
    const aiScene* scene = importer.ReadFile(Job.File, aiProcess_ValidateDataStructure);
    if (scene) CheckPolygons(Job, *scene);
    // Validation is masked out because it already ran during ReadFile. A step that fails gives
    // null, which the test below catches.
    if (scene) scene = importer.ApplyPostProcessing(ImportPostProcess & ~aiProcess_ValidateDataStructure);
    // Tested even when a scene came back, since Assimp may have gone on with the damaged part
    // removed, and before the null scene, because this phrase says more than the general error.
    if (!warning.empty()) throw TRefusal{"cannot read " + Job.Input + ": " + warning};
    if (!scene) {
        std::string why = importer.GetErrorString();
        // Keeps the first line only, as a refusal is one line. Without a line break find gives
        // npos and the whole text stays.
        why = why.substr(0, why.find('\n'));
        // Assimp turns an exception inside an importer into an error text, so a failed allocation
        // shows up here as words and not as std::bad_alloc.
        if (why.find("bad_alloc") != std::string::npos)
            why = "its counts ask for more than the limit of " +
                  std::to_string(import_limits::MaxAllocation >> 20) + " MiB at once";
        throw TRefusal{"cannot read " + Job.Input + ": " + (why.empty() ? "unknown format" : why)};
    }
    if (!scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE))
        throw TRefusal{"cannot read " + Job.Input + ": the file holds no meshes"};
    // Keep forces the animated path and Auto asks the scene; with any other mode the clips and
    // skins are ignored and the model is read in its placed, static form.
    const bool animated = Job.Animation == TAnimationMode::Keep ||
                          (Job.Animation == TAnimationMode::Auto && SceneIsAnimated(*scene));
    if (scene->mNumMeshes == 0 && !(animated && scene->mNumAnimations > 0))
        throw TRefusal{"cannot read " + Job.Input + ": the file holds no meshes"};
    if (animated) return TSceneReader(Job, scene).ReadAnimated();
    return TSceneReader(Job, scene).Read();
}

} // namespace

std::string FormatOfExtension(const std::string& Extension) {
    const TFormat* f = FindFormat(Extension);
    return f ? f->Name : "";
}

std::string ReadableExtensions() {
    std::string list;
    for (const TFormat& f : Formats)
        list += (list.empty() ? "." : ", .") + std::string(f.Extension);
    return list;
}

// The reader's whole run, from job to exit code. Model or refusal, the answer is a frame on the
// socket.
int RunModelReader(int Socket, const TReaderJob& Job) {
    TWireBytes payload;
    TFrameKind kind = TFrameKind::Model;
    try {
        // Encoding is inside the try as well, so running out of memory there is reported in the
        // same way.
        payload = EncodeReadModel(ReadModel(Socket, Job));
    } catch (const TRefusal& r) {
        kind = TFrameKind::Refusal;
        // Cut to 1024 bytes, because the line may carry names from the file and could be of any
        // length.
        payload.assign(r.Line.begin(),
                       r.Line.begin() + std::ptrdiff_t(std::min<size_t>(r.Line.size(), 1024)));
    } catch (const std::bad_alloc&) {
        return ReaderOutOfMemory;
    } catch (const std::exception& e) {
        const std::string line = Job.Input + ": " + e.what();
        kind = TFrameKind::Refusal;
        payload.assign(line.begin(), line.begin() + std::ptrdiff_t(std::min<size_t>(line.size(), 1024)));
    }
    // Zero means that the frame was sent, be it a model or a refusal; the frame's kind tells the
    // tool which.
    return SendFrame(Socket, kind, payload) ? 0 : 1;
}
