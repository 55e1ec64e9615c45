// orvex-import on real model files nobody here made (Debian's assimp-testmodels): each model of the
// corpus table converts and loads in the engine with Assimp's own triangle count, the package's
// broken files are refused without a file written, hostile files made here are refused, the
// options do what they say, and a converted mesh read back holds the source's positions, normals
// and texture coordinates. The engine runs on its headless platform: no display needed.
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../../tools/importer.h"
#include "corpus.h"
#include "graphics/tex.h"
#include "orvex/collide.h"
#include "orvex/orvex.h"
#include "orvex/scene.h"
#include "scene/ase.h"
#include "test_support.h"

namespace fs = std::filesystem;
using corpus::Quoted;
using corpus::TRun;

namespace {

// Exercises the import tool as a separate process and judges it by exit status, its two output
// streams and the files it leaves behind. Accepted models go from Import to SceneEntries, which
// lists the meshes and textures written, and then into the engine through LoadScene or LoadMesh.
// Refused ones go through ExpectRefused, which needs no engine. Output paths are relative, so
// tool, test and engine must share one working directory. A test calls StartEngine before touching
// Ase() or Tex, and TearDown shuts down only an engine that was started.
std::string Model(const std::string& Path) { return corpus::ModelsDir() + "/" + Path; }

/// Runs the tool with Arguments, in Folder when one is given.
TRun Import(const std::string& Arguments, const std::string& Folder = "") {
    return corpus::Run((Folder.empty() ? "" : "cd " + Quoted(Folder) + " && ") + Quoted(ORVEX_IMPORT_TOOL) +
                       " " + Arguments);
}

/// Files in Dir (none when it does not exist).
std::vector<std::string> FilesIn(const std::string& Dir) {
    std::vector<std::string> names;
    // With an error code, a folder that does not exist yields an empty range instead of an
    // exception. ExpectRefused relies on this, since a refused run may never have created its
    // output folder.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(Dir, ec))
        names.push_back(entry.path().filename().string());
    return names;
}

// One record of the scene file: the names are relative to the folder holding the .mxss file, which
// is why callers put that folder in front before opening them.
struct TEntry {
    bool HasTexture = false;
    std::string Mesh, Texture;
};

/// The entries of an .mxss file, read here byte by byte so the test does not trust the loader.
std::vector<TEntry> SceneEntries(const std::string& Path) {
    // The layout read here is an 8-byte header, starting with '-' and holding the record count at
    // offset 4, then records of 131 bytes. Any mismatch gives an empty list, the same answer as a
    // scene with no entries, so callers that need entries check the size.
    const std::string bytes = testing_support::ReadFile(Path);
    std::vector<TEntry> entries;
    if (bytes.size() < 8 || bytes[0] != '-') return entries;
    uint32_t count = 0;
    std::memcpy(&count, bytes.data() + 4, 4);
    // The length must match exactly, so a cut-off file and one with trailing bytes are both turned
    // down. Two records, for example, need 8 + 2 * 131 = 270 bytes. Widening count first keeps the
    // product from wrapping at 32 bits.
    if (bytes.size() != 8 + size_t(count) * 131) return entries;
    for (uint32_t i = 0; i < count; ++i) {
        const char* e = bytes.data() + 8 + size_t(i) * 131;
        TEntry entry;
        // Within a record, byte 0 is the texture flag, byte 1 the mesh name's length and bytes 2
        // to 65 its 64-byte field; byte 66 is the texture name's length and bytes 67 to 130 its
        // field. The lengths go through uint8_t because a plain char may be signed, and a negative
        // length would turn into a huge one.
        entry.HasTexture = e[0] != 0;
        entry.Mesh.assign(e + 2, uint8_t(e[1]));
        entry.Texture.assign(e + 67, uint8_t(e[66]));
        entries.push_back(entry);
    }
    return entries;
}

/// The engine on its headless platform in a private folder.
class ImportTest : public testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body but still run TearDown, which then
    // finds Started false and leaves the engine alone.
    void SetUp() override {
        ASSERT_TRUE(fs::is_directory(corpus::ModelsDir()))
            << "the assimp-testmodels package is missing (scripts/deps.sh installs it)";
    }
    void TearDown() override {
        if (Started) OrvexShutdown();
    }
    void StartEngine() {
        testing_support::UseHeadlessPlatform();
        OrvexStartup("XLOG.txt");
        // No window here: the loaders run as they would once the window and context are up.
        testing_support::StandInForTheWindow();
        Started = true;
    }
    // The cast is unchecked and relies on the object behind ASE being a TASE. The tests need the
    // concrete type to look into its Meshes and Scenes lists.
    TASE& Ase() { return *static_cast<TASE*>(ASE.Get()); }
    /// A mesh loaded as the scene loader loads it, but keeping the file's normals.
    const TMesh* LoadMesh(const std::string& Path) {
        // Success is judged by the list growing by exactly one, and a mesh without faces also
        // counts as a failure, so a non-null result has at least one triangle. Callers keep
        // earlier results while loading more, so a mesh must stay where it is when the list grows.
        const size_t before = Ase().Meshes.size();
        Ase().LoadMesh(Path.c_str(), false);
        if (Ase().Meshes.size() != before + 1) return nullptr;
        const TMesh& m = *Ase().Meshes.back();
        return m.FaceCount > 0 ? &m : nullptr;
    }

    testing_support::TempDir Dir;
    // Tests that only run the tool leave this false. MirroringNodeKeepsTrianglesFacingTheirNormals
    // also reads it, to start the engine on the first pass of its loop only.
    bool Started = false;
};

// ---- the corpus table -------------------------------------------------------------------------

class CorpusTest : public ImportTest, public testing::WithParamInterface<corpus::TModel> {};

TEST_P(CorpusTest, ConvertsAndLoadsWithAssimpsTriangleCount) {
    const corpus::TModel& row = GetParam();
    const std::string source = Model(row.Path);
    const long long expected = corpus::AssimpTriangles(source);
    ASSERT_GT(expected, 0) << "assimp info gives no triangles for " << source;

    const TRun run = Import(Quoted(source) + " out/model.mxss");
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_NE(run.Out.find(" " + std::to_string(expected) + " triangle"), std::string::npos) << run.Out;
    // The summary, then the bounds.
    EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 2) << run.Out;
    EXPECT_EQ(corpus::FilesDigest("out"), row.Digest)
        << "the files differ from the ones this model gave before";

    const std::vector<TEntry> entries = SceneEntries("out/model.mxss");
    ASSERT_FALSE(entries.empty());
    StartEngine();
    const int32_t scene = Ase().LoadScene("out\\model.mxss");
    ASSERT_LT(size_t(scene), Ase().Scenes.size());
    const TScn& loaded = Ase().Scenes[size_t(scene)];
    ASSERT_TRUE(loaded.Loaded);
    ASSERT_EQ(size_t(loaded.Count), entries.size());
    // Every item took a fresh slot and holds a whole mesh.
    ASSERT_EQ(Ase().Meshes.size(), entries.size());
    long long triangles = 0;
    bool textured = false;
    for (size_t i = 0; i < entries.size(); ++i) {
        const TMesh& m = *Ase().Meshes[i];
        SCOPED_TRACE(entries[i].Mesh);
        EXPECT_GT(m.FaceCount, 0);
        EXPECT_EQ(m.VertexCount, m.FaceCount * 3);
        EXPECT_EQ(m.Normals.size(), size_t(m.FaceCount) * 3);
        EXPECT_EQ(m.HasTexture, entries[i].HasTexture);
        triangles += m.FaceCount;
        if (!entries[i].HasTexture) continue;
        textured = true;
        EXPECT_EQ(m.TexFaceCount, m.FaceCount);
        int32_t w = 0, h = 0, bpp = 0;
        void* data = nullptr;
        EXPECT_TRUE(Tex->DecodeFile(("out/" + entries[i].Texture).c_str(), w, h, bpp, data))
            << entries[i].Texture;
        EXPECT_GT(w, 0);
        EXPECT_GT(h, 0);
        Tex->FreeData(data);
    }
    EXPECT_EQ(triangles, expected);
    EXPECT_EQ(textured, row.Textured);
    // The bounds the tool printed are the ones the engine finds for the scene it loaded.
    TBox box;
    TSphere sphere;
    ASSERT_TRUE(SceneBounds(ASE.Get(), scene, box, sphere));
    char bounds[256];
    std::snprintf(
        bounds, sizeof(bounds),
        "\norvex-import: bounds: box (%g, %g, %g) to (%g, %g, %g), sphere at (%g, %g, %g) radius %g\n",
        double(box.Min.x), double(box.Min.y), double(box.Min.z), double(box.Max.x), double(box.Max.y),
        double(box.Max.z), double(sphere.Center.x), double(sphere.Center.y), double(sphere.Center.z),
        double(sphere.Radius));
    EXPECT_NE(run.Out.find(bounds), std::string::npos) << run.Out << "engine:" << bounds;
}

INSTANTIATE_TEST_SUITE_P(Models, CorpusTest, testing::ValuesIn(corpus::Models),
                         [](const testing::TestParamInfo<corpus::TModel>& info) {
                             // GoogleTest wants parameter names that are unique and made of
                             // letters, digits and underscores. The whole path is used since two
                             // rows end in the same BoxTextured.gltf and differ only in their
                             // folders.
                             return corpus::RowName(info.param);
                         });

// The three forms of the same glTF box carry the same picture: external file, data URI, buffer view.
TEST_F(ImportTest, ExternalDataUriAndBinaryTexturesGiveTheSamePicture) {
    const char* forms[] = {"glTF2/BoxTextured-glTF/BoxTextured.gltf",
                           "glTF2/BoxTextured-glTF-Embedded/BoxTextured.gltf",
                           "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb"};
    std::vector<std::string> pictures;
    for (const char* form : forms) {
        // The number of pictures collected so far names the folder, giving f0, f1 and f2, so no
        // form can pass by reading the output of another.
        const std::string out = "f" + std::to_string(pictures.size());
        ASSERT_EQ(Import("--quiet " + Quoted(Model(form)) + " " + out + "/box.mxss").Status, 0) << form;
        const std::vector<TEntry> entries = SceneEntries(out + "/box.mxss");
        ASSERT_EQ(entries.size(), 1u);
        ASSERT_TRUE(entries[0].HasTexture);
        pictures.push_back(testing_support::ReadFile(out + "/" + entries[0].Texture));
        // Without a minimum size, three files that were all empty would compare equal below and
        // the test would pass for nothing.
        ASSERT_GT(pictures.back().size(), 18u);
    }
    EXPECT_EQ(pictures[0], pictures[1]);
    EXPECT_EQ(pictures[0], pictures[2]);
}

/// A picture as the texture manager decodes it; Width 0 when it cannot.
struct TPicture {
    int32_t Width = 0, Height = 0, BPP = 0;
    std::vector<uint8_t> Pixels;
    bool operator==(const TPicture&) const = default;
};
// Copies the decoded bytes into the result before the decoder's buffer is released, so a TPicture
// owns its pixels. The length is width * height * bytes per pixel: 4 by 2 at 24 bits gives 24
// bytes. A failed decode returns the default picture.
TPicture Decode(const std::string& Path) {
    TPicture p;
    void* data = nullptr;
    if (!Tex->DecodeFile(Path.c_str(), p.Width, p.Height, p.BPP, data) || !data) return {};
    const auto* bytes = static_cast<const uint8_t*>(data);
    p.Pixels.assign(bytes, bytes + size_t(p.Width) * size_t(p.Height) * size_t(p.BPP / 8));
    Tex->FreeData(data);
    return p;
}

// The spider's JPEG textures, decoded by the importer and written as TGA, hold the same pixels
// the engine's own JPEG decoder finds in the source files.
TEST_F(ImportTest, TexturesKeepTheirPixels) {
    ASSERT_EQ(Import("--quiet " + Quoted(Model("OBJ/spider.obj")) + " out/spider.mxss").Status, 0);
    StartEngine();
    // All candidates are decoded up front because nothing ties a written texture's name to its
    // source here; each written picture is searched for among them by content. A source that fails
    // to decode has width 0 and can never match, as written widths are required to be positive.
    std::vector<TPicture> sources;
    for (const char* name :
         {"SpiderTex.jpg", "drkwood2.jpg", "engineflare1.jpg", "wal67ar_small.jpg", "wal69ar_small.jpg"})
        sources.push_back(Decode(Model(std::string("OBJ/") + name)));
    int textured = 0;
    for (const TEntry& e : SceneEntries("out/spider.mxss")) {
        if (!e.HasTexture) continue;
        ++textured;
        SCOPED_TRACE(e.Texture);
        TPicture written = Decode("out/" + e.Texture);
        ASSERT_GT(written.Width, 0);
        // The TGA carries an alpha channel the JPEG lacks: compare colours only.
        bool found = false;
        for (const TPicture& s : sources) {
            // Size must agree before the pixel loop, which indexes both pictures by the same i.
            // Sources under 24 bits are passed over because the comparison reads three bytes per
            // pixel.
            if (s.Width != written.Width || s.Height != written.Height || s.BPP < 24) continue;
            bool same = true;
            // Each picture is walked with its own stride. With 3 bytes in the source and 4 in the
            // written file, pixel 10 starts at byte 30 in one and byte 40 in the other, and only
            // the first three bytes of each are compared.
            const size_t sb = size_t(s.BPP / 8), wb = size_t(written.BPP / 8);
            for (size_t i = 0; same && i < size_t(s.Width) * size_t(s.Height); ++i)
                same = std::memcmp(&s.Pixels[i * sb], &written.Pixels[i * wb], 3) == 0;
            found = found || same;
        }
        EXPECT_TRUE(found) << "no source picture has these pixels";
    }
    // If the scene listed no textured entry, the loop would check nothing, so this keeps the test
    // from passing on an empty result.
    EXPECT_GT(textured, 0);
}

// ---- refusals -----------------------------------------------------------------------------------

struct TRefusal {
    const char* Path; ///< under the corpus
    const char* Says; ///< part of the one line on stderr
};

const TRefusal CorpusRefusals[] = {
    {"invalid/OutOfMemory.off", "not a format orvex-import reads"},
    {"invalid/empty.3ds", "cannot read"},
    {"invalid/empty.ase", "cannot read"},
    {"invalid/empty.lwo", "cannot read"},
    {"invalid/empty.md5mesh", "cannot read"},
    {"invalid/empty.obj", "cannot read"},
    {"invalid/empty.off", "cannot read"},
    {"invalid/empty.ply", "cannot read"},
    {"invalid/empty.raw", "cannot read"},
    {"invalid/empty.smd", "cannot read"},
    {"invalid/empty.x", "cannot read"},
    {"invalid/emptyIrrMesh.xml", "cannot read"},
    {"invalid/malformed.obj", "face index"},
    {"invalid/readme.txt", "not a format orvex-import reads"},
    {"glTF/BoxTextured-glTF/BoxTextured.gltf", "glTF 1.0 is not read"},
    {"glTF/TwoBoxes/TwoBoxes.gltf", "glTF 1.0 is not read"},
    {"LWO/LWO2/box_2uv_1unused.lwo", "not a format orvex-import reads"},
    {"glTF2/IndexOutOfRange/IndexOutOfRange.gltf", "indexes out of range"},
    {"glTF2/IndexOutOfRange/AllIndicesOutOfRange.gltf", "indexes out of range"},
    {"glTF2/MissingBin/BoxTextured.gltf", "BoxTextured0.bin"},
    {"glTF2/BoxWithInfinites-glTF-Binary/BoxWithInfinites.glb", "not a finite number"},
    {"glTF2/wrongTypes/badArray.gltf", "not of type"},
    {"glTF2/wrongTypes/badExtension.gltf", "not of type"},
    {"glTF2/wrongTypes/badNumber.gltf", "not of type"},
    {"glTF2/wrongTypes/badObject.gltf", "not of type"},
    {"glTF2/wrongTypes/badString.gltf", "not of type"},
    {"glTF2/wrongTypes/badUint.gltf", "not of type"},
    {"glTF2/SchemaFailures/sceneWrongType.gltf", "not of type"},
    {"glTF2/TestNoRootNode/NoScene.gltf", "No scene"},
    {"glTF2/TestNoRootNode/SceneWithoutNodes.gltf", "no meshes"},
    {"glTF2/RecursiveNodes/RecursiveNodes.gltf", "recursive"},
    {"glTF2/issue_3269/texcoord_crash.gltf", "TEXCOORD"},
    {"OBJ/testline.obj", "no triangles (18 lines"},
    {"OBJ/testpoints.obj", "no triangles (0 lines, 24 points"},
};

/// Expects a refusal: exit code 1, nothing on stdout, one line on stderr, nothing in Out's folder.
void ExpectRefused(const TRun& Run, const std::string& Says, const std::string& OutDir) {
    // Status 1 means the input was refused; wrong usage gives 2, and Run reports a crash as -1, so
    // a crash on a broken file can't pass for a refusal. The checks are all non-fatal, so one bad
    // case shows every way in which it differs.
    EXPECT_EQ(Run.Status, 1) << Run.Err;
    EXPECT_EQ(Run.Out, "");
    EXPECT_EQ(Run.Err.rfind("orvex-import: ", 0), 0u) << Run.Err;
    EXPECT_EQ(std::count(Run.Err.begin(), Run.Err.end(), '\n'), 1) << Run.Err;
    EXPECT_NE(Run.Err.find(Says), std::string::npos) << Run.Err;
    EXPECT_EQ(FilesIn(OutDir), std::vector<std::string>{}) << "written although refused";
}

TEST_F(ImportTest, BrokenFilesOfTheCorpusAreRefusedWithNothingWritten) {
    // All rows share one output folder on purpose: it has to stay empty throughout, and a file
    // left by one row is reported for that row and every later one.
    for (const TRefusal& r : CorpusRefusals) {
        SCOPED_TRACE(r.Path);
        ExpectRefused(Import(Quoted(Model(r.Path)) + " out/model.mxss"), r.Says, "out");
    }
}

// Damage Assimp repairs on its own: a material that does not exist, vertex arrays whose length
// does not fit their primitives, normals of zero length. The model converts, every normal a unit.
TEST_F(ImportTest, DamageAssimpRepairsConvertsWithUnitNormals) {
    const char* repaired[] = {"invalid/malformed2.obj", "glTF2/IncorrectVertexArrays/Cube.gltf",
                              "glTF2/BoxBadNormals-glTF-Binary/BoxBadNormals.glb"};
    // The engine has to be up before the loop because the output folder's name is taken from its
    // mesh count.
    StartEngine();
    for (const char* path : repaired) {
        SCOPED_TRACE(path);
        // The count grows with each mesh loaded below, so each model gets a folder of its own: r0
        // first, then r1 if the first model held a single mesh.
        const std::string out = "r" + std::to_string(Ase().Meshes.size());
        const TRun run = Import("--quiet " + Quoted(Model(path)) + " " + out + "/m.mxss");
        ASSERT_EQ(run.Status, 0) << run.Err;
        for (const TEntry& e : SceneEntries(out + "/m.mxss")) {
            const TMesh* m = LoadMesh(out + "/" + e.Mesh);
            ASSERT_NE(m, nullptr) << e.Mesh;
            for (const TVec3& n : m->Normals)
                ASSERT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0, 1e-5);
        }
    }
}

// Texture references a model should not make, and pictures the engine cannot decode: the texture
// is dropped and counted, the geometry converts; --strict refuses the model instead. Nothing
// outside the model's folder is read.
TEST_F(ImportTest, BadTextureReferencesDropTheTextureNotTheModel) {
    fs::create_directories("model");
    fs::create_directories("elsewhere");
    testing_support::WriteFile("elsewhere/secret.png",
                               testing_support::ReadFile(Model("glTF2/BoxTextured-glTF/CesiumLogoFlat.png")));
    fs::create_symlink(fs::absolute("elsewhere/secret.png"), "model/link.png");
    fs::create_symlink("../elsewhere", "model/away");
    testing_support::WriteFile("model/damaged.png",
                               std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, 'x'));
    // A TGA the engine refuses: colour-mapped run-length coding.
    testing_support::WriteFile("model/mapped.tga",
                               std::string("\0\1\x09\0\0\2\0\x18\0\0\0\0\1\0\1\0\x08\0", 18) +
                                   std::string(6, '\x7f') + std::string("\x80\0", 2));
    const std::string square = "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nusemtl m\nf 1/1 2/2 3/3\n";
    auto withTexture = [&](const std::string& name, const std::string& texture) {
        testing_support::WriteFile("model/" + name + ".mtl", "newmtl m\nKd 1 1 1\nmap_Kd " + texture + "\n");
        testing_support::WriteFile("model/" + name + ".obj", "mtllib " + name + ".mtl\n" + square);
        return "model/" + name + ".obj";
    };
    struct TCase {
        std::string Input, Says;
    } cases[] = {
        {withTexture("up", "../elsewhere/secret.png"), "leaves the model's folder"},
        {withTexture("deep", "a/../../elsewhere/secret.png"), "leaves the model's folder"},
        {withTexture("absolute", fs::absolute("elsewhere/secret.png").string()), "leaves the model's folder"},
        {withTexture("drive", "C:\\textures\\secret.png"), "leaves the model's folder"},
        {withTexture("link", "link.png"), "leaves the model's folder"},
        {withTexture("linkdir", "away/secret.png"), "leaves the model's folder"},
        {withTexture("damaged", "damaged.png"), "cannot be decoded"},
        {withTexture("mapped", "mapped.tga"), "cannot be decoded"},
    };
    StartEngine();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Input);
        const TRun run = Import(Quoted(c.Input) + " out/model.mxss");
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_NE(run.Out.find("1 triangle, 0 textures; dropped 0 lines, 0 points, 1 texture (texture "),
                  std::string::npos)
            << run.Out;
        EXPECT_NE(run.Out.find(c.Says), std::string::npos) << run.Out;
        const std::vector<TEntry> entries = SceneEntries("out/model.mxss");
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_FALSE(entries[0].HasTexture);
        EXPECT_NE(LoadMesh("out/" + entries[0].Mesh), nullptr);
        fs::remove_all("out");
        ExpectRefused(Import("--strict " + Quoted(c.Input) + " out/model.mxss"), c.Says, "out");
    }
    EXPECT_EQ(FilesIn("elsewhere"), std::vector<std::string>{"secret.png"});
}

// Hostile model content the tool itself checks: each is refused with its reason, nothing written.
TEST_F(ImportTest, HostileFilesAreRefusedWithNothingWritten) {
    fs::create_directories("model");
    testing_support::WriteFile("model/nan.obj", "v nan 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n");
    testing_support::WriteFile("model/inf.obj", "v 0 0 0\nv inf 0 0\nv 1 1 0\nf 1 2 3\n");
    testing_support::WriteFile("model/far.obj", "v 0 0 0\nv 1e12 0 0\nv 1 1 0\nf 1 2 3\n");
    {
        // Over the input limit; sparse, so it costs no disk.
        std::ofstream big("model/big.obj", std::ios::binary);
        big << "v 0 0 0\n";
        big.seekp(std::streamoff(import_limits::MaxInputBytes) + 1);
        big << "\n";
    }
    ExpectRefused(Import("model/missing.obj out/model.mxss"), "no such file", "out");
    for (const char* name : {"nan", "inf"}) {
        SCOPED_TRACE(name);
        ExpectRefused(Import("model/" + std::string(name) + ".obj out/model.mxss"), "not a finite number",
                      "out");
    }
    ExpectRefused(Import("model/far.obj out/model.mxss"), "beyond", "out");
    ExpectRefused(Import("model/big.obj out/model.mxss"), "larger than the limit", "out");
}

/// Files whose reading once crashed, hung or blew up Assimp 5.2.5, or made it read outside the
/// model's folder, each with the line its refusal gives. Made by MakeReaderCases in Folder.
struct TReaderCase {
    std::string File, Says;
};

std::vector<TReaderCase> MakeReaderCases(const std::string& Folder) {
    const std::string f = Folder + "/";
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 1 1 0\n";
    // An ASCII FBX whose Video element holds base64 tokens Assimp sizes and decodes differently.
    testing_support::WriteFile(f + "video.fbx", R"(; FBX 7.4.0 project file
FBXHeaderExtension:  {
	FBXHeaderVersion: 1003
	FBXVersion: 7400
}
Objects:  {
	Geometry: 10, "Geometry::", "Mesh" {
		Vertices: *9 {
			a: 0,0,0,1,0,0,1,1,0
		}
		PolygonVertexIndex: *3 {
			a: 0,1,-3
		}
	}
	Model: 20, "Model::m", "Mesh" {
	}
	Material: 30, "Material::mat", "" {
	}
	Texture: 40, "Texture::t", "" {
		FileName: "t.png"
		RelativeFilename: "t.png"
	}
	Video: 50, "Video::t", "Clip" {
		Type: "Clip"
		FileName: "t.png"
		RelativeFilename: "t.png"
		Content: "====", "QUFB"
	}
}
Connections:  {
	C: "OO",20,0
	C: "OO",10,20
	C: "OO",30,20
	C: "OP",40,30, "DiffuseColor"
	C: "OO",50,40
}
)");
    const std::string colladaHead = R"(<?xml version="1.0"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
<library_geometries><geometry id="g"><mesh>
<source id="s"><float_array id="a" count="9">0 0 0 1 0 0 1 1 0</float_array>
<technique_common><accessor source="#a" count="3" stride="3"><param name="X" type="float"/>
<param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
<vertices id="v"><input semantic="POSITION" source="#s"/></vertices>
<triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/>)";
    // A skin whose vertex weights name joints far past its one.
    testing_support::WriteFile(f + "skin.dae", colladaHead + R"(<p>0 1 2</p></triangles>
</mesh></geometry></library_geometries>
<library_controllers><controller id="c"><skin source="#g">
<bind_shape_matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</bind_shape_matrix>
<source id="j"><Name_array id="ja" count="1">b</Name_array><technique_common><accessor source="#ja" count="1" stride="1"><param name="JOINT" type="name"/></accessor></technique_common></source>
<source id="m"><float_array id="ma" count="16">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</float_array><technique_common><accessor source="#ma" count="1" stride="16"><param name="TRANSFORM" type="float4x4"/></accessor></technique_common></source>
<source id="w"><float_array id="wa" count="1">1</float_array><technique_common><accessor source="#wa" count="1" stride="1"><param name="WEIGHT" type="float"/></accessor></technique_common></source>
<joints><input semantic="JOINT" source="#j"/><input semantic="INV_BIND_MATRIX" source="#m"/></joints>
<vertex_weights count="3"><input semantic="JOINT" source="#j" offset="0"/><input semantic="WEIGHT" source="#w" offset="1"/>
<vcount>1 1 1</vcount><v>0 0 900000 0 2000000000 0</v></vertex_weights>
</skin></controller></library_controllers>
<library_visual_scenes><visual_scene id="vs"><node id="b" sid="b" type="JOINT"/><node><instance_controller url="#c"><skeleton>#b</skeleton></instance_controller></node></visual_scene></library_visual_scenes>
<scene><instance_visual_scene url="#vs"/></scene>
</COLLADA>
)");
    // A <p> list with a non-digit, which the reader fills with zeros until its memory runs out.
    testing_support::WriteFile(f + "digits.dae", colladaHead + R"(<p>0 1 x 2</p></triangles>
</mesh></geometry></library_geometries>
<library_visual_scenes><visual_scene id="vs"><node><instance_geometry url="#g"/></node></visual_scene></library_visual_scenes>
<scene><instance_visual_scene url="#vs"/></scene>
</COLLADA>
)");
    // A material library that starts with an 'a' statement, before any material.
    testing_support::WriteFile(f + "amtl.mtl", "a\nnewmtl m\nKd 1 1 1\n");
    testing_support::WriteFile(f + "amtl.obj", "mtllib amtl.mtl\n" + triangle + "usemtl m\nf 1 2 3\n");
    // A binary PLY whose header never ends, and the 33-byte header that loops for ever.
    std::string binary =
        "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\n"
        "property float y\nproperty float z\nelement face 1\nproperty list uchar int vertex_indices\n";
    for (int i = 0; i < 200; ++i)
        binary += char((i * 37 + 11) & 0xFF);
    testing_support::WriteFile(f + "noend.ply", binary);
    testing_support::WriteFile(f + "hang.ply", "ply\nformat ascii 1.0\nend_header_\n");
    // One face of 32,000 corners: ear clipping costs the square of that.
    std::string huge;
    for (int i = 0; i < 32000; ++i)
        huge += "v " + std::to_string(std::cos(i * 2 * M_PI / 32000)) + " " +
                std::to_string(std::sin(i * 2 * M_PI / 32000)) + " 0\n";
    huge += "f";
    for (int i = 1; i <= 32000; ++i)
        huge += " " + std::to_string(i);
    testing_support::WriteFile(f + "huge.obj", huge + "\n");
    // A glTF whose buffer lies beside the model's folder, and an OBJ whose material library does.
    testing_support::WriteFile(f + "outside.gltf",
                               R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],
        "nodes":[{"mesh":0}],"meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],
        "buffers":[{"uri":"../outside/secret.txt","byteLength":36}],
        "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36}],
        "accessors":[{"bufferView":0,"byteOffset":0,"componentType":5126,"count":3,"type":"VEC3",
                      "min":[-1e30,-1e30,-1e30],"max":[1e30,1e30,1e30]}]})");
    testing_support::WriteFile(f + "outside.obj", "mtllib ../outside/secret.txt\n" + triangle + "f 1 2 3\n");
    // glTF 1.0, whose reader reads past its buffers.
    testing_support::WriteFile(f + "old.gltf",
                               R"({"asset":{"version":"1.0"},"scene":"s","scenes":{"s":{"nodes":[]}}})");
    return {
        {"video.fbx", "refused: the FBX reader crashed"},
        {"skin.dae", "refused: the Collada reader crashed"},
        {"digits.dae", "refused: the Collada reader ran out of memory (256 MiB)"},
        {"amtl.obj", "refused: the OBJ reader crashed"},
        {"noend.ply", "refused: the PLY reader ran out of time (2 s)"},
        {"hang.ply", "refused: the PLY reader ran out of time (2 s)"},
        {"huge.obj", "a face has 32000 corners, more than the limit of 8192"},
        {"outside.gltf", "file ../outside/secret.txt leaves the model's folder"},
        {"outside.obj", "file ../outside/secret.txt leaves the model's folder"},
        {"old.gltf", "glTF 1.0 is not read"},
    };
}

/// Whether reading a file here moves its access time (not under noatime).
bool AccessTimesMove() {
    testing_support::WriteFile("atime_probe", "probe");
    const fs::path probe = "atime_probe";
    timespec old[2] = {{946684800, 0}, {UTIME_OMIT, 0}};
    if (::utimensat(AT_FDCWD, probe.c_str(), old, 0) != 0) return false;
    testing_support::ReadFile("atime_probe");
    struct stat st;
    return ::stat(probe.c_str(), &st) == 0 && st.st_atim.tv_sec != 946684800;
}

// The reader runs in a process of its own with limits and can open nothing outside the model's
// folder: each hostile file is refused with its one line and exit code 1 within the limits given
// (2 s of CPU, 6 s of wall time, 256 MiB), by no signal, with nothing written, and the sentinel
// beside the model's folder is never opened (its access time stays) and none of its bytes appear
// in anything written.
TEST_F(ImportTest, HostileReaderFilesAreRefusedInsideTheirLimits) {
    fs::create_directories("model");
    fs::create_directories("outside");
    const std::string secret = "SENTINEL-0123456789abcdefghijklmnopq";
    testing_support::WriteFile("outside/secret.txt", secret);
    const bool atimes = AccessTimesMove();
    timespec old[2] = {{946684800, 0}, {UTIME_OMIT, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, "outside/secret.txt", old, 0), 0);
    for (const TReaderCase& c : MakeReaderCases("model")) {
        SCOPED_TRACE(c.File);
        const auto start = std::chrono::steady_clock::now();
        const TRun run = Import("--time-limit 2 --memory-limit 256 model/" + c.File + " out/model.mxss");
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ExpectRefused(run, c.Says, "out");
        EXPECT_LT(seconds, 3 * 2 + 5.0) << "past the wall-clock deadline";
        EXPECT_EQ(run.Err.find(secret.substr(0, 12)), std::string::npos);
    }
    struct stat st;
    ASSERT_EQ(::stat("outside/secret.txt", &st), 0);
    if (atimes) {
        EXPECT_EQ(st.st_atim.tv_sec, 946684800) << "the file outside the model's folder was read";
    }
}

// The tool's temporary names are its own: a link planted at one is never written through, and the
// model is refused with nothing written; an output that is a folder says so.
TEST_F(ImportTest, OutputsAreMadeOnlyWhereNothingIs) {
    fs::create_directories("out");
    testing_support::WriteFile("victim.txt", "untouched");
    fs::create_symlink(fs::absolute("victim.txt"), "out/.model.mxss.part");
    const TRun planted = Import(Quoted(Model("OBJ/box.obj")) + " out/model.mxss");
    EXPECT_EQ(planted.Status, 1) << planted.Err;
    EXPECT_NE(planted.Err.find("something is in the way at out/.model.mxss.part"), std::string::npos)
        << planted.Err;
    EXPECT_EQ(testing_support::ReadFile("victim.txt"), "untouched");
    EXPECT_EQ(FilesIn("out"), std::vector<std::string>{".model.mxss.part"});
    EXPECT_TRUE(fs::is_symlink("out/.model.mxss.part"));

    fs::create_directories("folder/model.mxss");
    ExpectRefused(Import(Quoted(Model("OBJ/box.obj")) + " folder/model.mxss"), "a folder has that name",
                  "folder/model.mxss");
    EXPECT_EQ(FilesIn("folder"), std::vector<std::string>{"model.mxss"});
}

// ---- options -----------------------------------------------------------------------------------

TEST_F(ImportTest, HelpQuietAndBadUsage) {
    const TRun help = Import("--help");
    EXPECT_EQ(help.Status, 0);
    for (const char* option : {"--scale", "--up", "--single", "--strict", "--time-limit", "--memory-limit",
                               "--output-limit", "--quiet", "--memory-report", "--help"})
        EXPECT_NE(help.Out.find(option), std::string::npos) << option;

    const TRun quiet = Import("--quiet " + Quoted(Model("OBJ/box.obj")) + " q/box.mxss");
    EXPECT_EQ(quiet.Status, 0) << quiet.Err;
    EXPECT_EQ(quiet.Out + quiet.Err, "");
    EXPECT_EQ(SceneEntries("q/box.mxss").size(), 1u);

    const std::string box = Quoted(Model("OBJ/box.obj"));
    for (const std::string& args :
         {std::string(""), box, "--scale 0 " + box + " b/x.mxss", "--scale -1 " + box + " b/x.mxss",
          "--scale x " + box + " b/x.mxss", "--up w " + box + " b/x.mxss",
          "--frobnicate " + box + " b/x.mxss", box + " b/x.mxss extra", "--time-limit 0 " + box + " b/x.mxss",
          "--memory-limit -5 " + box + " b/x.mxss", "--output-limit 2x " + box + " b/x.mxss"}) {
        SCOPED_TRACE(args);
        const TRun run = Import(args);
        EXPECT_EQ(run.Status, 2);
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    }
    ExpectRefused(Import(box + " b/x.obj"), ".mxss", "b");
    EXPECT_FALSE(fs::exists("b"));
}

// --memory-report gives each process's own peak: the reader's holds the whole file it read, the
// tool's the model's corners as the reader sent them (positions and normals, 24 bytes a corner).
TEST_F(ImportTest, MemoryReportGivesEachProcesssPeak) {
    constexpr int32_t cells = 400, side = cells + 1;
    const int64_t triangles = int64_t(cells) * cells * 2;
    std::string ply = "ply\nformat binary_little_endian 1.0\nelement vertex " + std::to_string(side * side) +
                      "\nproperty float x\nproperty float y\nproperty float z\nproperty float nx\nproperty "
                      "float ny\nproperty float nz\nelement face " +
                      std::to_string(triangles) + "\nproperty list uchar int vertex_indices\nend_header\n";
    auto put = [&ply](const void* Bytes, size_t Size) { ply.append(static_cast<const char*>(Bytes), Size); };
    for (int32_t v = 0; v < side * side; ++v) {
        const float vertex[6] = {float(v % side), float(v / side), float(v % 7), 0, 0, 1};
        put(vertex, sizeof(vertex));
    }
    for (int32_t q = 0; q < cells * cells; ++q) {
        const int32_t a = q / cells * side + q % cells, b = a + 1, d = a + side, e = d + 1;
        for (const std::array<int32_t, 3>& t :
             {std::array<int32_t, 3>{a, b, e}, std::array<int32_t, 3>{a, e, d}}) {
            const uint8_t three = 3;
            put(&three, 1);
            put(t.data(), 12);
        }
    }
    testing_support::WriteFile("grid.ply", ply);
    const TRun run = Import("--quiet --memory-report grid.ply g/grid.mxss");
    ASSERT_EQ(run.Status, 0) << run.Err;
    long long tool = 0, reader = 0;
    ASSERT_EQ(std::sscanf(run.Out.c_str(),
                          "orvex-import: peak resident memory: tool %lld KiB, reader %lld KiB", &tool,
                          &reader),
              2)
        << run.Out;
    EXPECT_GE(reader * 1024, int64_t(ply.size()));
    EXPECT_GE(tool * 1024, triangles * 3 * 24);
}

// --scale multiplies, --up z keeps the file's axes where y-up turns (x, y, z) into (x, -z, y), and
// --single merges every part into one mesh with the same triangles.
TEST_F(ImportTest, ScaleUpAndSingle) {
    const std::string spider = Quoted(Model("OBJ/spider.obj"));
    const std::string engine = Quoted(Model("glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb"));
    ASSERT_EQ(Import("--quiet " + spider + " y/s.mxss").Status, 0);
    ASSERT_EQ(Import("--quiet --scale 2.5 " + spider + " s/s.mxss").Status, 0);
    ASSERT_EQ(Import("--quiet --up z " + spider + " z/s.mxss").Status, 0);
    const TRun single = Import("--single " + engine + " one/e.mxss");
    ASSERT_EQ(single.Status, 0) << single.Err;
    const TRun parts = Import(engine + " many/e.mxss");
    ASSERT_EQ(parts.Status, 0) << parts.Err;
    // Textures differ between the spider's parts, so it cannot be merged.
    ExpectRefused(Import("--single " + spider + " bad/s.mxss"), "more than one texture", "bad");

    StartEngine();
    const std::vector<TEntry> entries = SceneEntries("y/s.mxss");
    ASSERT_GT(entries.size(), 1u);
    for (const TEntry& e : entries) {
        SCOPED_TRACE(e.Mesh);
        // The names found in y/ also open the files in s/ and z/, so part names must not depend on
        // --scale or --up.
        const TMesh* y = LoadMesh("y/" + e.Mesh);
        const TMesh* s = LoadMesh("s/" + e.Mesh);
        const TMesh* z = LoadMesh("z/" + e.Mesh);
        ASSERT_TRUE(y && s && z);
        ASSERT_EQ(y->VertexCount, s->VertexCount);
        ASSERT_EQ(y->VertexCount, z->VertexCount);
        for (size_t i = 0; i < y->Vertices.size(); ++i) {
            const TVec3 a = y->Vertices[i], b = s->Vertices[i], c = z->Vertices[i];
            // The tolerance grows with the value, and the added 1 keeps it from vanishing near
            // zero. For a.x = 4 the scaled value is 10 and may differ by about 0.0011.
            ASSERT_NEAR(b.x, a.x * 2.5f, 1e-4f * (1 + std::fabs(b.x)));
            ASSERT_NEAR(b.y, a.y * 2.5f, 1e-4f * (1 + std::fabs(b.y)));
            ASSERT_NEAR(b.z, a.z * 2.5f, 1e-4f * (1 + std::fabs(b.z)));
            ASSERT_FLOAT_EQ(a.x, c.x);
            // For a file vertex (1, 2, 3) the y-up run stores a = (1, -3, 2) and the z-up run c =
            // (1, 2, 3), so a.y is -c.z and a.z is c.y.
            ASSERT_FLOAT_EQ(a.y, -c.z);
            ASSERT_FLOAT_EQ(a.z, c.y);
        }
    }

    const std::vector<TEntry> one = SceneEntries("one/e.mxss"), many = SceneEntries("many/e.mxss");
    ASSERT_EQ(one.size(), 1u);
    // The separate run must give several parts; otherwise one merged mesh would prove nothing
    // about --single.
    ASSERT_GT(many.size(), 1u);
    long long merged = 0, separate = 0;
    const TMesh* m = LoadMesh("one/" + one[0].Mesh);
    ASSERT_NE(m, nullptr);
    merged = m->FaceCount;
    for (const TEntry& e : many) {
        const TMesh* part = LoadMesh("many/" + e.Mesh);
        ASSERT_NE(part, nullptr);
        separate += part->FaceCount;
    }
    EXPECT_EQ(merged, separate);
}

// A scene of more mesh instances than the older limit of 4096 (one triangle placed by each of its
// nodes) converts, and the engine loads every mesh of it; past the limit it is refused.
TEST_F(ImportTest, ScenesOfManyMeshesConvertUpToTheLimit) {
    auto write = [](const std::string& Name, int Nodes) {
        std::string nodes, list;
        for (int i = 0; i < Nodes; ++i) {
            nodes +=
                std::string(i ? "," : "") + "{\"mesh\":0,\"translation\":[" + std::to_string(i) + ",0,0]}";
            list += std::string(i ? "," : "") + std::to_string(i);
        }
        testing_support::WriteFile(
            Name, "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[" + list +
                      "]}],\"nodes\":[" + nodes +
                      "],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0}}]}],"
                      "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":3,\"type\":\"VEC3\","
                      "\"min\":[0,0,0],\"max\":[1,1,0]}],\"bufferViews\":[{\"buffer\":0,\"byteLength\":36}],"
                      "\"buffers\":[{\"byteLength\":36,\"uri\":\"data:application/octet-stream;base64,"
                      "AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA\"}]}");
    };
    write("many.gltf", 4100);
    write("over.gltf", 65537);
    const TRun many = Import("--quiet many.gltf many/m.mxss");
    ASSERT_EQ(many.Status, 0) << many.Err;
    ExpectRefused(Import("over.gltf over/m.mxss"), "more than the limit of 65536 meshes", "over");

    ASSERT_EQ(SceneEntries("many/m.mxss").size(), 4100u);
    StartEngine();
    Log->SetFlush(false);
    const int32_t scene = TryLoadScene(&Ase(), "many\\m.mxss", {});
    ASSERT_GE(scene, 0);
    ASSERT_EQ(SceneMeshCount(&Ase(), scene), 4100);
    // Each mesh stands where its node put it: the last one 4099 along x.
    TBox box;
    TSphere sphere;
    ASSERT_TRUE(MeshBounds(&Ase(), SceneMesh(&Ase(), scene, 4099), box, sphere));
    EXPECT_FLOAT_EQ(box.Min.x, 4099);
    EXPECT_FLOAT_EQ(box.Max.x, 4100);
}

// Mesh names that do not fit a scene entry are shortened the same way every time, stay apart,
// and load; short names pass unchanged apart from characters a file name should not hold.
TEST_F(ImportTest, LongNamesAreShortenedDeterministically) {
    // 70 characters overflow the 64-byte name field, and the three names differ only after them.
    // Cutting them at the field's end would make all three equal, which the comparison of each
    // name with the earlier ones would catch.
    const std::string head(70, 'n');
    std::string obj;
    // Negative indices in OBJ count back from the latest vertex, so "-3 -2 -1" picks the three
    // vertices just written and every object gets the same face line.
    for (int i = 0; i < 3; ++i)
        obj += "o " + head + "_part" + std::to_string(i) + "\nv 0 0 " + std::to_string(i) + "\nv 1 0 " +
               std::to_string(i) + "\nv 1 1 " + std::to_string(i) + "\nf -3 -2 -1\n";
    obj += "o short/../name\nv 0 0 5\nv 1 0 5\nv 1 1 5\nf -3 -2 -1\n";
    testing_support::WriteFile("long.obj", obj);
    ASSERT_EQ(Import("--quiet long.obj a/long.mxss").Status, 0);
    ASSERT_EQ(Import("--quiet long.obj b/long.mxss").Status, 0);
    const std::vector<TEntry> a = SceneEntries("a/long.mxss"), b = SceneEntries("b/long.mxss");
    ASSERT_EQ(a.size(), 4u);
    ASSERT_EQ(b.size(), 4u);
    StartEngine();
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(a[i].Mesh);
        EXPECT_EQ(a[i].Mesh, b[i].Mesh);
        EXPECT_LE(a[i].Mesh.size(), 64u);
        EXPECT_EQ(a[i].Mesh.substr(a[i].Mesh.size() - 4), ".mxs");
        EXPECT_EQ(a[i].Mesh.find('/'), std::string::npos);
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(a[i].Mesh, a[j].Mesh);
        EXPECT_NE(LoadMesh("a/" + a[i].Mesh), nullptr);
    }
    // The '~' marks a shortened name. The fourth name fits, so it keeps its text and only has each
    // slash turned into '_'; its dots stay, being harmless without a slash.
    EXPECT_NE(a[0].Mesh.find('~'), std::string::npos);
    EXPECT_EQ(a[3].Mesh, "long_3_short_.._name.mxs");
}

// A node that mirrors its mesh (a negative scale) would turn its triangles inside out; the importer
// turns their winding back, so each still winds counter-clockwise around its normal.
TEST_F(ImportTest, MirroringNodeKeepsTrianglesFacingTheirNormals) {
    // Three positions followed by three normals, 18 floats in all. That makes the 72 bytes
    // declared for the buffer below, with the normals starting at byte 36.
    const float data[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    testing_support::WriteFile("tri.bin", std::string(reinterpret_cast<const char*>(data), sizeof(data)));
    for (const char* scale : {"1", "-1"}) {
        SCOPED_TRACE(scale);
        testing_support::WriteFile(
            "tri.gltf", std::string(R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],
            "nodes":[{"mesh":0,"scale":[)") +
                            scale + R"(,1,1]}],
            "meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":1}}]}],
            "buffers":[{"uri":"tri.bin","byteLength":72}],
            "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":72}],
            "accessors":[{"bufferView":0,"byteOffset":0,"componentType":5126,"count":3,"type":"VEC3",
                          "min":[0,0,0],"max":[1,1,0]},
                         {"bufferView":0,"byteOffset":36,"componentType":5126,"count":3,"type":"VEC3"}]})");
        const std::string out = std::string("m") + scale;
        const TRun run = Import("--quiet tri.gltf " + out + "/tri.mxss");
        ASSERT_EQ(run.Status, 0) << run.Err;
        // The engine is started once and kept for the second pass; LoadMesh copes with the mesh
        // already loaded, as it compares the count before and after.
        if (!Started) StartEngine();
        const std::vector<TEntry> entries = SceneEntries(out + "/tri.mxss");
        ASSERT_EQ(entries.size(), 1u);
        const TMesh* m = LoadMesh(out + "/" + entries[0].Mesh);
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->FaceCount, 1);
        // Positions are looked up through the face's indices, but normals are stored one per
        // corner, so Normals[0] belongs to the first corner of the first face.
        const TVec3 a = m->Vertices[size_t(m->Faces[0][0])], b = m->Vertices[size_t(m->Faces[0][1])],
                    c = m->Vertices[size_t(m->Faces[0][2])], n = m->Normals[0];
        const float d[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, e[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        const float cross[3] = {d[1] * e[2] - d[2] * e[1], d[2] * e[0] - d[0] * e[2],
                                d[0] * e[1] - d[1] * e[0]};
        // The glTF normal (0, 0, 1) is the file's -y after the turn, mirrored or not.
        EXPECT_NEAR(n.y, -1.0f, 1e-6f);
        // Unmirrored, the turned corners are (0,0,0), (1,0,0) and (0,0,1); the cross product is
        // (0,-1,0) and its product with the normal is 1. Mirrored, the second corner is (-1,0,0)
        // and the result would be -1 unless two corners had been swapped.
        EXPECT_GT(cross[0] * n.x + cross[1] * n.y + cross[2] * n.z, 0.0f);
    }
}

// ---- round trip ---------------------------------------------------------------------------------

struct TCorner {
    aiVector3D Position, Normal, Uv;
};

/// Assimp's own import of Path with the importer's post-processing, every triangle corner placed
/// by its node's transform (Assimp's matrices) and turned y-up to z-up, one list per mesh instance
/// in the importer's order (depth first, children in file order).
std::vector<std::vector<TCorner>> AssimpCorners(const std::string& Path) {
    // The importer owns the scene and frees it on return, so everything needed is copied into the
    // corner lists. Winding isn't changed for mirroring nodes here, so a model with such a node
    // would not match the converted mesh corner by corner.
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(Path, ImportPostProcess);
    std::vector<std::vector<TCorner>> parts;
    if (!scene) return parts;
    auto turn = [](aiVector3D v) { return aiVector3D(v.x, -v.z, v.y); };
    std::function<void(const aiNode*, aiMatrix4x4)> visit = [&](const aiNode* node, aiMatrix4x4 parent) {
        const aiMatrix4x4 global = parent * node->mTransformation;
        // Normals need the inverse transpose to stay perpendicular to their surface under uneven
        // scaling. With a scale of (2, 1, 1) the normal (1, 1, 0) becomes (0.5, 1, 0) before it is
        // brought back to unit length.
        aiMatrix3x3 normalMatrix(global);
        normalMatrix.Inverse().Transpose();
        for (unsigned i = 0; i < node->mNumMeshes; ++i) {
            const aiMesh* mesh = scene->mMeshes[node->mMeshes[i]];
            std::vector<TCorner> corners;
            for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
                if (mesh->mFaces[f].mNumIndices != 3) continue;
                for (unsigned k = 0; k < 3; ++k) {
                    const unsigned v = mesh->mFaces[f].mIndices[k];
                    TCorner c;
                    c.Position = turn(global * mesh->mVertices[v]);
                    c.Normal = turn((normalMatrix * mesh->mNormals[v]).Normalize());
                    // A mesh without texture coordinates leaves Uv at zero. The round trip
                    // compares these only for textured meshes.
                    if (mesh->mTextureCoords[0]) c.Uv = mesh->mTextureCoords[0][v];
                    corners.push_back(c);
                }
            }
            // A mesh holding only lines or points adds no list, just as it gets no entry in the
            // scene. An empty list here would put every later part out of step with the entries.
            if (!corners.empty()) parts.push_back(corners);
        }
        for (unsigned i = 0; i < node->mNumChildren; ++i)
            visit(node->mChildren[i], global);
    };
    visit(scene->mRootNode, aiMatrix4x4());
    return parts;
}

TEST_F(ImportTest, ConvertedMeshesHoldTheSourcesCorners) {
    const char* models[] = {"glTF2/BoxTextured-glTF/BoxTextured.gltf",
                            "Collada/duck.dae",
                            "OBJ/spider.obj",
                            "3DS/fels.3ds",
                            "FBX/embedded_ascii/box.FBX",
                            "PLY/Wuson.ply"};
    StartEngine();
    int out = 0;
    for (const char* model : models) {
        SCOPED_TRACE(model);
        const std::string dir = "rt" + std::to_string(out++);
        ASSERT_EQ(Import("--quiet " + Quoted(Model(model)) + " " + dir + "/m.mxss").Status, 0);
        const std::vector<std::vector<TCorner>> source = AssimpCorners(Model(model));
        const std::vector<TEntry> entries = SceneEntries(dir + "/m.mxss");
        // Parts are matched by position alone, so the counts have to agree before the loop indexes
        // source with p.
        ASSERT_EQ(entries.size(), source.size());
        for (size_t p = 0; p < entries.size(); ++p) {
            SCOPED_TRACE(entries[p].Mesh);
            const TMesh* m = LoadMesh(dir + "/" + entries[p].Mesh);
            ASSERT_NE(m, nullptr);
            const std::vector<TCorner>& corners = source[p];
            ASSERT_EQ(size_t(m->FaceCount) * 3, corners.size());
            float extent = 1;
            for (const TCorner& c : corners)
                extent = std::max(
                    {extent, std::fabs(c.Position.x), std::fabs(c.Position.y), std::fabs(c.Position.z)});
            // Float error grows with the size of the coordinates, so the allowance does too: a
            // mesh reaching 100 units may be off by 0.0004. As extent starts at 1, small models
            // never get less than 4e-6.
            const float near = extent * 4e-6f;
            for (size_t f = 0; f < size_t(m->FaceCount); ++f)
                for (size_t k = 0; k < 3; ++k) {
                    // Corner lists run face by face, so corner 1 of face 2 is entry 7. Normals use
                    // the same numbering, while positions and texture coordinates go through the
                    // index tables of the face.
                    const TCorner& c = corners[f * 3 + k];
                    const TVec3& v = m->Vertices[size_t(m->Faces[f][k])];
                    const TVec3& n = m->Normals[f * 3 + k];
                    ASSERT_NEAR(v.x, c.Position.x, near) << "corner " << f * 3 + k;
                    ASSERT_NEAR(v.y, c.Position.y, near) << "corner " << f * 3 + k;
                    ASSERT_NEAR(v.z, c.Position.z, near) << "corner " << f * 3 + k;
                    ASSERT_NEAR(n.x, c.Normal.x, 1e-5f) << "corner " << f * 3 + k;
                    ASSERT_NEAR(n.y, c.Normal.y, 1e-5f) << "corner " << f * 3 + k;
                    ASSERT_NEAR(n.z, c.Normal.z, 1e-5f) << "corner " << f * 3 + k;
                    // Texture coordinates are read only when the mesh has a texture, since
                    // TexFaces and TexVerts are not checked for an untextured one. V is compared
                    // as Assimp gives it, so any flip has to be part of ImportPostProcess.
                    if (!m->HasTexture) continue;
                    const TVec2& t = m->TexVerts[size_t(m->TexFaces[f][k])];
                    ASSERT_FLOAT_EQ(t.x, c.Uv.x) << "corner " << f * 3 + k;
                    ASSERT_FLOAT_EQ(t.y, c.Uv.y) << "corner " << f * 3 + k;
                }
        }
    }
}

} // namespace
