// Text in every script. A paragraph goes through: decoding (faults as U+FFFD), the font of each
// character (the first of the chain that has it, else the replacement glyph), the bidirectional
// levels, runs of one level, script and font, shaping run by run, greedy line breaking at spaces
// and between ideographs, and the visual order of each line's runs (rule L2 of the bidirectional
// algorithm, on runs). Memory is linear in the text, about forty bytes a character.
#include "scene/text.h"

#include "orvex/gl.h"

#include <algorithm>
#include <cstring>

#include "core/eng.h"
#include "core/utf8.h"
#include "orvex/text.h"
#include "platform/wnd.h"
#include "scene/d2d.h"

namespace {

// Script codes are four letters packed with the first in the highest byte. These three name no
// script of their own, so LayoutParagraph gives such characters the script of their neighbours.
constexpr uint32_t ScriptCommon = 0x5A797979;    // 'Zyyy'
constexpr uint32_t ScriptInherited = 0x5A696E68; // 'Zinh'
constexpr uint32_t ScriptUnknown = 0x5A7A7A7A;   // 'Zzzz'
// The glyph drawn for a character no font of the chain has, when none has U+FFFD either.
constexpr uint32_t BoxGlyph = 0xFFFFFFFF;
// Shaping takes runs of at most this many characters (cut at a space where there is one), so
// that a long text never needs more than a small buffer of the shaper's.
constexpr size_t ShapeChunk = 4096;

// Characters that are not drawn and belong to their neighbour: format controls and joiners.
bool Invisible(uint32_t c) {
    // These characters are not counted as missing when no font has them, and a pre-rendered font
    // gives them no width in place of a box.
    return c == 0x00AD || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF ||
           (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

// The no-break space belongs here because it is measured and trimmed like a space; BreakAfter is
// what stops a line from breaking at it.
bool Space(uint32_t c) { return c == ' ' || c == 0x3000 || c == 0x00A0; }

// Ideographs, kana and Hangul, between which a line may break without a space.
bool Ideographic(uint32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Punctuation that must not start a line.
bool Closing(uint32_t c) {
    return c == ',' || c == '.' || c == ')' || c == '!' || c == '?' || c == ':' || c == ';' || c == 0x3001 ||
           c == 0x3002 || c == 0xFF0C || c == 0xFF0E || c == 0xFF01 || c == 0xFF1F || c == 0x300D ||
           c == 0x300F || c == 0xFF09;
}

// A line may break between Text[i] and Text[i + 1].
bool BreakAfter(const std::u32string& Text, size_t i) {
    // The last character offers no break, since nothing follows that could start a line.
    if (i + 1 >= Text.size()) return false;
    const uint32_t a = Text[i], b = Text[i + 1];
    // Refusing a break before a space moves it behind the last space of a row, so the next line
    // starts with a word. This test comes first, so an ideograph followed by a full stop stays on
    // one line with it.
    if (Closing(b) || Space(b) || b == 0x00A0 || a == 0x00A0) return false;
    return a == ' ' || a == 0x3000 || a == 0x200B || a == '-' || Ideographic(a) || Ideographic(b);
}

// Positions are added up in 64 bits and clamped here, so an extreme coordinate ends at the limit
// instead of wrapping round to the other side.
int32_t Saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Rounds 1/64 pixels to whole pixels, halves up.
int32_t Pixels(int64_t Sixtyfourths) { return Saturate((Sixtyfourths + 32) >> 6); }

} // namespace

// Deletes OpenGL textures, so the context they were made in has to be current when this runs.
TTextFonts::~TTextFonts() {
    for (const TPage& page : Pages_)
        if (page.Texture) glDeleteTextures(1, &page.Texture);
}

// ---- Fonts ------------------------------------------------------------------------------------

int32_t TTextFonts::Add(std::unique_ptr<TFont> Font) {
    // A font's handle is its index in Fonts_, and the number of a freed font is given out again:
    // with fonts 0, 1 and 2, freeing 1 makes the next font 1. Layouts cached under a number must
    // not survive such a change.
    ClearCache();
    for (size_t i = 0; i < Fonts_.size(); ++i)
        if (!Fonts_[i]) {
            Fonts_[i] = std::move(Font);
            return static_cast<int32_t>(i);
        }
    Fonts_.push_back(std::move(Font));
    return static_cast<int32_t>(Fonts_.size() - 1);
}

TTextFonts::TFont* TTextFonts::Get(int32_t Font) const {
    // Negative handles, handles past the end and handles of freed fonts all give null, which is
    // how the other methods recognise a bad font.
    return Font >= 0 && size_t(Font) < Fonts_.size() ? Fonts_[size_t(Font)].get() : nullptr;
}

bool TTextFonts::Valid(int32_t Font) const { return Get(Font) != nullptr; }

int32_t TTextFonts::Create(const std::string& Path, int32_t Index, int32_t Pixels, std::string& Reason) {
    auto font = std::make_unique<TFont>();
    // Nothing is added to Fonts_ until the face has opened, so a failure uses up no handle and
    // leaves Reason for the caller to log.
    font->Face = os::OpenTextFace(Path, Index, Pixels, Reason);
    if (!font->Face) return -1;
    font->Ascent = font->Face->Ascent();
    font->Descent = font->Face->Descent();
    font->Height = font->Face->LineHeight();
    return Add(std::move(font));
}

int32_t TTextFonts::Load(TStream& In, std::string& Reason) {
    auto font = std::make_unique<TFont>();
    // A font has either Face or Ufn, not both; GlyphOf, Shape and Render test Face and otherwise
    // use Ufn without a check.
    font->Ufn = std::make_unique<TUfnFont>();
    if (!UfnRead(In, *font->Ufn, Reason)) return -1;
    font->Ascent = font->Ufn->Ascent;
    font->Descent = font->Ufn->Descent;
    font->Height = font->Ufn->LineHeight;
    return Add(std::move(font));
}

bool TTextFonts::SetFallback(int32_t Font, int32_t Fallback) {
    TFont* font = Get(Font);
    // A Fallback of -1 takes the fallback away; any other value must be a live font.
    if (!font || (Fallback != -1 && !Get(Fallback))) return false;
    // The chain from the new fallback on, with Font in front, must end without meeting Font.
    int32_t length = 1;
    // The count starts at 1 for Font itself. If 0 falls back to 1 and 1 to 2, asking for 2 to fall
    // back to 0 walks 0, 1, 2, meets Font and is refused.
    for (int32_t f = Fallback; f != -1; f = Get(f) ? Get(f)->Fallback : -1)
        if (f == Font || ++length > MaxChain) return false;
    font->Fallback = Fallback;
    // Cached layouts hold the font chosen for each glyph, and a new chain can choose differently.
    ClearCache();
    return true;
}

bool TTextFonts::SetKerning(int32_t Font, bool Kerning) {
    TFont* font = Get(Font);
    if (!font) return false;
    font->Kerning = Kerning;
    // Kerning is part of the stored glyph positions, so they have to be laid out again.
    ClearCache();
    return true;
}

void TTextFonts::Free(int32_t Font) {
    if (!Get(Font)) return;
    Fonts_[size_t(Font)].reset();
    // Without this a font created later under the same number would silently become the fallback
    // of these fonts. The freed font's glyphs keep their room in the atlas until ResetAtlas.
    for (auto& font : Fonts_)
        if (font && font->Fallback == Font) font->Fallback = -1;
    ClearCache();
}

int32_t TTextFonts::LineHeight(int32_t Font) const {
    const TFont* font = Get(Font);
    return font ? font->Height : 0;
}

uint32_t TTextFonts::GlyphOf(const TFont& Font, uint32_t CodePoint) const {
    // Zero means the font lacks the character, and FontFor relies on that. For a pre-rendered font
    // the result is the position in Glyphs plus one.
    return Font.Face ? Font.Face->GlyphOf(CodePoint) : Font.Ufn->GlyphOf(CodePoint);
}

int32_t TTextFonts::FontFor(int32_t Font, uint32_t CodePoint) const {
    int32_t f = Font;
    // Walks from the asked font along its fallbacks and returns the first that has the character,
    // or -1. The step limit ends the walk after MaxChain fonts however the chain was put together.
    for (int32_t step = 0; step < MaxChain && f != -1; ++step) {
        const TFont* font = Get(f);
        if (!font) break;
        if (GlyphOf(*font, CodePoint)) return f;
        f = font->Fallback;
    }
    return -1;
}

// ---- Layout -----------------------------------------------------------------------------------

void TTextFonts::Shape(int32_t Font, const std::u32string& Text, const TRun& Run,
                       std::vector<os::ShapedGlyph>& Out) {
    // The caller hands in the same vector for every run, so the glyphs of the run before are
    // cleared first.
    Out.clear();
    const TFont& font = *Get(Font);
    // Odd bidirectional levels read from right to left, even ones from left to right.
    const bool rtl = Run.Level & 1;
    if (font.Face) {
        // The whole paragraph is passed along with the run's range, and the clusters that come
        // back are taken as indexes into the paragraph, not into the run.
        font.Face->Shape(reinterpret_cast<const uint32_t*>(Text.data()), Text.size(), Run.Start,
                         Run.End - Run.Start, Run.Script, rtl, font.Kerning, Out);
        return;
    }
    // A pre-rendered font has no shaping tables: one glyph a character, its advance and the pair
    // kerning the file lists.
    const TUfnFont& ufn = *font.Ufn;
    for (size_t i = Run.Start; i < Run.End; ++i) {
        const uint32_t glyph = ufn.GlyphOf(Text[i]);
        int32_t advance = glyph ? ufn.Glyphs[glyph - 1].Advance : 0;
        // A missing character is as wide as half the font's size, in 1/64 pixels: at 20 pixels it
        // gets 20 * 32 = 640, which is 10 pixels.
        if (!glyph && !Invisible(Text[i])) advance = ufn.Pixels * 32;
        // The pair's correction goes into the advance of the glyph before, since that is what
        // moves the current one. The first character of a run has no partner in it.
        if (font.Kerning && i > Run.Start && !Out.empty())
            Out.back().Advance += ufn.Kern(Text[i - 1], Text[i]);
        Out.push_back(
            {glyph ? glyph : (Invisible(Text[i]) ? 0 : BoxGlyph), static_cast<uint32_t>(i), advance, 0, 0});
    }
    // LayoutParagraph places a run's glyphs from left to right, so a right-to-left run is turned
    // from reading order into visual order.
    if (rtl) std::reverse(Out.begin(), Out.end());
}

void TTextFonts::LayoutParagraph(int32_t Font, std::u32string& Text, int32_t WrapWidth, TTextLayout& Out,
                                 int32_t& Top) {
    // Appends the lines and glyphs of one paragraph to Out and moves Top down by one line height
    // for each. Font must be valid, and Text may be changed in place. An empty paragraph still
    // gives one empty line, so blank lines keep their height.
    const TFont& primary = *Get(Font);
    const size_t n = Text.size();

    // Each character's font; invisible characters and marks take their neighbour's.
    std::vector<int32_t> fonts(n, -2);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t c = Text[i];
        // Skipped characters keep the mark -2 for the two passes below. A combining mark at the
        // very start has nothing before it to join, so it looks for a font of its own.
        if (Invisible(c) || (i > 0 && os::ScriptOf(c) == ScriptInherited)) continue;
        // A replacement character already in the text stands for a decoding fault and counts as
        // missing even when a font can draw it; the test further down keeps it from being counted
        // twice.
        if (c == ReplacementCharacter) ++Out.Missing;
        int32_t f = FontFor(Font, c);
        if (f < 0) {
            if (c != ReplacementCharacter) ++Out.Missing;
            // One character replaces one, so indexes into Text stay right.
            Text[i] = ReplacementCharacter;
            f = FontFor(Font, ReplacementCharacter);
            // Not even the replacement character was found: the asked font takes it, and its glyph
            // 0 or a hollow box is drawn.
            if (f < 0) f = Font;
        }
        fonts[i] = f;
    }
    // Forward, an undecided character takes the font before it; backward, those at the start take
    // the font after them. Fonts -2, 3, -2, 5 become -2, 3, 3, 5 and then 3, 3, 3, 5.
    int32_t last = -2;
    for (size_t i = 0; i < n; ++i)
        fonts[i] = fonts[i] == -2 ? last : (last = fonts[i]);
    // Remains in force when the paragraph holds nothing but invisible characters, so every entry
    // ends as a valid font.
    last = Font;
    for (size_t i = n; i-- > 0;)
        fonts[i] = fonts[i] < 0 ? last : (last = fonts[i]);

    // Scripts: common and inherited characters join the script around them.
    std::vector<uint32_t> scripts(n);
    // The first pass hands each weak character the script before it. What is still common then
    // stands before the first real script and takes that one in the second pass, so the bracket
    // that opens a Latin phrase is shaped as Latin.
    uint32_t script = ScriptCommon;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t s = os::ScriptOf(Text[i]);
        const bool weak = s == ScriptCommon || s == ScriptInherited || s == ScriptUnknown;
        scripts[i] = weak ? script : (script = s);
    }
    script = ScriptCommon;
    for (size_t i = n; i-- > 0;) {
        const uint32_t s = os::ScriptOf(Text[i]);
        if (s != ScriptCommon && s != ScriptInherited && s != ScriptUnknown)
            script = scripts[i];
        else if (scripts[i] == ScriptCommon)
            scripts[i] = script;
    }

    std::vector<uint8_t> levels;
    // There is one level per character, and the paragraph's base level decides on which side its
    // lines start.
    const int32_t baseLevel = os::BidiLevels(reinterpret_cast<const uint32_t*>(Text.data()), n, levels);

    // Runs, cut also where a long one would need a large shaping buffer.
    std::vector<TRun> runs;
    for (size_t i = 0; i < n;) {
        size_t end = i + 1;
        while (end < n && levels[end] == levels[i] && scripts[end] == scripts[i] && fonts[end] == fonts[i] &&
               end - i < ShapeChunk)
            ++end;
        // The run was stopped by its length, so it is cut back to just after its last space. With
        // no space the full length stays: 10000 letters of one kind become runs of 4096, 4096 and
        // 1808.
        if (end - i == ShapeChunk && end < n) {
            size_t cut = end;
            while (cut > i + 1 && !Space(Text[cut - 1]))
                --cut;
            if (cut > i + 1) end = cut;
        }
        runs.push_back({i, end, levels[i], scripts[i], fonts[i]});
        i = end;
    }

    // Shaped glyphs of every run, and each cluster's advance at its first character.
    std::vector<os::ShapedGlyph> shaped;
    // The extra entry at the end lets the glyphs of run r be read as runFirst[r] up to runFirst[r
    // + 1], for the last run too.
    std::vector<size_t> runFirst(runs.size() + 1, 0);
    std::vector<int32_t> advance(n, 0);
    std::vector<uint8_t> clusterStart(n, 0);
    std::vector<os::ShapedGlyph> part;
    for (size_t r = 0; r < runs.size(); ++r) {
        Shape(runs[r].Font, Text, runs[r], part);
        runFirst[r] = shaped.size();
        for (const os::ShapedGlyph& g : part) {
            // A glyph outside its run would add to another run's width or index past the arrays,
            // so it is left out.
            if (g.Cluster < runs[r].Start || g.Cluster >= runs[r].End) continue;
            // When several characters form one glyph, the whole width is booked on the first and
            // the others stay at 0. clusterStart marks the places where a line can be cut without
            // splitting such a group.
            advance[g.Cluster] = Saturate(int64_t(advance[g.Cluster]) + g.Advance);
            clusterStart[g.Cluster] = 1;
            shaped.push_back(g);
        }
    }
    runFirst[runs.size()] = shaped.size();

    // Lines: [start, end) of characters, end leaving out the spaces a wrapped line ends with.
    struct TSpan {
        size_t Start, End;
    };
    std::vector<TSpan> lines;
    // Widths are compared in 1/64 pixels, so 200 pixels is 12800. A WrapWidth of zero or less
    // means no wrapping.
    const int64_t wrap = WrapWidth > 0 ? int64_t(WrapWidth) * 64 : INT64_MAX;
    size_t lineStart = 0, lastBreak = 0;
    int64_t width = 0;
    for (size_t i = 0; i < n; ++i) {
        // With characters 10 pixels wide and a wrap of 50, "abc def" overflows at "e": the line is
        // "abc", and "d" is measured again on the next. Spaces do not trigger a wrap but hang over
        // the edge, and i > lineStart leaves each line at least one character.
        if (clusterStart[i] && !Space(Text[i]) && i > lineStart && width + advance[i] > wrap) {
            // Without a break on this line, a word too wide for it is cut before the cluster that
            // did not fit.
            size_t end = lastBreak > lineStart ? lastBreak : i;
            size_t contentEnd = end;
            while (contentEnd > lineStart && Space(Text[contentEnd - 1]))
                --contentEnd;
            lines.push_back({lineStart, contentEnd});
            lineStart = end;
            lastBreak = 0;
            width = 0;
            // The characters between the break and i were counted on the old line; their widths
            // and break places are collected again for the new one.
            for (size_t k = lineStart; k < i; ++k) {
                width += advance[k];
                if (BreakAfter(Text, k)) lastBreak = k + 1;
            }
        }
        width += advance[i];
        if (BreakAfter(Text, i)) lastBreak = i + 1;
    }
    // The rest of the paragraph is the last line, and it keeps its trailing spaces.
    lines.push_back({lineStart, n});

    // Each line's runs in visual order, then its glyphs from the left.
    struct TPiece {
        size_t Run, Start, End;
        uint8_t Level;
    };
    std::vector<TPiece> pieces;
    for (const TSpan& span : lines) {
        pieces.clear();
        // With no right-to-left run minOdd stays 255, and the reordering loop below does not run.
        uint8_t maxLevel = 0, minOdd = 255;
        for (size_t r = 0; r < runs.size(); ++r) {
            // A run that crosses a line end is divided here: each line takes the part of it that
            // lies inside its own span.
            const size_t lo = std::max(runs[r].Start, span.Start), hi = std::min(runs[r].End, span.End);
            if (lo >= hi) continue;
            pieces.push_back({r, lo, hi, runs[r].Level});
            maxLevel = std::max(maxLevel, runs[r].Level);
            if (runs[r].Level & 1) minOdd = std::min(minOdd, runs[r].Level);
        }
        // From the highest level down to the lowest odd one, each stretch at or above the level is
        // reversed. Pieces A B C D with levels 0 1 2 1 become A D C B. This changes the order of
        // the pieces; glyphs inside a run are in visual order already.
        for (int32_t level = maxLevel; level >= minOdd && level > 0; --level)
            for (size_t i = 0; i < pieces.size();) {
                if (pieces[i].Level < level) {
                    ++i;
                    continue;
                }
                size_t j = i;
                while (j < pieces.size() && pieces[j].Level >= level)
                    ++j;
                std::reverse(pieces.begin() + ptrdiff_t(i), pieces.begin() + ptrdiff_t(j));
                i = j;
            }
        TTextLine line;
        line.First = Out.Glyphs.size();
        line.RightToLeft = baseLevel & 1;
        // Ascent and line height come from the asked font even where a fallback draws the glyph,
        // so lines stay evenly spaced.
        const int64_t baseline = (int64_t(Top) + primary.Ascent) * 64;
        int64_t pen = 0;
        for (const TPiece& piece : pieces)
            for (size_t k = runFirst[piece.Run]; k < runFirst[piece.Run + 1]; ++k) {
                const os::ShapedGlyph& g = shaped[k];
                // A run is shaped once although it may be spread over several lines, so each line
                // picks out the glyphs whose cluster falls in its own piece.
                if (g.Cluster < piece.Start || g.Cluster >= piece.End) continue;
                // X counts from the line's own left edge, as alignment is left to Draw. Y grows
                // downwards, so the upward offset is subtracted from the baseline.
                Out.Glyphs.push_back({runs[piece.Run].Font, g.Glyph, Saturate(pen + g.OffsetX),
                                      Saturate(baseline - g.OffsetY)});
                pen += g.Advance;
            }
        line.Count = Out.Glyphs.size() - line.First;
        line.Width = Saturate(pen);
        // The line keeps its width in 1/64 pixels, while the layout's width is that of its widest
        // line in whole pixels.
        Out.Width = std::max(Out.Width, Pixels(pen));
        Out.Lines.push_back(line);
        Top = Saturate(int64_t(Top) + primary.Height);
    }
}

void TTextFonts::Layout(int32_t Font, const char* Text, size_t Length, int32_t WrapWidth, TTextLayout& Out) {
    // Out is emptied first, so a bad font or a null text leaves an empty layout rather than an
    // earlier one.
    Out = {};
    const TFont* font = Get(Font);
    if (!font || !Text) return;
    Out.LineHeight = font->Height;
    std::u32string text = Utf8Decode(Text, Length);
    if (text.size() > MaxChars) text.resize(MaxChars);
    int32_t top = 0;
    std::u32string paragraph;
    // The step past the end acts as a closing newline that lays out the last paragraph. Empty text
    // therefore gives one line, and "a" with a newline after it gives two.
    for (size_t i = 0; i <= text.size(); ++i) {
        const uint32_t c = i < text.size() ? text[i] : '\n';
        // A carriage return falls under the control characters dropped below, so a Windows line
        // end counts as one break.
        if (c == '\n' || c == 0x2028 || c == 0x2029) {
            LayoutParagraph(Font, paragraph, WrapWidth, Out, top);
            paragraph.clear();
        } else if (c == '\t') {
            paragraph.push_back(' ');
        } else if (c >= 0x20 && (c < 0x7F || c > 0x9F)) {
            paragraph.push_back(c); // other control characters draw nothing
        }
    }
}

void TTextFonts::ClearCache() {
    // References handed out by Cached end here, so a layout must not be held across a change of
    // fonts.
    Cache_.clear();
    CacheIndex_.clear();
    CacheGlyphCount_ = 0;
}

// The returned reference holds until a later call to Cached drops the entry or a font change
// clears the cache; callers use it at once.
const TTextLayout& TTextFonts::Cached(int32_t Font, const char* Text, size_t Length, int32_t WrapWidth) {
    // Font and width come first and have a fixed size, so two different requests cannot make the
    // same key whatever the text contains.
    std::string key(reinterpret_cast<const char*>(&Font), sizeof(Font));
    key.append(reinterpret_cast<const char*>(&WrapWidth), sizeof(WrapWidth));
    key.append(Text ? Text : "", Text ? Length : 0);
    const auto found = CacheIndex_.find(key);
    if (found != CacheIndex_.end()) {
        // Moves the entry to the front as the latest used. Splicing a list leaves its iterators
        // valid, so CacheIndex_ needs no update.
        Cache_.splice(Cache_.begin(), Cache_, found->second);
        return found->second->Layout;
    }
    TCacheEntry entry;
    entry.Key = key;
    Layout(Font, Text, Length, WrapWidth, entry.Layout);
    CacheGlyphCount_ += entry.Layout.Glyphs.size();
    Cache_.push_front(std::move(entry));
    CacheIndex_[Cache_.front().Key] = Cache_.begin();
    // The newest entry stays even when it alone is over the limits, so the reference holds.
    while (Cache_.size() > 1 && (Cache_.size() > CacheEntries || CacheGlyphCount_ > CacheGlyphs)) {
        CacheGlyphCount_ -= Cache_.back().Layout.Glyphs.size();
        // The key is read from the entry itself, so the index entry has to go before the list
        // entry does.
        CacheIndex_.erase(Cache_.back().Key);
        Cache_.pop_back();
    }
    return Cache_.front().Layout;
}

// ---- Atlas ------------------------------------------------------------------------------------

size_t TTextFonts::CachedGlyphs() const {
    size_t count = 0;
    // Counts every stored slot, also those of glyphs that draw nothing.
    for (const auto& font : Fonts_)
        if (font) count += font->Slots.size();
    return count;
}

void TTextFonts::ResetAtlas() {
    // Pages keep their textures and lose only the record of what is where. Slots must be forgotten
    // at the same time, as their places are about to be given to other glyphs.
    for (auto& font : Fonts_)
        if (font) font->Slots.clear();
    for (TPage& page : Pages_) {
        page.Shelves.clear();
        page.Bottom = 0;
    }
    ++AtlasGeneration_;
}

bool TTextFonts::Place(int32_t Width, int32_t Height, int32_t& Page, int32_t& X, int32_t& Y) {
    // One empty texel right of and below every glyph keeps filtering from reaching a neighbour.
    const int32_t w = Width + 1, h = Height + 1;
    for (size_t p = 0; p < Pages_.size(); ++p) {
        TPage& page = Pages_[p];
        // Glyphs stand in rows called shelves. A glyph must fill at least three quarters of a
        // shelf's height: a shelf of 20 takes heights 15 to 20, and lower ones go elsewhere so
        // that less room is wasted.
        for (TShelf& shelf : page.Shelves)
            if (h <= shelf.Height && h * 4 >= shelf.Height * 3 && shelf.X + w <= PageSize) {
                Page = int32_t(p), X = shelf.X, Y = shelf.Y;
                shelf.X += w;
                return true;
            }
        // No shelf suits, so a new one as high as this glyph is opened below the others.
        if (page.Bottom + h <= PageSize) {
            page.Shelves.push_back({page.Bottom, h, w});
            Page = int32_t(p), X = 0, Y = page.Bottom;
            page.Bottom += h;
            return true;
        }
    }
    // False tells Slot, and through it Draw, that the atlas is full; Draw then empties it and
    // starts again.
    if (Pages_.size() >= size_t(MaxPages)) return false;
    TPage page;
    glGenTextures(1, &page.Texture);
    if (!page.Texture) return false;
    // Saves the texture binding and puts it back below, so making a page in the middle of a frame
    // does not disturb the caller's texture.
    glPushAttrib(GL_TEXTURE_BIT);
    glBindTexture(GL_TEXTURE_2D, page.Texture);
    // Draw puts glyphs at whole pixels and at their own size, so each texel falls on one pixel and
    // needs no smoothing.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    // Starts every texel at zero coverage, so the gaps left between glyphs are transparent.
    const std::vector<uint8_t> empty(size_t(PageSize) * PageSize, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, PageSize, PageSize, 0, GL_ALPHA, GL_UNSIGNED_BYTE, empty.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPopAttrib();
    page.Shelves.push_back({0, h, w});
    page.Bottom = h;
    Pages_.push_back(std::move(page));
    Page = int32_t(Pages_.size() - 1), X = 0, Y = 0;
    return true;
}

// True with a coverage bitmap, false for a glyph that has nothing to draw, such as a space.
bool TTextFonts::Render(const TFont& Font, uint32_t Glyph, os::GlyphBitmap& Bitmap) const {
    Bitmap = {};
    if (Glyph != BoxGlyph) {
        if (Font.Face) {
            if (Font.Face->Render(Glyph, Bitmap) && !Bitmap.Coverage.empty()) return true;
            // A glyph without pixels draws nothing, except glyph 0, which goes on to the hollow
            // box.
            if (Glyph != 0) return false;
        } else if (Glyph > 0 && Glyph <= Font.Ufn->Glyphs.size()) {
            const TUfnGlyph& g = Font.Ufn->Glyphs[Glyph - 1];
            Bitmap.Width = g.Width, Bitmap.Height = g.Height, Bitmap.Left = g.Left, Bitmap.Top = g.Top;
            Bitmap.Coverage.resize(size_t(g.Width) * g.Height);
            // Copies the glyph's rectangle out of the font file's own atlas row by row, because
            // the rows there are AtlasWidth apart and those of the bitmap g.Width.
            for (int32_t y = 0; y < g.Height; ++y)
                std::memcpy(&Bitmap.Coverage[size_t(y) * g.Width],
                            &Font.Ufn->Atlas[size_t(g.Y + y) * size_t(Font.Ufn->AtlasWidth) + g.X], g.Width);
            return !Bitmap.Coverage.empty();
        } else {
            return false;
        }
    }
    // A face's empty .notdef, or no glyph at all: a hollow box the size of a small letter, so a
    // missing character is always seen.
    const int32_t em = std::max(4, Font.Ascent + Font.Descent);
    // With an ascent of 16 and a descent of 4 the box is 20 * 2 / 5 = 8 wide and 16 * 3 / 4 = 12
    // high. The lower bounds leave a visible hole in very small fonts.
    Bitmap.Width = std::max(3, em * 2 / 5);
    Bitmap.Height = std::max(3, Font.Ascent * 3 / 4);
    Bitmap.Left = 1;
    Bitmap.Top = Bitmap.Height;
    Bitmap.Coverage.assign(size_t(Bitmap.Width) * Bitmap.Height, 0);
    for (int32_t y = 0; y < Bitmap.Height; ++y)
        for (int32_t x = 0; x < Bitmap.Width; ++x)
            if (x == 0 || y == 0 || x == Bitmap.Width - 1 || y == Bitmap.Height - 1)
                Bitmap.Coverage[size_t(y) * Bitmap.Width + x] = 255;
    return true;
}

// Null means a bad font or a full atlas. A glyph with nothing to draw is stored as well, without a
// place, so it is not rendered again at every drawing.
const TTextFonts::TSlot* TTextFonts::Slot(int32_t Font, uint32_t Glyph) {
    TFont* font = Get(Font);
    if (!font) return nullptr;
    const auto found = font->Slots.find(Glyph);
    if (found != font->Slots.end()) return &found->second;
    os::GlyphBitmap bitmap;
    TSlot slot;
    if (Render(*font, Glyph, bitmap) && bitmap.Width > 0 && bitmap.Height > 0) {
        // Returning before the slot is stored lets the glyph be tried again once the atlas has
        // been emptied.
        if (!Place(bitmap.Width, bitmap.Height, slot.Page, slot.X, slot.Y)) return nullptr;
        slot.Width = bitmap.Width, slot.Height = bitmap.Height, slot.Left = bitmap.Left,
        slot.Top = bitmap.Top;
        glPushAttrib(GL_TEXTURE_BIT);
        glBindTexture(GL_TEXTURE_2D, Pages_[size_t(slot.Page)].Texture);
        // Bitmap rows follow each other without padding; at an alignment of 4 a row 5 bytes wide
        // would be read as 8 and the glyph would slant. glPushAttrib does not cover this setting,
        // so it is put back by hand.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, slot.X, slot.Y, slot.Width, slot.Height, GL_ALPHA, GL_UNSIGNED_BYTE,
                        bitmap.Coverage.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPopAttrib();
    }
    return &font->Slots.emplace(Glyph, slot).first->second;
}

// ---- Drawing ----------------------------------------------------------------------------------

void TTextFonts::Draw(const TTextLayout& Layout, int32_t X, int32_t Y, int32_t BoxWidth, int32_t Align,
                      const TTextClip& Clip, uint32_t Color, uint8_t Alpha) {
    // A glyph can reach beyond its pen position, so those up to two line heights outside the clip
    // are kept. The clip chooses what to draw; it does not cut glyphs at its edge.
    const int64_t margin = 2 * int64_t(std::max(Layout.LineHeight, 1));
    // Every glyph's place in the atlas first: a full atlas starts again once, and the glyphs
    // placed before that are looked up anew.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const uint32_t generation = AtlasGeneration_;
        Quads_.clear();
        bool full = false;
        for (size_t l = 0; l < Layout.Lines.size() && !full; ++l) {
            const TTextLine& line = Layout.Lines[l];
            const int64_t top = int64_t(Y) + int64_t(l) * Layout.LineHeight;
            // Lines go downwards, so after the first one below the clip the rest can be left out.
            if (top >= Clip.Y2) break;
            if (top + Layout.LineHeight <= Clip.Y1) continue;
            const int64_t free = int64_t(BoxWidth) * 64 - line.Width;
            // Start alignment follows each line's own direction: left (1) for left-to-right text,
            // right (3) for right-to-left.
            const int32_t align = Align == 0 ? (line.RightToLeft ? 3 : 1) : Align;
            // In a box of 100 pixels a line of 60 leaves 40 * 64 = 2560; centring shifts it by
            // 1280, which is 20 pixels. A line wider than the box has a negative rest and starts
            // at the left edge.
            const int64_t shift = align == 3 ? free : align == 2 ? free / 2 : 0;
            const int64_t left = int64_t(X) * 64 + std::max<int64_t>(shift, 0);
            for (size_t k = line.First; k < line.First + line.Count; ++k) {
                const TTextGlyph& g = Layout.Glyphs[k];
                // Rounding the whole sum, rather than each advance, keeps errors from adding up
                // along the line.
                const int64_t pen = Pixels(left + g.X);
                if (pen < Clip.X1 - margin || pen > Clip.X2 + margin) continue;
                const TSlot* slot = Slot(g.Font, g.Glyph);
                if (!slot) {
                    full = true;
                    break;
                }
                if (slot->Page < 0) continue;
                const float x1 = float(pen + slot->Left);
                const float y1 = float(int64_t(Y) + Pixels(g.Y) - slot->Top);
                const float s = 1.0f / PageSize;
                Quads_.push_back({slot->Page, x1, y1, x1 + float(slot->Width), y1 + float(slot->Height),
                                  slot->X * s, slot->Y * s, (slot->X + slot->Width) * s,
                                  (slot->Y + slot->Height) * s});
            }
        }
        if (!full && generation == AtlasGeneration_) break;
        // Emptying the atlas makes the quads gathered so far worthless, so it happens only when
        // another pass follows. If that pass runs out of room too, the glyphs it did place are
        // drawn.
        if (attempt == 0) ResetAtlas();
    }
    if (Quads_.empty()) return;

    // Everything changed below is covered by these two pushes, so the caller's 3D or 2D state
    // comes back unchanged.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT | GL_POLYGON_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Without this, text would be drawn as outlines while the game has wireframe mode on.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Red is the lowest byte of Color, so 0x0000FF is red. The texture holds coverage only, and
    // modulation multiplies it with Alpha.
    glColor4ub(static_cast<GLubyte>(Color & 0xFF), static_cast<GLubyte>((Color >> 8) & 0xFF),
               static_cast<GLubyte>((Color >> 16) & 0xFF), Alpha);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // An array left enabled by earlier drawing would be read along with these vertices, possibly
    // past its end.
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    // One texture can be bound at a time, so the quads are sorted by page and each page in use is
    // drawn with one call.
    for (size_t p = 0; p < Pages_.size(); ++p) {
        Vertices_.clear();
        TexCoords_.clear();
        for (const TQuad& q : Quads_) {
            if (q.Page != int32_t(p)) continue;
            // Both lists go round the quad in the same order, top left, bottom left, bottom right,
            // top right, so each corner meets its own texel.
            const float v[8] = {q.X1, q.Y1, q.X1, q.Y2, q.X2, q.Y2, q.X2, q.Y1};
            const float t[8] = {q.S1, q.T1, q.S1, q.T2, q.S2, q.T2, q.S2, q.T1};
            Vertices_.insert(Vertices_.end(), v, v + 8);
            TexCoords_.insert(TexCoords_.end(), t, t + 8);
        }
        if (Vertices_.empty()) continue;
        glBindTexture(GL_TEXTURE_2D, Pages_[p].Texture);
        glVertexPointer(2, GL_FLOAT, 0, Vertices_.data());
        glTexCoordPointer(2, GL_FLOAT, 0, TexCoords_.data());
        glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(Vertices_.size() / 2));
    }
    glPopClientAttrib();
    glPopAttrib();
}

// ---- The public calls (orvex/text.h) ----------------------------------------------------------

namespace {

TD2D* DrawObject(ID2D* Draw) { return dynamic_cast<TD2D*>(Draw); }

void Refused(const std::string& What, const std::string& Name, const std::string& Why) {
    LogLine("Draw2D  : ", What + " \"" + Name + "\" refused: " + Why);
}

} // namespace

int32_t TextFontCreate(ID2D* Draw, const char* FileName, int32_t Pixels) {
    TD2D* d2d = DrawObject(Draw);
    if (!d2d || !WindowReady("Draw2D  : ", "TextFontCreate")) return -1;
    const std::string name = FileName ? FileName : "";
    std::string reason;
    const int32_t font = d2d->Text.Create(os::ResolveReadPath(name.c_str()), 0, Pixels, reason);
    if (font < 0) Refused("Font file", name, reason);
    return font;
}

int32_t TextFontSystem(ID2D* Draw, const char* Face, int32_t Pixels) {
    TD2D* d2d = DrawObject(Draw);
    if (!d2d || !WindowReady("Draw2D  : ", "TextFontSystem")) return -1;
    const std::string name = Face ? Face : "";
    std::string path, reason;
    int32_t index = 0;
    // A font file can hold several faces, so the search gives back an index along with the path,
    // and both are needed to open the right one.
    if (!os::FindFontFile(name.c_str(), path, index)) {
        Refused("Font", name, "no installed font matches");
        return -1;
    }
    const int32_t font = d2d->Text.Create(path, index, Pixels, reason);
    if (font < 0) Refused("Font", name, path + ": " + reason);
    return font;
}

int32_t TextFontLoad(ID2D* Draw, const char* FileName) {
    TD2D* d2d = DrawObject(Draw);
    if (!d2d || !WindowReady("Draw2D  : ", "TextFontLoad")) return -1;
    const std::string name = FileName ? FileName : "";
    TFileStream file(name.c_str());
    // Tested apart from the reading, so that the log tells a missing file from a faulty one.
    if (!file.Valid()) {
        Refused("Font file", name, "no such file");
        return -1;
    }
    std::string reason;
    const int32_t font = d2d->Text.Load(file, reason);
    if (font < 0) Refused("Font file", name, reason);
    return font;
}

bool TextFontFallback(ID2D* Draw, int32_t Font, int32_t Fallback) {
    TD2D* d2d = DrawObject(Draw);
    // Settings and freeing touch no OpenGL state, so these calls do without the window check.
    return d2d && d2d->Text.SetFallback(Font, Fallback);
}

bool TextFontKerning(ID2D* Draw, int32_t Font, bool Kerning) {
    TD2D* d2d = DrawObject(Draw);
    return d2d && d2d->Text.SetKerning(Font, Kerning);
}

void TextFontFree(ID2D* Draw, int32_t Font) {
    if (TD2D* d2d = DrawObject(Draw)) d2d->Text.Free(Font);
}

void TextDraw(ID2D* Draw, int32_t Font, int32_t X, int32_t Y, const char* Text, uint32_t Color,
              uint8_t Alpha) {
    TD2D* d2d = DrawObject(Draw);
    if (!d2d || !Text || !d2d->Text.Valid(Font) || !WindowReady("Draw2D  : ", "TextDraw")) return;
    // A wrap of 0 breaks lines only where the text does. The box handed to Draw is then as wide as
    // the widest line, so right-to-left lines end at that line's right edge.
    const TTextLayout& layout = d2d->Text.Cached(Font, Text, std::strlen(Text), 0);
    TTextClip clip;
    clip.X1 = 0, clip.Y1 = 0;
    clip.X2 = Reg.Wnd ? Reg.Wnd->Width() : 0;
    clip.Y2 = Reg.Wnd ? Reg.Wnd->Height() : 0;
    d2d->Text.Draw(layout, X, Y, layout.Width, TextAlignStart, clip, Color, Alpha);
}

void TextDrawBox(ID2D* Draw, int32_t Font, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                 const char* Text, uint32_t Color, uint8_t Alpha, int32_t Align) {
    TD2D* d2d = DrawObject(Draw);
    if (!d2d || !Text || Width <= 0 || Height <= 0 || !d2d->Text.Valid(Font) ||
        !WindowReady("Draw2D  : ", "TextDrawBox"))
        return;
    const TTextLayout& layout = d2d->Text.Cached(Font, Text, std::strlen(Text), Width);
    TTextClip clip;
    clip.Y1 = Y;
    // A line is drawn whole if its top lies above this edge: in a box 50 high with lines of 20,
    // those at 0, 20 and 40 appear and the one at 60 does not. The sum is made in 64 bits because
    // Y + Height can exceed 32.
    clip.Y2 = Saturate(int64_t(Y) + Height);
    // An unknown alignment goes to the nearest known one, so 7 becomes right and -1 becomes start.
    d2d->Text.Draw(layout, X, Y, Width, std::clamp(Align, 0, 3), clip, Color, Alpha);
}

TTextSize TextMeasure(ID2D* Draw, int32_t Font, const char* Text, int32_t WrapWidth) {
    TD2D* d2d = DrawObject(Draw);
    TTextSize size;
    if (!d2d || !Text || !d2d->Text.Valid(Font)) return size;
    // A negative width counts as no wrapping and becomes 0, which shares the cache entry TextDraw
    // uses: measuring a text and then drawing it lays it out once.
    const TTextLayout& layout = d2d->Text.Cached(Font, Text, std::strlen(Text), std::max(WrapWidth, 0));
    size.Width = layout.Width;
    size.Lines = static_cast<int32_t>(layout.Lines.size());
    size.Height = Saturate(int64_t(size.Lines) * layout.LineHeight);
    return size;
}

int32_t TextMissing(ID2D* Draw, int32_t Font, const char* Text) {
    TD2D* d2d = DrawObject(Draw);
    // -1 tells a bad font or draw object from a text with nothing missing, which gives 0, as a
    // null text does.
    if (!d2d || !d2d->Text.Valid(Font)) return -1;
    if (!Text) return 0;
    return d2d->Text.Cached(Font, Text, std::strlen(Text), 0).Missing;
}

int32_t TextLineHeight(ID2D* Draw, int32_t Font) {
    TD2D* d2d = DrawObject(Draw);
    return d2d ? d2d->Text.LineHeight(Font) : 0;
}

void TextOutUtf8(ID2D* Draw, int32_t Font, int32_t X, int32_t Y, const char* Text, uint32_t Color,
                 uint8_t Alpha, double Scale, int32_t Step) {
    if (!Draw || !Text) return;
    // Goes through the interface's own TextOut rather than the layout above, so there is no
    // shaping or fallback here. The converted string is a temporary that lives until the call
    // returns.
    Draw->TextOut(Font, X, Y, Utf8ToCp1251(Text).c_str(), Color, Alpha, Scale, Step);
}
