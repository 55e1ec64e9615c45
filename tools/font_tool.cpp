// orvex-font: a .fon bitmap font (the kind ID2D::FontLoad reads), or with --unicode a .ufn font
// of chosen code point ranges (TextFontLoad), from any TrueType or OpenType file at a size in
// pixels, through the content generator's glyph code (FreeType).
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
    "       orvex-font --unicode RANGES FONT_FILE PIXELS OUT.ufn\n"
    "Renders codes 32..255 of code page 1251 from a TrueType or OpenType file at PIXELS pixels\n"
    "per em (6..64) into a .fon bitmap font for ID2D::FontLoad and ID2D::TextOut. With --unicode,\n"
    "renders the code points of RANGES (hexadecimal, \"20-7E,400-4FF,4E2D\") the font has, and\n"
    "U+FFFD, into a .ufn font for TextFontLoad (orvex/text.h), with the font's kerning.\n";

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (AskedForHelp(args, Usage)) return 0;
    const bool unicode = !args.empty() && args[0] == "--unicode";
    if (args.size() != (unicode ? 5u : 3u)) {
        return BadCommandLine(Usage);
    }
    try {
        if (unicode) {
            const TCodeRanges ranges = ParseCodeRanges(args[1]);
            const int pixels = ParseCount(args[3], MinPixels, MaxPixels, "size");
            TFontFace face(TFontFile{args[2]});
            WriteIfChanged(args[4], EncodeUfn(MakeUnicodeFont(face, pixels, ranges)));
            return 0;
        }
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
