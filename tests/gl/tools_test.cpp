// The installed content tools, run as programs from the build folder, and what they write read
// by the engine in a real context: orvex-font's .fon drawn by ID2D at the asked size,
// orvex-guiskin's skin and font pair drawn by the GUI window, orvex-sky's faces shown by the sky
// box each on its own side. Without options the GUI and sky tools write the game's own bytes.
// Bad input: a non-zero exit, one line on standard error, nothing written.
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gl_support.h"
#include "image.h"
#include "scene/d2d.h"
#include "scene/win.h"
#include "orvex/text.h"

using namespace testing_support;

namespace {

namespace fs = std::filesystem;

const char* const DejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string BuildDir() {
    std::error_code error;
    return fs::read_symlink("/proc/self/exe", error).parent_path().string();
}

struct TRun {
    int Status = -1;
    std::string Errors; ///< standard error
};

// Runs a tool of the build folder in the working folder with Args, each quoted for the shell.
TRun RunTool(const std::string& Tool, const std::vector<std::string>& Args) {
    std::string command = "'" + BuildDir() + "/" + Tool + "'";
    for (const std::string& arg : Args)
        command += " '" + arg + "'";
    command += " >tool.out 2>tool.err";
    TRun run;
    const int status = std::system(command.c_str());
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Errors = ReadFile("tool.err");
    return run;
}

// A refusal: a non-zero exit and one line on standard error that names the tool and says Says.
void ExpectRefused(const TRun& Run, const std::string& Tool, const std::string& Says,
                   const std::string& Case) {
    EXPECT_NE(Run.Status, 0) << Case;
    EXPECT_EQ(Run.Errors.rfind(Tool + ": ", 0), 0u) << Case << ": " << Run.Errors;
    EXPECT_NE(Run.Errors.find(Says), std::string::npos) << Case << ": " << Run.Errors;
    EXPECT_EQ(std::count(Run.Errors.begin(), Run.Errors.end(), '\n'), 1) << Case << ": " << Run.Errors;
}

class ToolsTest : public GLTest {
protected:
    void SetUp() override {
        if (!fs::exists(BuildDir() + "/orvex-font")) GTEST_SKIP() << "this build has no content tools";
        ASSERT_TRUE(fs::exists(DejaVu)) << "fonts-dejavu-core is missing";
        GLTest::SetUp();
        if (HasFatalFailure()) return;
        OpenWindow(320, 240);
        if (HasFatalFailure()) return;
        OGL->Set2D();
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    /// Window pixels (y from the top) of the rectangle as RGB triples, rows from the top.
    std::vector<uint8_t> Region(int32_t X, int32_t Y, int32_t W, int32_t H) const {
        std::vector<uint8_t> rgb(size_t(W) * size_t(H) * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(X, Wnd->Height() - Y - H, W, H, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        std::vector<uint8_t> down(rgb.size());
        for (int32_t row = 0; row < H; ++row)
            std::copy_n(&rgb[size_t(H - 1 - row) * size_t(W) * 3], size_t(W) * 3,
                        &down[size_t(row) * size_t(W) * 3]);
        return down;
    }
    /// Rows of the rectangle that hold a pixel brighter than black: first and last, -1 when none.
    std::pair<int, int> LitRows(int32_t X, int32_t Y, int32_t W, int32_t H) const {
        const std::vector<uint8_t> rgb = Region(X, Y, W, H);
        int first = -1, last = -1;
        for (int row = 0; row < H; ++row)
            for (int col = 0; col < W * 3; ++col)
                if (rgb[size_t(row) * size_t(W) * 3 + size_t(col)] > 64) {
                    if (first < 0) first = row;
                    last = row;
                    break;
                }
        return {first, last};
    }
    /// Pixels of the rectangle whose channels sum to less than Below.
    int Dark(int32_t X, int32_t Y, int32_t W, int32_t H, int Below) const {
        const std::vector<uint8_t> rgb = Region(X, Y, W, H);
        int dark = 0;
        for (size_t i = 0; i < rgb.size(); i += 3)
            dark += rgb[i] + rgb[i + 1] + rgb[i + 2] < Below;
        return dark;
    }
    bool Logged(const std::string& Text) const {
        for (const std::string& line : LogLines())
            if (line.find(Text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(ToolsTest, FontToolWritesAFontThatTheEngineDrawsAtTheAskedSize) {
    int heights[2] = {};
    const int sizes[2] = {12, 24};
    for (int i = 0; i < 2; ++i) {
        const std::string file = "font" + std::to_string(sizes[i]) + ".fon";
        const TRun run = RunTool("orvex-font", {DejaVu, std::to_string(sizes[i]), file});
        ASSERT_EQ(run.Status, 0) << run.Errors;
        EXPECT_EQ(run.Errors, "");
        const int32_t font = D2D->FontLoad(file.c_str());
        ASSERT_TRUE(static_cast<TD2D*>(D2D.Get())->Fonts.at(size_t(font)).Loaded) << file;
        glClear(GL_COLOR_BUFFER_BIT);
        D2D->TextOut(font, 10, 20, "HHHH", 0xFFFFFF, 255, 1.0, 1);
        const auto [first, last] = LitRows(0, 0, 320, 120);
        ASSERT_GE(first, 0) << file << " drew nothing";
        heights[i] = last - first + 1;
    }
    // A capital is about seven tenths of the em.
    EXPECT_NEAR(heights[0], 9, 2);
    EXPECT_NEAR(double(heights[1]) / heights[0], 2.0, 0.3);
}

TEST_F(ToolsTest, FontToolRefusesWhatIsNoScalableFontAndSizesOutOfRange) {
    WriteFile("notes.txt", "not a font\n");
    const std::string bitmapFont = std::string(ORVEX_TEST_FIXTURES) + "/fonts/testmono.bdf";
    struct Case {
        const char* Name;
        std::vector<std::string> Args;
        const char* Says;
    };
    const Case cases[] = {
        {"missing file", {"missing.ttf", "20", "out.fon"}, "cannot read"},
        {"text file", {"notes.txt", "20", "out.fon"}, "cannot read"},
        {"bitmap font", {bitmapFont, "20", "out.fon"}, "no scalable outlines"},
        {"size too small", {DejaVu, "5", "out.fon"}, "bad size"},
        {"size too large", {DejaVu, "65", "out.fon"}, "bad size"},
        {"size with a unit", {DejaVu, "12px", "out.fon"}, "bad size"},
    };
    for (const Case& c : cases) {
        ExpectRefused(RunTool("orvex-font", c.Args), "orvex-font", c.Says, c.Name);
        EXPECT_FALSE(fs::exists("out.fon")) << c.Name;
    }
    ExpectRefused(RunTool("orvex-font", {DejaVu, "20", "/proc/out.fon"}), "orvex-font", "cannot write",
                  "unwritable place");
}

TEST_F(ToolsTest, GuiSkinToolWritesASkinAndFontPairThatTheWindowDraws) {
    const TRun run = RunTool("orvex-guiskin", {"--font", DejaVu, "--size", "12", "Data"});
    ASSERT_EQ(run.Status, 0) << run.Errors;
    GuiWin->Init("Data\\Gui\\skin.tga", 20, 20, 240, 160);
    GuiWin->LoadFont();
    GuiWin->AddText(10, 40, "WWWWWWWW");
    GuiWin->Draw();
    EXPECT_TRUE(Logged("\tData\\Gui\\skin.tga"));
    EXPECT_TRUE(Logged("\tData\\font.tga"));
    EXPECT_FALSE(Logged("Error Loading"));
    EXPECT_NE(static_cast<TGuiWin*>(GuiWin.Get())->FirstList, 0u) << "font.fnt was not taken";

    // The title bar's blue, the text's dark ink on the light client area, and none where no text is.
    const std::vector<uint8_t> title = Region(140, 32, 1, 1);
    EXPECT_GT(title[2], title[0] + 40) << int(title[0]) << " " << int(title[1]) << " " << int(title[2]);
    EXPECT_GT(Dark(30, 60, 120, 16, 200), 60);
    EXPECT_EQ(Dark(30, 100, 120, 16, 200), 0);
}

TEST_F(ToolsTest, GuiSkinAndSkyToolsWithoutOptionsWriteTheGamesOwnFiles) {
    const std::string data = BuildDir() + "/Data";
    if (!fs::exists(data + "/font.fnt")) GTEST_SKIP() << "this build has no Data folder";
    ASSERT_EQ(RunTool("orvex-guiskin", {"out"}).Status, 0);
    for (const char* file : {"Gui/skin.tga", "font.fnt", "font.tga"})
        EXPECT_TRUE(ReadFile(std::string("out/") + file) == ReadFile(data + "/" + file))
            << file << " differs";
    ASSERT_EQ(RunTool("orvex-sky", {"sky"}).Status, 0);
    for (const char* face : {"back", "front", "down", "up", "left", "rigth"})
        EXPECT_EQ(ReadFile(std::string("sky/1_") + face + ".jpg"),
                  ReadFile(data + "/Textures/1_" + face + ".jpg"))
            << face;
}

TEST_F(ToolsTest, GuiSkinToolRefusesBadFontsAndSizesWritingNothing) {
    WriteFile("notes.txt", "not a font\n");
    struct Case {
        const char* Name;
        std::vector<std::string> Args;
        const char* Says;
    };
    const Case cases[] = {
        {"missing font", {"--font", "missing.ttf", "Data"}, "cannot read"},
        {"text as font", {"--font", "notes.txt", "Data"}, "cannot read"},
        {"size above the cell", {"--size", "17", "Data"}, "bad size"},
        {"size too small", {"--size", "5", "Data"}, "bad size"},
    };
    for (const Case& c : cases) {
        ExpectRefused(RunTool("orvex-guiskin", c.Args), "orvex-guiskin", c.Says, c.Name);
        EXPECT_FALSE(fs::exists("Data")) << c.Name;
    }
}

// Six faces of one flat colour each, as the sky tool takes them: three JPEG, three PNG.
const char* const FaceFiles[6] = {"b.jpg", "f.jpg", "d.jpg", "u.png", "l.png", "r.png"};
const TColor FaceColours[6] = {Rgb(220, 40, 40),  Rgb(40, 200, 40),  Rgb(40, 40, 220),
                               Rgb(230, 230, 40), Rgb(40, 210, 210), Rgb(210, 40, 210)};

void WriteFaces(int Side) {
    for (int face = 0; face < 6; ++face) {
        const TImage image(Side, Side, FaceColours[face]);
        const TBytes bytes = face < 3 ? EncodeJpeg(image, 95) : EncodePng(image);
        WriteFile(FaceFiles[face], std::string(bytes.begin(), bytes.end()));
    }
}

std::vector<std::string> FaceArgs(const std::string& Folder) {
    std::vector<std::string> args = {"--prefix", "t_", "--faces"};
    args.insert(args.end(), std::begin(FaceFiles), std::end(FaceFiles));
    args.push_back(Folder);
    return args;
}

TEST_F(ToolsTest, SkyToolFacesShowOnTheirOwnSidesOfTheSkyBox) {
    WriteFaces(32);
    const TRun run = RunTool("orvex-sky", FaceArgs("Data/Textures"));
    ASSERT_EQ(run.Status, 0) << run.Errors;
    EXPECT_TRUE(ReadFile("Data/Textures/t_back.jpg") == ReadFile("b.jpg"))
        << "a JPEG face is not copied unchanged";
    D3D->SkyLoad("t_");
    for (const char* face : {"back", "front", "down", "up", "left", "rigth"})
        EXPECT_TRUE(Logged(std::string("\tData\\Textures\\t_") + face + ".jpg")) << face;
    EXPECT_FALSE(Logged("Error Loading"));

    // The camera at the sky box's centre, (17, -10, 0) until the fly camera moves, turned to look
    // along -z (yaw 0), +z, -y (pitch 90), +y, -x and +x.
    struct View {
        float Yaw, Pitch;
        int Face;
    };
    const View views[] = {{0, 0, 0}, {180, 0, 1}, {0, 90, 2}, {0, -90, 3}, {-90, 0, 4}, {90, 0, 5}};
    for (const View& v : views) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        OGL->Set3D(60, 0.1f, 1000);
        glRotatef(v.Pitch, 1, 0, 0);
        glRotatef(v.Yaw, 0, 1, 0);
        glTranslatef(-17, 10, 0);
        D3D->SkyRender();
        const std::vector<uint8_t> centre = Region(160, 120, 1, 1);
        const TColor& want = FaceColours[v.Face];
        EXPECT_NEAR(centre[0], want.R * 255, 16) << FaceFiles[v.Face];
        EXPECT_NEAR(centre[1], want.G * 255, 16) << FaceFiles[v.Face];
        EXPECT_NEAR(centre[2], want.B * 255, 16) << FaceFiles[v.Face];
    }
}

TEST_F(ToolsTest, SkyToolRefusesBadPicturesAndOptionsWritingNothing) {
    struct Case {
        const char* Name;
        const char* Face;              ///< the face file replaced, or null
        std::string Bytes;             ///< its new content
        std::vector<std::string> Args; ///< empty: the six faces
        const char* Says;
    };
    WriteFaces(32);
    const std::string jpeg = ReadFile("b.jpg");
    const TBytes wide = EncodePng(TImage(32, 16, Rgb(9, 9, 9)));
    const TBytes larger = EncodePng(TImage(64, 64, Rgb(9, 9, 9)));
    const Case cases[] = {
        {"missing face", nullptr, "", {}, "cannot read"},
        {"text as a face", "u.png", "not a picture\n", {}, "neither a JPEG nor a PNG"},
        {"JPEG cut short", "b.jpg", jpeg.substr(0, jpeg.size() / 2), {}, "damaged JPEG"},
        {"face not square", "l.png", std::string(wide.begin(), wide.end()), {}, "square"},
        {"faces of two sizes", "r.png", std::string(larger.begin(), larger.end()), {}, "one size"},
        {"size too small", nullptr, "", {"--size", "8", "Data/Textures"}, "bad size"},
        {"prefix with a folder", nullptr, "", {"--prefix", "a/b", "Data/Textures"}, "bad prefix"},
    };
    for (const Case& c : cases) {
        WriteFaces(32);
        if (c.Face) WriteFile(c.Face, c.Bytes);
        if (std::string(c.Name) == "missing face") fs::remove("d.jpg");
        ExpectRefused(RunTool("orvex-sky", c.Args.empty() ? FaceArgs("Data/Textures") : c.Args), "orvex-sky",
                      c.Says, c.Name);
        EXPECT_FALSE(fs::exists("Data/Textures")) << c.Name;
    }
}

} // namespace

TEST_F(ToolsTest, FontToolWritesAUnicodeFontThatDrawsItsRangesWithoutTheTrueTypeFile) {
    // Latin, Latin-1, Latin Extended-A, Greek and Cyrillic: what "Grüße, Ελληνικά, Русский,
    // Polski: żółć" needs.
    const TRun run =
        RunTool("orvex-font", {"--unicode", "20-7E,A0-17F,370-3FF,400-4FF", DejaVu, "18", "eu.ufn"});
    ASSERT_EQ(run.Status, 0) << run.Errors;
    const int32_t font = TextFontLoad(D2D.Get(), "eu.ufn");
    ASSERT_GE(font, 0);
    const char* const text = "Gr\xC3\xBC\xC3\x9F"
                             "e, \xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA"
                             "\xCE\xAC, \xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9, Polski: "
                             "\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87";
    EXPECT_EQ(TextMissing(D2D.Get(), font, text), 0);
    // A character outside the ranges is the font's own U+FFFD.
    EXPECT_EQ(TextMissing(D2D.Get(), font, "\xE4\xB8\xAD"), 1);
    // As wide as the same text from the TrueType file at the same size, give or take rounding, and
    // kerned as it is.
    const int32_t ttf = TextFontCreate(D2D.Get(), DejaVu, 18);
    const int32_t wide = TextMeasure(D2D.Get(), font, text, 0).Width;
    EXPECT_NEAR(wide, TextMeasure(D2D.Get(), ttf, text, 0).Width, 12);
    EXPECT_LT(TextMeasure(D2D.Get(), font, "AV", 0).Width,
              TextMeasure(D2D.Get(), font, "A", 0).Width + TextMeasure(D2D.Get(), font, "V", 0).Width);
    TextDraw(D2D.Get(), font, 2, 100, text, 0xFFFFFF, 255);
    int32_t lit = 0;
    for (int32_t x = 2; x < 320; ++x)
        for (int32_t y = 100; y < 124; ++y)
            lit += Pixel(x, y)[0] > 60;
    EXPECT_GT(lit, 200);

    const char* const ranges[] = {"", "7E-20", "110000", "xyz", "20-", "41,,42"};
    for (const char* bad : ranges)
        ExpectRefused(RunTool("orvex-font", {"--unicode", bad, DejaVu, "18", "bad.ufn"}), "orvex-font", "",
                      bad);
    ExpectRefused(RunTool("orvex-font", {"--unicode", "4E00-4E10", DejaVu, "18", "bad.ufn"}), "orvex-font",
                  "none of the code points", "ideographs from a Latin font");
}
