// Glyphs from an installed TrueType face through FreeType (found with fontconfig): the .fon
// bitmap font of the heads-up text, and coverage masks of text lines for the button labels.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image.h"

/// A coverage mask, rows top first, values 0..1.
struct TMask {
    int Width = 0, Height = 0;
    std::vector<float> Alpha;
    float At(int X, int Y) const {
        return X < 0 || Y < 0 || X >= Width || Y >= Height ? 0.0f
                                                           : Alpha[size_t(Y) * size_t(Width) + size_t(X)];
    }
};

/// One rendered glyph: its bitmap and where it sits relative to the pen on the baseline.
struct TGlyphImage {
    int Width = 0, Height = 0;
    int Left = 0;    ///< pen to the bitmap's left column
    int Top = 0;     ///< baseline to the bitmap's top row (up is positive)
    int Advance = 0; ///< whole pixels
    std::vector<uint8_t> Coverage;
};

/// A font file named by its path rather than found by fontconfig.
struct TFontFile {
    std::string Path;
};

/// An open FreeType face; fontconfig picks the file for Pattern ("DejaVu Sans:bold").
class TFontFace {
public:
    explicit TFontFace(const std::string& Pattern); ///< throws std::runtime_error if none opens
    /// The first face of a TrueType or OpenType file; throws std::runtime_error when FreeType cannot
    /// open it or it has no scalable outlines.
    explicit TFontFace(const TFontFile& File);
    ~TFontFace();
    TFontFace(const TFontFace&) = delete;
    TFontFace& operator=(const TFontFace&) = delete;

    const std::string& File() const { return Path; }
    void SetPixelSize(int Pixels);
    TGlyphImage Render(uint32_t CodePoint);
    /// Whether the face has a glyph of its own for CodePoint.
    bool Has(uint32_t CodePoint);
    /// Kerning between two code points at the current size, in whole pixels.
    int Kerning(uint32_t Left, uint32_t Right);
    /// A line of text (UTF-32) as one mask cropped to its ink, plus where its baseline falls.
    TMask RenderLine(const std::u32string& Text, int* Baseline = nullptr);

private:
    struct TState;
    std::unique_ptr<TState> State;
    std::string Path;
};

/// The Unicode code point of a code-page-1251 byte; 0 for the one unassigned code (0x98).
uint32_t Cp1251ToUnicode(uint8_t Code);

/// A bitmap font in the engine's .fon layout: 224 glyph cells (codes 32..255) in one alpha atlas.
struct TGlyphCell {
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
};
struct TBitmapFont {
    int32_t TexWidth = 0, TexHeight = 0;
    std::array<TGlyphCell, 224> Cells;
    std::vector<uint8_t> Pixels; ///< TexWidth by TexHeight coverage bytes, rows top first
};

/// Rasterises codes 32..255 of code page 1251 at Pixels per em. Each cell is laid out for the
/// engine's text drawing, which shows atlas columns X - 1 .. X + Width - 5 and rows Y .. Y +
/// Height - 2 of a glyph and advances Width + Step: the ink fills exactly those columns, every
/// cell shares one baseline, and empty texels separate cells so filtering never reaches across.
TBitmapFont MakeBitmapFont(TFontFace& Face, int Pixels);
/// The .fon file: version 2, height, width, the 224 cells, then the coverage bytes.
TBytes EncodeFon(const TBitmapFont& Font);

/// A pre-rendered Unicode font in the engine's .ufn layout (docs/formats.md): the glyphs of chosen
/// code points in one coverage atlas, their metrics, and the kerning between them.
struct TUnicodeGlyph {
    uint32_t CodePoint = 0;
    int32_t X = 0, Y = 0, Width = 0, Height = 0, Left = 0, Top = 0, Advance = 0; ///< Advance in 1/64 px
};
struct TUnicodeKern {
    uint32_t Left = 0, Right = 0;
    int32_t Adjust = 0; ///< 1/64 px
};
struct TUnicodeFont {
    int32_t Pixels = 0, Ascent = 0, Descent = 0, LineHeight = 0;
    int32_t AtlasWidth = 0, AtlasHeight = 0;
    std::vector<TUnicodeGlyph> Glyphs;
    std::vector<TUnicodeKern> Kerns;
    std::vector<uint8_t> Atlas;
};
/// Code point ranges, first and last inclusive.
using TCodeRanges = std::vector<std::pair<uint32_t, uint32_t>>;
/// "20-7E,400-4FF,4E2D": hexadecimal code points and ranges; throws std::runtime_error on a
/// malformed list, a range beyond U+10FFFF or one running backwards.
TCodeRanges ParseCodeRanges(const std::string& Text);
/// Renders every code point of Ranges the face has (and U+FFFD when it has that) at Pixels per
/// em; kerning pairs among the first KernGlyphs glyphs. Throws std::runtime_error when the face
/// has none of them or the atlas would exceed 4096 by 4096.
TUnicodeFont MakeUnicodeFont(TFontFace& Face, int Pixels, const TCodeRanges& Ranges);
TBytes EncodeUfn(const TUnicodeFont& Font);
