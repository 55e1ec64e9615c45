// Floats to and from fixed-notation text, exactly. Every float, and every point midway between two
// neighbouring floats, is a finite decimal; the text is chosen, and read, by comparing decimals
// of that kind digit by digit, so no rounding of the machine's own gets in the way.
#include "vx_number.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

// A non-negative decimal in fixed point with room for the exact value of every float and of the
// points between them: 40 places before the point (2^128 has 39 digits) and 150 after it (half
// the smallest float, 2^-150, ends there).
constexpr int IntegerPlaces = 40;
constexpr int Places = IntegerPlaces + 150;
constexpr int Ones = IntegerPlaces - 1; // D[Ones] is the ones digit, D[Ones + k] the 10^-k digit

struct TFixed {
    std::array<uint8_t, Places> D{};
    bool More = false; // nonzero digits of a read text beyond the last place
};

// Each float is Mantissa * 2^Exponent; the bits give them, and the points midway to its
// neighbours, the same way.
struct TParts {
    uint32_t Mantissa;
    int Exponent;
};

constexpr uint32_t LargestBits = 0x7f7fffffu; // the largest finite float

TParts PartsOf(uint32_t Bits) {
    const uint32_t biased = (Bits >> 23) & 0xffu, field = Bits & 0x7fffffu;
    if (biased == 0) return {field, -149};
    return {field | 0x800000u, int(biased) - 150};
}

// Mantissa * 2^Exponent for Mantissa < 2^27 and Exponent from -150 to 104.
TFixed Exact(uint32_t Mantissa, int Exponent) {
    TFixed f;
    // With a negative exponent the value is Mantissa * 5^-Exponent, its last digit at 10^Exponent.
    const int low = Ones + (Exponent < 0 ? -Exponent : 0);
    int top = low + 1;
    for (uint32_t m = Mantissa; m != 0; m /= 10)
        f.D[--top] = uint8_t(m % 10);
    const auto multiply = [&](uint64_t By) {
        uint64_t carry = 0;
        for (int i = low; i >= top || carry != 0; --i) {
            const uint64_t x = f.D[i] * By + carry;
            f.D[i] = uint8_t(x % 10);
            carry = x / 10;
            if (i < top) top = i;
        }
    };
    // Powers in steps that keep a digit's product and its carry well inside 64 bits.
    for (int left = Exponent; left > 0; left -= 30)
        multiply(uint64_t(1) << (left < 30 ? left : 30));
    for (int left = -Exponent; left > 0; left -= 13) {
        uint64_t power = 1;
        for (int k = 0; k < (left < 13 ? left : 13); ++k)
            power *= 5;
        multiply(power);
    }
    return f;
}

int Compare(const TFixed& A, const TFixed& B) {
    const int order = std::memcmp(A.D.data(), B.D.data(), Places);
    if (order != 0) return order;
    return int(A.More) - int(B.More);
}

// The points midway between the float of Bits and its neighbours below and above; the one
// below the smallest normal float's is closer than the one above, as its neighbour is.
TFixed Below(uint32_t Bits) {
    const TParts p = PartsOf(Bits);
    if ((Bits & 0x7fffffu) == 0 && (Bits >> 23) > 1) return Exact(4 * p.Mantissa - 1, p.Exponent - 2);
    return Exact(2 * p.Mantissa - 1, p.Exponent - 1);
}

TFixed Above(uint32_t Bits) {
    const TParts p = PartsOf(Bits);
    return Exact(2 * p.Mantissa + 1, p.Exponent - 1);
}

// A decimal reads back as the float of Bits when it lies between the midpoints, or on one of
// them when that float's bits are even (a tie goes to the even one).
bool ReadsBack(const TFixed& Text, const TFixed& Low, const TFixed& High, uint32_t Bits) {
    const bool even = (Bits & 1u) == 0;
    const int low = Compare(Text, Low), high = Compare(Text, High);
    return (low > 0 || (low == 0 && even)) && (high < 0 || (high == 0 && even));
}

bool AllZero(const TFixed& F, int From) {
    for (int i = From; i < Places; ++i)
        if (F.D[i] != 0) return false;
    return !F.More;
}

int FirstDigit(const TFixed& F) {
    int i = 0;
    while (i < Places && F.D[i] == 0)
        ++i;
    return i;
}

// The float nearest to X (ties to even), as bits, starting from a guess within a few floats of
// it; false when it rounds to an infinity, or to zero from a value that is not zero.
bool Nearest(const TFixed& X, uint32_t Guess, uint32_t& Bits) {
    Bits = Guess;
    for (;;) {
        if (Bits == 0) {
            // Above half the smallest float X rounds up to it; otherwise it underflows.
            if (Compare(X, Exact(1, -150)) <= 0) return false;
            Bits = 1;
            continue;
        }
        const bool odd = (Bits & 1u) != 0;
        const int low = Compare(X, Below(Bits));
        if (low < 0 || (low == 0 && odd)) {
            --Bits;
            continue;
        }
        const int high = Compare(X, Above(Bits));
        if (high > 0 || (high == 0 && odd)) {
            if (Bits == LargestBits) return false;
            ++Bits;
            continue;
        }
        return true;
    }
}

// A guess at X's float from its first 19 digits in double arithmetic: within a float or two.
uint32_t Guess(const TFixed& X) {
    const int first = FirstDigit(X);
    if (first == Places) return 0;
    uint64_t digits = 0;
    int last = first;
    for (; last < Places && last < first + 19; ++last)
        digits = digits * 10 + X.D[last];
    double value = double(digits);
    for (int place = last - 1; place > Ones; --place)
        value /= 10;
    for (int place = last - 1; place < Ones; ++place)
        value *= 10;
    if (value >= 3.4028234663852886e38) return LargestBits;
    const float guess = float(value);
    uint32_t bits;
    std::memcpy(&bits, &guess, sizeof(bits));
    return bits;
}

} // namespace

std::string FloatText(float Value) {
    uint32_t bits;
    std::memcpy(&bits, &Value, sizeof(bits));
    const bool negative = (bits >> 31) != 0;
    bits &= 0x7fffffffu;
    if (bits > LargestBits) return "";
    std::string text = negative ? "-" : "";
    if (bits == 0) return text + "0";

    const TParts parts = PartsOf(bits);
    const TFixed exact = Exact(parts.Mantissa, parts.Exponent);
    const TFixed low = Below(bits), high = Above(bits);
    const int first = FirstDigit(exact);
    // The fewest significant digits that read back; of the two candidates of that length (the
    // exact value cut there, and one more in its last place), the nearer, a tie to an even digit.
    TFixed chosen;
    int last = first;
    for (;; ++last) {
        TFixed down = exact;
        std::memset(down.D.data() + last + 1, 0, Places - last - 1);
        if (AllZero(exact, last + 1)) {
            chosen = down;
            break;
        }
        TFixed up = down;
        for (int i = last; ++up.D[i] == 10; --i)
            up.D[i] = 0;
        const bool downReads = ReadsBack(down, low, high, bits), upReads = ReadsBack(up, low, high, bits);
        if (!downReads && !upReads) continue;
        bool takeUp = upReads;
        if (downReads && upReads) {
            const uint8_t next = exact.D[last + 1];
            const bool half = next == 5 && AllZero(exact, last + 2);
            takeUp = next > 5 || (next == 5 && !half) || (half && exact.D[last] % 2 != 0);
        }
        chosen = takeUp ? up : down;
        break;
    }
    while (chosen.D[last] == 0)
        --last;
    // Digits that stop before the ones place would stand for a multiple of ten, written out with
    // zeros; a float that large is a whole number, and its exact digits are as short a text.
    const TFixed& shown = last < Ones ? exact : chosen;
    if (last < Ones) last = Ones;
    int i = FirstDigit(shown);
    if (i > Ones) i = Ones;
    for (; i <= last; ++i) {
        if (i == Ones + 1) text += '.';
        text += char('0' + shown.D[i]);
    }
    return text;
}

bool FloatRead(std::string_view Text, float& Out) {
    size_t at = 0;
    const bool negative = !Text.empty() && Text[0] == '-';
    if (negative) ++at;
    const auto digitsFrom = [&](size_t From) {
        size_t end = From;
        while (end < Text.size() && Text[end] >= '0' && Text[end] <= '9')
            ++end;
        return end;
    };
    const size_t wholeStart = at, wholeEnd = digitsFrom(at);
    size_t partStart = wholeEnd, partEnd = wholeEnd;
    if (partEnd < Text.size() && Text[partEnd] == '.') partEnd = digitsFrom(partStart = partEnd + 1);
    if (partEnd != Text.size() || (wholeEnd == wholeStart && partEnd == partStart)) return false;

    TFixed x;
    size_t lead = wholeStart;
    while (lead < wholeEnd && Text[lead] == '0')
        ++lead;
    // 10^40 and more is beyond every float.
    if (wholeEnd - lead > size_t(IntegerPlaces)) return false;
    for (size_t k = lead; k < wholeEnd; ++k)
        x.D[Ones - (wholeEnd - 1 - k)] = uint8_t(Text[k] - '0');
    for (size_t k = partStart; k < partEnd; ++k) {
        const size_t place = Ones + 1 + (k - partStart);
        if (place < size_t(Places))
            x.D[place] = uint8_t(Text[k] - '0');
        else if (Text[k] != '0')
            x.More = true;
    }

    uint32_t bits = 0;
    if (!AllZero(x, 0) && !Nearest(x, Guess(x), bits)) return false;
    if (negative) bits |= 0x80000000u;
    std::memcpy(&Out, &bits, sizeof(Out));
    return true;
}
