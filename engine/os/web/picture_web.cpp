// Picture decoding on the web: the browser's own decoders (createImageBitmap, read back through
// a 2D canvas, awaited through ASYNCIFY), each only after the checks of picture_guard.h have
// passed, since a browser decodes a hostile file as readily as a good one. A browser also fills a
// file cut short in silently where the desktop's libraries refuse it, so the data a file's
// headers announce must be there in full: a JPEG up to its end marker, every PNG chunk, a GIF's
// first frame up to its last block, an uncompressed BMP's rows. The pixels come out as the
// desktop's do: BGRA, drawn over black, a BMP opaque.
#include "os/os.h"
#include "os/picture_guard.h"

#include <cstring>
#include <string>

extern "C" int orvex_web_decode_picture(const uint8_t* Bytes, size_t Size, int Width, int Height,
                                        uint8_t* Out);

namespace os::pic {

namespace {

uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

/// The file ends with the end image marker (padding of zero bytes after it aside).
bool JpegEnded(const uint8_t* b, size_t n) {
    while (n > 2 && b[n - 1] == 0)
        --n;
    return n >= 4 && b[n - 2] == 0xFF && b[n - 1] == 0xD9;
}

/// The first frame's descriptor, colour table and data blocks, up to the block terminator, lie
/// inside the file.
bool GifFrameWhole(const uint8_t* b, size_t n) {
    size_t pos = GifFirstImage(b, n);
    if (pos == 0 || n - pos < 10) return false;
    const uint8_t flags = b[pos + 8];
    pos += 9;
    if (flags & 0x80) pos += size_t(3) << ((flags & 7) + 1);
    if (pos >= n) return false;
    ++pos; // the LZW code size
    while (pos < n) {
        const size_t length = b[pos];
        if (length == 0) return true;
        pos += length + 1;
    }
    return false;
}

/// An uncompressed (or bit-field) BMP holds every row its header declares.
bool BmpRowsWhole(const uint8_t* b, size_t n, int64_t width, int64_t height) {
    if (n < 30) return false;
    const uint64_t offset = Le32(b + 10);
    const uint32_t header = Le32(b + 14);
    const uint32_t bits = header == 12 ? Le16(b + 24) : Le16(b + 28);
    const uint32_t compression = header == 12 || n < 34 ? 0 : Le32(b + 30);
    // Run-length coded rows have no size to check before decoding.
    if (compression != 0 && compression != 3) return true;
    const uint64_t stride = (uint64_t(width) * bits + 31) / 32 * 4;
    return bits > 0 && offset + stride * uint64_t(height) <= n;
}

bool Whole(Format format, const uint8_t* b, size_t n, int64_t width, int64_t height, std::string* why) {
    switch (format) {
    case Format::Jpeg: return JpegEnded(b, n) || Refuse(why, "no end marker: the file is cut short");
    case Format::Png: return PngChunksWhole(b, n) || Refuse(why, "a chunk runs past the end of the file");
    case Format::Gif:
        return GifFrameWhole(b, n) || Refuse(why, "the first frame runs past the end of the file");
    case Format::Bmp:
        return BmpRowsWhole(b, n, width, height) ||
               Refuse(why, "fewer rows in the file than its header declares");
    default: return false;
    }
}

} // namespace

bool Decode(Format format, const uint8_t* bytes, size_t size, int32_t& width, int32_t& height, Pixels& bgra,
            std::string* why) {
    int64_t w = 0, h = 0;
    // The browser has no header parser of its own to fall back on: a size must be declared.
    if (!DeclaredSize(format, bytes, size, w, h)) return Refuse(why, "no picture size in its header");
    if (!SizeAllowed(w, h)) return RefuseSize(why, w, h);
    if (format == Format::Jpeg && !JpegChecked(bytes, size, int(w), int(h), why)) return false;
    if (format == Format::Gif) {
        // Every row of the frame is decoded whether it is seen or not, so the frame's own size is
        // held to the same limits as the canvas.
        GifLayout layout;
        if (!GifLayoutOf(bytes, size, layout)) return Refuse(why, "no image in the file");
        if (!SizeAllowed(layout.FrameWidth, layout.FrameHeight))
            return RefuseSize(why, layout.FrameWidth, layout.FrameHeight);
    }
    if (!Whole(format, bytes, size, w, h, why)) return false;
    Pixels pixels = AllocatePixels(int32_t(w), int32_t(h));
    if (!pixels) return Refuse(why, "no memory for " + SizeText(w, h));
    if (!orvex_web_decode_picture(bytes, size, int(w), int(h), pixels.get()))
        return Refuse(why, "the browser cannot decode it at its declared size (" + SizeText(w, h) + ")");
    // The canvas gives red, green, blue, alpha; the door's order is blue, green, red, alpha.
    uint8_t* p = pixels.get();
    const size_t count = size_t(w) * size_t(h);
    for (size_t i = 0; i < count; ++i, p += 4)
        std::swap(p[0], p[2]);
    if (format == Format::Bmp) {
        // A bitmap's fourth byte is reserved, not alpha, whatever the browser made of it.
        for (size_t i = 0; i < count; ++i)
            pixels.get()[4 * i + 3] = 255;
    } else {
        OverBlack(pixels.get(), count);
    }
    width = int32_t(w);
    height = int32_t(h);
    bgra = std::move(pixels);
    return true;
}

} // namespace os::pic
