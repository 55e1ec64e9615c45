// Picture decoding for the texture manager: JPEG through TurboJPEG (libjpeg-turbo), BMP, GIF and
// PNG through SDL2_image, all into 32-bit BGRA rows from the top down. Each file's declared size is
// checked against the limits in os.h before a library is allowed to allocate for it.
#include "os/os.h"

#include <SDL.h>
#include <SDL_image.h>
#include <turbojpeg.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace os {

namespace {

enum class Format { Unknown, Jpeg, Bmp, Gif, Png };

constexpr uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

uint32_t Le16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
uint32_t Le32(const uint8_t* p) {
    return Le16(p) | Le16(p + 2) << 16;
}
uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

bool SizeAllowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= PictureMaxSide && height <= PictureMaxSide &&
           uint64_t(width) * uint64_t(height) * 4 <= PictureMaxBytes;
}

Format Detect(const uint8_t* b, size_t n) {
    if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return Format::Jpeg;
    if (n >= 2 && b[0] == 'B' && b[1] == 'M') return Format::Bmp;
    if (n >= 6 && (std::memcmp(b, "GIF87a", 6) == 0 || std::memcmp(b, "GIF89a", 6) == 0)) return Format::Gif;
    if (n >= 8 && std::memcmp(b, PngSignature, 8) == 0) return Format::Png;
    return Format::Unknown;
}

// The size the BMP loader will allocate for: the info header's width and height (negative height
// means rows stored top first), or the 16-bit fields of the old OS/2 core header.
bool BmpSizeAllowed(const uint8_t* b, size_t n) {
    if (n < 26) return false;
    uint32_t headerSize = Le32(b + 14);
    if (headerSize == 12) return SizeAllowed(Le16(b + 18), Le16(b + 20));
    if (headerSize < 40) return false;
    int64_t width = int32_t(Le32(b + 18));
    int64_t height = int32_t(Le32(b + 22));
    return SizeAllowed(width, height < 0 ? -height : height);
}

// The offset of the first image descriptor's fields (after its ',') in a GIF; 0 when there is none.
size_t GifFirstImage(const uint8_t* b, size_t n) {
    if (n < 13) return 0;
    size_t pos = 13;
    if (b[10] & 0x80) pos += size_t(3) << ((b[10] & 7) + 1);
    while (pos < n) {
        uint8_t block = b[pos++];
        if (block == ',') return n - pos < 10 ? 0 : pos;
        if (block != '!' || pos >= n) return 0;
        ++pos;
        while (pos < n && b[pos] != 0)
            pos += size_t(b[pos]) + 1;
        ++pos;
    }
    return 0;
}

// The GIF loader makes its surface the size of the first image descriptor (the canvas it is
// placed on is checked when it is made). A first image it
// could not start decoding would make it scan on for another descriptor byte, so the LZW code
// size is checked here too: what passes is exactly what gets allocated.
bool GifSizeAllowed(const uint8_t* b, size_t n) {
    const size_t image = GifFirstImage(b, n);
    if (!image || !SizeAllowed(Le16(b + image + 4), Le16(b + image + 6))) return false;
    size_t pos = image + 9;
    const uint8_t flags = b[image + 8];
    if (flags & 0x80) pos += size_t(3) << ((flags & 7) + 1);
    return pos < n && b[pos] >= 1 && b[pos] <= 8;
}

// The first chunk of a PNG must be IHDR, which holds the only size the file ever declares.
bool PngSizeAllowed(const uint8_t* b, size_t n) {
    if (n < 24 || std::memcmp(b + 12, "IHDR", 4) != 0) return false;
    return SizeAllowed(Be32(b + 16), Be32(b + 20));
}

bool DeclaredSizeAllowed(Format format, const uint8_t* b, size_t n) {
    switch (format) {
    case Format::Bmp:
        return BmpSizeAllowed(b, n);
    case Format::Gif:
        return GifSizeAllowed(b, n);
    case Format::Png:
        return PngSizeAllowed(b, n);
    default:
        return false;
    }
}

struct TjDestroy {
    void operator()(void* h) const { tjDestroy(h); }
};

struct FreeWithStd {
    void operator()(uint8_t* p) const { std::free(p); }
};
// The pixels are decoded where the caller will keep them: a picture is copied once, not twice.
// Not cleared first: both decoders below write every row before they report success.
using Pixels = std::unique_ptr<uint8_t, FreeWithStd>;

Pixels AllocatePixels(int32_t width, int32_t height) {
    return Pixels(static_cast<uint8_t*>(std::malloc(size_t(width) * size_t(height) * 4)));
}

// The start-of-frame marker decides how the entropy data is coded: SOF9..SOF15 (not DHT, JPG, DAC
// or the reserved C8) use arithmetic coding, which has no least number of bits per block.
bool JpegArithmetic(const uint8_t* b, size_t n) {
    size_t pos = 2;
    while (pos + 4 <= n) {
        if (b[pos] != 0xFF) return false;
        const uint8_t marker = b[pos + 1];
        if (marker == 0xFF) {
            ++pos;
            continue;
        }
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return marker >= 0xC9;
        if (marker == 0xDA || marker == 0xD9) return false;
        pos += 2 + ((size_t(b[pos + 2]) << 8) | b[pos + 3]);
    }
    return false;
}

// With Huffman coding every 8 by 8 block of the full-resolution component costs at least one bit
// (its first DC code, even in a progressive file), so a file below half of that cannot hold the
// picture its header declares; it is refused before anything is allocated for it.
bool JpegCanHold(const uint8_t* b, size_t n, int w, int h) {
    if (JpegArithmetic(b, n)) return true;
    const uint64_t blocks = (uint64_t(w) + 7) / 8 * ((uint64_t(h) + 7) / 8);
    return uint64_t(n) * 16 >= blocks;
}

bool DecodeJpeg(const uint8_t* bytes, size_t size, int32_t& width, int32_t& height, Pixels& bgra) {
    std::unique_ptr<void, TjDestroy> tj(tjInitDecompress());
    if (!tj) return false;
    int w = 0, h = 0, subsamp = 0, colorspace = 0;
    if (tjDecompressHeader3(tj.get(), bytes, static_cast<unsigned long>(size), &w, &h, &subsamp,
                            &colorspace) != 0)
        return false;
    if (!SizeAllowed(w, h) || !JpegCanHold(bytes, size, w, h)) return false;
    // A file cut short must tell itself from one that merely lacks its end marker (some writers
    // leave it out): decoded with the marker in place, only the cut one runs out of data.
    std::vector<uint8_t> ended;
    if (size < 2 || bytes[size - 2] != 0xFF || bytes[size - 1] != 0xD9) {
        ended.reserve(size + 2);
        ended.assign(bytes, bytes + size);
        ended.push_back(0xFF);
        ended.push_back(0xD9);
        bytes = ended.data();
        size = ended.size();
    }
    bgra = AllocatePixels(w, h);
    if (!bgra) return false;
    // A progressive file may carry any number of scans; a limit keeps a hostile one from taking
    // minutes to decode.
    if (tjDecompress2(tj.get(), bytes, static_cast<unsigned long>(size), bgra.get(), w, 0, h, TJPF_BGRA,
                      TJFLAG_LIMITSCANS) != 0) {
        // Damaged entropy data is a warning and still leaves every row written (the library
        // fills what is broken); data that runs out before the last row is a picture that is
        // mostly not there, and is refused with the real errors.
        if (tjGetErrorCode(tj.get()) != TJERR_WARNING) return false;
        const char* why = tjGetErrorStr2(tj.get());
        // libjpeg's "Premature end of JPEG file" and "...: premature end of data segment".
        if (why && (std::strstr(why, "Premature end") || std::strstr(why, "premature end"))) return false;
    }
    width = w;
    height = h;
    return true;
}

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
struct RWClose {
    void operator()(SDL_RWops* rw) const { SDL_RWclose(rw); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

bool DecodeWithSdlImage(Format format, const uint8_t* bytes, size_t size, int32_t& width, int32_t& height,
                        Pixels& bgra) {
    if (size > size_t(INT_MAX)) return false;
    std::unique_ptr<SDL_RWops, RWClose> rw(SDL_RWFromConstMem(bytes, static_cast<int>(size)));
    if (!rw) return false;
    SurfacePtr loaded;
    switch (format) {
    case Format::Bmp:
        loaded.reset(IMG_LoadBMP_RW(rw.get()));
        break;
    case Format::Gif:
        loaded.reset(IMG_LoadGIF_RW(rw.get()));
        break;
    case Format::Png:
        loaded.reset(IMG_LoadPNG_RW(rw.get()));
        break;
    default:
        return false;
    }
    if (!loaded || !SizeAllowed(loaded->w, loaded->h)) return false;
    // The conversion turns a GIF's transparent index (a colour key on the surface) into alpha 0.
    SurfacePtr converted(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_BGRA32, 0));
    if (!converted || !converted->pixels || converted->pitch < converted->w * 4) return false;

    // A GIF's first frame may cover only part of its logical screen: it is placed at its offset on
    // a transparent canvas of the whole screen (what it does not cover comes out black, alpha 0).
    int32_t w = converted->w, h = converted->h, left = 0, top = 0;
    if (format == Format::Gif) {
        const size_t image = GifFirstImage(bytes, size);
        if (!image) return false;
        left = int32_t(Le16(bytes + image));
        top = int32_t(Le16(bytes + image + 2));
        // A screen smaller than the frame (some writers leave it 0) grows to hold it.
        w = std::max(int32_t(Le16(bytes + 6)), left + converted->w);
        h = std::max(int32_t(Le16(bytes + 8)), top + converted->h);
        if (!SizeAllowed(w, h)) return false;
    }
    bgra = AllocatePixels(w, h);
    if (!bgra) return false;
    if (format == Format::Gif) std::memset(bgra.get(), 0, size_t(w) * size_t(h) * 4);
    // Only the part of the frame that lies on the canvas.
    const int32_t rows = std::max(0, std::min(converted->h, h - top));
    const int32_t columns = std::max(0, std::min(converted->w, w - left));
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* src =
            static_cast<const uint8_t*>(converted->pixels) + size_t(y) * size_t(converted->pitch);
        uint8_t* dst = bgra.get() + (size_t(y + top) * size_t(w) + size_t(left)) * 4;
        std::memcpy(dst, src, size_t(columns) * 4);
        for (int32_t x = 0; x < columns; ++x, dst += 4) {
            // A bitmap's fourth byte is reserved, not alpha, whatever the loader made of it.
            if (format == Format::Bmp) {
                dst[3] = 255;
                continue;
            }
            // Drawn over a black bitmap, a translucent pixel darkens and a transparent one stays black.
            const uint32_t a = dst[3];
            if (a == 255) continue;
            for (int c = 0; c < 3; ++c)
                dst[c] = static_cast<uint8_t>((dst[c] * a + 127) / 255);
        }
    }
    width = w;
    height = h;
    return true;
}

} // namespace

bool PictureRecognised(const uint8_t* Bytes, size_t Size) {
    return Bytes && Detect(Bytes, Size) != Format::Unknown;
}

bool DecodePicture(const uint8_t* Bytes, size_t Size, int32_t& Width, int32_t& Height, uint8_t*& Bgra) {
    Bgra = nullptr;
    if (!Bytes || Size == 0) return false;
    try {
        int32_t width = 0, height = 0;
        Pixels pixels;
        const Format format = Detect(Bytes, Size);
        const bool ok = format == Format::Jpeg
                            ? DecodeJpeg(Bytes, Size, width, height, pixels)
                            : DeclaredSizeAllowed(format, Bytes, Size) &&
                                  DecodeWithSdlImage(format, Bytes, Size, width, height, pixels);
        if (!ok) return false;
        Width = width;
        Height = height;
        Bgra = pixels.release();
        return true;
    } catch (...) {
        return false;
    }
}

bool DecodePicture(const uint8_t* Bytes, size_t Size, int32_t& Width, int32_t& Height,
                   std::vector<uint8_t>& Bgra) {
    int32_t width = 0, height = 0;
    uint8_t* decoded = nullptr;
    if (!DecodePicture(Bytes, Size, width, height, decoded)) return false;
    const Pixels pixels(decoded);
    try {
        Bgra.assign(decoded, decoded + size_t(width) * size_t(height) * 4);
    } catch (...) {
        return false;
    }
    Width = width;
    Height = height;
    return true;
}

} // namespace os
