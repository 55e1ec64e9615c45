// Small image files written byte by byte for the decoder tests: TGA, BMP, GIF (LZW by hand), PNG
// (stored deflate blocks) and JPEG (compressed with TurboJPEG). Pixels are given top-down.
#pragma once

#include <turbojpeg.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace picture_files {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
inline void PutBe32(Bytes& b, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(uint8_t(v >> shift));
}
inline void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

/// The header fields of a TGA file; Pixels and Palette are stored exactly as given.
struct Tga {
    uint8_t ImageType = 2;
    uint8_t MapType = 0;
    uint16_t MapLength = 0;
    uint8_t MapEntrySize = 0;
    uint16_t Width = 0, Height = 0;
    uint8_t Depth = 24;
    uint8_t Descriptor = 0;
    std::string Id;
    Bytes Palette;
    Bytes Pixels;
    Bytes Footer;
};

inline Bytes TgaFile(const Tga& t) {
    Bytes b;
    b.push_back(uint8_t(t.Id.size()));
    b.push_back(t.MapType);
    b.push_back(t.ImageType);
    Put16(b, 0);
    Put16(b, t.MapLength);
    b.push_back(t.MapEntrySize);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, t.Width);
    Put16(b, t.Height);
    b.push_back(t.Depth);
    b.push_back(t.Descriptor);
    b.insert(b.end(), t.Id.begin(), t.Id.end());
    Append(b, t.Palette);
    Append(b, t.Pixels);
    Append(b, t.Footer);
    return b;
}

/// A BMP with a BITMAPINFOHEADER. Pixels hold top-down rows of BitCount / 8 bytes a pixel (blue,
/// green, red[, reserved]); a negative Height stores them top first, a positive one bottom first.
/// Palette (8-bit only) holds blue, green, red, reserved per entry.
inline Bytes BmpFile(int32_t width, int32_t height, uint16_t bitCount, const Bytes& pixels,
                     const Bytes& palette = {}) {
    const int32_t rows = height < 0 ? -height : height;
    const size_t rowBytes = size_t(width) * bitCount / 8;
    const size_t stride = (rowBytes + 3) & ~size_t(3);
    const uint32_t offBits = uint32_t(14 + 40 + palette.size());
    Bytes b = {'B', 'M'};
    Put32(b, uint32_t(offBits + stride * rows));
    Put32(b, 0);
    Put32(b, offBits);
    Put32(b, 40);
    Put32(b, uint32_t(width));
    Put32(b, uint32_t(height));
    Put16(b, 1);
    Put16(b, bitCount);
    Put32(b, 0);
    Put32(b, uint32_t(stride * rows));
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, uint32_t(palette.size() / 4));
    Put32(b, 0);
    Append(b, palette);
    for (int32_t i = 0; i < rows; ++i) {
        const int32_t y = height < 0 ? i : rows - 1 - i;
        const auto row = pixels.begin() + ptrdiff_t(size_t(y) * rowBytes);
        b.insert(b.end(), row, row + ptrdiff_t(rowBytes));
        b.insert(b.end(), stride - rowBytes, 0);
    }
    return b;
}

/// GIF image data for 2-bit indices: every second code is a clear code, so the code size stays at
/// three bits and no string table is needed; valid LZW all the same.
inline Bytes GifImageData(const Bytes& indices) {
    Bytes packed;
    uint32_t acc = 0;
    int bits = 0;
    auto emit = [&](uint32_t code) {
        acc |= code << bits;
        bits += 3;
        while (bits >= 8) {
            packed.push_back(uint8_t(acc));
            acc >>= 8;
            bits -= 8;
        }
    };
    for (size_t i = 0; i < indices.size(); ++i) {
        if (i % 2 == 0) emit(4);
        emit(indices[i] & 3);
    }
    emit(5);
    if (bits > 0) packed.push_back(uint8_t(acc));
    Bytes b = {2};
    for (size_t pos = 0; pos < packed.size(); pos += 255) {
        const size_t n = std::min<size_t>(255, packed.size() - pos);
        b.push_back(uint8_t(n));
        b.insert(b.end(), packed.begin() + ptrdiff_t(pos), packed.begin() + ptrdiff_t(pos + n));
    }
    b.push_back(0);
    return b;
}

/// An animated GIF89a: a global table of four colours (red, green, blue per entry), a looping
/// application block, and one full-size frame per index list. TransparentIndex applies to the
/// first frame (-1: none).
inline Bytes GifFile(uint16_t width, uint16_t height, const Bytes& palette, const std::vector<Bytes>& frames,
                     int transparentIndex = -1) {
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(b, width);
    Put16(b, height);
    b.push_back(0x81);
    b.push_back(0);
    b.push_back(0);
    Bytes table = palette;
    table.resize(12, 0);
    Append(b, table);
    const std::string app = "NETSCAPE2.0";
    b.insert(b.end(), {0x21, 0xFF, 11});
    b.insert(b.end(), app.begin(), app.end());
    b.insert(b.end(), {3, 1, 0, 0, 0});
    for (size_t f = 0; f < frames.size(); ++f) {
        const bool transparent = f == 0 && transparentIndex >= 0;
        b.insert(b.end(), {0x21, 0xF9, 4, uint8_t(transparent ? 1 : 0), 10, 0,
                           uint8_t(transparent ? transparentIndex : 0), 0});
        b.push_back(',');
        Put16(b, 0);
        Put16(b, 0);
        Put16(b, width);
        Put16(b, height);
        b.push_back(0);
        Append(b, GifImageData(frames[f]));
    }
    b.push_back(';');
    return b;
}

inline uint32_t Crc32(const uint8_t* p, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

inline void PngChunk(Bytes& b, const char* type, const Bytes& data) {
    PutBe32(b, uint32_t(data.size()));
    Bytes body(type, type + 4);
    Append(body, data);
    Append(b, body);
    PutBe32(b, Crc32(body.data(), body.size()));
}

/// An 8-bit RGBA PNG; Rgba holds top-down rows of red, green, blue, alpha. The image data goes into
/// one stored (uncompressed) deflate block, which every inflater accepts.
inline Bytes PngFile(uint32_t width, uint32_t height, const Bytes& rgba) {
    Bytes raw;
    for (uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), rgba.begin() + ptrdiff_t(y * width * 4),
                   rgba.begin() + ptrdiff_t((y + 1) * width * 4));
    }
    Bytes z = {0x78, 0x01, 0x01};
    Put16(z, uint32_t(raw.size()));
    Put16(z, uint32_t(~raw.size() & 0xFFFF));
    Append(z, raw);
    uint32_t s1 = 1, s2 = 0;
    for (uint8_t c : raw) {
        s1 = (s1 + c) % 65521;
        s2 = (s2 + s1) % 65521;
    }
    PutBe32(z, s2 << 16 | s1);

    Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr;
    PutBe32(ihdr, width);
    PutBe32(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    PngChunk(b, "IHDR", ihdr);
    PngChunk(b, "IDAT", z);
    PngChunk(b, "IEND", {});
    return b;
}

/// A JPEG of top-down blue, green, red rows, without chroma subsampling; empty on failure.
inline Bytes JpegFile(int width, int height, const Bytes& bgr, bool progressive, int quality = 95) {
    Bytes out;
    tjhandle tj = tjInitCompress();
    if (!tj) return out;
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const int flags = progressive ? TJFLAG_PROGRESSIVE : 0;
    if (tjCompress2(tj, bgr.data(), width, 0, height, TJPF_BGR, &jpeg, &size, TJSAMP_444, quality, flags) ==
        0)
        out.assign(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(tj);
    return out;
}

} // namespace picture_files
