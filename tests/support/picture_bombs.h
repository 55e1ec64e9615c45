// Picture files whose few bytes declare a large picture: the kinds of decompression bomb each
// coding allows (GIF canvas and LZW, BMP run lengths, PNG deflate, JPEG arithmetic coding and
// scans), padded files, and large real pictures that code small. Side is the picture's side in
// pixels; JPEG and GIF files are written by libjpeg and giflib themselves, PNG data is deflated by
// zlib. Shared by the picture tests and the picture benchmark.
#pragma once

#include <gif_lib.h>
#include <jpeglib.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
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

/// How a JPEG is written by libjpeg: Scans 0 is sequential, -1 libjpeg's own progression (what
/// cjpeg -progressive, ImageMagick's -interlace plane and GIMP write), N > 0 a progression of
/// exactly N scans that visits every coefficient as often as libjpeg allows (the costliest valid
/// file of N scans). libjpeg cannot both optimise and use arithmetic coding.
struct JpegSettings {
    int Components = 3;     ///< 1 grey, 3 YCbCr
    bool Subsampled = true; ///< 4:2:0 chroma (libjpeg's default) or 4:4:4
    int Quality = 75;
    bool Arithmetic = false;
    bool Optimize = false;
    int Scans = 0;
};

/// Value(x, y, c) gives sample c of pixel (x, y).
inline Bytes JpegEncode(uint32_t width, uint32_t height, const JpegSettings& settings,
                        const std::function<uint8_t(uint32_t, uint32_t, int)>& value) {
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&c, &out, &outSize);
    c.image_width = width;
    c.image_height = height;
    c.input_components = settings.Components;
    c.in_color_space = settings.Components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, settings.Quality, TRUE);
    c.arith_code = settings.Arithmetic ? TRUE : FALSE;
    c.optimize_coding = settings.Optimize ? TRUE : FALSE;
    if (!settings.Subsampled)
        for (int i = 0; i < c.num_components; ++i)
            c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    std::vector<jpeg_scan_info> script;
    if (settings.Scans < 0) jpeg_simple_progression(&c);
    if (settings.Scans > 0) {
        // One interleaved DC scan, then the AC scans shared out over the components; each band of
        // coefficients gets up to 11 scans (a first one at bit 10, the most libjpeg allows, then a
        // refinement of each lower bit).
        script.push_back({c.num_components, {0, 1, 2, 3}, 0, 0, 0, 0});
        const int ac = settings.Scans - 1;
        for (int comp = 0; comp < c.num_components; ++comp) {
            const int scans = ac / c.num_components + (comp < ac % c.num_components ? 1 : 0);
            if (scans == 0) continue;
            const int bands = std::min(63, (scans + 10) / 11);
            for (int band = 0; band < bands; ++band) {
                const int first = 1 + 63 * band / bands, last = 63 * (band + 1) / bands;
                const int passes = scans / bands + (band < scans % bands ? 1 : 0);
                for (int pass = 0; pass < passes; ++pass) {
                    const int al = passes - 1 - pass;
                    script.push_back({1, {comp, 0, 0, 0}, first, last, pass == 0 ? 0 : al + 1, al});
                }
            }
        }
        c.scan_info = script.data();
        c.num_scans = int(script.size());
    }
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> line(size_t(width) * size_t(settings.Components));
    JSAMPROW rows[1] = {line.data()};
    while (c.next_scanline < c.image_height) {
        const uint32_t y = c.next_scanline;
        for (uint32_t x = 0; x < width; ++x)
            for (int k = 0; k < settings.Components; ++k)
                line[size_t(x) * size_t(settings.Components) + size_t(k)] = value(x, y, k);
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    Bytes b(out, out + outSize);
    jpeg_destroy_compress(&c);
    std::free(out);
    return b;
}

/// A smooth picture: slow gradients, as a sky or a plain wall.
inline uint8_t Smooth(uint32_t x, uint32_t y, int c) {
    return uint8_t((x / 16 + y / 24 + uint32_t(c) * 40) & 0xFF);
}

/// Detail in every 8 by 8 block, the same in each: every coefficient busy, yet cheap to code.
inline uint8_t BusyBlocks(uint32_t x, uint32_t y, int c) {
    return uint8_t(((x % 8) * 29 + (y % 8) * 53 + (x % 8) * (y % 8) * 7 + uint32_t(c) * 71) & 0xFF);
}

/// Offsets of a JPEG's markers of one kind (their 0xFF byte), walking segments and scan data.
inline std::vector<size_t> JpegMarkers(const Bytes& b, uint8_t kind) {
    std::vector<size_t> found;
    size_t pos = 2;
    while (pos + 4 <= b.size() && b[pos] == 0xFF) {
        const uint8_t marker = b[pos + 1];
        if (marker == 0xD9) break;
        if (marker == kind) found.push_back(pos);
        pos += 2 + (size_t(b[pos + 2]) << 8 | b[pos + 3]);
        if (marker != 0xDA) continue;
        while (pos + 1 < b.size() &&
               !(b[pos] == 0xFF && b[pos + 1] != 0 && (b[pos + 1] < 0xD0 || b[pos + 1] > 0xD7)))
            ++pos;
    }
    return found;
}

/// Comment segments of Total bytes in all, inserted after the start-of-image marker.
inline Bytes JpegWithComments(const Bytes& jpeg, size_t total) {
    Bytes padded(jpeg.begin(), jpeg.begin() + 2);
    while (total > 0) {
        const size_t body = std::min<size_t>(total, 65533);
        padded.insert(padded.end(), {0xFF, 0xFE, uint8_t((body + 2) >> 8), uint8_t(body + 2)});
        padded.insert(padded.end(), body, 'c');
        total -= body;
    }
    padded.insert(padded.end(), jpeg.begin() + 2, jpeg.end());
    return padded;
}

/// The bytes before the first scan, Coded bytes of its data, and the end marker.
inline Bytes JpegCut(const Bytes& jpeg, size_t coded) {
    const std::vector<size_t> scans = JpegMarkers(jpeg, 0xDA);
    if (scans.empty()) return {};
    const size_t data = scans[0] + 2 + (size_t(jpeg[scans[0] + 2]) << 8 | jpeg[scans[0] + 3]);
    Bytes cut(jpeg.begin(), jpeg.begin() + ptrdiff_t(data + coded));
    cut.insert(cut.end(), {0xFF, 0xD9});
    return cut;
}

/// Scan Index (with its data) once more right after itself: a progression that repeats a pass.
inline Bytes JpegRepeatScan(const Bytes& jpeg, size_t index) {
    const std::vector<size_t> scans = JpegMarkers(jpeg, 0xDA);
    if (index + 1 >= scans.size()) return {};
    Bytes b(jpeg.begin(), jpeg.begin() + ptrdiff_t(scans[index + 1]));
    b.insert(b.end(), jpeg.begin() + ptrdiff_t(scans[index]), jpeg.begin() + ptrdiff_t(scans[index + 1]));
    b.insert(b.end(), jpeg.begin() + ptrdiff_t(scans[index + 1]), jpeg.end());
    return b;
}

/// The JPEG without its Huffman tables: its scans then use tables no marker defines.
inline Bytes JpegWithoutTables(const Bytes& jpeg) {
    Bytes b = jpeg;
    std::vector<size_t> tables = JpegMarkers(jpeg, 0xC4);
    for (auto it = tables.rbegin(); it != tables.rend(); ++it) {
        const size_t length = 2 + (size_t(b[*it + 2]) << 8 | b[*it + 3]);
        b.erase(b.begin() + ptrdiff_t(*it), b.begin() + ptrdiff_t(*it + length));
    }
    return b;
}

/// Junk bytes between the first two segments after the start-of-image marker.
inline Bytes JpegWithJunk(const Bytes& jpeg) {
    Bytes b = jpeg;
    const size_t second = 2 + 2 + (size_t(b[4]) << 8 | b[5]);
    b.insert(b.begin() + ptrdiff_t(second), {0x12, 0x34, 0x56});
    return b;
}

/// An 8-bit run-length BMP of Width by Height in two colours: each row runs of up to 255 pixels
/// that alternate with the band (Band rows) and the run, then an end of line.
inline Bytes BmpRle8(int32_t width, int32_t height, int32_t band) {
    Bytes rle;
    for (int32_t y = 0; y < height; ++y) {
        int32_t run = 0;
        for (int32_t x = 0; x < width; x += 255, ++run) {
            rle.push_back(uint8_t(std::min(255, width - x)));
            rle.push_back(uint8_t((run + y / band) & 1));
        }
        rle.insert(rle.end(), {0, 0});
    }
    rle.back() = 1; // the last end of line becomes the end of the bitmap
    Bytes b = {'B', 'M'};
    picture_files::Put32(b, uint32_t(14 + 40 + 8 + rle.size()));
    picture_files::Put32(b, 0);
    picture_files::Put32(b, 14 + 40 + 8);
    picture_files::Put32(b, 40);
    picture_files::Put32(b, uint32_t(width));
    picture_files::Put32(b, uint32_t(height));
    picture_files::Put16(b, 1);
    picture_files::Put16(b, 8);
    picture_files::Put32(b, 1); // BI_RLE8
    picture_files::Put32(b, uint32_t(rle.size()));
    picture_files::Put32(b, 2835);
    picture_files::Put32(b, 2835);
    picture_files::Put32(b, 2);
    picture_files::Put32(b, 0);
    b.insert(b.end(), {40, 90, 160, 0, 230, 220, 200, 0});
    picture_files::Append(b, rle);
    return b;
}

/// An uncompressed 24-bit BMP of Width by Height, bottom row first: the usual bitmap.
inline Bytes BmpPlain(int32_t width, int32_t height) {
    Bytes bgr(size_t(width) * size_t(height) * 3);
    for (size_t i = 0; i < bgr.size(); ++i)
        bgr[i] = uint8_t(i * 2654435761u >> 24);
    return picture_files::BmpFile(width, height, 24, bgr);
}

/// A 1-bit greyscale PNG of Side by Side in stripes of Stripe pixels.
inline Bytes PngStripes(uint32_t side, uint32_t stripe) {
    const size_t rowBytes = (side + 7) / 8;
    std::vector<uint8_t> raw;
    raw.reserve((1 + rowBytes) * side);
    for (uint32_t y = 0; y < side; ++y) {
        raw.push_back(0);
        for (size_t x = 0; x < rowBytes; ++x)
            raw.push_back(((x * 8 / stripe + y / stripe) & 1) ? 0xFF : 0x00);
    }
    return PngDeflated(side, side, 1, 0, raw);
}

/// Chunks of type Kind and Total bytes in all put before the image data (after IHDR); Damage
/// breaks the checksum of the last one.
inline Bytes PngWithChunks(const Bytes& png, const char* kind, size_t total, bool damage = false) {
    Bytes b(png.begin(), png.begin() + 33); // signature and IHDR
    while (total > 0) {
        const size_t body = std::min<size_t>(total, 1 << 16);
        picture_files::PngChunk(b, kind, Bytes(body, 'p'));
        total -= body;
    }
    if (damage) b.back() ^= 0x55;
    b.insert(b.end(), png.begin() + 33, png.end());
    return b;
}

/// A PNG whose image data inflates to more rows than its header declares.
inline Bytes PngTooMuchData(uint32_t side) {
    Bytes png = PngDeflated(side, side * 2, 8, 0, std::vector<uint8_t>((1 + side) * side * 2, 7));
    png[20] = uint8_t(side >> 24), png[21] = uint8_t(side >> 16), png[22] = uint8_t(side >> 8),
    png[23] = uint8_t(side);
    const uint32_t crc = picture_files::Crc32(png.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        png[29 + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
    return png;
}

/// A GIF89a written by giflib: a screen of Width by Height with one frame of FrameWidth by
/// FrameHeight at (Left, Top), Index(x, y) its colour index (of four), and comment extensions of
/// Padding bytes in all before the frame.
inline Bytes GifEncode(uint16_t width, uint16_t height, uint16_t left, uint16_t top, uint16_t frameWidth,
                       uint16_t frameHeight, const std::function<uint8_t(int, int)>& index,
                       size_t padding = 0) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(
        &out,
        [](GifFileType* f, const GifByteType* data, int n) {
            auto* sink = static_cast<Bytes*>(f->UserData);
            sink->insert(sink->end(), data, data + n);
            return n;
        },
        &error);
    if (!gif) return {};
    const GifColorType colours[4] = {{0, 0, 0}, {255, 255, 255}, {200, 40, 40}, {40, 40, 200}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, width, height, 2, 0, map) != GIF_ERROR;
    while (ok && padding > 0) {
        const size_t body = std::min<size_t>(padding, 255);
        const std::string text(body, 'x');
        ok = EGifPutExtension(gif, COMMENT_EXT_FUNC_CODE, int(body), text.data()) != GIF_ERROR;
        padding -= body;
    }
    ok = ok && EGifPutImageDesc(gif, left, top, frameWidth, frameHeight, false, nullptr) != GIF_ERROR;
    std::vector<GifPixelType> line(frameWidth);
    for (int y = 0; ok && y < frameHeight; ++y) {
        for (int x = 0; x < frameWidth; ++x)
            line[size_t(x)] = index(x, y);
        ok = EGifPutLine(gif, line.data(), frameWidth) != GIF_ERROR;
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return ok ? out : Bytes{};
}

} // namespace picture_bombs
