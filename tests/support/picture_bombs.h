// Picture files whose few bytes declare a large picture: the kinds of decompression bomb each
// coding allows (GIF canvas and LZW, BMP run lengths, PNG deflate, JPEG arithmetic coding). Side
// is the picture's side in pixels; every maker writes a real, decodable file.
#pragma once

#include <jpeglib.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "picture_files.h"

namespace picture_bombs {

using picture_files::Bytes;

/// A GIF whose logical screen is left 0 by 0 and whose one 1 by 1 frame lies at (Side-1, Side-1):
/// a canvas of Side by Side from 35 bytes.
inline Bytes GifFarFrame(uint16_t side) {
    Bytes b = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
    b.push_back(',');
    picture_files::Put16(b, uint16_t(side - 1));
    picture_files::Put16(b, uint16_t(side - 1));
    picture_files::Put16(b, 1);
    picture_files::Put16(b, 1);
    b.push_back(0);
    // Code size 2: clear (4), index 0, end (5) in three-bit codes.
    b.insert(b.end(), {2, 2, 0x44, 0x01, 0, ';'});
    return b;
}

/// An 8-bit run-length BMP of Side by Side holding only its end-of-bitmap code: 64 bytes.
inline Bytes BmpRle8Empty(int32_t side) {
    Bytes b = {'B', 'M'};
    picture_files::Put32(b, 64);
    picture_files::Put32(b, 0);
    picture_files::Put32(b, 14 + 40 + 8);
    picture_files::Put32(b, 40);
    picture_files::Put32(b, uint32_t(side));
    picture_files::Put32(b, uint32_t(side));
    picture_files::Put16(b, 1);
    picture_files::Put16(b, 8);
    picture_files::Put32(b, 1); // BI_RLE8
    picture_files::Put32(b, 2);
    picture_files::Put32(b, 2835);
    picture_files::Put32(b, 2835);
    picture_files::Put32(b, 2);
    picture_files::Put32(b, 0);
    b.insert(b.end(), {0, 0, 0, 0, 255, 255, 255, 0}); // black, white
    b.insert(b.end(), {0, 1});                         // end of bitmap
    return b;
}

/// A PNG of Width by Height whose rows (each with its filter byte) are Raw, deflated as far as
/// zlib goes; Depth and ColourType as in its header.
inline Bytes PngDeflated(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType,
                         const std::vector<uint8_t>& raw) {
    uLongf packedSize = compressBound(uLong(raw.size()));
    Bytes packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9) != Z_OK) return {};
    packed.resize(packedSize);
    Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr;
    picture_files::PutBe32(ihdr, width);
    picture_files::PutBe32(ihdr, height);
    ihdr.insert(ihdr.end(), {depth, colourType, 0, 0, 0});
    picture_files::PngChunk(b, "IHDR", ihdr);
    picture_files::PngChunk(b, "IDAT", packed);
    picture_files::PngChunk(b, "IEND", {});
    return b;
}

/// A black 1-bit greyscale PNG of Side by Side.
inline Bytes PngOneBit(uint32_t side) {
    return PngDeflated(side, side, 1, 0, std::vector<uint8_t>((1 + (side + 7) / 8) * size_t(side), 0));
}

/// An 8-bit RGB PNG of RGB rows (red, green, blue per pixel, from the top).
inline Bytes PngRgb(uint32_t width, uint32_t height, const Bytes& rgb) {
    std::vector<uint8_t> raw;
    raw.reserve((1 + size_t(width) * 3) * height);
    for (uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), rgb.begin() + ptrdiff_t(size_t(y) * width * 3),
                   rgb.begin() + ptrdiff_t(size_t(y + 1) * width * 3));
    }
    return PngDeflated(width, height, 8, 2, raw);
}

/// A black greyscale JPEG of Side by Side with arithmetic coding, baseline or progressive (one
/// scan per band of coefficients).
inline Bytes JpegArithmetic(uint32_t side, bool progressive) {
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&c, &out, &outSize);
    c.image_width = side;
    c.image_height = side;
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    c.arith_code = TRUE;
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> line(side, 0);
    JSAMPROW rows[1] = {line.data()};
    while (c.next_scanline < c.image_height)
        jpeg_write_scanlines(&c, rows, 1);
    jpeg_finish_compress(&c);
    Bytes b(out, out + outSize);
    jpeg_destroy_compress(&c);
    std::free(out);
    return b;
}

} // namespace picture_bombs
