// The mesh manager: .mxs meshes and .mxss scenes, drawn in immediate mode or through
// vertex-buffer units. Files are read through bounded block reads; every count is checked
// against the bytes left in the file before anything is allocated for it.
#include "scene/ase.h"

#include "orvex/gl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "core/eng.h"
#include "core/pool.h"
#include "core/reader.h"
#include "graphics/tex.h"
#include "graphics/vbo.h"
#include "core/vec.h"
#include "orvex/scene.h"

static_assert(sizeof(TVec3) == 12 && sizeof(TVec2) == 8 && sizeof(TFace) == 12,
              "mesh arrays are read straight from the file's blocks");

namespace {

constexpr uint8_t MeshVersion = 47;
constexpr uint8_t SceneMarker = '-';
constexpr int32_t HeaderSize = 24;
constexpr int32_t ColorBlockSize = 12;
constexpr int32_t MaterialBlockSize = 40;
constexpr int32_t SceneHeaderSize = 8;
constexpr int32_t SceneEntrySize = 131;
constexpr uint8_t MaxNameLength = 64;

// "Mesh file (\"" + name + "\") of a wrong version", code page 1251.
const std::string MeshVersionHead = "\xD4\xE0\xE9\xEB \xEC\xEE\xE4\xE5\xEB\xE8 (\"";
// "Scene file (\"" + name + "\") of a wrong version", code page 1251.
const std::string SceneVersionHead = "\xD4\xE0\xE9\xEB \xF1\xF6\xE5\xED\xFB (\"";
const std::string VersionTail = "\") \xED\xE5\xF1\xEE\xEE\xF2\xE2\xE5\xF6\xF2\xE2\xF3\xFE\xF9\xE5\xE9 "
                                "\xE2\xE5\xF0\xF1\xE8\xE8";

// A corner as a face-by-face draw sends it, compared bit for bit: two corners alike in every bit
// transform, light and texture alike, so they can share a vertex.
struct TCorner {
    TVec3 Position, Normal;
    TVec2 Tex;
};
static_assert(sizeof(TCorner) == 32, "no padding among the compared bytes");

// The high and low halves of a full 64-bit product, folded: every bit of the result hears every
// bit of both factors.
uint64_t FoldedProduct(uint64_t A, uint64_t B) {
    __extension__ using TWide = unsigned __int128;
    const TWide product = TWide(A) * B;
    return uint64_t(product) ^ uint64_t(product >> 64);
}

// A corner as the four words of its TCorner, read straight from the mesh's lists: a key built in
// memory from its 12- and 8-byte parts and read back as words would wait on each store.
struct TCornerKey {
    uint64_t PositionXY, PositionZNormalX, NormalYZ, Tex;
    // Word by word, so that the words stay in registers: compared as one block from memory, a key
    // just written there word by word would be read before its stores could be forwarded.
    bool operator==(const TCornerKey& Other) const {
        return ((PositionXY ^ Other.PositionXY) | (PositionZNormalX ^ Other.PositionZNormalX) |
                (NormalYZ ^ Other.NormalYZ) | (Tex ^ Other.Tex)) == 0;
    }
};
static_assert(sizeof(TCornerKey) == sizeof(TCorner));

template <typename T> T Load(const void* From) {
    T value;
    std::memcpy(&value, From, sizeof(value));
    return value;
}

TCornerKey KeyOf(const TCorner& Corner) {
    TCornerKey key;
    std::memcpy(&key, &Corner, sizeof(key));
    return key;
}

TCornerKey CornerKey(const TVec3& Position, const TVec3* Normal, const TVec2* Tex) {
    const uint64_t normalX = Normal ? Load<uint32_t>(&Normal->x) : 0;
    return {Load<uint64_t>(&Position.x), Load<uint32_t>(&Position.z) | normalX << 32,
            Normal ? Load<uint64_t>(&Normal->y) : 0, Tex ? Load<uint64_t>(Tex) : 0};
}

// Seed is the process's own (TCornerMerge::Seed), so a file cannot be made of corners that all
// land in one run of the table.
uint64_t CornerHash(const TCornerKey& Key, uint64_t Seed) {
    const uint64_t hash =
        FoldedProduct(Key.PositionXY ^ Seed, Key.PositionZNormalX ^ 0xBF58476D1CE4E5B9ull) ^
        FoldedProduct(Key.NormalYZ ^ 0x94D049BB133111EBull, Key.Tex ^ 0xD6E8FEB86659FD93ull);
    return FoldedProduct(hash, 0xFF51AFD7ED558CCDull);
}

// Branch-free, so the check runs at memory speed on large meshes.
bool IndexesBelow(const TArray<TFace>& Faces, int32_t Limit) {
    uint32_t outside = 0;
    for (const TFace& face : Faces)
        for (int32_t index : face)
            outside |= uint32_t(static_cast<uint32_t>(index) >= static_cast<uint32_t>(Limit));
    return outside == 0 && Limit >= 0;
}

// A mesh file's first bytes are read with one call: all of a small file (most of a scene's meshes),
// the header and first blocks of a larger one.
constexpr size_t HeadSize = 64 * 1024;

// A mesh file's bytes, from the buffer that holds its first ones and then from the file. Reads are
// exact and bounded by what is left in both together.
class TMeshSource {
public:
    TMeshSource(const uint8_t* Head, size_t HeadBytes, TReader* Rest)
        : Head(Head), HeadBytes(HeadBytes), Rest(Rest) {}

    int64_t Left() const { return int64_t(HeadBytes - Pos) + (Rest ? Rest->Left() : 0); }

    /// Fills the spans in order: what the buffer still holds is copied, the rest read in one call.
    bool Fill(TReadSpan* Spans, size_t Count) {
        size_t fromFile = 0;
        for (size_t i = 0; i < Count; ++i) {
            const size_t copied = std::min(Spans[i].Count, HeadBytes - Pos);
            if (copied > 0) std::memcpy(Spans[i].Buffer, Head + Pos, copied);
            Pos += copied;
            if (copied < Spans[i].Count)
                Spans[fromFile++] = {static_cast<uint8_t*>(Spans[i].Buffer) + copied,
                                     Spans[i].Count - copied};
        }
        return fromFile == 0 || (Rest && Rest->ReadScatter(Spans, fromFile));
    }

    bool Skip(int64_t Count) {
        if (Count < 0 || Count > Left()) return false;
        const size_t skipped = std::min(size_t(Count), HeadBytes - Pos);
        Pos += skipped;
        return size_t(Count) == skipped || (Rest && Rest->Skip(Count - int64_t(skipped)));
    }

private:
    const uint8_t* Head;
    size_t HeadBytes;
    size_t Pos = 0;
    TReader* Rest;
};

// IVec.Normalize of a vector just divided by its length, as the vector object computes it but
// without its long double arithmetic, or false where that cannot be told for certain (the vector
// object is then asked). It takes the length as the float nearest the root of a long double sum
// of squares and scales by the float nearest 1 / length. Such a vector's length rounds to 1 or to
// a float next to it: each band below holds the sums whose root rounds to one of them, kept clear
// of the edges by far more than the double sum (each square exact, within 2^-51 of the long double
// one) can be off. The scale is the float quotient, which rounding through long double first
// never changes, and a float product is the exactly rounded long double one.
struct TLengthBand {
    double Low, High;
    float Scale;
};
constexpr double Square(double X) { return X * X; }
constexpr double BandMargin = 0x1p-38;
constexpr TLengthBand LengthBands[] = {
    // length 1 - 2^-24, between the halfway points to 1 - 2^-23 and to 1
    {Square(1 - 0x1.8p-24) + BandMargin, Square(1 - 0x1p-25) - BandMargin, 1.0f / (1.0f - 0x1p-24f)},
    // length 1
    {Square(1 - 0x1p-25) + BandMargin, Square(1 + 0x1p-24) - BandMargin, 1.0f},
    // length 1 + 2^-23, between the halfway points to 1 and to 1 + 2^-22
    {Square(1 + 0x1p-24) + BandMargin, Square(1 + 0x1.8p-23) - BandMargin, 1.0f / (1.0f + 0x1p-23f)},
};

bool NormalizeAsVec(const TVec3& N, TVec3& Out) {
    const double sum = double(N.x) * N.x + double(N.y) * N.y + double(N.z) * N.z;
    for (const TLengthBand& band : LengthBands)
        if (sum > band.Low && sum < band.High) {
            Out = {N.x * band.Scale, N.y * band.Scale, N.z * band.Scale};
            return true;
        }
    return false;
}

// A merge's lists up to this size wait for the next mesh; a larger one goes back at once.
constexpr size_t KeptMergeBytes = 8 << 20;

// A list the size of Count, growing (never shrinking) a reused one.
template <typename T> T* Sized(std::vector<T>& List, size_t Count) {
    if (List.size() < Count) List.resize(Count);
    return List.data();
}

// A table slot's upper half: the upper half of the hash of what it holds.
constexpr uint64_t TagBits = ~uint64_t(0xFFFFFFFF);

// A normal's three words, as a face's class is found by them.
uint64_t NormalHash(uint64_t XY, uint64_t Z) {
    return FoldedProduct(FoldedProduct(XY ^ 0x9E3779B97F4A7C15ull, Z ^ 0xBF58476D1CE4E5B9ull),
                         0xFF51AFD7ED558CCDull);
}

// Faces this many and more are sorted by their normals only while their classes stay many.
constexpr size_t ClassTrialFaces = 1024;

} // namespace

// The merge's working lists. Plain heap blocks, never a batch's: they are reused, and given back
// while the meshes of a batch stay.
struct TASE::TCornerMerge {
    /// An open-addressing table of the distinct corners so far, kept at most half full: each slot
    /// holds a vertex + 1 in its low half (0: empty) and the upper half of its corner's hash above,
    /// so most probes need no comparison.
    std::vector<uint64_t> Slots, Spare;
    size_t Mask = 0;
    /// The hash's key: where this record and the code lie, which the system places anew for each
    /// process, mixed with a constant that keeps it odd and never zero.
    const uint64_t Seed = FoldedProduct(reinterpret_cast<uintptr_t>(this) ^ 0x9E3779B97F4A7C15ull,
                                        reinterpret_cast<uintptr_t>(&CornerHash) | 1) |
                          1;
    std::vector<TCorner> Vertices; ///< the distinct corners, in the order the faces first name them
    size_t VertexCount = 0;
    std::vector<int32_t> Indexes; ///< a vertex per corner, read while the unit compiles
    /// A face's class: the faces whose three corners carry one normal, bit for bit, grouped by it.
    /// A face alone in its class shares no vertex with any other face's corners.
    std::vector<uint32_t> FaceClass, ClassFaces, ClassFirst;
    /// The vertex lists of a unit that goes into buffer objects as it compiles.
    std::vector<TVec3> Positions, Normals;
    std::vector<TVec2> TexCoords;

    size_t Bytes() const {
        return (Slots.capacity() + Spare.capacity()) * sizeof(uint64_t) +
               Vertices.capacity() * sizeof(TCorner) + Indexes.capacity() * sizeof(int32_t) +
               (FaceClass.capacity() + ClassFaces.capacity() + ClassFirst.capacity()) * sizeof(uint32_t) +
               (Positions.capacity() + Normals.capacity()) * sizeof(TVec3) +
               TexCoords.capacity() * sizeof(TVec2);
    }

    /// Sorts flat faces (Normals three a face) into classes, in the corner table's slots before it
    /// is one; false, with no class to go by, where a face is not flat or the classes come out few
    /// (most faces then share their normal anyway).
    bool Classify(const TVec3* Normals, size_t Faces) {
        size_t size = 64;
        while (size < Faces * 2)
            size *= 2;
        uint64_t* slots = Sized(Slots, size);
        std::memset(slots, 0, size * sizeof(uint64_t));
        const size_t mask = size - 1;
        uint32_t* faceClass = Sized(FaceClass, Faces);
        uint32_t* classFaces = Sized(ClassFaces, Faces);
        uint32_t* classFirst = Sized(ClassFirst, Faces);
        uint32_t classes = 0;
        for (size_t f = 0; f < Faces; ++f) {
            const TVec3* n = Normals + f * 3;
            const uint64_t xy = Load<uint64_t>(&n->x), z = Load<uint32_t>(&n->z);
            if (Load<uint64_t>(&n[1].x) != xy || Load<uint32_t>(&n[1].z) != z ||
                Load<uint64_t>(&n[2].x) != xy || Load<uint32_t>(&n[2].z) != z)
                return false;
            if (f == Faces / 8 && Faces >= ClassTrialFaces && classes * 2 < f) return false;
            const uint64_t hash = NormalHash(xy, z), tag = hash & TagBits;
            size_t i = size_t(hash) & mask;
            uint64_t slot = 0;
            while ((slot = slots[i]) != 0) {
                const TVec3* first = Normals + size_t(classFirst[uint32_t(slot) - 1]) * 3;
                if ((slot & TagBits) == tag && Load<uint64_t>(&first->x) == xy &&
                    Load<uint32_t>(&first->z) == z)
                    break;
                i = (i + 1) & mask;
            }
            if (slot == 0) {
                classFirst[classes] = uint32_t(f);
                classFaces[classes] = 0;
                slot = tag | ++classes;
                slots[i] = slot;
            }
            faceClass[f] = uint32_t(slot) - 1;
            ++classFaces[uint32_t(slot) - 1];
        }
        return true;
    }

    /// An empty corner table of at least twice Expected slots.
    void ResetTable(size_t Expected) {
        size_t size = 64;
        while (size < Expected * 2)
            size *= 2;
        std::memset(Sized(Slots, size), 0, size * sizeof(uint64_t));
        Mask = size - 1;
    }
    /// The corner table at twice its size, holding the same vertices.
    [[gnu::noinline]] void GrowTable() {
        const size_t size = (Mask + 1) * 2;
        Slots.swap(Spare);
        std::memset(Sized(Slots, size), 0, size * sizeof(uint64_t));
        const size_t mask = size - 1;
        for (size_t s = 0; s <= Mask; ++s) {
            const uint64_t slot = Spare[s];
            if (slot == 0) continue;
            size_t i = size_t(CornerHash(KeyOf(Vertices[uint32_t(slot) - 1]), Seed)) & mask;
            while (Slots[i] != 0)
                i = (i + 1) & mask;
            Slots[i] = slot;
        }
        Mask = mask;
    }
    /// Merges the mesh's corners (with their normals, their texture coordinates) into Vertices and
    /// Indexes.
    template <bool WithNormals, bool Textured> void Fill(const TMesh& Mesh) {
        const size_t faces = Mesh.Faces.size(), corners = faces * 3;
        const TVec3* positions = Mesh.Vertices.data();
        const TVec3* normals = Mesh.Normals.data();
        const TVec2* texVerts = Mesh.TexVerts.data();
        const TFace* texFaces = Mesh.TexFaces.data();

        // Flat faces alone with their normal (as most of a mesh of computed normals are where it is
        // not flat) give each corner a vertex of its own without the table: no other face's corner
        // can equal theirs. Only such a face whose own corners are alike (a degenerate one) goes to
        // the table.
        const bool classes = WithNormals && Classify(normals, faces);
        const uint32_t* faceClass = FaceClass.data();
        const uint32_t* classFaces = ClassFaces.data();
        size_t alone = 0;
        if (classes)
            for (size_t f = 0; f < faces; ++f)
                alone += classFaces[faceClass[f]] == 1;

        // The table starts at twice the file's vertices, which most meshes' distinct corners come
        // near (a file with a vertex per corner has as many), less the corners that pass it by.
        ResetTable(std::min(Mesh.Vertices.size(), corners - alone * 3));
        uint64_t* slots = Slots.data();
        size_t mask = Mask, held = 0, room = (mask + 1) / 2;
        TCorner* vertices = Sized(Vertices, std::min(alone * 3 + room, corners));
        size_t capacity = Vertices.size();
        int32_t* indexes = Sized(Indexes, corners);
        size_t count = 0;

        // The reader keeps every index inside its list.
        for (size_t f = 0; f < faces; ++f) {
            const TFace& face = Mesh.Faces[f];
            if (count + 3 > capacity) {
                GrowVertices(count + 3, corners);
                vertices = Vertices.data();
                capacity = Vertices.size();
            }
            TCornerKey keys[3];
            for (size_t k = 0; k < 3; ++k)
                keys[k] = CornerKey(positions[face[k]], WithNormals ? &normals[f * 3 + k] : nullptr,
                                    Textured ? &texVerts[texFaces[f][k]] : nullptr);
            const bool apart = classes && classFaces[faceClass[f]] == 1 && !(keys[0] == keys[1]) &&
                               !(keys[1] == keys[2]) && !(keys[0] == keys[2]);
            for (size_t k = 0; k < 3; ++k) {
                const size_t c = f * 3 + k;
                size_t i = 0;
                uint64_t tag = 0;
                if (!apart) {
                    const uint64_t hash = CornerHash(keys[k], Seed);
                    tag = hash & TagBits;
                    i = size_t(hash) & mask;
                    uint64_t slot = 0;
                    while ((slot = slots[i]) != 0 &&
                           ((slot & TagBits) != tag || !(KeyOf(vertices[uint32_t(slot) - 1]) == keys[k])))
                        i = (i + 1) & mask;
                    if (slot != 0) {
                        indexes[c] = int32_t(uint32_t(slot) - 1);
                        continue;
                    }
                }
                // Copied from the lists rather than from the key's words, which the compiler would
                // pair up through memory to store them, waiting on its own stores.
                TCorner& vertex = vertices[count];
                vertex.Position = positions[face[k]];
                vertex.Normal = WithNormals ? normals[c] : TVec3{0, 0, 0};
                vertex.Tex = Textured ? texVerts[texFaces[f][k]] : TVec2{0, 0};
                indexes[c] = int32_t(count++);
                if (apart) continue;
                slots[i] = tag | count;
                if (++held == room) {
                    GrowTable();
                    slots = Slots.data();
                    mask = Mask;
                    room = (mask + 1) / 2;
                }
            }
        }
        VertexCount = count;
    }
    /// Room for at least Count vertices, doubling up to Corners.
    [[gnu::noinline]] void GrowVertices(size_t Count, size_t Corners) {
        Sized(Vertices, std::min(std::max(Count, Vertices.size() * 2), Corners));
    }
};

TASE::TASE() = default;
TASE::~TASE() {
    if (Reg.ASE == this) Reg.ASE = nullptr;
}
void TASE::Print(const std::string& Text) { LogLine("Scene   : ", Text); }

int32_t TASE::NewMesh() {
    for (size_t i = 0; i < Meshes.size(); ++i)
        if (!Meshes[i] || !Meshes[i]->Used) {
            Meshes[i] = std::make_unique<TMesh>();
            return static_cast<int32_t>(i);
        }
    Meshes.push_back(std::make_unique<TMesh>());
    return static_cast<int32_t>(Meshes.size() - 1);
}

bool TASE::ReadMesh(const std::string& FileName, TFileHandle File, int32_t Index, bool KeepNormals) {
    if (Index < 0 || size_t(Index) >= Meshes.size() || !Meshes[size_t(Index)]) return false;
    TMesh& mesh = *Meshes[size_t(Index)];
    mesh.HasColor = mesh.HasMaterial = mesh.HasTexture = false;

    // A refused file leaves the record as a new one, apart from its slot bookkeeping.
    mesh.FileName = FileName;
    auto refuse = [&](const std::string& why) {
        TMesh empty;
        empty.Used = mesh.Used;
        empty.VBOUnit = mesh.VBOUnit;
        empty.FileName = FileName;
        mesh = std::move(empty);
        Print("Damaged mesh file (\"" + FileName + "\"): " + why);
        return false;
    };

    uint8_t head[HeadSize];
    const int32_t got = std::max(FileRead(File, head, int32_t(HeadSize)), 0);
    // Only a file that filled the buffer has more to read.
    std::optional<TFileView> file;
    std::optional<TReader> rest;
    if (size_t(got) == HeadSize) rest.emplace(file.emplace(File));
    TMeshSource in(head, size_t(got), rest ? &*rest : nullptr);
    if (got < HeaderSize) return refuse("shorter than its header");
    in.Skip(HeaderSize);
    TMemoryStream headerStream(head, HeaderSize);
    TReader fields(headerStream);
    uint8_t version = 0, normalMode = 0;
    int32_t kind = 0, vertexCount = 0, faceCount = 0, texVertexCount = 0, texFaceCount = 0;
    fields.U8(version);
    fields.U8(normalMode);
    fields.Skip(2);
    fields.I32(kind);
    fields.I32(vertexCount);
    fields.I32(faceCount);
    fields.I32(texVertexCount);
    fields.I32(texFaceCount);
    if (version != MeshVersion) {
        Print(MeshVersionHead + FileName + VersionTail);
        return false;
    }
    mesh.VertexCount = vertexCount;
    mesh.FaceCount = faceCount;
    mesh.TexVertexCount = texVertexCount;
    mesh.TexFaceCount = texFaceCount;
    const bool hasNormals = normalMode == 1 || normalMode == 11;
    mesh.HasColor = kind == 1;
    mesh.HasMaterial = kind == 2;
    mesh.HasTexture = kind == 3;

    if (mesh.VertexCount < 0 || mesh.FaceCount < 0) return refuse("negative count");
    if (mesh.HasTexture) {
        if (mesh.TexVertexCount < 0 || mesh.TexFaceCount < 0) return refuse("negative count");
        if (mesh.TexFaceCount < mesh.FaceCount) return refuse("fewer texture faces than faces");
    }
    int64_t needed = (mesh.HasMaterial || mesh.HasTexture) ? MaterialBlockSize : ColorBlockSize;
    needed += int64_t(mesh.VertexCount) * 12 + int64_t(mesh.FaceCount) * 12;
    if (hasNormals) needed += int64_t(mesh.FaceCount) * 36;
    if (mesh.HasTexture) needed += int64_t(mesh.TexVertexCount) * 8 + int64_t(mesh.TexFaceCount) * 12;
    if (needed > in.Left()) return refuse("blocks reach past the end of the file");

    // Every block goes into its array: copied from the first read's buffer, the rest with one more
    // read straight into place. Only normals that are about to be computed anew are passed over.
    const bool keepNormals = hasNormals && KeepNormals;
    float material[10];
    mesh.Vertices.resize(size_t(mesh.VertexCount));
    mesh.Faces.resize(size_t(mesh.FaceCount));
    if (keepNormals)
        mesh.Normals.resize(size_t(mesh.FaceCount) * 3);
    else
        mesh.Normals.clear();
    if (mesh.HasTexture) {
        mesh.TexVerts.resize(size_t(mesh.TexVertexCount));
        mesh.TexFaces.resize(size_t(mesh.TexFaceCount));
    }
    auto span = [](auto& array) { return TReadSpan{array.data(), array.size() * sizeof(array[0])}; };
    TReadSpan first[4] = {
        {material, MaterialBlockSize}, span(mesh.Vertices), span(mesh.Faces), span(mesh.Normals)};
    if (!mesh.HasMaterial && !mesh.HasTexture) first[0] = {mesh.Color, ColorBlockSize};
    if (!in.Fill(first, keepNormals ? 4 : 3)) return refuse("truncated");
    if (mesh.HasTexture) {
        TReadSpan texture[2] = {span(mesh.TexVerts), span(mesh.TexFaces)};
        if (hasNormals && !keepNormals && !in.Skip(int64_t(mesh.FaceCount) * 36)) return refuse("truncated");
        if (!in.Fill(texture, 2)) return refuse("truncated");
    }
    if (mesh.HasMaterial || mesh.HasTexture) {
        std::memcpy(mesh.Ambient, material, sizeof(mesh.Ambient));
        std::memcpy(mesh.Diffuse, material + 3, sizeof(mesh.Diffuse));
        std::memcpy(mesh.Specular, material + 6, sizeof(mesh.Specular));
        mesh.Shininess = material[9];
    }

    if (!IndexesBelow(mesh.Faces, mesh.VertexCount)) return refuse("face index outside the vertex list");
    if (mesh.HasTexture && !IndexesBelow(mesh.TexFaces, mesh.TexVertexCount))
        return refuse("texture face index outside the texture vertex list");
    return true;
}

void TASE::ComputeNormals(int32_t Index) {
    if (Index < 0 || size_t(Index) >= Meshes.size() || !Meshes[size_t(Index)]) return;
    TMesh& mesh = *Meshes[size_t(Index)];
    const size_t faceCount = mesh.Faces.size();
    // Every entry is written below.
    mesh.Normals.resize(faceCount * 3);
    const TVec3* vertices = mesh.Vertices.data();
    const uint32_t vertexCount = static_cast<uint32_t>(mesh.Vertices.size());
    TVec3* out = mesh.Normals.data();
    for (size_t f = 0; f < faceCount; ++f, out += 3) {
        const TFace& face = mesh.Faces[f];
        TVec3 n = {0, 0, 0};
        // A corner outside the vertex list, or a degenerate triangle (no direction, and a
        // division by 0), keeps the zero normal.
        if (static_cast<uint32_t>(face[0]) < vertexCount && static_cast<uint32_t>(face[1]) < vertexCount &&
            static_cast<uint32_t>(face[2]) < vertexCount) {
            const TVec3& a = vertices[face[0]];
            const TVec3& b = vertices[face[1]];
            const TVec3& c = vertices[face[2]];
            const TVec3 d = {a.x - b.x, a.y - b.y, a.z - b.z};
            const TVec3 e = {b.x - c.x, b.y - c.y, b.z - c.z};
            const TVec3 cross = {d.y * e.z - d.z * e.y, d.z * e.x - d.x * e.z, d.x * e.y - d.y * e.x};
            const float length = std::sqrt(cross.x * cross.x + cross.y * cross.y + cross.z * cross.z);
            if (length > 0.0f) {
                n = {cross.x / length, cross.y / length, cross.z / length};
                if (Reg.Vec && !NormalizeAsVec(n, n)) n = Reg.Vec->Normalize(n);
            }
        }
        out[0] = out[1] = out[2] = n;
    }
}

bool TASE::MergeCorners(const TMesh& Mesh) {
    const size_t faces = Mesh.Faces.size(), corners = faces * 3;
    if (corners > size_t(std::numeric_limits<int32_t>::max())) return false;
    if (!Merge) Merge = std::make_unique<TCornerMerge>();
    const bool normals = !Mesh.Normals.empty() && Mesh.Normals.size() >= corners;
    const bool textured = Mesh.HasTexture && Mesh.TexFaces.size() >= faces;
    // One loop for each mix of lists, so that none asks on every corner which the mesh has.
    if (normals)
        textured ? Merge->Fill<true, true>(Mesh) : Merge->Fill<true, false>(Mesh);
    else
        textured ? Merge->Fill<false, true>(Mesh) : Merge->Fill<false, false>(Mesh);
    return true;
}

int32_t TASE::BuildUnit(TMesh& Mesh) {
    if (!Reg.VBO || Mesh.Faces.empty()) return -1;
    const size_t last = Mesh.Faces.size() - 1;
    Mesh.EndsWithNormal = Mesh.Normals.size() >= Mesh.Faces.size() * 3;
    if (Mesh.EndsWithNormal) Mesh.EndNormal = Mesh.Normals[last * 3 + 2];
    Mesh.EndsWithTexCoord = Mesh.HasTexture && Mesh.TexFaces.size() >= Mesh.Faces.size();
    if (Mesh.EndsWithTexCoord) Mesh.EndTexCoord = Mesh.TexVerts[size_t(Mesh.TexFaces[last][2])];
    if (!MergeCorners(Mesh)) {
        Mesh.VBOUnit = -1;
        return -1;
    }

    // A unit kept in memory draws its vertex lists where they lie, so they are the mesh's until it is
    // in buffer objects; one that goes there as it compiles reads them from the merge's own lists.
    // The unit copies the indexes either way.
    TCornerMerge& merge = *Merge;
    const size_t count = merge.VertexCount;
    const bool normals = Mesh.EndsWithNormal, textured = Mesh.EndsWithTexCoord;
    TVec3 *positions, *normalList = nullptr;
    TVec2* texCoords = nullptr;
    if (Reg.VBO->UploadsAtCompile()) {
        positions = Sized(merge.Positions, count);
        if (normals) normalList = Sized(merge.Normals, count);
        if (textured) texCoords = Sized(merge.TexCoords, count);
    } else {
        Mesh.UnitLists.Positions.resize(count);
        positions = Mesh.UnitLists.Positions.data();
        if (normals) {
            Mesh.UnitLists.Normals.resize(count);
            normalList = Mesh.UnitLists.Normals.data();
        }
        if (textured) {
            Mesh.UnitLists.TexCoords.resize(count);
            texCoords = Mesh.UnitLists.TexCoords.data();
        }
    }
    const TCorner* vertices = merge.Vertices.data();
    for (size_t v = 0; v < count; ++v)
        positions[v] = vertices[v].Position;
    if (normals)
        for (size_t v = 0; v < count; ++v)
            normalList[v] = vertices[v].Normal;
    if (textured)
        for (size_t v = 0; v < count; ++v)
            texCoords[v] = vertices[v].Tex;

    const int32_t vertexCount = static_cast<int32_t>(count);
    Reg.VBO->AddBorrowed(0, static_cast<int32_t>(Mesh.Faces.size() * 3), merge.Indexes.data());
    Reg.VBO->AddBorrowed(1, vertexCount, positions);
    if (normals) Reg.VBO->AddBorrowed(2, vertexCount, normalList);
    if (textured) Reg.VBO->AddBorrowed(4, vertexCount, texCoords);
    Mesh.VBOUnit = Reg.VBO->Compile();
    if (merge.Bytes() > KeptMergeBytes) Merge.reset();
    if (Mesh.VBOUnit < 0)
        Mesh.UnitLists = TUnitLists();
    else
        ReleaseDrawLists(Mesh);
    return Mesh.VBOUnit;
}

void TASE::ReleaseDrawLists(TMesh& Mesh) {
    if (Mesh.DrawListsReleased || !Reg.VBO) return;
    const TVBOunit* unit = Reg.VBO->Unit(Mesh.VBOUnit);
    if (!unit || !unit->Compiled || unit->VertexBuffer == 0) return;
    Mesh.UnitLists = TUnitLists();
    TArray<TVec3>().swap(Mesh.Normals);
    TArray<TVec2>().swap(Mesh.TexVerts);
    TArray<TFace>().swap(Mesh.TexFaces);
    Reg.VBO->DropIndexCopy(Mesh.VBOUnit);
    Mesh.DrawListsReleased = true;
    // The bounds come from every vertex of the file, a read-back from the vertices faces use.
    if (!TVBO::ReadsBuffers() || unit->IndexCount != int64_t(Mesh.Faces.size()) * 3) return;
    ShapeOf(Mesh);
    TArray<TVec3>().swap(Mesh.Vertices);
    TArray<TFace>().swap(Mesh.Faces);
    Mesh.ShapeListsReleased = true;
}

bool TASE::ShapeLists(TMesh& Mesh) {
    if (!Mesh.ShapeListsReleased) return !Mesh.Faces.empty() && !Mesh.Vertices.empty();
    TVBOunit* unit = Reg.VBO && WindowUp() ? Reg.VBO->Unit(Mesh.VBOUnit) : nullptr;
    if (!unit || !unit->Compiled || unit->Faulty || unit->IndexCount % 3 != 0) return false;
    TArray<TVec3> vertices;
    TArray<TFace> faces;
    vertices.resize(size_t(unit->VertexCount));
    faces.resize(size_t(unit->IndexCount / 3));
    if (!Reg.VBO->ReadBack(Mesh.VBOUnit, 1, vertices.data(), vertices.size() * sizeof(TVec3)) ||
        !Reg.VBO->ReadBack(Mesh.VBOUnit, 0, faces.data(), faces.size() * sizeof(TFace)) ||
        !IndexesBelow(faces, unit->VertexCount))
        return false;
    Mesh.Vertices = std::move(vertices);
    Mesh.Faces = std::move(faces);
    Mesh.ShapeListsReleased = false;
    return true;
}

int32_t TASE::LoadMesh(const char* FileName, bool CalcNormals) {
    return LoadMeshWith(FileName, CalcNormals ? TNormals::Compute : TNormals::Keep);
}

int32_t TASE::LoadMeshWith(const char* FileName, TNormals Normals) {
    if (!Running("IASE::LoadMesh")) return 0;
    const std::string name = FileName ? FileName : "";
    if (LowerCase(FileExt(name)) != "mxs") {
        Print("Wrong File \"" + name + "\"");
        return 0;
    }
    TFileHandle file = FileOpen(name.c_str(), false);
    if (!FileValid(file)) {
        Print("Error Loading\"" + name + "\" file not found");
        return 0;
    }
    const int32_t index = NewMesh();
    TMesh& mesh = *Meshes[size_t(index)];
    mesh.Used = true;
    // Normals that are computed anew are not read.
    ReadMesh(name, file, index, Normals != TNormals::Compute);
    if (mesh.VertexCount == 0 || mesh.FaceCount == 0) {
        FileClose(file);
        return 0;
    }
    if (Normals == TNormals::Compute || (Normals == TNormals::KeepOrCompute && mesh.Normals.empty()))
        ComputeNormals(index);
    BuildUnit(mesh);
    FileClose(file);
    Print("Load  SID: " + IntToStr(index) + "\t" + name);
    return index;
}

void TASE::RenderMesh(int32_t Mesh, bool UseVBO) {
    if (!Ready("IASE::RenderMesh")) return;
    if (Mesh < 0 || size_t(Mesh) >= Meshes.size() || !Meshes[size_t(Mesh)]) return;
    TMesh& mesh = *Meshes[size_t(Mesh)];

    if (mesh.HasMaterial) {
        glColor3fv(mesh.Ambient);
        glColor3fv(mesh.Specular);
        glColor3fv(mesh.Diffuse);
        const GLfloat ambient[4] = {mesh.Ambient[0], mesh.Ambient[1], mesh.Ambient[2], 1.0f};
        const GLfloat diffuse[4] = {mesh.Diffuse[0], mesh.Diffuse[1], mesh.Diffuse[2], 1.0f};
        const GLfloat specular[4] = {mesh.Specular[0], mesh.Specular[1], mesh.Specular[2], 1.0f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, mesh.Shininess * 128.0f);
    } else if (mesh.HasColor) {
        glColor3fv(mesh.Color);
    } else {
        glColor3f(1, 1, 1);
    }

    // The file's z axis points up in the scene; undone by the opposite turn, not a matrix pop.
    glRotatef(-90, 1, 0, 0);
    const TVBOunit* unit = Reg.VBO ? Reg.VBO->Unit(mesh.VBOUnit) : nullptr;
    if (unit && unit->Compiled) {
        // Both paths draw the unit, which gives every corner what the face-by-face draw gives it;
        // the face-by-face path's texture coordinates go whatever texture is bound.
        Reg.VBO->RenderUnit(mesh.VBOUnit, GL_TRIANGLES, 0, !UseVBO);
        // Drawing from arrays leaves the current normal and texture coordinate alone; a draw face
        // by face leaves its last corner's. Whatever is drawn next without its own (a mesh without
        // texture coordinates) then sees the same values either way.
        if (mesh.EndsWithNormal) glNormal3fv(&mesh.EndNormal.x);
        if (mesh.EndsWithTexCoord) glTexCoord2fv(&mesh.EndTexCoord.x);
        // The first draw of a unit compiled before the context put it into buffer objects.
        ReleaseDrawLists(mesh);
    } else if (!UseVBO) {
        DrawFaces(mesh);
    }
    glRotatef(90, 1, 0, 0);
}

void TASE::DrawFaces(const TMesh& Mesh) {
    // The reader guarantees in-range corner indexes and, for textured meshes, a texture face per face.
    const bool normals = Mesh.Normals.size() >= Mesh.Faces.size() * 3;
    const bool textured = Mesh.HasTexture && Mesh.TexFaces.size() >= Mesh.Faces.size();
    for (size_t f = 0; f < Mesh.Faces.size(); ++f) {
        glBegin(GL_TRIANGLES);
        for (size_t k = 0; k < 3; ++k) {
            if (normals) glNormal3fv(&Mesh.Normals[f * 3 + k].x);
            if (textured) glTexCoord2fv(&Mesh.TexVerts[size_t(Mesh.TexFaces[f][k])].x);
            glVertex3fv(&Mesh.Vertices[size_t(Mesh.Faces[f][k])].x);
        }
        glEnd();
    }
}

int32_t TASE::LoadScene(const char* FileName) { return LoadSceneWith(FileName, false); }

int32_t TASE::LoadSceneWith(const char* FileName, bool KeepNormals) {
    if (!Running("IASE::LoadScene")) return 0;
    const std::string name = FileName ? FileName : "";
    if (LowerCase(FileExt(name)) != "mxss") {
        Print("Wrong File \"" + name + "\"");
        return 0;
    }
    const std::string folder = FilePath(name);
    TFileHandle file = FileOpen(name.c_str(), false);
    if (!FileValid(file)) {
        Print("Error Loading\"" + name + "\" file not found");
        return 0;
    }
    const int32_t index = static_cast<int32_t>(Scenes.size());
    Scenes.emplace_back();

    auto finish = [&] {
        FileClose(file);
        return index;
    };
    auto refuse = [&](const std::string& why) {
        Print("Damaged scene file (\"" + name + "\"): " + why);
        return finish();
    };

    TFileView stream(file);
    TReader in(stream);
    uint8_t header[SceneHeaderSize];
    if (!in.Read(header, SceneHeaderSize)) return refuse("shorter than its header");
    TMemoryStream headerStream(header, SceneHeaderSize);
    TReader fields(headerStream);
    uint8_t marker = 0;
    int32_t count = 0;
    fields.U8(marker);
    fields.Skip(3);
    fields.I32(count);
    if (marker != SceneMarker) {
        Print(SceneVersionHead + name + VersionTail);
        return finish();
    }
    if (count < 0) return refuse("negative count");
    if (int64_t(count) > in.Left() / SceneEntrySize) return refuse("entries reach past the end of the file");

    // Every entry is checked before the first mesh or texture is loaded, so a damaged scene
    // leaves nothing half loaded behind.
    std::vector<uint8_t> entries(size_t(count) * SceneEntrySize);
    if (!in.Read(entries.data(), entries.size())) return refuse("truncated");
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* entry = entries.data() + size_t(i) * SceneEntrySize;
        if (entry[1] > MaxNameLength || (entry[0] != 0 && entry[66] > MaxNameLength))
            return refuse("name longer than 64 characters in entry " + IntToStr(i));
        const std::string mesh(reinterpret_cast<const char*>(entry + 2), entry[1]);
        const std::string texture =
            entry[0] != 0 ? std::string(reinterpret_cast<const char*>(entry + 67), entry[66]) : std::string();
        if (!SceneNameStaysInFolder(mesh) || !SceneNameStaysInFolder(texture))
            return refuse("name leaves the scene's folder in entry " + IntToStr(i));
    }

    // The meshes' arrays are sized together and kept together.
    pool::TBatch batch;
    TScn& scene = Scenes[size_t(index)];
    scene.Loaded = true;
    scene.Count = count;
    scene.Items.resize(size_t(count));
    bool whole = true;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* entry = entries.data() + size_t(i) * SceneEntrySize;
        TScnItem& item = scene.Items[size_t(i)];
        item.HasTexture = entry[0] != 0;
        if (item.HasTexture) {
            item.TextureFile = folder + std::string(reinterpret_cast<const char*>(entry + 67), entry[66]);
            // A texture needs the context: one loaded before the window waits for the first draw.
            if (WindowUp()) LoadItemTexture(item);
        }
        const std::string mesh(reinterpret_cast<const char*>(entry + 2), entry[1]);
        // A mesh that loads takes a new slot; a failure's 0 may name an older mesh.
        const size_t before = Meshes.size();
        item.Mesh =
            LoadMeshWith((folder + mesh).c_str(), KeepNormals ? TNormals::KeepOrCompute : TNormals::Compute);
        whole = whole && size_t(item.Mesh) >= before && MeshValid(this, item.Mesh);
    }
    scene.Whole = whole;
    FileClose(file);
    Print("Load  XID: " + IntToStr(index) + "\t" + name);
    return index;
}

void TASE::LoadItemTexture(TScnItem& Item) {
    if (Reg.Tex)
        Item.Texture = static_cast<int32_t>(Reg.Tex->LoadFromFile(Item.TextureFile.c_str(), false, false, 1));
    Item.TextureFile.clear();
}

void TASE::RenderScene(int32_t Scene) {
    if (!Ready("IASE::RenderScene")) return;
    if (Scene < 0 || size_t(Scene) >= Scenes.size()) return;
    geom::TFrustum view;
    const bool cull = CullBegin(*this, view);
    bool skipped = false;
    for (TScnItem& item : Scenes[size_t(Scene)].Items) {
        if (!item.TextureFile.empty()) LoadItemTexture(item);
        // A mesh wholly outside the view is not drawn; counted either way (orvex/collide.h).
        const bool drawn = !cull || MeshInView(*this, item.Mesh, view);
        CullCount(*this, drawn);
        if (!drawn) {
            skipped = true;
            continue;
        }
        if (item.HasTexture && Reg.Tex) Reg.Tex->Enable(static_cast<uint32_t>(item.Texture), 0);
        RenderMesh(item.Mesh, false);
        if (Reg.Tex) Reg.Tex->Disable(0);
    }
    // Stage 0 ends disabled, as when every item was drawn.
    if (skipped && Reg.Tex) Reg.Tex->Disable(0);
}

bool MeshValid(IASE* Meshes, int32_t Mesh) {
    auto* ase = dynamic_cast<TASE*>(Meshes);
    if (!ase || Mesh < 0 || size_t(Mesh) >= ase->Meshes.size() || !ase->Meshes[size_t(Mesh)]) return false;
    const TMesh& mesh = *ase->Meshes[size_t(Mesh)];
    return mesh.VertexCount > 0 && mesh.FaceCount > 0;
}

int32_t TryLoadMesh(IASE* Meshes, const char* FileName, bool CalcNormals) {
    auto* ase = dynamic_cast<TASE*>(Meshes);
    if (!ase) return -1;
    // A mesh that loads takes a new slot; a failure returns 0 and leaves no loaded mesh there.
    const size_t before = ase->Meshes.size();
    const int32_t mesh = ase->LoadMesh(FileName, CalcNormals);
    return size_t(mesh) >= before && MeshValid(ase, mesh) ? mesh : -1;
}

bool TASE::RenderItem(int32_t Scene, int32_t Item) {
    if (Scene < 0 || size_t(Scene) >= Scenes.size()) return false;
    std::vector<TScnItem>& items = Scenes[size_t(Scene)].Items;
    if (Item < 0 || size_t(Item) >= items.size()) return false;
    TScnItem& item = items[size_t(Item)];
    if (item.HasTexture && Reg.Tex) Reg.Tex->Enable(ItemTexture(item), 0);
    RenderMesh(item.Mesh, false);
    if (Reg.Tex) Reg.Tex->Disable(0);
    return true;
}

uint32_t TASE::ItemTexture(TScnItem& Item) {
    if (!Item.TextureFile.empty() && WindowUp()) LoadItemTexture(Item);
    return static_cast<uint32_t>(Item.Texture);
}

namespace {

TASE* MeshManager(IASE* Meshes) { return dynamic_cast<TASE*>(Meshes); }

const TScnItem* SceneItem(IASE* Meshes, int32_t Scene, int32_t Item) {
    TASE* ase = MeshManager(Meshes);
    if (!ase || Scene < 0 || size_t(Scene) >= ase->Scenes.size()) return nullptr;
    const std::vector<TScnItem>& items = ase->Scenes[size_t(Scene)].Items;
    return Item >= 0 && size_t(Item) < items.size() ? &items[size_t(Item)] : nullptr;
}

} // namespace

int32_t SceneMeshCount(IASE* Meshes, int32_t Scene) {
    TASE* ase = MeshManager(Meshes);
    if (!ase || Scene < 0 || size_t(Scene) >= ase->Scenes.size()) return 0;
    return static_cast<int32_t>(ase->Scenes[size_t(Scene)].Items.size());
}

int32_t SceneMesh(IASE* Meshes, int32_t Scene, int32_t Item) {
    const TScnItem* item = SceneItem(Meshes, Scene, Item);
    return item ? item->Mesh : -1;
}

uint32_t SceneMeshTexture(IASE* Meshes, int32_t Scene, int32_t Item) {
    if (!SceneItem(Meshes, Scene, Item)) return 0;
    TScnItem& item = MeshManager(Meshes)->Scenes[size_t(Scene)].Items[size_t(Item)];
    return item.HasTexture ? MeshManager(Meshes)->ItemTexture(item) : 0;
}

bool RenderSceneMesh(IASE* Meshes, int32_t Scene, int32_t Item) {
    TASE* ase = MeshManager(Meshes);
    return ase && WindowReady("Scene   : ", "RenderSceneMesh") && ase->RenderItem(Scene, Item);
}

TMeshBuffer MeshBuffer(IASE* Meshes, int32_t Mesh) {
    TASE* ase = MeshManager(Meshes);
    if (!ase || !Reg.VBO || !MeshValid(ase, Mesh)) return {};
    const TVBOunit* unit = Reg.VBO->Unit(ase->Meshes[size_t(Mesh)]->VBOUnit);
    if (!unit || !unit->Compiled) return {};
    return {unit->VertexCount, unit->IndexCount, unit->VertexBuffer != 0};
}

int32_t TryLoadScene(IASE* Meshes, const char* FileName, const TSceneOptions& Options) {
    TASE* ase = MeshManager(Meshes);
    if (!ase) return -1;
    // A scene that is read takes a new slot; LoadScene's 0 for a refused name or a missing file
    // leaves none.
    const size_t before = ase->Scenes.size();
    const int32_t scene = ase->LoadSceneWith(FileName, Options.KeepNormals);
    return size_t(scene) >= before && SceneValid(ase, scene) ? scene : -1;
}

// A scene names its meshes and textures relative to its own folder; both separators count.
bool SceneNameStaysInFolder(const std::string& Name) {
    if (!Name.empty() && (Name[0] == '/' || Name[0] == '\\')) return false;
    if (Name.find(':') != std::string::npos) return false;
    int32_t depth = 0;
    size_t start = 0;
    while (start <= Name.size()) {
        size_t end = Name.find_first_of("/\\", start);
        if (end == std::string::npos) end = Name.size();
        const std::string part = Name.substr(start, end - start);
        if (part == "..") {
            if (--depth < 0) return false;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return true;
}

bool SceneValid(IASE* Meshes, int32_t Scene) {
    TASE* ase = MeshManager(Meshes);
    return ase && Scene >= 0 && size_t(Scene) < ase->Scenes.size() && ase->Scenes[size_t(Scene)].Whole;
}

bool RenderScenePlaced(IASE* Meshes, int32_t Scene, const TPlace& Place) {
    TASE* ase = MeshManager(Meshes);
    if (!ase || !WindowReady("Scene   : ", "RenderScenePlaced")) return false;
    if (Scene < 0 || size_t(Scene) >= ase->Scenes.size() || !geom::Valid(Place)) return false;
    // The calls a game would make itself, so the picture is the one it would draw; culling reads
    // the matrix they leave and so sees the scene where it stands.
    glPushMatrix();
    glTranslatef(Place.Position.x, Place.Position.y, Place.Position.z);
    glRotatef(Place.Rotation.y, 0, 1, 0);
    glRotatef(Place.Rotation.x, 1, 0, 0);
    glRotatef(Place.Rotation.z, 0, 0, 1);
    glScalef(Place.Scale, Place.Scale, Place.Scale);
    // A scale lengthens the normals too: they are made unit again for the light.
    const bool normalize = Place.Scale != 1 && !glIsEnabled(GL_NORMALIZE);
    if (normalize) glEnable(GL_NORMALIZE);
    ase->RenderScene(Scene);
    if (normalize) glDisable(GL_NORMALIZE);
    glPopMatrix();
    return true;
}
