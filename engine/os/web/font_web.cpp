// System fonts on the web: the browser renders the 256 characters with a 2D canvas into the
// engine's atlas (library_orvex.js), from the installed face of that name when the browser has
// it, else its monospace face for fixed-pitch names and its sans-serif face for the others. The
// browser reads no font files for the program and shapes no text for it: text faces cannot be
// opened, scripts come from the browser's Unicode tables, and a paragraph's directions from
// the strong characters alone (each run of right-to-left letters, with the numbers and marks
// between them, one level above the paragraph's).
#include "os/os.h"

#include <algorithm>

extern "C" {
int orvex_web_rasterize_font(const char* Face, int Pixels, const uint32_t* CodePoints, uint8_t* Coverage,
                             int32_t* Advances, int32_t* LineHeight, char* Family, int Size);
uint32_t orvex_web_script_of(uint32_t CodePoint);
}

namespace os {

namespace {

constexpr int AtlasSize = 512;

constexpr uint32_t Tag(const char (&Name)[5]) {
    return uint32_t(uint8_t(Name[0])) << 24 | uint32_t(uint8_t(Name[1])) << 16 |
           uint32_t(uint8_t(Name[2])) << 8 | uint32_t(uint8_t(Name[3]));
}

/// The scripts written from right to left.
bool RightToLeftScript(uint32_t Script) {
    for (uint32_t tag : {Tag("Hebr"), Tag("Arab"), Tag("Syrc"), Tag("Thaa"), Tag("Nkoo")})
        if (Script == tag) return true;
    return false;
}

enum class Strength { Neutral, Left, Right };

Strength StrengthOf(uint32_t CodePoint) {
    const uint32_t script = ScriptOf(CodePoint);
    if (RightToLeftScript(script)) return Strength::Right;
    if (script == Tag("Zyyy") || script == Tag("Zinh") || script == Tag("Zzzz")) return Strength::Neutral;
    return Strength::Left;
}

} // namespace

bool RasterizeFont(const char* Face, int32_t PixelHeight, const std::array<uint32_t, 256>& CodePoints,
                   FontAtlas& Atlas) {
    Atlas.Coverage.assign(AtlasSize * AtlasSize, 0);
    char family[128] = {};
    int32_t lineHeight = 0;
    if (!orvex_web_rasterize_font(Face ? Face : "", std::clamp(PixelHeight, 1, 256), CodePoints.data(),
                                  Atlas.Coverage.data(), Atlas.Advances, &lineHeight, family, sizeof(family)))
        return false;
    Atlas.LineHeight = lineHeight;
    Atlas.Face = family;
    return true;
}

std::unique_ptr<TextFace> OpenTextFace(const std::string&, int32_t, int32_t, std::string& Reason) {
    Reason = "font files cannot be read on the web platform";
    return nullptr;
}

bool FindFontFile(const char*, std::string&, int32_t&) { return false; }

uint32_t ScriptOf(uint32_t CodePoint) { return orvex_web_script_of(CodePoint); }

int32_t BidiLevels(const uint32_t* Text, size_t Length, std::vector<uint8_t>& Levels) {
    Levels.assign(Length, 0);
    if (!Text || Length == 0) return 0;
    std::vector<Strength> strength(Length);
    for (size_t i = 0; i < Length; ++i)
        strength[i] = StrengthOf(Text[i]);
    const auto first =
        std::find_if(strength.begin(), strength.end(), [](Strength s) { return s != Strength::Neutral; });
    const int32_t base = first != strength.end() && *first == Strength::Right ? 1 : 0;
    // A neutral between two right-to-left characters goes with them; any other stays at the
    // paragraph's level. Left-to-right letters in a right-to-left paragraph stand one above it.
    Strength before = base ? Strength::Right : Strength::Left;
    for (size_t i = 0; i < Length;) {
        if (strength[i] != Strength::Neutral) {
            const bool right = strength[i] == Strength::Right;
            Levels[i] = static_cast<uint8_t>(right ? 1 : base ? 2 : 0);
            before = strength[i];
            ++i;
            continue;
        }
        size_t end = i;
        while (end < Length && strength[end] == Strength::Neutral)
            ++end;
        const Strength after = end < Length ? strength[end] : (base ? Strength::Right : Strength::Left);
        const uint8_t level = before == after ? (after == Strength::Right ? 1 : base ? 2 : 0) : uint8_t(base);
        std::fill(Levels.begin() + std::ptrdiff_t(i), Levels.begin() + std::ptrdiff_t(end), level);
        i = end;
    }
    return base;
}

} // namespace os
