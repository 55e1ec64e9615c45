// orvex-guiskin: the GUI window's content for a game's Data folder: the skin template
// Gui/skin.tga and the font pair font.fnt + font.tga, through the content generator's GUI code.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "gui.h"
#include "tool_args.h"

namespace {

// The window draws every glyph in a 16-pixel cell with its baseline 12 rows down.
constexpr int MinPixels = 6, MaxPixels = 16, DefaultPixels = 12;

const char* const Usage =
    "usage: orvex-guiskin [--font FONT_FILE] [--size PIXELS] DATA_DIR\n"
    "Writes DATA_DIR/Gui/skin.tga, the 256x256 GUI skin (a template to repaint: each region where\n"
    "the GUI window cuts it), and the GUI font pair DATA_DIR/font.fnt + DATA_DIR/font.tga from a\n"
    "TrueType or OpenType file (default: fontconfig's DejaVu Sans) at PIXELS per em (6..16, default 12).\n";

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (AskedForHelp(args, Usage)) return 0;
    std::string fontFile, sizeText, dataDir;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--font" && i + 1 < args.size()) {
            fontFile = args[++i];
        } else if (args[i] == "--size" && i + 1 < args.size()) {
            sizeText = args[++i];
        } else if (dataDir.empty() && args[i].rfind("--", 0) != 0) {
            dataDir = args[i];
        } else {
            return BadCommandLine(Usage);
        }
    }
    if (dataDir.empty()) {
        return BadCommandLine(Usage);
    }
    try {
        const int pixels =
            sizeText.empty() ? DefaultPixels : ParseCount(sizeText, MinPixels, MaxPixels, "size");
        std::unique_ptr<TFontFace> face = fontFile.empty() ? std::make_unique<TFontFace>("DejaVu Sans")
                                                           : std::make_unique<TFontFace>(TFontFile{fontFile});
        WriteGuiContent(dataDir, *face, pixels);
        return 0;
    } catch (const std::exception& e) {
        return Refuse("orvex-guiskin", e.what());
    }
}
