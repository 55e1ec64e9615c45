// Reading 24-bit uncompressed BMP files, the layout of the game's screenshots and of shot's grabs,
// into RGB rows top-down. Shared by shot and bmp2png; header-only, standard library alone.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

struct TImage {
    int32_t Width = 0, Height = 0;
    std::vector<uint8_t> Rgb; ///< rows top-down, 3 bytes a pixel

    const uint8_t* At(int32_t X, int32_t Y) const {
        return &Rgb[(size_t(Y) * size_t(Width) + size_t(X)) * 3];
    }
};

inline uint32_t BmpGet32(const uint8_t* P) { return P[0] | P[1] << 8 | P[2] << 16 | uint32_t(P[3]) << 24; }

/// Reads a 24-bit uncompressed BMP, bottom row first or (negative height) top row first. Sizes are
/// checked against the file's length before any pixel is read; with ExactLength the length must
/// also equal the header's file size, so a half-written file is refused. False with Why on failure.
inline bool ReadBmp(const char* Name, TImage& Image, std::string& Why, bool ExactLength) {
    std::ifstream in(Name, std::ios::binary | std::ios::ate);
    if (!in) {
        Why = "cannot open";
        return false;
    }
    // One read of the whole file: screenshots are megabytes, and a character at a time is slow.
    std::vector<uint8_t> bytes(size_t(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) {
        Why = "cannot read";
        return false;
    }
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') {
        Why = "not a BMP file";
        return false;
    }
    const uint32_t offset = BmpGet32(&bytes[10]);
    const int32_t width = int32_t(BmpGet32(&bytes[18]));
    const int32_t rawHeight = int32_t(BmpGet32(&bytes[22]));
    if ((bytes[28] | bytes[29] << 8) != 24 || BmpGet32(&bytes[30]) != 0) {
        Why = "not a 24-bit uncompressed BMP";
        return false;
    }
    const int64_t height = rawHeight < 0 ? -int64_t(rawHeight) : rawHeight;
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        Why = "bad picture size";
        return false;
    }
    const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
    if (ExactLength && BmpGet32(&bytes[2]) != bytes.size()) {
        Why = "length does not match the header";
        return false;
    }
    if (offset < 54 || offset > bytes.size() || (bytes.size() - offset) / stride < size_t(height)) {
        Why = "shorter than its pixels";
        return false;
    }
    Image.Width = width;
    Image.Height = int32_t(height);
    Image.Rgb.resize(size_t(width) * size_t(height) * 3);
    for (size_t y = 0; y < size_t(height); ++y) {
        // Positive heights store the bottom row first.
        const size_t fileRow = rawHeight > 0 ? size_t(height) - 1 - y : y;
        const uint8_t* src = &bytes[offset + stride * fileRow];
        uint8_t* dst = &Image.Rgb[y * size_t(width) * 3];
        for (size_t x = 0; x < size_t(width); ++x) {
            dst[x * 3 + 0] = src[x * 3 + 2];
            dst[x * 3 + 1] = src[x * 3 + 1];
            dst[x * 3 + 2] = src[x * 3 + 0];
        }
    }
    return true;
}
