// Picture decoding for the texture manager: JPEG through TurboJPEG (libjpeg-turbo), GIF through
// giflib, BMP and PNG through SDL2_image, all into 32-bit BGRA rows from the top down. Each file's
// declared size is checked against the limits in os.h, and against the file's own size, before a
// library is allowed to allocate or decode anything for it.
#include "os/os.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gif_lib.h>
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

uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }
uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

bool SizeAllowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= PictureMaxSide && height <= PictureMaxSide &&
           uint64_t(width) * uint64_t(height) * 4 <= PictureMaxBytes;
}

// Both the limits and the proportion to the file's size: what a decoder may be asked to make.
bool SizeAccepted(int64_t width, int64_t height, size_t fileBytes) {
    return SizeAllowed(width, height) && PictureInProportion(width, height, fileBytes);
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
bool BmpSize(const uint8_t* b, size_t n, int64_t& width, int64_t& height) {
    if (n < 26) return false;
    const uint32_t headerSize = Le32(b + 14);
    if (headerSize == 12) {
        width = Le16(b + 18);
        height = Le16(b + 20);
        return true;
    }
    if (headerSize < 40) return false;
    width = int32_t(Le32(b + 18));
    height = int32_t(Le32(b + 22));
    if (height < 0) height = -height;
    return true;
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

// A GIF's canvas is its logical screen; a side the writer left 0 takes the first frame's extent
// on that side (offset and size), so such a file still shows its frame where it put it.
struct GifLayout {
    int64_t CanvasWidth = 0, CanvasHeight = 0;
    int64_t Left = 0, Top = 0, FrameWidth = 0, FrameHeight = 0;
};

bool GifLayoutOf(const uint8_t* b, size_t n, GifLayout& layout) {
    const size_t image = GifFirstImage(b, n);
    if (!image) return false;
    layout.Left = Le16(b + image);
    layout.Top = Le16(b + image + 2);
    layout.FrameWidth = Le16(b + image + 4);
    layout.FrameHeight = Le16(b + image + 6);
    layout.CanvasWidth = Le16(b + 6);
    layout.CanvasHeight = Le16(b + 8);
    if (layout.CanvasWidth == 0) layout.CanvasWidth = layout.Left + layout.FrameWidth;
    if (layout.CanvasHeight == 0) layout.CanvasHeight = layout.Top + layout.FrameHeight;
    return true;
}

// SDL2_image hands libpng whatever a short read leaves in its buffer, so a chunk that runs past
// the end of the file makes libpng read the same stale bytes again and again (a damaged tRNS
// chunk loops forever). Every chunk must therefore lie whole inside the file, up to IEND.
bool PngChunksWhole(const uint8_t* b, size_t n) {
    size_t pos = 8;
    while (n >= 12 && pos <= n - 12) {
        const uint32_t length = Be32(b + pos);
        if (length > 0x7FFFFFFFu || length > n - pos - 12) return false;
        if (std::memcmp(b + pos + 4, "IEND", 4) == 0) return true;
        pos += 12 + size_t(length);
    }
    return false;
}

// The first chunk of a PNG must be IHDR, which holds the only size the file ever declares.
bool PngSize(const uint8_t* b, size_t n, int64_t& width, int64_t& height) {
    if (n < 24 || std::memcmp(b + 12, "IHDR", 4) != 0) return false;
    width = Be32(b + 16);
    height = Be32(b + 20);
    return true;
}

// The offset of a JPEG's first start-of-frame marker (SOF0..SOF15, not DHT, JPG or DAC), walking
// the markers by their lengths; 0 when the file has none before its scan or its end.
size_t JpegFrame(const uint8_t* b, size_t n) {
    size_t pos = 2;
    while (pos + 4 <= n) {
        if (b[pos] != 0xFF) return 0;
        const uint8_t marker = b[pos + 1];
        if (marker == 0xFF) {
            ++pos;
            continue;
        }
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return pos;
        if (marker == 0xDA || marker == 0xD9) return 0;
        pos += 2 + ((size_t(b[pos + 2]) << 8) | b[pos + 3]);
    }
    return 0;
}

// The start-of-frame fields of a JPEG: its height and width; a file without a frame declares nothing.
bool JpegSize(const uint8_t* b, size_t n, int64_t& width, int64_t& height) {
    const size_t pos = JpegFrame(b, n);
    if (pos == 0 || pos + 9 > n) return false;
    height = (int64_t(b[pos + 5]) << 8) | b[pos + 6];
    width = (int64_t(b[pos + 7]) << 8) | b[pos + 8];
    return true;
}

bool DeclaredSize(Format format, const uint8_t* b, size_t n, int64_t& width, int64_t& height) {
    switch (format) {
    case Format::Jpeg: return JpegSize(b, n, width, height);
    case Format::Bmp: return BmpSize(b, n, width, height);
    case Format::Gif: {
        GifLayout layout;
        if (!GifLayoutOf(b, n, layout)) return false;
        width = layout.CanvasWidth;
        height = layout.CanvasHeight;
        return true;
    }
    case Format::Png: return PngSize(b, n, width, height);
    default: return false;
    }
}

struct TjDestroy {
    void operator()(void* h) const { tjDestroy(h); }
};

struct FreeWithStd {
    void operator()(uint8_t* p) const { std::free(p); }
};
// The pixels are decoded where the caller will keep them: a picture is copied once, not twice.
// Not cleared first: the decoders below write every row before they report success.
using Pixels = std::unique_ptr<uint8_t, FreeWithStd>;

Pixels AllocatePixels(int32_t width, int32_t height) {
    return Pixels(static_cast<uint8_t*>(std::malloc(size_t(width) * size_t(height) * 4)));
}

// The start-of-frame marker decides how the entropy data is coded: SOF9..SOF15 (not DHT, JPG, DAC
// or the reserved C8) use arithmetic coding, which has no least number of bits per block.
bool JpegArithmetic(const uint8_t* b, size_t n) {
    const size_t pos = JpegFrame(b, n);
    return pos != 0 && b[pos + 1] >= 0xC9;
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
    if (!SizeAccepted(w, h, size) || !JpegCanHold(bytes, size, w, h)) return false;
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
    // TurboJPEG reports a fatal error that follows a warning as a warning too, with rows left
    // unwritten. Rows are written top to bottom with an opaque alpha, so a last row that is still
    // clear after a warning tells the two apart.
    uint8_t* lastRow = bgra.get() + size_t(h - 1) * size_t(w) * 4;
    std::memset(lastRow, 0, size_t(w) * 4);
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
        for (int x = 0; x < w; ++x)
            if (lastRow[size_t(x) * 4 + 3] != 0xFF) return false;
    }
    width = w;
    height = h;
    return true;
}

// Drawn over a black bitmap, a translucent pixel darkens and a transparent one stays black.
void OverBlack(uint8_t* p, size_t count) {
    for (size_t i = 0; i < count; ++i, p += 4) {
        const uint32_t a = p[3];
        if (a == 255) continue;
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<uint8_t>((p[c] * a + 127) / 255);
    }
}

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
struct RWClose {
    void operator()(SDL_RWops* rw) const { SDL_RWclose(rw); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

// The library's surface is the one full-size copy besides the output: it is blitted straight into
// the output's pixels rather than converted into a second surface first.
bool DecodeWithSdlImage(Format format, const uint8_t* bytes, size_t size, int32_t& width, int32_t& height,
                        Pixels& bgra) {
    if (size > size_t(INT_MAX)) return false;
    std::unique_ptr<SDL_RWops, RWClose> rw(SDL_RWFromConstMem(bytes, static_cast<int>(size)));
    if (!rw) return false;
    SurfacePtr loaded;
    switch (format) {
    case Format::Bmp: loaded.reset(IMG_LoadBMP_RW(rw.get())); break;
    case Format::Png:
        if (!PngChunksWhole(bytes, size)) return false;
        loaded.reset(IMG_LoadPNG_RW(rw.get()));
        break;
    default: return false;
    }
    if (!loaded || !SizeAllowed(loaded->w, loaded->h)) return false;
    const int32_t w = loaded->w, h = loaded->h;
    const size_t bytesOut = size_t(w) * size_t(h) * 4;
    bgra = AllocatePixels(w, h);
    if (!bgra) return false;
    // A colour-keyed pixel is not copied by the blit and stays transparent black.
    std::memset(bgra.get(), 0, bytesOut);
    SurfacePtr target(
        SDL_CreateRGBSurfaceWithFormatFrom(bgra.get(), w, h, 32, w * 4, SDL_PIXELFORMAT_BGRA32));
    if (!target) return false;
    // Copied as stored, alpha included (a palette's alpha too), not blended over the zeroes.
    if (SDL_SetSurfaceBlendMode(loaded.get(), SDL_BLENDMODE_NONE) != 0 ||
        SDL_BlitSurface(loaded.get(), nullptr, target.get(), nullptr) != 0)
        return false;
    loaded.reset();
    target.reset();
    if (format == Format::Bmp) {
        // A bitmap's fourth byte is reserved, not alpha, whatever the loader made of it.
        uint8_t* p = bgra.get();
        for (size_t i = 3; i < bytesOut; i += 4)
            p[i] = 255;
    } else {
        OverBlack(bgra.get(), size_t(w) * size_t(h));
    }
    width = w;
    height = h;
    return true;
}

struct GifSource {
    const uint8_t* Bytes;
    size_t Size;
    size_t Pos;
};

int GifRead(GifFileType* gif, GifByteType* out, int count) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    if (count <= 0) return 0;
    const size_t n = std::min(size_t(count), source->Size - source->Pos);
    std::memcpy(out, source->Bytes + source->Pos, n);
    source->Pos += n;
    return static_cast<int>(n);
}

struct GifClose {
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};

// The first frame of a GIF, decoded row by row straight onto its canvas (the logical screen):
// no full-size copy but the output. What the frame does not cover, and its transparent index,
// come out transparent black; what lies outside the canvas is decoded and dropped.
bool DecodeGif(const uint8_t* bytes, size_t size, int32_t& width, int32_t& height, Pixels& bgra) {
    GifLayout layout;
    if (!GifLayoutOf(bytes, size, layout)) return false;
    // Every row of the frame is decoded whether it is seen or not, so the frame's own size is held
    // to the same rules as the canvas.
    if (!SizeAccepted(layout.CanvasWidth, layout.CanvasHeight, size) ||
        !SizeAccepted(layout.FrameWidth, layout.FrameHeight, size))
        return false;
    GifSource source{bytes, size, 0};
    int error = 0;
    std::unique_ptr<GifFileType, GifClose> gif(DGifOpen(&source, GifRead, &error));
    if (!gif) return false;

    int transparent = -1;
    for (bool image = false; !image;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return false;
        if (record == IMAGE_DESC_RECORD_TYPE) {
            image = true;
        } else if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return false;
            // The graphic control block: flags, delay, transparent index.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                transparent = (block[1] & 1) ? block[4] : -1;
            while (block)
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return false;
        } else {
            return false;
        }
    }
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return false;
    const GifImageDesc& frame = gif->Image;
    // The descriptor giflib read is the one measured above.
    if (frame.Left != layout.Left || frame.Top != layout.Top || frame.Width != layout.FrameWidth ||
        frame.Height != layout.FrameHeight)
        return false;
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    // Each index's pixel as the four bytes blue, green, red, alpha in memory order.
    uint32_t palette[256];
    for (uint32_t& entry : palette)
        entry = 0xFF000000u;
    if (map && map->Colors) {
        const int colours = std::min(map->ColorCount, 256);
        for (int i = 0; i < colours; ++i)
            palette[i] = 0xFF000000u | uint32_t(map->Colors[i].Red) << 16 |
                         uint32_t(map->Colors[i].Green) << 8 | map->Colors[i].Blue;
    }
    if (transparent >= 0) palette[transparent] = 0;

    const int32_t w = int32_t(layout.CanvasWidth), h = int32_t(layout.CanvasHeight);
    bgra = AllocatePixels(w, h);
    if (!bgra) return false;
    std::memset(bgra.get(), 0, size_t(w) * size_t(h) * 4);
    const int32_t columns = int32_t(std::clamp<int64_t>(w - layout.Left, 0, layout.FrameWidth));
    std::vector<GifPixelType> row(size_t(layout.FrameWidth));
    // An interlaced frame stores every eighth row from 0, every eighth from 4, every fourth from 2,
    // then every second from 1.
    static constexpr int32_t InterlacedStart[4] = {0, 4, 2, 1};
    static constexpr int32_t InterlacedStep[4] = {8, 8, 4, 2};
    const int passes = frame.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int32_t first = frame.Interlace ? InterlacedStart[pass] : 0;
        const int32_t step = frame.Interlace ? InterlacedStep[pass] : 1;
        for (int32_t y = first; y < frame.Height; y += step) {
            if (DGifGetLine(gif.get(), row.data(), frame.Width) == GIF_ERROR) return false;
            const int64_t canvasY = layout.Top + y;
            if (canvasY >= h || columns == 0) continue;
            uint8_t* dst = bgra.get() + (size_t(canvasY) * size_t(w) + size_t(layout.Left)) * 4;
            for (int32_t x = 0; x < columns; ++x, dst += 4) {
                const uint32_t pixel = palette[row[size_t(x)]];
                dst[0] = uint8_t(pixel), dst[1] = uint8_t(pixel >> 8), dst[2] = uint8_t(pixel >> 16),
                dst[3] = uint8_t(pixel >> 24);
            }
        }
    }
    width = w;
    height = h;
    return true;
}

} // namespace

bool PictureInProportion(int64_t Width, int64_t Height, size_t FileBytes) {
    if (Width <= 0 || Height <= 0) return false;
    const uint64_t pixels = uint64_t(Width) * uint64_t(Height);
    return pixels <= PictureFreePixels || pixels / PicturePixelsPerFileByte <= FileBytes;
}

bool PictureDeclaredSize(const uint8_t* Bytes, size_t Size, int32_t& Width, int32_t& Height) {
    if (!Bytes) return false;
    int64_t width = 0, height = 0;
    if (!DeclaredSize(Detect(Bytes, Size), Bytes, Size, width, height) || !SizeAllowed(width, height))
        return false;
    Width = int32_t(width);
    Height = int32_t(height);
    return true;
}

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
        // Refused from its headers before any library sees it. A JPEG whose markers this walk
        // cannot follow is still measured by the library's own header parser before it decodes.
        int64_t declaredWidth = 0, declaredHeight = 0;
        const bool declared = DeclaredSize(format, Bytes, Size, declaredWidth, declaredHeight);
        if ((!declared && format != Format::Jpeg) ||
            (declared && !SizeAccepted(declaredWidth, declaredHeight, Size)))
            return false;
        bool ok = false;
        if (format == Format::Jpeg)
            ok = DecodeJpeg(Bytes, Size, width, height, pixels);
        else if (format == Format::Gif)
            ok = DecodeGif(Bytes, Size, width, height, pixels);
        else
            ok = DecodeWithSdlImage(format, Bytes, Size, width, height, pixels);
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
