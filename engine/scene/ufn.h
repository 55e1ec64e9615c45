// TUfnFont: a pre-rendered Unicode bitmap font (.ufn, docs/formats.md): glyph images of chosen
// code points in one coverage atlas, their metrics and kerning pairs, so that a game can show text
// of any script its ranges cover without shipping the TrueType file. The loader is bounded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orvex/sys_main.h"

/// One glyph of a .ufn font: its cell in the atlas, where it sits against the pen, its advance.
struct TUfnGlyph {
    uint32_t CodePoint = 0;
    uint16_t X = 0, Y = 0, Width = 0, Height = 0; ///< atlas pixels
    int16_t Left = 0, Top = 0;                    ///< pen to the first column; baseline up to the first row
    int16_t Advance = 0;                          ///< 1/64 pixel
};

struct TUfnKern {
    uint32_t Left = 0, Right = 0;
    int16_t Adjust = 0; ///< 1/64 pixel, added to the left glyph's advance
};

struct TUfnFont {
    /// Limits of the format: what a file may declare before anything is allocated.
    static constexpr uint32_t MaxGlyphs = 65536;
    static constexpr uint32_t MaxKerns = 262144;
    static constexpr uint32_t MaxAtlasSide = 4096;
    static constexpr int32_t HeaderSize = 28;
    static constexpr int32_t GlyphRecordSize = 20;
    static constexpr int32_t KernRecordSize = 12;

    int32_t Pixels = 0, Ascent = 0, Descent = 0, LineHeight = 0;
    int32_t AtlasWidth = 0, AtlasHeight = 0;
    std::vector<TUfnGlyph> Glyphs; ///< ascending code points
    std::vector<TUfnKern> Kerns;   ///< ascending (Left, Right)
    std::vector<uint8_t> Atlas;    ///< AtlasWidth by AtlasHeight coverage bytes, rows top first

    /// The glyph number (its position + 1) of a code point; 0 when the font has none.
    uint32_t GlyphOf(uint32_t CodePoint) const;
    /// The kerning between two code points in 1/64 pixel; 0 for a pair the font does not list.
    int32_t Kern(uint32_t Left, uint32_t Right) const;
};

/// Reads a whole .ufn file from In; false, with Reason saying what is wrong, for anything that is
/// not one exactly (wrong magic or version, a size beyond the limits, a glyph outside the atlas,
/// code points or pairs out of order, a file shorter or longer than its tables). Font is then empty.
bool UfnRead(TStream& In, TUfnFont& Font, std::string& Reason);
