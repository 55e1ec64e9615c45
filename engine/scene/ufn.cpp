// The .ufn reader: the header, then each table checked against the bytes left before it is
// allocated, then every record checked against the header and its neighbours.
#include "scene/ufn.h"

#include <algorithm>
#include <cstring>

#include "core/reader.h"

namespace {

// Reads a font in one forward pass and answers lookups on the result by binary search. UfnRead
// settles the header and the exact byte count first, then fills the glyphs, the kerning pairs and
// the atlas in file order. Each failed check returns through Refuse, which sets the reason and
// gives false. GlyphOf and Kern do no checks of their own: they rely on the strict ordering
// UfnRead enforces, so code that fills the tables another way must sort them.
bool Refuse(std::string& Reason, const std::string& Why, TUfnFont& Font) {
    Reason = Why;
    // Records may already be filled in when a later one fails; clearing here keeps a half-read
    // font from the caller.
    Font = {};
    return false;
}

// The reader delivers unsigned values; the cast restores the sign, so 0xFFFF becomes -1.
int16_t AsI16(uint16_t V) { return static_cast<int16_t>(V); }

} // namespace

uint32_t TUfnFont::GlyphOf(uint32_t CodePoint) const {
    const auto it = std::lower_bound(Glyphs.begin(), Glyphs.end(), CodePoint,
                                     [](const TUfnGlyph& g, uint32_t cp) { return g.CodePoint < cp; });
    // lower_bound gives the first glyph not below CodePoint, which may be a higher one, hence the
    // equality test. Position 0 returns 1, leaving 0 free to mean absent.
    return it != Glyphs.end() && it->CodePoint == CodePoint ? static_cast<uint32_t>(it - Glyphs.begin()) + 1
                                                            : 0;
}

int32_t TUfnFont::Kern(uint32_t Left, uint32_t Right) const {
    const auto it = std::lower_bound(Kerns.begin(), Kerns.end(), std::make_pair(Left, Right),
                                     [](const TUfnKern& k, const std::pair<uint32_t, uint32_t>& p) {
                                         // Pairs compare by Left first, then Right, the same order
                                         // UfnRead checks.
                                         return std::make_pair(k.Left, k.Right) < p;
                                     });
    return it != Kerns.end() && it->Left == Left && it->Right == Right ? it->Adjust : 0;
}

bool UfnRead(TStream& In, TUfnFont& Font, std::string& Reason) {
    Font = {};
    TReader in(In);
    uint8_t header[TUfnFont::HeaderSize];
    if (!in.Read(header, sizeof(header))) return Refuse(Reason, "shorter than its header", Font);
    if (std::memcmp(header, "OUFN", 4) != 0) return Refuse(Reason, "not a .ufn font", Font);
    // The 24 bytes after the magic are used up exactly by the fields below, so their order and
    // widths must match HeaderSize.
    TMemoryStream headerStream(header + 4, TUfnFont::HeaderSize - 4);
    TReader fields(headerStream);
    uint32_t version = 0, glyphs = 0, kerns = 0;
    uint16_t pixels = 0, ascent = 0, descent = 0, lineHeight = 0, width = 0, height = 0;
    fields.U32(version);
    fields.U16(pixels);
    fields.U16(ascent);
    fields.U16(descent);
    fields.U16(lineHeight);
    fields.U32(glyphs);
    fields.U32(kerns);
    fields.U16(width);
    fields.U16(height);
    if (version != 1) return Refuse(Reason, "version " + std::to_string(version) + ", not 1", Font);
    if (pixels < 1 || pixels > 256 || ascent > 1024 || descent > 1024 || lineHeight < 1 || lineHeight > 2048)
        return Refuse(Reason, "metrics out of range", Font);
    if (glyphs < 1 || glyphs > TUfnFont::MaxGlyphs || kerns > TUfnFont::MaxKerns)
        return Refuse(Reason, "a glyph or pair count out of range", Font);
    if (width < 1 || height < 1 || width > TUfnFont::MaxAtlasSide || height > TUfnFont::MaxAtlasSide)
        return Refuse(Reason, "an atlas size out of range", Font);
    const int64_t tables =
        int64_t(glyphs) * TUfnFont::GlyphRecordSize + int64_t(kerns) * TUfnFont::KernRecordSize;
    const int64_t atlas = int64_t(width) * height;
    // Two glyphs, one pair and a 16 by 8 atlas need 40 + 12 + 128 = 180 bytes. Equality refuses
    // trailing bytes too, and comes before any table is allocated.
    if (in.Left() != tables + atlas) return Refuse(Reason, "its size does not match its tables", Font);

    std::vector<uint8_t> records;
    if (!in.ReadArray(records, tables)) return Refuse(Reason, "shorter than its tables", Font);
    TMemoryStream recordStream(records.data(), static_cast<int32_t>(records.size()));
    TReader r(recordStream);
    Font.Glyphs.resize(glyphs);
    for (uint32_t i = 0; i < glyphs; ++i) {
        TUfnGlyph& g = Font.Glyphs[i];
        uint16_t left = 0, top = 0, advance = 0, reserved = 0;
        r.U32(g.CodePoint);
        r.U16(g.X);
        r.U16(g.Y);
        r.U16(g.Width);
        r.U16(g.Height);
        r.U16(left);
        r.U16(top);
        r.U16(advance);
        // Read only to complete the 20-byte record; without it every later glyph would start two
        // bytes early.
        r.U16(reserved);
        g.Left = AsI16(left);
        g.Top = AsI16(top);
        g.Advance = AsI16(advance);
        // Surrogates, 0xD800 to 0xDFFF, are not characters and are refused.
        const bool valid = g.CodePoint <= 0x10FFFF && (g.CodePoint < 0xD800 || g.CodePoint > 0xDFFF);
        if (!valid) return Refuse(Reason, "glyph " + std::to_string(i) + " has no valid code point", Font);
        // Equality fails as well, so a code point cannot appear twice.
        if (i > 0 && g.CodePoint <= Font.Glyphs[i - 1].CodePoint)
            return Refuse(Reason, "code points out of order at glyph " + std::to_string(i), Font);
        // A cell may touch the edge: X 500 with Width 12 fits an atlas 512 wide, X 501 does not. A
        // zero-sized cell passes.
        if (g.Width > 512 || g.Height > 512 || uint32_t(g.X) + g.Width > width ||
            uint32_t(g.Y) + g.Height > height)
            return Refuse(Reason, "glyph " + std::to_string(i) + " lies outside the atlas", Font);
    }
    Font.Kerns.resize(kerns);
    for (uint32_t i = 0; i < kerns; ++i) {
        TUfnKern& k = Font.Kerns[i];
        uint16_t adjust = 0, reserved = 0;
        r.U32(k.Left);
        r.U32(k.Right);
        r.U16(adjust);
        r.U16(reserved);
        k.Adjust = AsI16(adjust);
        if (i > 0 && std::make_pair(k.Left, k.Right) <=
                         std::make_pair(Font.Kerns[i - 1].Left, Font.Kerns[i - 1].Right))
            return Refuse(Reason, "kerning pairs out of order at pair " + std::to_string(i), Font);
    }
    // The record reads above are not tested singly; this one check covers both tables.
    if (!r.Ok()) return Refuse(Reason, "shorter than its tables", Font);
    if (!in.ReadArray(Font.Atlas, atlas)) return Refuse(Reason, "shorter than its atlas", Font);
    Font.Pixels = pixels;
    Font.Ascent = ascent;
    Font.Descent = descent;
    Font.LineHeight = lineHeight;
    Font.AtlasWidth = width;
    Font.AtlasHeight = height;
    return true;
}
