// vxcontent: writes the game's whole Data folder (textures, sky cube, buttons, font, models,
// levels, click sound and music, and the GUI skin and font, terrain heightmap, sound and music of
// the example programs) from code and the level texts, and on request the contact sheet. Every
// random choice is a fixed seed, so two runs write the same bytes. Depends on every other unit of
// tools/.
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "buttons.h"
#include "glyphs.h"
#include "gui.h"
#include "image.h"
#include "levels.h"
#include "models.h"
#include "sheet.h"
#include "sky.h"
#include "sounds.h"
#include "terrain.h"
#include "textures.h"
#include "wav.h"

#ifndef VXCONTENT_LEVELS
// Used when the build defines no folder of its own. The path is relative, so it depends on the
// working directory; --levels replaces it at run time.
#define VXCONTENT_LEVELS "content/levels"
#endif

namespace {

constexpr int JpegQuality = 90;
constexpr int SkySize = 512;
constexpr int HudPixels = 14;     // the heads-up lines are 20 pixels apart
constexpr int LabelPixels = 30;   // capitals about 22 of the button's 64 rows
constexpr int GuiTextPixels = 12; // the GUI window's glyph cells are 16 pixels high

const char* const Usage = "usage: vxcontent [--levels DIR] [--sheet FILE.png] OUTDIR\n"
                          "       vxcontent --level [--arcade] LEVEL.txt OUT.txtx\n";

// Binary mode keeps the bytes as they are on disk, with no line-end translation. An empty file
// gives an empty string; one that cannot be opened throws, which main turns into exit code 1.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The level file is just the cells in their stored order, one element each, with no header.
TBytes LevelBytes(const TLevelCells& cells) { return TBytes(cells.begin(), cells.end()); }

// File is the stem of two pictures: "new" gives Button/new.bmp and Button/new_on.bmp.
struct TButtonSpec {
    const char* File;
    std::u32string Label;
};

// Makes each piece once, writes it, and keeps what the contact sheet shows in one TSheetContent.
// An exception from any step leaves the files written before it in place.
void Generate(const std::string& levelDir, const std::string& outDir, const std::string& sheetPath) {
    const std::string data = outDir + "/Data/";
    TSheetContent sheet;

    // The sheet keeps the images as made, so it shows them before any JPEG loss.
    sheet.Brick = MakeBrick();
    sheet.Clay = MakeClay();
    sheet.Frame = MakeFrameBrick();
    sheet.Ground = MakeGround();
    sheet.Gold = MakeGoldBars();
    WriteIfChanged(data + "Textures/Brick01.jpg", EncodeJpeg(sheet.Brick, JpegQuality));
    WriteIfChanged(data + "Textures/Clay.jpg", EncodeJpeg(sheet.Clay, JpegQuality));
    WriteIfChanged(data + "Textures/brick03.jpg", EncodeJpeg(sheet.Frame, JpegQuality));
    WriteIfChanged(data + "Textures/ground1.jpg", EncodeJpeg(sheet.Ground, JpegQuality));
    WriteIfChanged(data + "Mesh/sunduk1/Gold Bar.bmp", EncodeBmp(sheet.Gold));
    sheet.Textures = {{"Brick01.jpg", sheet.Brick},
                      {"Clay.jpg", sheet.Clay},
                      {"brick03.jpg", sheet.Frame},
                      {"ground1.jpg", sheet.Ground},
                      {"Gold Bar.bmp", sheet.Gold}};

    sheet.SkyFaces = MakeSkyFaces(SkySize);
    WriteSkyFaces(data + "Textures", "1_", sheet.SkyFaces, JpegQuality);

    TFontFace face("DejaVu Sans:bold");
    // MakeButton is given no size, so the face must have its label size before the loop starts.
    face.SetPixelSize(LabelPixels);
    const TButtonSpec buttons[] = {{"new", U"NEW GAME"},
                                   {"load", U"LOAD GAME"},
                                   {"save", U"SAVE GAME"},
                                   {"options", U"OPTIONS"},
                                   {"exit", U"EXIT"}};
    for (const TButtonSpec& b : buttons) {
        TImage normal = MakeButton(face, b.Label, false), on = MakeButton(face, b.Label, true);
        WriteIfChanged(data + "Button/" + b.File + ".bmp", EncodeBmp(normal));
        WriteIfChanged(data + "Button/" + b.File + "_on.bmp", EncodeBmp(on));
        // The moves come after both files are encoded, because they leave the two images without
        // their contents.
        sheet.Buttons.emplace_back(std::move(normal), std::move(on));
    }

    // The same bold face serves the heads-up font; its size goes in as an argument.
    sheet.Font = MakeBitmapFont(face, HudPixels);
    WriteIfChanged(data + "Fonts/bb.fon", EncodeFon(sheet.Font));

    sheet.Ladder = MakeLadder();
    sheet.Rope = MakeRope();
    sheet.Chest = MakeChest();
    sheet.Hero = MakeHero();
    WriteIfChanged(data + "Mesh/lest/Plane.mxs",
                   EncodeMxs(sheet.Ladder.Mesh, sheet.Ladder.Kind, sheet.Ladder.Material));
    WriteIfChanged(data + "Mesh/kanat/kanat.mxs",
                   EncodeMxs(sheet.Rope.Mesh, sheet.Rope.Kind, sheet.Rope.Material));
    WriteIfChanged(data + "Mesh/sunduk1/box.mxs",
                   EncodeMxs(sheet.Chest.Mesh, sheet.Chest.Kind, sheet.Chest.Material));
    WriteIfChanged(data + "Mesh/chel/chel.mxs",
                   EncodeMxs(sheet.Hero.Mesh, sheet.Hero.Kind, sheet.Hero.Material));

    // l0 is the menu's scene and l1 the walk's level; a1 to a3 are played under the arcade rules,
    // which they are checked against.
    for (const char* level : {"l0", "l1", "a1", "a2", "a3"}) {
        // With the default folder the first source is content/levels/l0.txt.
        const std::string source = levelDir + "/" + level + ".txt";
        std::vector<std::string> warnings;
        TLevelCells cells = ParseLevel(ReadText(source), source, warnings);
        // The first letter of the name picks the rules, so a new level's name decides whether it
        // is checked. The check stands ahead of the write: a level that makes it throw is not
        // written.
        if (level[0] == 'a') CheckArcadeLevel(cells, source);
        // Warnings go to stderr and do not stop the run; the level is still written.
        for (const std::string& warning : warnings)
            std::fprintf(stderr, "warning: %s\n", warning.c_str());
        WriteIfChanged(data + "Levels/" + level + ".txtx", LevelBytes(cells));
        // Only the l levels go on the sheet; a1 to a3 are written but not shown there.
        if (level[0] == 'l') sheet.Levels.emplace_back(std::string(level) + ".txt", cells);
    }

    TFontFace guiFace("DejaVu Sans");
    // Takes the Data folder without the closing slash that the data prefix carries.
    WriteGuiContent(outDir + "/Data", guiFace, GuiTextPixels);
    WriteIfChanged(data + "Maps/hills.raw", MakeHeightmap());
    // All four sounds are written with one channel at the same SoundRate.
    WriteIfChanged(data + "Sounds/chime.wav", EncodeWav(MakeChime(), 1, SoundRate));
    WriteIfChanged(data + "Music/loop.wav", EncodeWav(MakeMusicLoop(), 1, SoundRate));
    WriteIfChanged(data + "Sounds/click.wav", EncodeWav(MakeClick(), 1, SoundRate));
    WriteIfChanged(data + "Music/vexmire.wav", EncodeWav(MakeGameMusic(), 1, SoundRate));

    // Comes last because it needs every part of the sheet filled in. The path is used as given,
    // not placed under outDir.
    if (!sheetPath.empty()) WriteIfChanged(sheetPath, EncodePng(MakeContactSheet(sheet)));
}

} // namespace

// Runs in one of two modes: --level converts a single level text, anything else generates the
// whole folder. Exit codes are 0 for success, 1 for an exception and 2 for a wrong command line.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        // The switch counts only as the first argument; further along it is refused like any
        // unknown option.
        if (!args.empty() && args[0] == "--level") {
            // The count includes --level itself: "--level --arcade a1.txt a1.txtx" is 4 arguments,
            // the plain form 3. Four arguments without --arcade in second place get the usage
            // text.
            const bool arcade = args.size() == 4 && args[1] == "--arcade";
            if (args.size() != (arcade ? 4u : 3u)) {
                std::fputs(Usage, stderr);
                return 2;
            }
            // The source sits one place later when --arcade is present; the output is the last
            // argument in both forms.
            const std::string& source = args[arcade ? 2 : 1];
            std::vector<std::string> warnings;
            const TLevelCells cells = ParseLevel(ReadText(source), source, warnings);
            if (arcade) CheckArcadeLevel(cells, source);
            WriteIfChanged(args.back(), LevelBytes(cells));
            for (const std::string& warning : warnings)
                std::fprintf(stderr, "warning: %s\n", warning.c_str());
            return 0;
        }
        std::string levelDir = VXCONTENT_LEVELS, sheetPath, outDir;
        // Options and OUTDIR may come in any order, and a repeated option keeps its last value. An
        // option that ends the line without a value falls through to the usage text, as does a
        // second folder.
        for (size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "--levels" && i + 1 < args.size()) {
                levelDir = args[++i];
            } else if (args[i] == "--sheet" && i + 1 < args.size()) {
                sheetPath = args[++i];
            } else if (outDir.empty() && args[i].rfind("--", 0) != 0) {
                outDir = args[i];
            } else {
                std::fputs(Usage, stderr);
                return 2;
            }
        }
        // Reached with no folder when the arguments are missing or are only options; nothing has
        // been written yet.
        if (outDir.empty()) {
            std::fputs(Usage, stderr);
            return 2;
        }
        Generate(levelDir, outDir, sheetPath);
        return 0;
    } catch (const std::exception& e) {
        // Failures from ReadText and from the steps of either mode end here as one line on stderr.
        std::fprintf(stderr, "vxcontent: %s\n", e.what());
        return 1;
    }
}
