// FreeType and fontconfig behind TFontFace, the code page 1251 table, and the .fon layout.
// Hinting is FreeType's light auto-hinter, the same on every machine with the same packages.
#include "glyphs.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <sstream>
#include <stdexcept>

// Renders glyphs of an outline font to 8-bit coverage through FreeType, packs them into a texture
// and writes that out as .fon or .ufn bytes. MakeBitmapFont and MakeUnicodeFont run the same
// course: set the pixel size, render and measure the glyphs, place them, then copy their coverage;
// EncodeFon and EncodeUfn only serialise the result. Everything drawn through one TFontFace shares
// its FT_Face, whose pixel size is state, so SetPixelSize has to come before Render, Kerning or
// RenderLine. Unusable fonts and requests end in std::runtime_error.
struct TFontFace::TState {
    FT_Library Library = nullptr;
    FT_Face Face = nullptr;
    // Runs even when a TFontFace constructor throws halfway, hence the null checks. The face goes
    // first because FT_Done_FreeType also frees the faces of its library.
    ~TState() {
        if (Face) FT_Done_Face(Face);
        if (Library) FT_Done_FreeType(Library);
    }
};

namespace {

// fontconfig's best match for Pattern; empty if it has none.
std::string MatchFontFile(const std::string& pattern) {
    std::string file;
    // A private configuration rather than fontconfig's global one, so this function has to destroy
    // it on its way out.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return file;
    if (FcPattern* query = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()))) {
        // FcFontMatch expects both substitutions to have been applied to the query, the
        // configuration's rules first and the defaults for what is still unset second.
        FcConfigSubstitute(config, query, FcMatchPattern);
        FcDefaultSubstitute(query);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(config, query, &result)) {
            FcChar8* path = nullptr;
            // The string belongs to the matched pattern, so it is copied into file before that
            // pattern is destroyed.
            if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
                file = reinterpret_cast<const char*>(path);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(query);
    }
    FcConfigDestroy(config);
    return file;
}

// The glyph without blank columns at its sides: FreeType's bitmap follows the outline's control
// box, which can leave a column without coverage, and the font's cells hold ink only.
TGlyphImage TrimColumns(const TGlyphImage& g) {
    auto blank = [&g](int x) {
        for (int y = 0; y < g.Height; ++y)
            if (g.Coverage[size_t(y) * size_t(g.Width) + size_t(x)]) return false;
        return true;
    };
    // The range left..right is half open. For a width of 6 with ink in columns 1 to 4 it ends as
    // 1..5, giving Width 4 and a Left one larger, so the ink keeps its place relative to the pen.
    int left = 0, right = g.Width;
    while (left < right && blank(left))
        ++left;
    while (right > left && blank(right - 1))
        --right;
    TGlyphImage out = g;
    out.Width = right - left;
    out.Left = g.Left + left;
    out.Coverage.clear();
    for (int y = 0; y < g.Height; ++y)
        for (int x = left; x < right; ++x)
            out.Coverage.push_back(g.Coverage[size_t(y) * size_t(g.Width) + size_t(x)]);
    // Without any ink the first loop runs left up to right; the height is dropped too, so that the
    // glyph is empty in both directions.
    if (out.Width == 0) out.Height = 0;
    return out;
}

} // namespace

TFontFace::TFontFace(const std::string& Pattern) : State(std::make_unique<TState>()) {
    if (FT_Init_FreeType(&State->Library)) throw std::runtime_error("FreeType does not start");
    Path = MatchFontFile(Pattern);
    // FreeType calls return nonzero on failure. Path is already set here, so the message can tell
    // a pattern without a match from a file that does not open.
    if (Path.empty() || FT_New_Face(State->Library, Path.c_str(), 0, &State->Face))
        throw std::runtime_error("no font file for \"" + Pattern + "\" (fontconfig found \"" + Path + "\")");
    // FT_Get_Char_Index looks codes up in the selected charmap; Has, Render and Kerning pass it
    // Unicode code points.
    FT_Select_Charmap(State->Face, FT_ENCODING_UNICODE);
}

// Opens exactly the given file, with no fontconfig matching that could put another font in its
// place.
TFontFace::TFontFace(const TFontFile& File) : State(std::make_unique<TState>()), Path(File.Path) {
    if (FT_Init_FreeType(&State->Library)) throw std::runtime_error("FreeType does not start");
    if (FT_New_Face(State->Library, Path.c_str(), 0, &State->Face))
        throw std::runtime_error("cannot read \"" + Path + "\" as a TrueType or OpenType font");
    if (!FT_IS_SCALABLE(State->Face))
        throw std::runtime_error("\"" + Path + "\" holds no scalable outlines (a bitmap-only font)");
    FT_Select_Charmap(State->Face, FT_ENCODING_UNICODE);
}

// Defined here, where TState is complete, because destroying State needs the full type.
TFontFace::~TFontFace() = default;

// A width of 0 tells FreeType to use the height for both directions.
void TFontFace::SetPixelSize(int Pixels) { FT_Set_Pixel_Sizes(State->Face, 0, FT_UInt(Pixels)); }

// A code point the face lacks maps to index 0 and is drawn as the face's missing-glyph shape;
// callers that must avoid this ask Has first. If loading fails, the glyph comes back as it was
// constructed.
TGlyphImage TFontFace::Render(uint32_t CodePoint) {
    TGlyphImage g;
    FT_UInt index = FT_Get_Char_Index(State->Face, CodePoint);
    if (FT_Load_Glyph(State->Face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT)) return g;
    FT_GlyphSlot slot = State->Face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    g.Width = int(bitmap.width);
    g.Height = int(bitmap.rows);
    g.Left = slot->bitmap_left;
    g.Top = slot->bitmap_top;
    // The advance is in 64ths of a pixel and is rounded to the nearest whole one: 610 gives (610 +
    // 32) >> 6 = 10.
    g.Advance = int((slot->advance.x + 32) >> 6);
    g.Coverage.resize(size_t(g.Width) * size_t(g.Height));
    // FreeType's rows lie pitch bytes apart, which can be more than the width, while Coverage is
    // packed. The copy is also needed because the next load reuses the slot.
    for (int y = 0; y < g.Height; ++y)
        for (int x = 0; x < g.Width; ++x)
            g.Coverage[size_t(y) * size_t(g.Width) + size_t(x)] = bitmap.buffer[y * bitmap.pitch + x];
    return g;
}

bool TFontFace::Has(uint32_t CodePoint) { return FT_Get_Char_Index(State->Face, CodePoint) != 0; }

// The result is in whole pixels at the current size, rounded as the advance is; negative values
// pull the pair together, so -70 64ths give -1.
int TFontFace::Kerning(uint32_t Left, uint32_t Right) {
    if (!FT_HAS_KERNING(State->Face)) return 0;
    FT_Vector delta{};
    FT_Get_Kerning(State->Face, FT_Get_Char_Index(State->Face, Left), FT_Get_Char_Index(State->Face, Right),
                   FT_KERNING_DEFAULT, &delta);
    return int((delta.x + 32) >> 6);
}

// Works in two passes: the first walks the pen along the text and collects the ink's bounds, the
// second adds each glyph into a mask of just that size. Text without ink returns an empty mask and
// leaves *Baseline untouched.
TMask TFontFace::RenderLine(const std::u32string& Text, int* Baseline) {
    struct TPlaced {
        TGlyphImage Glyph;
        int X;
    };
    std::vector<TPlaced> placed;
    // The bounds start inverted, so maxX <= minX afterwards means that no glyph had ink. Since top
    // and bottom start at 0, the baseline never falls outside the mask's height.
    int pen = 0, minX = 1 << 30, maxX = -(1 << 30), top = 0, bottom = 0;
    for (size_t i = 0; i < Text.size(); ++i) {
        if (i > 0) pen += Kerning(Text[i - 1], Text[i]);
        TGlyphImage g = Render(Text[i]);
        if (g.Width > 0) {
            minX = std::min(minX, pen + g.Left);
            maxX = std::max(maxX, pen + g.Left + g.Width);
            top = std::max(top, g.Top);
            bottom = std::max(bottom, g.Height - g.Top);
        }
        int advance = g.Advance;
        placed.push_back({std::move(g), pen});
        pen += advance;
    }
    TMask mask;
    if (maxX <= minX) return mask;
    mask.Width = maxX - minX;
    mask.Height = top + bottom;
    mask.Alpha.assign(size_t(mask.Width) * size_t(mask.Height), 0.0f);
    for (const TPlaced& p : placed)
        for (int y = 0; y < p.Glyph.Height; ++y)
            for (int x = 0; x < p.Glyph.Width; ++x) {
                // Subtracting minX moves the leftmost ink to column 0, even if it lay left of the
                // pen's start. Rows count down from the highest top: with top 12, a glyph whose
                // Top is 9 starts at row 3.
                int mx = p.X + p.Glyph.Left + x - minX, my = top - p.Glyph.Top + y;
                float& a = mask.Alpha[size_t(my) * size_t(mask.Width) + size_t(mx)];
                // Neighbouring glyphs can overlap, so their coverage is added and capped at 1.
                a = std::min(1.0f,
                             a + float(p.Glyph.Coverage[size_t(y) * size_t(p.Glyph.Width) + size_t(x)]) /
                                     255.0f);
            }
    if (Baseline) *Baseline = top;
    return mask;
}

// High covers 0x80..0xBF. Code 0x98 has no character and yields 0, which MakeBitmapFont takes as
// nothing to draw.
uint32_t Cp1251ToUnicode(uint8_t Code) {
    static const uint16_t High[64] = {
        0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
        0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
        0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
        0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
        0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};
    if (Code < 0x80) return Code;
    if (Code >= 0xC0) return 0x0410 + uint32_t(Code - 0xC0); // А..я in order
    return High[Code - 0x80];
}

// Measures all glyphs before placing any, because each cell has the common line height. Cells and
// glyphs are both indexed by code - 32.
TBitmapFont MakeBitmapFont(TFontFace& Face, int Pixels) {
    Face.SetPixelSize(Pixels);
    std::array<TGlyphImage, 224> glyphs;
    int ascent = 0, descent = 0;
    for (int code = 32; code < 256; ++code) {
        uint32_t cp = Cp1251ToUnicode(uint8_t(code));
        // The soft hyphen is printed as the hyphen it stands for.
        if (cp == 0x00AD) cp = '-';
        TGlyphImage& g = glyphs[size_t(code - 32)];
        // Codes skipped here keep an empty image but still get a cell below, as wide as the space.
        if (cp != 0 && cp != ' ' && cp != 0x00A0) g = TrimColumns(Face.Render(cp));
        if (g.Width > 0) {
            ascent = std::max(ascent, g.Top);
            descent = std::max(descent, g.Height - g.Top);
        }
    }
    // The word gap: the drawing adds four empty columns after every cell, so the space itself
    // can be narrower than the face's.
    const int spaceWidth = std::max(4, Face.Render(' ').Advance - 1);
    const int lineHeight = ascent + descent;
    const int gap = 2, texWidth = 256;

    TBitmapFont font;
    font.TexWidth = texWidth;
    int left = 1, top = 1; // the column and row where the next cell's drawn area starts
    for (int code = 32; code < 256; ++code) {
        const TGlyphImage& g = glyphs[size_t(code - 32)];
        // A cell is three columns wider than its ink: 10 columns of ink give a width of 13, and
        // drawn takes the 3 off again.
        int width = code != 32 && g.Width > 0 ? g.Width + 3 : spaceWidth;
        int drawn = code == 32 ? width - 4 : width - 3; // columns the drawing shows
        // With left at 240 and 15 drawn columns, 240 + 15 + 2 = 257 exceeds 256, so the cell opens
        // a new row.
        if (left + drawn + gap > texWidth) {
            left = 1;
            top += lineHeight + gap;
        }
        TGlyphCell& cell = font.Cells[size_t(code - 32)];
        // The space's drawn area starts at X, every other glyph's at X - 1.
        cell.X = code == 32 ? left : left + 1;
        cell.Y = top;
        cell.Width = width;
        cell.Height = lineHeight + 1;
        left += drawn + gap;
    }
    int used = top + lineHeight + gap;
    // Rounds the height up to a power of two, so 89 used rows give 128. No upper limit applies
    // here; orvex-font checks the result against its own.
    font.TexHeight = 1;
    while (font.TexHeight < used)
        font.TexHeight *= 2;
    font.Pixels.assign(size_t(font.TexWidth) * size_t(font.TexHeight), 0);
    for (int code = 33; code < 256; ++code) {
        const TGlyphImage& g = glyphs[size_t(code - 32)];
        const TGlyphCell& cell = font.Cells[size_t(code - 32)];
        // Puts all glyphs on one baseline, ascent rows below the cell's top: with ascent 15, a
        // glyph whose Top is 10 starts 5 rows down. X - 1 undoes the offset given to the cell
        // above.
        int x0 = cell.X - 1, y0 = cell.Y + ascent - g.Top;
        for (int y = 0; y < g.Height; ++y)
            for (int x = 0; x < g.Width; ++x)
                font.Pixels[size_t(y0 + y) * size_t(font.TexWidth) + size_t(x0 + x)] =
                    g.Coverage[size_t(y) * size_t(g.Width) + size_t(x)];
    }
    return font;
}

// Integers are written byte by byte, lowest first, so the output does not depend on the host's
// byte order. Height comes before width.
TBytes EncodeFon(const TBitmapFont& Font) {
    TBytes out;
    auto put32 = [&out](int32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    };
    out.push_back(2);
    out.push_back(0);
    out.push_back(0);
    out.push_back(0);
    put32(Font.TexHeight);
    put32(Font.TexWidth);
    for (const TGlyphCell& c : Font.Cells) {
        put32(c.X);
        put32(c.Y);
        put32(c.Width);
        put32(c.Height);
    }
    out.insert(out.end(), Font.Pixels.begin(), Font.Pixels.end());
    return out;
}

TCodeRanges ParseCodeRanges(const std::string& Text) {
    TCodeRanges ranges;
    std::stringstream list(Text);
    std::string item;
    // The checks come before stoul, which by itself would accept leading blanks, a sign or 0x. Six
    // digits at most also keep the value within 32 bits.
    const auto hex = [&Text](const std::string& Digits) {
        if (Digits.empty() || Digits.size() > 6 ||
            Digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            throw std::runtime_error("\"" + Text + "\" is no list of hexadecimal code points and ranges");
        return uint32_t(std::stoul(Digits, nullptr, 16));
    };
    while (std::getline(list, item, ',')) {
        const size_t dash = item.find('-');
        // Without a dash, substr takes the whole item. In "20-7E-80" the second part is "7E-80",
        // which hex rejects, as it does the empty item in "20,,7E".
        const uint32_t first = hex(item.substr(0, dash));
        const uint32_t last = dash == std::string::npos ? first : hex(item.substr(dash + 1));
        // The upper bound also lets MakeUnicodeFont count through last without its 32-bit counter
        // wrapping.
        if (last < first || last > 0x10FFFF)
            throw std::runtime_error("the range \"" + item + "\" runs backwards or beyond U+10FFFF");
        ranges.emplace_back(first, last);
    }
    if (ranges.empty()) throw std::runtime_error("no code points given");
    return ranges;
}

TUnicodeFont MakeUnicodeFont(TFontFace& Face, int Pixels, const TCodeRanges& Ranges) {
    constexpr size_t MaxGlyphs = 65536, KernGlyphs = 1024;
    constexpr int MaxSide = 4096;
    Face.SetPixelSize(Pixels);
    std::vector<uint32_t> points;
    // Surrogates are no characters of their own and are passed over, as are code points the face
    // lacks.
    for (const auto& [first, last] : Ranges)
        for (uint32_t cp = first; cp <= last; ++cp)
            if ((cp < 0xD800 || cp > 0xDFFF) && Face.Has(cp)) points.push_back(cp);
    // Tested before U+FFFD is added, so that the replacement glyph alone does not pass for a
    // result.
    if (points.empty()) throw std::runtime_error("the font has none of the code points asked for");
    if (Face.Has(0xFFFD)) points.push_back(0xFFFD);
    // Ranges may overlap or already contain U+FFFD. unique drops only adjacent duplicates, so the
    // sort must come first; it also puts the glyphs in ascending code point order.
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (points.size() > MaxGlyphs) throw std::runtime_error("more than 65536 glyphs asked for");

    TUnicodeFont font;
    font.Pixels = Pixels;
    std::vector<TGlyphImage> images;
    for (uint32_t cp : points) {
        // Blank glyphs such as the space stay in the list, for their advance. From here on points,
        // images and font.Glyphs share one index.
        images.push_back(Face.Render(cp));
        font.Ascent = std::max(font.Ascent, images.back().Top);
        font.Descent = std::max(font.Descent, images.back().Height - images.back().Top);
    }
    font.LineHeight = std::max(font.Ascent + font.Descent, Pixels);
    // One row of 1024 at most; a few glyphs take only the width they need.
    int rowWidth = 0;
    for (const TGlyphImage& g : images)
        rowWidth += g.Width + 1;
    const int Width = std::clamp(rowWidth, 1, 1024);
    // Shelves of one glyph height each row, one empty texel between neighbours.
    int x = 0, y = 0, shelf = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const TGlyphImage& g = images[i];
        // The extra 1 is the empty texel after the glyph: at x 1000 in a row of 1024, a glyph 24
        // wide needs 1025 and moves to the next shelf, below the tallest glyph of this one.
        if (x + g.Width + 1 > Width) {
            x = 0;
            y += shelf + 1;
            shelf = 0;
        }
        TUnicodeGlyph glyph;
        glyph.CodePoint = points[i];
        glyph.X = x, glyph.Y = y, glyph.Width = g.Width, glyph.Height = g.Height;
        // Advances are stored in 64ths of a pixel, as are the kerns below: 9 pixels become 576.
        glyph.Left = g.Left, glyph.Top = g.Top, glyph.Advance = g.Advance * 64;
        font.Glyphs.push_back(glyph);
        x += g.Width + 1;
        shelf = std::max(shelf, g.Height);
    }
    font.AtlasWidth = Width;
    font.AtlasHeight = std::max(1, y + shelf + 1);
    // Checked before the atlas is allocated.
    if (font.AtlasHeight > MaxSide)
        throw std::runtime_error("the glyphs need an atlas taller than 4096 pixels");
    font.Atlas.assign(size_t(font.AtlasWidth) * size_t(font.AtlasHeight), 0);
    for (size_t i = 0; i < points.size(); ++i) {
        const TUnicodeGlyph& glyph = font.Glyphs[i];
        for (int row = 0; row < glyph.Height; ++row)
            for (int col = 0; col < glyph.Width; ++col)
                font.Atlas[size_t(glyph.Y + row) * size_t(Width) + size_t(glyph.X + col)] =
                    images[i].Coverage[size_t(row) * size_t(glyph.Width) + size_t(col)];
    }
    // Trying every pair grows with the square of the count, so only the 1024 lowest code points
    // take part, at most 1,048,576 pairs. Pairs with no adjustment are left out, and the rest come
    // out sorted by left, then right.
    const size_t kerned = std::min(points.size(), KernGlyphs);
    for (size_t a = 0; a < kerned; ++a)
        for (size_t b = 0; b < kerned; ++b)
            if (const int k = Face.Kerning(points[a], points[b]))
                font.Kerns.push_back({points[a], points[b], k * 64});
    return font;
}

// Layout: a 28-byte header, 20 bytes a glyph, 12 bytes a kern, then the atlas. With 100 glyphs and
// 10 kerns the atlas starts at 28 + 2000 + 120 = 2148.
TBytes EncodeUfn(const TUnicodeFont& Font) {
    TBytes out = {'O', 'U', 'F', 'N'};
    // Keeps the low 16 bits, low byte first; a negative Left or Adjust goes out in two's
    // complement, so -1 is FF FF.
    auto put16 = [&out](int32_t v) {
        out.push_back(uint8_t(uint32_t(v) & 0xFF));
        out.push_back(uint8_t((uint32_t(v) >> 8) & 0xFF));
    };
    auto put32 = [&put16](uint32_t v) {
        put16(int32_t(v & 0xFFFF));
        put16(int32_t(v >> 16));
    };
    put32(1);
    put16(Font.Pixels), put16(Font.Ascent), put16(Font.Descent), put16(Font.LineHeight);
    put32(uint32_t(Font.Glyphs.size())), put32(uint32_t(Font.Kerns.size()));
    put16(Font.AtlasWidth), put16(Font.AtlasHeight);
    for (const TUnicodeGlyph& g : Font.Glyphs) {
        put32(g.CodePoint);
        put16(g.X), put16(g.Y), put16(g.Width), put16(g.Height), put16(g.Left), put16(g.Top),
            put16(g.Advance), put16(0);
    }
    for (const TUnicodeKern& k : Font.Kerns) {
        put32(k.Left), put32(k.Right);
        put16(k.Adjust), put16(0);
    }
    out.insert(out.end(), Font.Atlas.begin(), Font.Atlas.end());
    return out;
}
