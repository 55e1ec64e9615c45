// orvex-font: a .fon bitmap font (the kind ID2D::FontLoad reads) from any TrueType or OpenType
// file at a size in pixels, through the content generator's glyph code (FreeType).
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "glyphs.h"
#include "tool_args.h"

namespace {

constexpr int MinPixels = 6, MaxPixels = 64;
// The engine refuses a font texture with a side above this.
constexpr int32_t MaxTextureSide = 8192;

const char* const Usage =
    "usage: orvex-font FONT_FILE PIXELS OUT.fon\n"
    "Renders codes 32..255 of code page 1251 from a TrueType or OpenType file at PIXELS pixels\n"
    "per em (6..64) into a .fon bitmap font for ID2D::FontLoad and ID2D::TextOut.\n";

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (AskedForHelp(args, Usage)) return 0;
    if (args.size() != 3) {
        return BadCommandLine(Usage);
    }
    try {
        const int pixels = ParseCount(args[1], MinPixels, MaxPixels, "size");
        TFontFace face(TFontFile{args[0]});
        const TBitmapFont font = MakeBitmapFont(face, pixels);
        if (font.TexHeight > MaxTextureSide)
            throw std::runtime_error("the glyphs need a texture taller than " +
                                     std::to_string(MaxTextureSide) + " pixels; choose a smaller size");
        WriteIfChanged(args[2], EncodeFon(font));
        return 0;
    } catch (const std::exception& e) {
        return Refuse("orvex-font", e.what());
    }
}
