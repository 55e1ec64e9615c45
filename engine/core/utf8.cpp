// The UTF-8 decoder follows the well-formed byte sequences of the Unicode standard (table 3-7)
// exactly: each lead byte admits one range for the byte after it, so overlong forms, surrogates
// and values beyond U+10FFFF fail at the first byte that makes them so.
#include "core/utf8.h"

#include <cstring>

#include "core/codepage.h"
#include "orvex/text.h"
#include "os/os.h"

namespace {

// The range the first continuation byte of a sequence may take after Lead.
void SecondRange(uint8_t Lead, uint8_t& Low, uint8_t& High) {
    Low = 0x80;
    High = 0xBF;
    if (Lead == 0xE0)
        Low = 0xA0; // below: overlong
    else if (Lead == 0xED)
        High = 0x9F; // above: surrogates
    else if (Lead == 0xF0)
        Low = 0x90; // below: overlong
    else if (Lead == 0xF4)
        High = 0x8F; // above: beyond U+10FFFF
}

} // namespace

uint32_t Utf8Next(const char* Text, size_t Length, size_t& Pos) {
    const auto byte = [Text](size_t i) { return static_cast<uint8_t>(Text[i]); };
    const uint8_t lead = byte(Pos++);
    if (lead < 0x80) return lead;
    size_t more;
    uint32_t value;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        value = lead & 0x07;
    } else {
        return ReplacementCharacter; // a continuation byte, C0, C1 or F5..FF
    }
    uint8_t low, high;
    SecondRange(lead, low, high);
    for (size_t k = 0; k < more; ++k) {
        if (Pos >= Length) return ReplacementCharacter;
        const uint8_t next = byte(Pos);
        if (next < low || next > high) return ReplacementCharacter; // next starts afresh
        value = (value << 6) | (next & 0x3F);
        ++Pos;
        low = 0x80;
        high = 0xBF;
    }
    return value;
}

std::u32string Utf8Decode(const char* Text, size_t Length) {
    std::u32string out;
    if (!Text) return out;
    out.reserve(Length);
    for (size_t pos = 0; pos < Length;)
        out.push_back(Utf8Next(Text, Length, pos));
    return out;
}

std::u32string Utf8Decode(const char* Text) { return Text ? Utf8Decode(Text, std::strlen(Text)) : U""; }

void Utf8Append(std::string& Out, uint32_t CodePoint) {
    const uint32_t u = (CodePoint >= 0xD800 && CodePoint <= 0xDFFF) || CodePoint > 0x10FFFF
                           ? ReplacementCharacter
                           : CodePoint;
    if (u < 0x80) {
        Out += static_cast<char>(u);
    } else if (u < 0x800) {
        Out += static_cast<char>(0xC0 | (u >> 6));
        Out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        Out += static_cast<char>(0xE0 | (u >> 12));
        Out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        Out += static_cast<char>(0xF0 | (u >> 18));
        Out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        Out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

std::string Utf8Valid(const char* Text) {
    std::string out;
    if (!Text) return out;
    const size_t length = std::strlen(Text);
    out.reserve(length);
    for (size_t pos = 0; pos < length;)
        Utf8Append(out, Utf8Next(Text, length, pos));
    return out;
}

std::string Utf8ToCp1251(const char* Text) {
    std::string out;
    if (!Text) return out;
    const size_t length = std::strlen(Text);
    for (size_t pos = 0; pos < length;) {
        const uint32_t u = Utf8Next(Text, length, pos);
        const uint8_t b = Cp1251FromUnicode(u);
        out += b ? static_cast<char>(b) : '?';
    }
    return out;
}

int32_t MsgUtf8(const char* Caption, const char* Text, uint32_t Flags) {
    return os::Sys().MessageBox(Utf8Valid(Caption).c_str(), Utf8Valid(Text).c_str(), Flags);
}
