// Model import: Assimp reads the file, the node tree is walked with every transform applied, each
// mesh instance becomes one .mxs file (or all of them one, with --single), and the diffuse texture
// of each material is decoded and written as TGA (TGA, BMP and GIF files are copied as they are:
// the engine decodes them itself). Every position, index and texture path is checked before any
// byte is written; the files are written under temporary names and renamed at the end.
#include "importer.h"

#include <assimp/DefaultLogger.hpp>
#include <assimp/Importer.hpp>
#include <assimp/LogStream.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>
#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>
#include <vector>

#include "mesh.h"
#include "tga.h"

namespace fs = std::filesystem;

// Turns Base into a name for one directory entry of at most Max characters, Extension included.
// Max must be at least the extension's length plus 9, because the subtraction for the cut is
// unsigned and would wrap.
std::string EntryName(const std::string& Base, const std::string& Extension, size_t Max) {
    std::string name;
    for (char c : Base) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.';
        // Slashes, spaces, control bytes and each byte of a multi-byte character become an
        // underscore, so a mesh name from the model cannot add a folder to the output path.
        name += plain ? c : '_';
    }
    if (name.size() + Extension.size() <= Max) return name + Extension;
    // FNV-1a over the whole name before cutting it.
    uint32_t hash = 2166136261u;
    // Hashing Base rather than the cleaned and cut name lets long names that differ only past the
    // cut, or only in replaced characters, still get different tails.
    for (char c : Base)
        hash = (hash ^ uint8_t(c)) * 16777619u;
    char tail[10];
    std::snprintf(tail, sizeof(tail), "~%08x", hash);
    // The 9 is the tilde plus eight hex digits. With Max 20 and ".mxs", keep is 20 - 4 - 9 = 7,
    // and 7 + 9 + 4 gives exactly 20 again.
    const size_t keep = Max - Extension.size() - 9;
    return name.substr(0, keep) + tail + Extension;
}

// Builds the line printed after a successful import. A count of exactly 1 takes the singular, so 0
// gives "0 meshes" and 1 gives "1 mesh".
std::string SummaryLine(const TImportOptions& Options, const TImportSummary& Summary) {
    auto plural = [](uint64_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::string line = "orvex-import: " + Options.Input + " -> " + Options.Output + ": " +
                       plural(Summary.Meshes, "mesh", "meshes") + ", " +
                       plural(Summary.Triangles, "triangle", "triangles") + ", " +
                       plural(Summary.Textures, "texture", "textures") + "; dropped " +
                       plural(Summary.DroppedLines, "line", "lines") + ", " +
                       plural(Summary.DroppedPoints, "point", "points") + ", " +
                       plural(Summary.DroppedTextures, "texture", "textures");
    // Notes holds the reasons collected by Drop, already joined with semicolons.
    if (!Summary.Notes.empty()) line += " (" + Summary.Notes + ")";
    return line;
}

namespace {

/// A refusal: one line for stderr.
struct TRefusal {
    // ImportModel copies this into its Error result. The struct does not derive from
    // std::exception, so it needs the catch clause of its own there.
    std::string Line;
};

// An affine transform for column vectors, indexed row then column, with the translation in
// M[0][3], M[1][3] and M[2][3]. The default is the identity, which Walk uses as the parent of the
// root node.
struct TMat4 {
    double M[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// Reads Assimp's sixteen consecutive floats row by row: a1 to a4 become row 0, so a4, the x
// translation, lands in M[0][3]. Widening to double keeps rounding small when many node transforms
// are multiplied.
TMat4 FromAssimp(const aiMatrix4x4& A) {
    const float* p = &A.a1;
    TMat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.M[i][j] = double(p[i * 4 + j]);
    return r;
}

// The product applies B first and A second, so a parent must stand on the left of its child's
// transform.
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

// Catches NaN and infinity that came from the file as well as those produced by overflow while
// transforms were multiplied.
bool Finite(const TMat4& A) {
    for (const auto& row : A.M)
        for (double v : row)
            if (!std::isfinite(v)) return false;
    return true;
}

/// A mesh instance with its own transform, ready to encode.
struct TPart {
    std::string Name;
    // Holds three consecutive entries per triangle with no index list. Positions and Normals have
    // equal length; Uvs matches them when Texture is set and is empty otherwise.
    TMeshBuilder Mesh;
    TMaterial Material;
    int Texture = -1; ///< index into the written textures, -1 for none
};

struct TTextureFile {
    std::string Name; ///< file name beside the scene
    TBytes Bytes;
};

// The finite test comes first because std::clamp would hand a NaN straight through. An infinite
// value also becomes 0, not 1.
float Unit(float V) { return std::isfinite(V) ? std::clamp(V, 0.0f, 1.0f) : 0.0f; }

TColor ColorOf(const aiColor4D& C) { return {Unit(C.r), Unit(C.g), Unit(C.b)}; }

// Reads a whole file, or returns false with Why as a phrase that the caller appends to the
// texture's name. An empty file is a success with empty Bytes.
bool ReadFileBytes(const fs::path& Path, uint64_t Limit, TBytes& Bytes, std::string& Why) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(Path, ec);
    if (ec) {
        Why = "cannot be read";
        return false;
    }
    // The size is compared before the buffer is made, so an oversized file costs no memory. The
    // shift turns bytes into MiB: 1048576 >> 20 is 1.
    if (size > Limit) {
        Why = "is larger than " + std::to_string(Limit >> 20) + " MiB";
        return false;
    }
    std::ifstream in(Path, std::ios::binary);
    Bytes.resize(size_t(size));
    // If the file has shrunk since its size was taken, read comes up short and sets the stream's
    // fail state, so a partly filled buffer is reported as unreadable.
    if (!in || !in.read(reinterpret_cast<char*>(Bytes.data()), std::streamsize(size))) {
        Why = "cannot be read";
        return false;
    }
    return true;
}

// Tests each side by itself, in 64 bits, before anyone multiplies them. With both sides bounded,
// width times height times 4 stays small enough for size_t: 8192 x 8192 RGBA pixels take 268435456
// bytes.
bool SizeFits(uint64_t Width, uint64_t Height) {
    using namespace import_limits;
    return Width > 0 && Height > 0 && Width <= uint64_t(MaxTextureSide) && Height <= uint64_t(MaxTextureSide);
}

/// A TGA file from rows of red, green, blue and alpha bytes, top row first.
TBytes TgaFromRgba(uint32_t Width, uint32_t Height, const uint8_t* Rgba) {
    // TColor has no alpha, so the colours go into an image and the alpha into a parallel array
    // with the same row order; EncodeTga takes the two together.
    TImage image{int(Width), int(Height)};
    std::vector<float> alpha(size_t(Width) * Height);
    for (uint32_t y = 0; y < Height; ++y)
        for (uint32_t x = 0; x < Width; ++x) {
            const size_t i = size_t(y) * Width + x;
            const uint8_t* p = Rgba + i * 4;
            image.At(int(x), int(y)) = Rgb(p[0], p[1], p[2]);
            alpha[i] = float(p[3]) / 255.0f;
        }
    return EncodeTga(image, alpha);
}

// Uses libpng's simplified interface in two stages: the first reads the header, so the size can be
// judged before the pixel buffer is allocated, and the second decodes. On failure Tga is left
// alone and Why is set.
bool DecodePng(const TBytes& Bytes, TBytes& Tga, std::string& Why) {
    png_image image;
    // libpng requires the structure to be zeroed and its version set before the first call;
    // otherwise it refuses the read.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, Bytes.data(), Bytes.size())) {
        Why = std::string("damaged PNG (") + image.message + ")";
        return false;
    }
    if (!SizeFits(image.width, image.height)) {
        png_image_free(&image);
        Why = "PNG of " + std::to_string(image.width) + "x" + std::to_string(image.height) + " pixels";
        return false;
    }
    // Asking for RGBA makes libpng convert grey, palette and 16-bit pictures to four 8-bit
    // channels, opaque where the file has no alpha. It must be set before PNG_IMAGE_SIZE, which
    // computes the buffer size from the format.
    image.format = PNG_FORMAT_RGBA;
    TBytes pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, top first, which is the layout TgaFromRgba
    // expects. No background colour is needed because the alpha channel is kept.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        Why = std::string("damaged PNG (") + image.message + ")";
        png_image_free(&image);
        return false;
    }
    Tga = TgaFromRgba(image.width, image.height, pixels.data());
    return true;
}

// The outcome is carried in ok instead of early returns, so the branches meet at the one tjDestroy
// call. Error texts are fetched before that call because they belong to the handle.
bool DecodeJpeg(const TBytes& Bytes, TBytes& Tga, std::string& Why) {
    tjhandle handle = tjInitDecompress();
    if (!handle) {
        Why = "JPEG decoder unavailable";
        return false;
    }
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    bool ok = tjDecompressHeader3(handle, Bytes.data(), (unsigned long)Bytes.size(), &width, &height,
                                  &subsampling, &colorspace) == 0;
    if (!ok) {
        // The header's sizes are signed; in the check below a negative one is raised to 0, which
        // SizeFits refuses, instead of wrapping to a huge unsigned number.
        Why = std::string("damaged JPEG (") + tjGetErrorStr2(handle) + ")";
    } else if (!SizeFits(uint64_t(std::max(width, 0)), uint64_t(std::max(height, 0)))) {
        Why = "JPEG of " + std::to_string(width) + "x" + std::to_string(height) + " pixels";
        ok = false;
    } else {
        TBytes pixels(size_t(width) * size_t(height) * 4);
        // A pitch of 0 means width times 4 bytes per row, and flags of 0 give the top row first.
        // TurboJPEG also returns -1 for warnings such as data that ends too early, so a truncated
        // picture is refused rather than imported with a grey part.
        ok = tjDecompress2(handle, Bytes.data(), (unsigned long)Bytes.size(), pixels.data(), width, 0, height,
                           TJPF_RGBA, 0) == 0;
        if (ok)
            Tga = TgaFromRgba(uint32_t(width), uint32_t(height), pixels.data());
        else
            Why = std::string("damaged JPEG (") + tjGetErrorStr2(handle) + ")";
    }
    tjDestroy(handle);
    return ok;
}

// Texture decodes Png and Jpeg and writes them as TGA, copies Bmp, Gif and Tga byte for byte, and
// drops Other with a note.
enum class TPictureKind { Png, Jpeg, Bmp, Gif, Tga, Other };

// The leading bytes win over the name: a PNG called wall.tga is still Png. Each size test guards
// the comparison after it, so short or empty data falls through to the hint.
TPictureKind KindOf(const TBytes& B, std::string Hint) {
    std::transform(Hint.begin(), Hint.end(), Hint.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (B.size() >= 8 && std::memcmp(B.data(), "\x89PNG\r\n\x1a\n", 8) == 0) return TPictureKind::Png;
    if (B.size() >= 3 && B[0] == 0xFF && B[1] == 0xD8 && B[2] == 0xFF) return TPictureKind::Jpeg;
    if (B.size() >= 2 && B[0] == 'B' && B[1] == 'M') return TPictureKind::Bmp;
    if (B.size() >= 4 && std::memcmp(B.data(), "GIF8", 4) == 0) return TPictureKind::Gif;
    // TGA has no signature at its start, so the name must decide. Embedded textures give the hint
    // without a dot, file extensions come with one.
    if (Hint == "tga" || Hint == ".tga") return TPictureKind::Tga;
    return TPictureKind::Other;
}

/// Assimp repairs some damage quietly, with a log line: faces whose indexes lie outside their
/// mesh are dropped, a mesh whose positions hold INF or NaN is deleted. Such a file is refused
/// here, so the first of those lines is kept, put in this tool's words.
class TWarnings : public Assimp::LogStream {
public:
    // Out is held by reference and written during the import, so the string must outlive the
    // logger that owns this stream.
    explicit TWarnings(std::string& Out) : Out(Out) {}
    void write(const char* Message) override {
        // Once Out is set, later messages are ignored. Messages that match neither pattern leave
        // it empty, and Run takes an empty string as no objection.
        if (!Out.empty() || !Message) return;
        const std::string m = Message;
        // The match is on Assimp's own wording, in both spellings, so a changed message in the
        // library would let such a file pass this test.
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
        // The last argument asks for no default streams, so Assimp's log goes only to the stream
        // attached next. The logger is global to the process, which means two of these objects
        // must not be alive at once.
        Assimp::DefaultLogger::create("", Assimp::Logger::NORMAL, 0);
        // attachStream takes ownership of the new object; kill in the destructor deletes it along
        // with the logger.
        Assimp::DefaultLogger::get()->attachStream(new TWarnings(Warning),
                                                   Assimp::Logger::Warn | Assimp::Logger::Err);
    }
    ~TAssimpLog() { Assimp::DefaultLogger::kill(); }
    TAssimpLog(const TAssimpLog&) = delete;
    TAssimpLog& operator=(const TAssimpLog&) = delete;
};

// State of a single import. Run fills Parts and Textures through Walk, optionally folds the parts
// into one, then writes them. An object is meant for one Run, since nothing resets these lists.
class TImport {
public:
    TImport(const TImportOptions& Options, TImportSummary& Summary) : Opt(Options), Sum(Summary) {}

    // Any step that cannot go on throws TRefusal. The scene belongs to the local importer, so the
    // walk, the merge and the writing all happen before this method returns.
    void Run() {
        using namespace import_limits;
        std::string outName = fs::path(Opt.Output).filename().string();
        std::string lower = outName;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        // The ending is compared in lower case, and the length test demands something before it:
        // "a.mxss" gives the stem "a", while ".mxss" alone is refused.
        if (lower.size() <= 5 || lower.substr(lower.size() - 5) != ".mxss")
            throw TRefusal{"the output file must end in .mxss: " + Opt.Output};
        // Written as a negated comparison so that NaN, for which every ordering test is false, is
        // refused too. The finite test adds infinity.
        if (!(Opt.Scale > 0) || !std::isfinite(Opt.Scale))
            throw TRefusal{"the scale must be a positive number"};
        Stem = outName.substr(0, outName.size() - 5);
        OutDir = fs::path(Opt.Output).parent_path();
        ModelDir = fs::path(Opt.Input).parent_path();

        std::error_code ec;
        if (!fs::is_regular_file(Opt.Input, ec))
            throw TRefusal{"cannot read " + Opt.Input + ": no such file"};
        // When the size query fails, file_size returns the largest uintmax_t value, so that case
        // is refused here as well.
        if (fs::file_size(Opt.Input, ec) > MaxInputBytes)
            throw TRefusal{"cannot read " + Opt.Input + ": larger than the limit of " +
                           std::to_string(MaxInputBytes >> 20) + " MiB"};

        // Declared before log, and log before importer, because destruction runs in reverse: the
        // importer goes while the logger still exists, and the logger goes while the string it
        // refers to still exists.
        std::string warning;
        TAssimpLog log(warning);
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(Opt.Input, ImportPostProcess);
        // Tested before the scene pointer: after a quiet repair Assimp still returns a scene, and
        // when it returns none this reason is more exact than its general error.
        if (!warning.empty()) throw TRefusal{"cannot read " + Opt.Input + ": " + warning};
        if (!scene) {
            std::string why = importer.GetErrorString();
            // The message has to fit on one line, so everything after the first line break is cut.
            // Without a line break, find returns npos and substr keeps the whole text.
            why = why.substr(0, why.find('\n'));
            // An allocation above the program's limit throws std::bad_alloc inside Assimp, which
            // reports it by that name; here it is put in words a user can act on.
            if (why.find("bad_alloc") != std::string::npos)
                why = "its counts ask for more than the limit of " +
                      std::to_string(import_limits::MaxAllocation >> 20) + " MiB at once";
            throw TRefusal{"cannot read " + Opt.Input + ": " + (why.empty() ? "unknown format" : why)};
        }
        if (!scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) || scene->mNumMeshes == 0)
            throw TRefusal{"cannot read " + Opt.Input + ": the file holds no meshes"};
        Scene = scene;
        Walk();
        if (Parts.empty() || Sum.Triangles == 0)
            throw TRefusal{Opt.Input + " holds no triangles (" + std::to_string(Sum.DroppedLines) +
                           " lines, " + std::to_string(Sum.DroppedPoints) + " points dropped)"};
        // Must come before Write, which names every part by the bare stem when Single is set and
        // so relies on there being just one.
        if (Opt.Single) Merge();
        Write();
    }

private:
    // Visits nodes depth first with a stack on the heap, so a deep tree cannot exhaust the call
    // stack. A mesh named by several nodes is added once for each, with that node's transform
    // baked in. The visiting order fixes the part numbers in the output names.
    void Walk() {
        struct TVisit {
            const aiNode* Node;
            TMat4 Parent;
            uint32_t Depth;
        };
        std::vector<TVisit> stack{{Scene->mRootNode, TMat4{}, 0}};
        while (!stack.empty()) {
            TVisit v = stack.back();
            stack.pop_back();
            // The root has depth 0, so a node at exactly MaxNodeDepth is still accepted.
            if (v.Depth > import_limits::MaxNodeDepth)
                throw TRefusal{Opt.Input + ": the node tree is nested deeper than " +
                               std::to_string(import_limits::MaxNodeDepth) + " levels"};
            // The child's own transform acts first and its parent's after it, hence the order of
            // the factors.
            const TMat4 global = v.Parent * FromAssimp(v.Node->mTransformation);
            if (!Finite(global)) throw TRefusal{Opt.Input + ": a node transform is not finite"};
            if (v.Node->mNumMeshes && !v.Node->mMeshes)
                throw TRefusal{Opt.Input + ": a node's mesh list is missing"};
            for (unsigned i = 0; i < v.Node->mNumMeshes; ++i) {
                const unsigned m = v.Node->mMeshes[i];
                if (m >= Scene->mNumMeshes || !Scene->mMeshes[m])
                    throw TRefusal{Opt.Input + ": a node names mesh " + std::to_string(m) + " of " +
                                   std::to_string(Scene->mNumMeshes)};
                AddMesh(*Scene->mMeshes[m], global);
            }
            if (v.Node->mNumChildren && !v.Node->mChildren)
                throw TRefusal{Opt.Input + ": a node's children are missing"};
            // Children pushed in reverse come off the stack in file order.
            for (unsigned i = v.Node->mNumChildren; i-- > 0;)
                if (v.Node->mChildren[i]) stack.push_back({v.Node->mChildren[i], global, v.Depth + 1});
        }
    }

    // Moves a point from mesh space to engine space: node transform, then axis turn, then scale,
    // so translations are scaled too. The bottom matrix row is not used. Under the identity, with
    // y up and Scale 2, (1, 2, 3) turns into (1, -3, 2) and ends as (2, -6, 4).
    TVec3 Place(const TMat4& M, const aiVector3D& P) const {
        const double x = P.x, y = P.y, z = P.z;
        const double tx = M.M[0][0] * x + M.M[0][1] * y + M.M[0][2] * z + M.M[0][3];
        const double ty = M.M[1][0] * x + M.M[1][1] * y + M.M[1][2] * z + M.M[1][3];
        const double tz = M.M[2][0] * x + M.M[2][1] * y + M.M[2][2] * z + M.M[2][3];
        return Turned({tx, ty, tz}) * Opt.Scale;
    }
    /// The renderer stands the file's z axis up, so a y-up model's y becomes z and its z, -y.
    TVec3 Turned(TVec3 P) const { return Opt.UpZ ? P : TVec3{P.X, -P.Z, P.Y}; }

    // Works in two passes over the faces. The first only counts, so limits are checked before a
    // texture is loaded or memory reserved; the second checks and emits the corners. The part
    // joins Parts only when every triangle has passed.
    void AddMesh(const aiMesh& Mesh, const TMat4& M) {
        const std::string label = "mesh '" + std::string(Mesh.mName.C_Str()) + "' of " + Opt.Input;
        if (Mesh.mNumFaces && !Mesh.mFaces) throw TRefusal{label + ": its face list is missing"};
        if (!Mesh.mVertices) throw TRefusal{label + ": its vertex list is missing"};
        uint64_t triangles = 0;
        for (unsigned f = 0; f < Mesh.mNumFaces; ++f) {
            const unsigned n = Mesh.mFaces[f].mNumIndices;
            if (n == 1) ++Sum.DroppedPoints;
            if (n == 2) ++Sum.DroppedLines;
            if (n == 3) ++triangles;
        }
        // A mesh of nothing but points and lines ends here, after they were counted, so it makes
        // no part and its material's texture is not read.
        if (triangles == 0) return;
        // The total covers instances, not distinct meshes: a mesh of 1000 triangles used by three
        // nodes counts 3000.
        if (Sum.Triangles + triangles > import_limits::MaxTriangles)
            throw TRefusal{Opt.Input + ": more than the limit of " +
                           std::to_string(import_limits::MaxTriangles) + " triangles"};
        if (Parts.size() >= import_limits::MaxParts)
            throw TRefusal{Opt.Input + ": more than the limit of " + std::to_string(import_limits::MaxParts) +
                           " meshes"};

        // Normals go through the inverse transpose (the cofactors, up to the determinant's size).
        double c[3][3];
        // Taking the two other rows and columns in cyclic order builds the alternating sign into
        // each cofactor. A stretch of x by 2 gives the diagonal 1, 2, 2, so a normal (0.707,
        // 0.707, 0) becomes (0.707, 1.414, 0), or (0.447, 0.894, 0) at length 1, still at right
        // angles to the stretched surface.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
                c[i][j] = M.M[i1][j1] * M.M[i2][j2] - M.M[i1][j2] * M.M[i2][j1];
            }
        // Expansion along the first row. A negative result means the transform mirrors, which
        // affects both the sign of the normals and the order of the corners.
        const double det = M.M[0][0] * c[0][0] + M.M[0][1] * c[0][1] + M.M[0][2] * c[0][2];
        const bool mirrored = det < 0;
        // Returns false, leaving Out untouched, when no usable direction results; the caller then
        // takes the face's own normal. Cofactors equal the inverse transpose times the
        // determinant, so under a mirroring transform the sign must be flipped back: with x
        // negated, normal (1, 0, 0) comes out as (-1, 0, 0).
        auto normalOf = [&](const aiVector3D& N, TVec3& Out) {
            if (det == 0 || !std::isfinite(N.x) || !std::isfinite(N.y) || !std::isfinite(N.z)) return false;
            const double s = mirrored ? -1 : 1;
            TVec3 t{s * (c[0][0] * N.x + c[0][1] * N.y + c[0][2] * N.z),
                    s * (c[1][0] * N.x + c[1][1] * N.y + c[1][2] * N.z),
                    s * (c[2][0] * N.x + c[2][1] * N.y + c[2][2] * N.z)};
            t = Turned(t);
            const double length = std::sqrt(Dot(t, t));
            if (!(length > 1e-12) || !std::isfinite(length)) return false;
            Out = t * (1.0 / length);
            return true;
        };

        TPart part;
        part.Name = Mesh.mName.C_Str();
        // A material index beyond the list gives a null pointer, which ReadMaterial answers with
        // plain grey.
        const aiMaterial* material =
            Mesh.mMaterialIndex < Scene->mNumMaterials ? Scene->mMaterials[Mesh.mMaterialIndex] : nullptr;
        ReadMaterial(material, part);
        const aiVector3D* uvs = Mesh.mTextureCoords[0];
        // Without coordinates a texture cannot be placed, so the part becomes a plain coloured
        // one. This must precede the loop, which stores coordinates only while Texture is set.
        if (part.Texture >= 0 && !uvs) part.Texture = -1;

        part.Mesh.Positions.reserve(size_t(triangles) * 3);
        part.Mesh.Normals.reserve(size_t(triangles) * 3);
        if (part.Texture >= 0) part.Mesh.Uvs.reserve(size_t(triangles) * 3);
        for (unsigned f = 0; f < Mesh.mNumFaces; ++f) {
            const aiFace& face = Mesh.mFaces[f];
            if (face.mNumIndices != 3) continue;
            if (!face.mIndices) throw TRefusal{label + ": a face's index list is missing"};
            // A copy, because the mesh may be used again by a node that does not mirror. Normals
            // and texture coordinates are looked up through the same array, so they follow the
            // swap.
            unsigned idx[3] = {face.mIndices[0], face.mIndices[1], face.mIndices[2]};
            // A mirroring transform turns the winding; swapping two corners turns it back.
            if (mirrored) std::swap(idx[1], idx[2]);
            TVec3 p[3];
            for (int k = 0; k < 3; ++k) {
                if (idx[k] >= Mesh.mNumVertices)
                    throw TRefusal{label + ": index " + std::to_string(idx[k]) + " is outside its " +
                                   std::to_string(Mesh.mNumVertices) + " vertices"};
                const aiVector3D& v = Mesh.mVertices[idx[k]];
                if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
                    throw TRefusal{label + ": a position is not a finite number"};
                p[k] = Place(M, v);
                // Checked after placing, so node transform and scale count towards the limit. The
                // negated form also refuses NaN.
                if (!(std::fabs(p[k].X) <= import_limits::MaxCoordinate &&
                      std::fabs(p[k].Y) <= import_limits::MaxCoordinate &&
                      std::fabs(p[k].Z) <= import_limits::MaxCoordinate))
                    throw TRefusal{label + ": a position lies beyond " +
                                   std::to_string(int64_t(import_limits::MaxCoordinate)) + " units"};
            }
            // Computed from placed corners in their final order, so it needs no further turning or
            // sign change. Corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1).
            const TVec3 flat = Normalized(Cross(p[1] - p[0], p[2] - p[0]));
            for (int k = 0; k < 3; ++k) {
                TVec3 n;
                // Falls back from the file's normal to the face normal and then to straight up,
                // which covers a triangle with no area.
                if (!Mesh.mNormals || !normalOf(Mesh.mNormals[idx[k]], n))
                    n = Dot(flat, flat) > 0 ? flat : TVec3{0, 0, 1};
                part.Mesh.Positions.push_back(p[k]);
                part.Mesh.Normals.push_back(n);
                if (part.Texture >= 0) {
                    const aiVector3D& t = uvs[idx[k]];
                    if (!std::isfinite(t.x) || !std::isfinite(t.y))
                        throw TRefusal{label + ": a texture coordinate is not a finite number"};
                    part.Mesh.Uvs.push_back({double(t.x), double(t.y)});
                }
            }
        }
        Sum.Triangles += triangles;
        Parts.push_back(std::move(part));
    }

    // Fills the part's colours and texture index. Values the file lacks keep their defaults:
    // diffuse 0.8 grey and ambient a fifth of the diffuse, so 0.16 for that grey. Diffuse is
    // settled first because ambient derives from it.
    void ReadMaterial(const aiMaterial* Material, TPart& Part) {
        TMaterial m;
        m.Diffuse = {0.8f, 0.8f, 0.8f};
        if (Material) {
            aiColor4D c;
            // The base colour is asked for only when there is no diffuse colour; the texture
            // lookup below follows the same preference.
            if (Material->Get(AI_MATKEY_COLOR_DIFFUSE, c) == aiReturn_SUCCESS ||
                Material->Get(AI_MATKEY_BASE_COLOR, c) == aiReturn_SUCCESS)
                m.Diffuse = ColorOf(c);
            m.Ambient = m.Diffuse * 0.2f;
            if (Material->Get(AI_MATKEY_COLOR_AMBIENT, c) == aiReturn_SUCCESS) m.Ambient = ColorOf(c);
            if (Material->Get(AI_MATKEY_COLOR_SPECULAR, c) == aiReturn_SUCCESS) m.Specular = ColorOf(c);
            float shininess = 0;
            // Maps the exponent range 0 to 128 onto 0 to 1: 32 becomes 0.25, and anything above
            // 128 becomes 1.
            if (Material->Get(AI_MATKEY_SHININESS, shininess) == aiReturn_SUCCESS)
                m.Shininess = Unit(shininess / 128.0f);
            aiString path;
            if (Material->GetTexture(aiTextureType_DIFFUSE, 0, &path) == aiReturn_SUCCESS ||
                Material->GetTexture(aiTextureType_BASE_COLOR, 0, &path) == aiReturn_SUCCESS)
                Part.Texture = Texture(path.C_Str());
        } else {
            m.Ambient = m.Diffuse * 0.2f;
        }
        Part.Material = m;
    }

    // Records a texture that is left out while the import goes on. Texture remembers its answer
    // per reference, so a missing picture shared by ten materials is counted and noted once.
    void Drop(const std::string& Why) {
        ++Sum.DroppedTextures;
        if (!Sum.Notes.empty()) Sum.Notes += "; ";
        Sum.Notes += Why;
    }

    /// The index of the written texture for a material's texture reference, -1 when it is dropped.
    int Texture(const std::string& Reference) {
        if (Reference.empty()) return -1;
        auto known = Known.find(Reference);
        if (known != Known.end()) return known->second;
        // The entry starts as -1, so the paths that drop the texture need not store anything. The
        // reference stays valid because a std::map does not move its elements.
        int& index = Known[Reference];
        index = -1;

        TBytes bytes;
        std::string hint;
        const aiTexture* embedded = Scene->GetEmbeddedTexture(Reference.c_str());
        if (embedded) {
            if (!embedded->pcData)
                throw TRefusal{Opt.Input + ": embedded texture '" + Reference + "' has no data"};
            // Assimp marks an embedded file in its original encoding with a height of 0; mWidth is
            // then its size in bytes, not pixels.
            if (embedded->mHeight == 0) {
                if (embedded->mWidth > import_limits::MaxTextureBytes)
                    throw TRefusal{Opt.Input + ": embedded texture '" + Reference +
                                   "' is over the size limit"};
                const auto* data = reinterpret_cast<const uint8_t*>(embedded->pcData);
                bytes.assign(data, data + embedded->mWidth);
                hint = embedded->achFormatHint;
            } else {
                if (!SizeFits(embedded->mWidth, embedded->mHeight))
                    throw TRefusal{Opt.Input + ": embedded texture '" + Reference +
                                   "' is over the size limit"};
                // Raw texels are copied by channel name because aiTexel stores blue first, while
                // TgaFromRgba expects red first.
                TBytes rgba(size_t(embedded->mWidth) * embedded->mHeight * 4);
                for (size_t i = 0; i < size_t(embedded->mWidth) * embedded->mHeight; ++i) {
                    const aiTexel& t = embedded->pcData[i];
                    rgba[i * 4] = t.r, rgba[i * 4 + 1] = t.g, rgba[i * 4 + 2] = t.b, rgba[i * 4 + 3] = t.a;
                }
                return index =
                           AddTexture(".tga", TgaFromRgba(embedded->mWidth, embedded->mHeight, rgba.data()));
            }
        } else {
            const fs::path file = External(Reference);
            std::error_code ec;
            // A texture that is absent is only dropped, but one that exists and is too large,
            // unreadable or damaged refuses the whole import.
            if (!fs::is_regular_file(file, ec)) {
                Drop("texture " + Reference + " not found");
                return -1;
            }
            std::string why;
            if (!ReadFileBytes(file, import_limits::MaxTextureBytes, bytes, why))
                throw TRefusal{Opt.Input + ": texture " + Reference + " " + why};
            hint = file.extension().string();
        }

        std::string why;
        TBytes tga;
        switch (KindOf(bytes, hint)) {
        case TPictureKind::Png:
            if (!DecodePng(bytes, tga, why))
                throw TRefusal{Opt.Input + ": texture " + Reference + ": " + why};
            return index = AddTexture(".tga", std::move(tga));
        case TPictureKind::Jpeg:
            if (!DecodeJpeg(bytes, tga, why))
                throw TRefusal{Opt.Input + ": texture " + Reference + ": " + why};
            return index = AddTexture(".tga", std::move(tga));
        case TPictureKind::Bmp: return index = AddTexture(".bmp", std::move(bytes));
        case TPictureKind::Gif: return index = AddTexture(".gif", std::move(bytes));
        case TPictureKind::Tga: return index = AddTexture(".tga", std::move(bytes));
        case TPictureKind::Other: break;
        }
        Drop("texture " + Reference + " is in a format left out");
        return -1;
    }

    /// The file an external texture reference names, which must lie inside the model's folder.
    fs::path External(std::string Reference) const {
        std::replace(Reference.begin(), Reference.end(), '\\', '/');
        // Builds the refusal on demand, with the path as it reads after its backslashes were
        // replaced.
        const auto leaves = [&] {
            return TRefusal{Opt.Input + ": texture path " + Reference + " leaves the model's folder"};
        };
        // On a POSIX system "C:/a.png" counts as a relative path, so the drive letter has to be
        // recognised by its colon.
        const bool drive = Reference.size() >= 2 && Reference[1] == ':';
        // Normalising first makes the test of the first component enough: "tex/../a.png" becomes
        // "a.png" and passes, while "a/../../b.png" becomes "../b.png" and is refused.
        const fs::path relative = fs::path(Reference).lexically_normal();
        if (Reference.empty() || Reference[0] == '/' || drive || relative.is_absolute() ||
            (!relative.empty() && *relative.begin() == ".."))
            throw leaves();
        const fs::path file = ModelDir / relative;
        // A link inside the folder may still point out of it.
        std::error_code ec;
        // weakly_canonical resolves links in the part of the path that exists and accepts a
        // missing tail, so an absent texture passes through here and is reported as not found by
        // the caller. An empty ModelDir stands for the current folder.
        const fs::path real = fs::weakly_canonical(file, ec),
                       base = fs::weakly_canonical(ModelDir.empty() ? "." : ModelDir, ec);
        const fs::path inside = real.lexically_relative(base);
        if (ec || inside.empty() || *inside.begin() == "..") throw leaves();
        return file;
    }

    // The number in the name is the index the texture is about to get, so names do not collide:
    // with stem "city" the first PNG becomes "city_t0.tga".
    int AddTexture(const std::string& Extension, TBytes Bytes) {
        Textures.push_back(
            {EntryName(Stem + "_t" + std::to_string(Textures.size()), Extension), std::move(Bytes)});
        return int(Textures.size() - 1);
    }

    // Joins all parts into one named after the scene. Parts without a texture are compatible with
    // any, but two different texture indexes are refused. The first part's material is used for
    // the whole mesh, and Run has made sure that a first part exists.
    void Merge() {
        int texture = -1;
        for (const TPart& p : Parts)
            if (p.Texture >= 0 && p.Texture != texture) {
                if (texture >= 0)
                    throw TRefusal{"--single: " + Opt.Input +
                                   " uses more than one texture; a merged mesh takes one"};
                texture = p.Texture;
            }
        TPart merged;
        merged.Name = Stem;
        merged.Material = Parts.front().Material;
        merged.Texture = texture;
        for (const TPart& p : Parts) {
            const auto& m = p.Mesh;
            merged.Mesh.Positions.insert(merged.Mesh.Positions.end(), m.Positions.begin(), m.Positions.end());
            merged.Mesh.Normals.insert(merged.Mesh.Normals.end(), m.Normals.begin(), m.Normals.end());
            // Uvs must stay as long as Positions, so an untextured part is padded with default
            // coordinates. Positions has to be extended first: after 6 textured corners, an
            // untextured triangle brings it to 9, and the resize fills entries 6 to 8.
            if (texture >= 0) {
                if (p.Texture == texture)
                    merged.Mesh.Uvs.insert(merged.Mesh.Uvs.end(), m.Uvs.begin(), m.Uvs.end());
                else
                    merged.Mesh.Uvs.resize(merged.Mesh.Positions.size());
            }
        }
        Parts.clear();
        Parts.push_back(std::move(merged));
    }

    // Encodes everything in memory first, then writes temporaries, then renames them. The scene
    // holds a 4-byte tag and the part count, followed for each part by a texture flag and two name
    // fields, mesh and texture.
    void Write() {
        std::vector<std::pair<std::string, TBytes>> files;
        TBytes scene = {'-', 0, 0, 0};
        const uint32_t count = uint32_t(Parts.size());
        // The count is stored lowest byte first: 300 becomes 44, 1, 0, 0.
        for (int i = 0; i < 4; ++i)
            scene.push_back(uint8_t(count >> (8 * i)));
        // Appends a length byte and a field of SceneNameMax bytes padded with zeros. Name must not
        // be longer than that field, or the memcpy would run past it. A part without a texture
        // gets length 0 and an all-zero field.
        auto putName = [&scene](const std::string& Name) {
            scene.push_back(uint8_t(Name.size()));
            TBytes field(SceneNameMax, 0);
            std::memcpy(field.data(), Name.data(), Name.size());
            scene.insert(scene.end(), field.begin(), field.end());
        };
        std::vector<bool> used(Textures.size(), false);
        for (size_t i = 0; i < Parts.size(); ++i) {
            TPart& p = Parts[i];
            // The part number keeps names apart when meshes share a name or have none: part 3
            // called "Roof top" in "city" becomes "city_3_Roof_top.mxs" once EntryName has cleaned
            // it.
            const std::string base =
                Opt.Single ? Stem : Stem + "_" + std::to_string(i) + (p.Name.empty() ? "" : "_" + p.Name);
            const std::string name = EntryName(base, ".mxs");
            const bool textured = p.Texture >= 0;
            files.emplace_back(
                name, EncodeMxs(p.Mesh, textured ? TMeshKind::Textured : TMeshKind::Material, p.Material));
            scene.push_back(textured ? 1 : 0);
            putName(name);
            putName(textured ? Textures[size_t(p.Texture)].Name : std::string());
            if (textured) used[size_t(p.Texture)] = true;
            // Frees each mesh as soon as it is encoded, so the scene is not held in memory twice.
            p.Mesh = {};
        }
        // A texture whose meshes have no texture coordinates is not written.
        for (size_t t = 0; t < Textures.size(); ++t)
            if (used[t]) files.emplace_back(Textures[t].Name, std::move(Textures[t].Bytes));
        // The scene goes last in the list and so is renamed last, after the meshes and textures it
        // names are in place.
        files.emplace_back(fs::path(Opt.Output).filename().string(), std::move(scene));
        Sum.Meshes = count;
        Sum.Textures = uint32_t(std::count(used.begin(), used.end(), true));

        std::error_code ec;
        // The result is not examined here; if the folder could not be made, opening the first
        // temporary fails and is reported.
        if (!OutDir.empty()) fs::create_directories(OutDir, ec);
        std::vector<fs::path> written;
        auto undo = [&] {
            for (const fs::path& p : written)
                fs::remove(p, ec);
        };
        // The process id keeps two imports running at once into one folder from sharing
        // temporaries. They lie beside their targets so that a rename stays within one file
        // system.
        const std::string tag = ".part" + std::to_string(getpid());
        for (const auto& [name, bytes] : files) {
            const fs::path temporary = OutDir / ("." + name + tag);
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            // Noted as soon as it exists, so undo also removes a file whose writing fails halfway.
            // A failure leaves the loop, so written[i] belongs to files[i] in the renaming below.
            if (out) written.push_back(temporary);
            // flush pushes the buffered bytes out now, so an error such as a full disk shows up
            // before any target is replaced.
            if (!out ||
                !out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size())) ||
                !out.flush()) {
                undo();
                throw TRefusal{"cannot write " + (OutDir / name).string()};
            }
        }
        for (size_t i = 0; i < files.size(); ++i) {
            fs::rename(written[i], OutDir / files[i].first, ec);
            if (ec) {
                undo();
                throw TRefusal{"cannot write " + (OutDir / files[i].first).string() + ": " + ec.message()};
            }
        }
    }

    // Both are references to the caller's objects, which must outlive this one; Sum is updated as
    // the import proceeds.
    const TImportOptions& Opt;
    TImportSummary& Sum;
    // Owned by the importer inside Run and valid only while that call lasts.
    const aiScene* Scene = nullptr;
    std::string Stem;
    fs::path OutDir, ModelDir;
    std::vector<TPart> Parts;
    std::vector<TTextureFile> Textures;
    // Maps a texture reference as the model spells it to its index in Textures, or to -1 when it
    // was dropped. Two spellings of one file are separate entries.
    std::map<std::string, int> Known;
};

} // namespace

// The boundary where exceptions become a return value: true with Summary filled in, or false with
// one reason in Error. Error is not touched on success.
bool ImportModel(const TImportOptions& Options, TImportSummary& Summary, std::string& Error) {
    Summary = {};
    try {
        TImport(Options, Summary).Run();
        return true;
    } catch (const TRefusal& r) {
        Error = r.Line;
    } catch (const std::bad_alloc&) {
        // This handler must stand before the one for std::exception, its base class, which would
        // otherwise take the error first.
        Error = Options.Input + ": out of memory";
    } catch (const std::exception& e) {
        Error = Options.Input + ": " + e.what();
    }
    // Clears counts gathered before the failure, so the caller does not see figures for an import
    // that did not finish.
    Summary = {};
    return false;
}
