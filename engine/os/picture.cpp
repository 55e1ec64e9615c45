// Picture decoding on the desktop: JPEG through TurboJPEG (libjpeg-turbo), PNG through libpng,
// GIF through giflib, BMP through SDL2_image, all into 32-bit BGRA rows from the top down, each
// after the checks of picture_guard.h have passed. A library's complaint about the data refuses the
// picture.
#include "os/os.h"
#include "os/picture_guard.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gif_lib.h>
#include <png.h>
#include <turbojpeg.h>

#include <csetjmp>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace os::pic {

namespace {

struct TjDestroy {
    void operator()(void* h) const { tjDestroy(h); }
};

bool DecodeJpeg(const uint8_t* bytes, size_t size, int32_t& width, int32_t& height, Pixels& bgra,
                std::string* why) {
    std::unique_ptr<void, TjDestroy> tj(tjInitDecompress());
    if (!tj) return Refuse(why, "TurboJPEG could not start");
    int w = 0, h = 0, subsamp = 0, colorspace = 0;
    if (tjDecompressHeader3(tj.get(), bytes, static_cast<unsigned long>(size), &w, &h, &subsamp,
                            &colorspace) != 0)
        return Refuse(why, std::string("libjpeg: ") + tjGetErrorStr2(tj.get()));
    if (!SizeAllowed(w, h)) return RefuseSize(why, w, h);
    if (!JpegChecked(bytes, size, w, h, why)) return false;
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
    if (!bgra) return Refuse(why, "no memory for " + SizeText(w, h));
    // Every warning stops the decoder: libjpeg warns only about the data (damaged entropy data, a
    // bogus progression, data that runs out, bytes between markers), and a picture it had to
    // patch up is not the picture the file meant. The library's own scan limit stays as a second
    // guard.
    if (tjDecompress2(tj.get(), bytes, static_cast<unsigned long>(size), bgra.get(), w, 0, h, TJPF_BGRA,
                      TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0)
        return Refuse(why, std::string("libjpeg: ") + tjGetErrorStr2(tj.get()));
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

// The library's surface is the one full-size copy besides the output: it is blitted straight into
// the output's pixels rather than converted into a second surface first.
bool DecodeBmp(const uint8_t* bytes, size_t size, int32_t& width, int32_t& height, Pixels& bgra,
               std::string* why) {
    if (size > size_t(INT_MAX)) return Refuse(why, "file too large");
    std::unique_ptr<SDL_RWops, RWClose> rw(SDL_RWFromConstMem(bytes, static_cast<int>(size)));
    if (!rw) return Refuse(why, std::string("SDL: ") + SDL_GetError());
    SurfacePtr loaded(IMG_LoadBMP_RW(rw.get()));
    if (!loaded) return Refuse(why, std::string("SDL2_image: ") + IMG_GetError());
    if (!SizeAllowed(loaded->w, loaded->h)) return RefuseSize(why, loaded->w, loaded->h);
    const int32_t w = loaded->w, h = loaded->h;
    const size_t bytesOut = size_t(w) * size_t(h) * 4;
    bgra = AllocatePixels(w, h);
    if (!bgra) return Refuse(why, "no memory for " + SizeText(w, h));
    SurfacePtr target(
        SDL_CreateRGBSurfaceWithFormatFrom(bgra.get(), w, h, 32, w * 4, SDL_PIXELFORMAT_BGRA32));
    if (!target) return Refuse(why, std::string("SDL: ") + SDL_GetError());
    if (SDL_SetSurfaceBlendMode(loaded.get(), SDL_BLENDMODE_NONE) != 0 ||
        SDL_BlitSurface(loaded.get(), nullptr, target.get(), nullptr) != 0)
        return Refuse(why, std::string("SDL: ") + SDL_GetError());
    loaded.reset();
    target.reset();
    // A bitmap's fourth byte is reserved, not alpha, whatever the loader made of it.
    uint8_t* p = bgra.get();
    for (size_t i = 3; i < bytesOut; i += 4)
        p[i] = 255;
    width = w;
    height = h;
    return true;
}

// libpng reports through callbacks and leaves by longjmp; the reading functions below keep no
// object with a destructor alive across it.
struct PngSource {
    const uint8_t* Bytes;
    size_t Size;
    size_t Pos;
    char Message[160];
};

void PngRead(png_structp png, png_bytep out, size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->Size - source->Pos) png_error(png, "data past the end of the file");
    std::memcpy(out, source->Bytes + source->Pos, count);
    source->Pos += count;
}

void PngError(png_structp png, png_const_charp message) {
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(source->Message, sizeof source->Message, "%s", message ? message : "error");
    png_longjmp(png, 1);
}

// Every warning left once the chunks this decoder has no use for are skipped unread is about the
// picture's data (a bad checksum, too much or too little image data), so it refuses the picture.
void PngWarning(png_structp png, png_const_charp message) { PngError(png, message); }

// The ancillary chunks libpng knows that say nothing about the pixels decoded here: skipped with
// their checksum checked but their content not parsed, so a metadata quirk (an outdated colour
// profile, say) is no reason to refuse a picture.
constexpr png_byte PngIgnoredChunks[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0"
                                        "sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";
constexpr int PngIgnoredCount = 17;

// Reads the header and sets the transformations to 8-bit blue, green, red, alpha.
bool PngReadHeader(png_structp png, png_infop info, png_uint_32& w, png_uint_32& h) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_benign_errors(png, 0);
    png_set_user_limits(png, PictureMaxSide, PictureMaxSide);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, PngIgnoredChunks, PngIgnoredCount);
    png_read_info(png, info);
    w = png_get_image_width(png, info);
    h = png_get_image_height(png, info);
    const int colourType = png_get_color_type(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    if (!(colourType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
    png_set_bgr(png);
    if (!(colourType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(w) * 4) png_error(png, "unexpected row layout");
    return true;
}

// Decodes every row into Rows (interlaced pictures pass over them seven times) and reads the
// chunks after the image data up to the end, checksums included.
bool PngReadRows(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

struct PngDestroy {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    ~PngDestroy() {
        if (Png) png_destroy_read_struct(&Png, Info ? &Info : nullptr, nullptr);
    }
};

// Decoded row by row straight into the output: no copy of the picture but the output itself.
bool DecodePng(const uint8_t* bytes, size_t size, int32_t& width, int32_t& height, Pixels& bgra,
               std::string* why) {
    // A chunk that runs past the end of the file is damaged before libpng gets to it.
    if (!PngChunksWhole(bytes, size)) return Refuse(why, "a chunk runs past the end of the file");
    PngSource source{bytes, size, 0, {}};
    PngDestroy reader;
    reader.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, PngError, PngWarning);
    if (!reader.Png) return Refuse(why, "libpng could not start");
    reader.Info = png_create_info_struct(reader.Png);
    if (!reader.Info) return Refuse(why, "libpng could not start");
    png_set_read_fn(reader.Png, &source, PngRead);
    png_uint_32 w = 0, h = 0;
    if (!PngReadHeader(reader.Png, reader.Info, w, h))
        return Refuse(why, std::string("libpng: ") + source.Message);
    if (!SizeAllowed(w, h)) return RefuseSize(why, w, h);
    bgra = AllocatePixels(int32_t(w), int32_t(h));
    if (!bgra) return Refuse(why, "no memory for " + SizeText(w, h));
    std::vector<png_bytep> rows(h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = bgra.get() + size_t(y) * size_t(w) * 4;
    if (!PngReadRows(reader.Png, reader.Info, rows.data()))
        return Refuse(why, std::string("libpng: ") + source.Message);
    OverBlack(bgra.get(), size_t(w) * size_t(h));
    width = int32_t(w);
    height = int32_t(h);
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

bool GifRefuse(std::string* why, int error) {
    const char* text = GifErrorString(error);
    return Refuse(why, std::string("giflib: ") + (text ? text : "error " + std::to_string(error)));
}

struct GifClose {
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};

// The first frame of a GIF, decoded row by row straight onto its canvas (the logical screen):
// no full-size copy but the output. What the frame does not cover, and its transparent index,
// come out transparent black; what lies outside the canvas is decoded and dropped.
bool DecodeGif(const uint8_t* bytes, size_t size, int32_t& width, int32_t& height, Pixels& bgra,
               std::string* why) {
    GifLayout layout;
    if (!GifLayoutOf(bytes, size, layout)) return Refuse(why, "no image in the file");
    // Every row of the frame is decoded whether it is seen or not, so the frame's own size is held
    // to the same limits as the canvas.
    if (!SizeAllowed(layout.CanvasWidth, layout.CanvasHeight))
        return RefuseSize(why, layout.CanvasWidth, layout.CanvasHeight);
    if (!SizeAllowed(layout.FrameWidth, layout.FrameHeight))
        return RefuseSize(why, layout.FrameWidth, layout.FrameHeight);
    GifSource source{bytes, size, 0};
    int error = 0;
    std::unique_ptr<GifFileType, GifClose> gif(DGifOpen(&source, GifRead, &error));
    if (!gif) return GifRefuse(why, error);

    int transparent = -1;
    for (bool image = false; !image;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return GifRefuse(why, gif->Error);
        if (record == IMAGE_DESC_RECORD_TYPE) {
            image = true;
        } else if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return GifRefuse(why, gif->Error);
            // The graphic control block: flags, delay, transparent index.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                transparent = (block[1] & 1) ? block[4] : -1;
            while (block)
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return GifRefuse(why, gif->Error);
        } else {
            return Refuse(why, "no image before the end of the file");
        }
    }
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return GifRefuse(why, gif->Error);
    const GifImageDesc& frame = gif->Image;
    // The descriptor giflib read is the one measured above.
    if (frame.Left != layout.Left || frame.Top != layout.Top || frame.Width != layout.FrameWidth ||
        frame.Height != layout.FrameHeight)
        return Refuse(why, "the image descriptor is not where its blocks lead");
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
    if (!bgra) return Refuse(why, "no memory for " + SizeText(w, h));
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
            if (DGifGetLine(gif.get(), row.data(), frame.Width) == GIF_ERROR)
                return GifRefuse(why, gif->Error);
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

bool Decode(Format format, const uint8_t* bytes, size_t size, int32_t& width, int32_t& height, Pixels& bgra,
            std::string* why) {
    switch (format) {
    case Format::Jpeg: return DecodeJpeg(bytes, size, width, height, bgra, why);
    case Format::Gif: return DecodeGif(bytes, size, width, height, bgra, why);
    case Format::Png: return DecodePng(bytes, size, width, height, bgra, why);
    default: return DecodeBmp(bytes, size, width, height, bgra, why);
    }
}

} // namespace os::pic
