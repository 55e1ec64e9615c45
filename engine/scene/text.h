// TTextFonts: fonts for UTF-8 text in every script, owned by the 2D object. A font is a face from
// a TrueType or OpenType file (through the OS layer: FreeType, HarfBuzz, FriBidi) or a
// pre-rendered .ufn file; glyphs are rasterised on first use into shared atlas pages; lines are
// laid out in visual order with shaping, font fallback and wrapping, and drawn in immediate mode.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "os/os.h"
#include "scene/ufn.h"

/// One glyph of a laid-out text. Positions are in 1/64 pixel from the left end of its line and
/// the text's top: X the glyph's origin on the pen line, Y its baseline (down positive).
struct TTextGlyph {
    int32_t Font = 0;   ///< the font whose glyph it is (a fallback of the one asked for, perhaps)
    uint32_t Glyph = 0; ///< that font's glyph
    int32_t X = 0, Y = 0;
};

struct TTextLine {
    size_t First = 0, Count = 0; ///< its glyphs in TTextLayout::Glyphs, in visual order
    int32_t Width = 0;           ///< 1/64 pixel
    bool RightToLeft = false;    ///< the direction of its paragraph
};

/// The rectangle a drawing is kept to, in the units of the projection: lines and glyphs wholly
/// outside it are left out (glyphs by their pen position, with a margin for their overhang).
struct TTextClip {
    int32_t X1 = INT32_MIN, Y1 = INT32_MIN, X2 = INT32_MAX, Y2 = INT32_MAX;
};

struct TTextLayout {
    std::vector<TTextGlyph> Glyphs;
    std::vector<TTextLine> Lines;
    int32_t Width = 0;      ///< pixels: the widest line
    int32_t LineHeight = 0; ///< pixels, baseline to baseline
    int32_t Missing = 0;    ///< characters shown as the replacement glyph
};

class TTextFonts {
public:
    /// The most characters of one text laid out; the rest is not drawn.
    static constexpr size_t MaxChars = size_t(1) << 21;
    /// Atlas pages: square GL_ALPHA textures, at most MaxPages of them before the cache starts again.
    static constexpr int32_t PageSize = 1024;
    static constexpr int32_t MaxPages = 8;
    /// Fonts a fallback chain may hold, the font itself first.
    static constexpr int32_t MaxChain = 8;

    TTextFonts() = default;
    ~TTextFonts();
    TTextFonts(const TTextFonts&) = delete;
    TTextFonts& operator=(const TTextFonts&) = delete;

    /// A font from face Index of the font file at Path at Pixels per em; -1 with Reason on failure.
    int32_t Create(const std::string& Path, int32_t Index, int32_t Pixels, std::string& Reason);
    /// A font from a .ufn file held in a stream; -1 with Reason on failure.
    int32_t Load(TStream& In, std::string& Reason);
    bool Valid(int32_t Font) const;
    /// Glyphs Font lacks come from Fallback (and its own fallbacks); -1 removes it. False for an
    /// unknown font, or a fallback that would make the chain a loop or longer than MaxChain.
    bool SetFallback(int32_t Font, int32_t Fallback);
    bool SetKerning(int32_t Font, bool Kerning);
    void Free(int32_t Font);
    int32_t LineHeight(int32_t Font) const;

    /// Lays out Length bytes of UTF-8: paragraphs at line feeds, each in the order of the
    /// bidirectional algorithm, shaped run by run; WrapWidth > 0 (pixels) breaks lines to fit.
    void Layout(int32_t Font, const char* Text, size_t Length, int32_t WrapWidth, TTextLayout& Out);
    /// Layout, kept for the next call with the same arguments (a text drawn every frame is laid
    /// out once); the reference stays valid until the next call.
    const TTextLayout& Cached(int32_t Font, const char* Text, size_t Length, int32_t WrapWidth);
    /// Draws a layout with its top-left at X, Y in the current projection; each line aligned in
    /// BoxWidth (0 start, 1 left, 2 centre, 3 right; the start is the right for a right-to-left
    /// paragraph), what lies outside Clip left out. Saves and restores the state it changes;
    /// needs a current GL context.
    void Draw(const TTextLayout& Layout, int32_t X, int32_t Y, int32_t BoxWidth, int32_t Align,
              const TTextClip& Clip, uint32_t Color, uint8_t Alpha);

    /// Glyph images held in the atlas, and the pages made, for tests and benchmarks.
    size_t CachedGlyphs() const;
    int32_t Pages() const { return static_cast<int32_t>(Pages_.size()); }
    /// Forgets every glyph image and layout (the pages stay, empty), as a full atlas does.
    void ResetAtlas();

private:
    struct TSlot {
        int32_t Page = -1; ///< -1: the glyph has no ink
        int32_t X = 0, Y = 0, Width = 0, Height = 0;
        int32_t Left = 0, Top = 0;
    };
    struct TFont {
        std::unique_ptr<os::TextFace> Face;
        std::unique_ptr<TUfnFont> Ufn;
        int32_t Fallback = -1;
        bool Kerning = true;
        int32_t Ascent = 0, Descent = 0, Height = 0;
        std::unordered_map<uint32_t, TSlot> Slots;
    };
    struct TShelf {
        int32_t Y, Height, X;
    };
    struct TPage {
        uint32_t Texture = 0;
        std::vector<TShelf> Shelves;
        int32_t Bottom = 0; ///< the first row no shelf holds
    };
    struct TRun {
        size_t Start, End;
        uint8_t Level;
        uint32_t Script;
        int32_t Font;
    };

    int32_t Add(std::unique_ptr<TFont> Font);
    TFont* Get(int32_t Font) const;
    /// The first font of Font's chain with a glyph for CodePoint; -1 when none has.
    int32_t FontFor(int32_t Font, uint32_t CodePoint) const;
    uint32_t GlyphOf(const TFont& Font, uint32_t CodePoint) const;
    void Shape(int32_t Font, const std::u32string& Text, const TRun& Run, std::vector<os::ShapedGlyph>& Out);
    void LayoutParagraph(int32_t Font, std::u32string& Text, int32_t WrapWidth, TTextLayout& Out,
                         int32_t& Top);
    /// The atlas slot of a glyph, rendered and uploaded on first use; null when the atlas is full.
    const TSlot* Slot(int32_t Font, uint32_t Glyph);
    bool Render(const TFont& Font, uint32_t Glyph, os::GlyphBitmap& Bitmap) const;
    bool Place(int32_t Width, int32_t Height, int32_t& Page, int32_t& X, int32_t& Y);

    std::vector<std::unique_ptr<TFont>> Fonts_;
    std::vector<TPage> Pages_;
    uint32_t AtlasGeneration_ = 0; ///< counts ResetAtlas calls

    struct TCacheEntry {
        std::string Key;
        TTextLayout Layout;
    };
    static constexpr size_t CacheEntries = 128;
    static constexpr size_t CacheGlyphs = size_t(1) << 20;
    std::list<TCacheEntry> Cache_; ///< most recently used first
    std::unordered_map<std::string, std::list<TCacheEntry>::iterator> CacheIndex_;
    size_t CacheGlyphCount_ = 0;
    void ClearCache();

    // Scratch of Draw, kept between calls.
    struct TQuad {
        int32_t Page;
        float X1, Y1, X2, Y2, S1, T1, S2, T2;
    };
    std::vector<TQuad> Quads_;
    std::vector<float> Vertices_, TexCoords_;
};
