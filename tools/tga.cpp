// The TGA writer: an 18-byte header without an image id or colour map, then the pixels as blue,
// green, red and alpha bytes. Nothing depends on the time, so the bytes depend on pixels only.
#include "tga.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

constexpr uint8_t TopFirst = 0x20;
constexpr uint8_t EightAlphaBits = 0x08;

TBytes Header(int Width, int Height, uint8_t Type, uint8_t Depth, uint8_t Descriptor) {
    if (Width <= 0 || Height <= 0 || Width > 0xFFFF || Height > 0xFFFF)
        throw std::runtime_error("TGA size out of range");
    TBytes out(18, 0);
    out[2] = Type;
    out[12] = uint8_t(Width);
    out[13] = uint8_t(Width >> 8);
    out[14] = uint8_t(Height);
    out[15] = uint8_t(Height >> 8);
    out[16] = Depth;
    out[17] = Descriptor;
    return out;
}

uint8_t AlphaByte(float v) { return uint8_t(std::floor(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f)); }

} // namespace

TBytes EncodeTga(const TImage& Image, const std::vector<float>& Alpha) {
    const int w = Image.Width(), h = Image.Height();
    if (!Alpha.empty() && Alpha.size() != size_t(w) * size_t(h))
        throw std::runtime_error("TGA alpha does not match the picture");
    TBytes out = Header(w, h, 2, 32, EightAlphaBits);
    out.reserve(out.size() + size_t(w) * size_t(h) * 4);
    const std::vector<uint8_t> rgb = Image.Rgb8();
    for (int y = h; y-- > 0;) {
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            out.push_back(rgb[i * 3 + 2]);
            out.push_back(rgb[i * 3 + 1]);
            out.push_back(rgb[i * 3 + 0]);
            out.push_back(Alpha.empty() ? 255 : AlphaByte(Alpha[i]));
        }
    }
    return out;
}

TBytes TgaGreyHeader(int Width, int Height) { return Header(Width, Height, 3, 8, TopFirst); }
