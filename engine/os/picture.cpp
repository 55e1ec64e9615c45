// Picture decoding for the texture manager: JPEG through TurboJPEG (libjpeg-turbo), PNG through
// libpng, GIF through giflib, BMP through SDL2_image, all into 32-bit BGRA rows from the top down.
// Each file's declared size is checked against the limits in os.h before a library is allowed to
// allocate or decode anything for it. What a picture costs to decode grows with its pixels, and
// for a progressive JPEG with its scans too, so the scans are counted and held to a limit;
// nothing else about a file's size (its comments, private chunks, extension blocks) earns it
// pixels or is held against it. A library's complaint about the data refuses the picture.
#include "os/os.h"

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

// The words a refusal is logged with; Why may be null.
bool Refuse(std::string* why, const std::string& reason) {
    if (why) *why = reason;
    return false;
}

std::string SizeText(int64_t width, int64_t height) {
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

bool RefuseSize(std::string* why, int64_t width, int64_t height) {
    return Refuse(why, SizeText(width, height) + " declared, over the largest picture (" +
                           std::to_string(PictureMaxSide) + " a side, " +
                           std::to_string(PictureMaxBytes >> 20) + " MiB of pixels)");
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

// What a walk over all of a JPEG's markers finds. Whole says the walk went from marker to marker
// up to the end image marker (or the end of the file) without meeting bytes outside a segment.
struct JpegWalk {
    bool Whole = false;
    bool Arithmetic = false;
    int32_t Scans = 0;
    /// Bytes of entropy-coded data after the scans' headers: what actually codes the picture.
    uint64_t CodedBytes = 0;
    bool UndefinedTable = false;
};

// The start-of-frame marker decides how the entropy data is coded: SOF9..SOF15 (not the reserved
// C8, DHT C4 or DAC CC) use arithmetic coding, which has no least number of bits per block.
JpegWalk WalkJpeg(const uint8_t* b, size_t n) {
    JpegWalk walk;
    bool defined[2][4] = {};
    bool frame = false;
    size_t pos = 2;
    while (pos < n) {
        if (b[pos] != 0xFF) return walk;
        if (pos + 1 >= n) break;
        const uint8_t marker = b[pos + 1];
        if (marker == 0xFF) {
            ++pos;
            continue;
        }
        pos += 2;
        if (marker == 0xD9) break;
        // Markers without a length: restarts and TEM.
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;
        if (pos + 2 > n) break;
        const size_t length = (size_t(b[pos]) << 8) | b[pos + 1];
        if (length < 2 || length > n - pos) break;
        const uint8_t* seg = b + pos + 2;
        const size_t segLength = length - 2;
        pos += length;
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (!frame) walk.Arithmetic = marker >= 0xC9;
            frame = true;
        } else if (marker == 0xC4) {
            for (size_t at = 0; at + 17 <= segLength;) {
                size_t codes = 0;
                for (size_t i = 1; i <= 16; ++i)
                    codes += seg[at + i];
                defined[(seg[at] >> 4) & 1][seg[at] & 3] = true;
                at += 17 + codes;
            }
        } else if (marker == 0xDA) {
            ++walk.Scans;
            const size_t components = segLength ? seg[0] : 0;
            if (segLength >= 1 + 2 * components + 3 && !walk.Arithmetic) {
                const uint8_t* spectral = seg + 1 + 2 * components;
                const bool dc = spectral[0] == 0 && (spectral[2] >> 4) == 0;
                const bool ac = spectral[1] > 0;
                for (size_t c = 0; c < components; ++c) {
                    const uint8_t tables = seg[2 + 2 * c];
                    if ((dc && !defined[0][(tables >> 4) & 3]) || (ac && !defined[1][tables & 3]))
                        walk.UndefinedTable = true;
                }
            }
            // The entropy-coded data runs to the next marker that is neither a stuffed zero nor a
            // restart.
            while (pos < n) {
                if (b[pos] != 0xFF) {
                    ++pos;
                    ++walk.CodedBytes;
                    continue;
                }
                if (pos + 1 >= n) break;
                const uint8_t next = b[pos + 1];
                if (next == 0x00) {
                    pos += 2;
                    walk.CodedBytes += 2;
                } else if (next >= 0xD0 && next <= 0xD7) {
                    pos += 2;
                } else {
                    break;
                }
            }
        }
    }
    walk.Whole = true;
    return walk;
}

// With Huffman coding every 8 by 8 block of the full-resolution component costs at least one bit
// (its first DC code, even in a progressive file), so coded data below half of that cannot hold
// the picture its header declares. Only the scans' data counts: comments and application markers
// hold no pixels.
bool JpegCanHold(const JpegWalk& walk, int w, int h) {
    if (walk.Arithmetic) return true;
    const uint64_t blocks = (uint64_t(w) + 7) / 8 * ((uint64_t(h) + 7) / 8);
    return walk.CodedBytes * 16 >= blocks;
}

bool DecodeJpeg(const uint8_t* bytes, size_t size, int32_t& width, int32_t& height, Pixels& bgra,
                std::string* why) {
    std::unique_ptr<void, TjDestroy> tj(tjInitDecompress());
    if (!tj) return Refuse(why, "TurboJPEG could not start");
    int w = 0, h = 0, subsamp = 0, colorspace = 0;
    if (tjDecompressHeader3(tj.get(), bytes, static_cast<unsigned long>(size), &w, &h, &subsamp,
                            &colorspace) != 0)
        return Refuse(why, std::string("libjpeg: ") + tjGetErrorStr2(tj.get()));
    if (!SizeAllowed(w, h)) return RefuseSize(why, w, h);
    const JpegWalk walk = WalkJpeg(bytes, size);
    if (!walk.Whole) return Refuse(why, "bytes outside any marker segment");
    if (walk.Scans > PictureMaxScans)
        return Refuse(why,
                      std::to_string(walk.Scans) + " scans, more than " + std::to_string(PictureMaxScans));
    if (walk.UndefinedTable) return Refuse(why, "a scan uses a Huffman table no marker defines");
    if (!JpegCanHold(walk, w, h))
        return Refuse(why, SizeText(w, h) + " declared, but only " + std::to_string(walk.CodedBytes) +
                               " bytes of coded data");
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

bool DecodePicture(const uint8_t* Bytes, size_t Size, int32_t& Width, int32_t& Height, uint8_t*& Bgra,
                   std::string* Why) {
    Bgra = nullptr;
    if (!Bytes || Size == 0) return Refuse(Why, "empty");
    try {
        int32_t width = 0, height = 0;
        Pixels pixels;
        const Format format = Detect(Bytes, Size);
        if (format == Format::Unknown) return Refuse(Why, "not a JPEG, BMP, GIF or PNG file");
        // Refused from its headers before any library sees it. A JPEG whose markers this walk
        // cannot follow is still measured by the library's own header parser before it decodes.
        int64_t declaredWidth = 0, declaredHeight = 0;
        const bool declared = DeclaredSize(format, Bytes, Size, declaredWidth, declaredHeight);
        if (!declared && format != Format::Jpeg) return Refuse(Why, "no picture size in its header");
        if (declared && !SizeAllowed(declaredWidth, declaredHeight))
            return RefuseSize(Why, declaredWidth, declaredHeight);
        bool ok = false;
        switch (format) {
        case Format::Jpeg: ok = DecodeJpeg(Bytes, Size, width, height, pixels, Why); break;
        case Format::Gif: ok = DecodeGif(Bytes, Size, width, height, pixels, Why); break;
        case Format::Png: ok = DecodePng(Bytes, Size, width, height, pixels, Why); break;
        default: ok = DecodeBmp(Bytes, Size, width, height, pixels, Why); break;
        }
        if (!ok) return false;
        Width = width;
        Height = height;
        Bgra = pixels.release();
        return true;
    } catch (...) {
        return Refuse(Why, "no memory");
    }
}

bool DecodePicture(const uint8_t* Bytes, size_t Size, int32_t& Width, int32_t& Height,
                   std::vector<uint8_t>& Bgra, std::string* Why) {
    int32_t width = 0, height = 0;
    uint8_t* decoded = nullptr;
    if (!DecodePicture(Bytes, Size, width, height, decoded, Why)) return false;
    const Pixels pixels(decoded);
    try {
        Bgra.assign(decoded, decoded + size_t(width) * size_t(height) * 4);
    } catch (...) {
        return Refuse(Why, "no memory");
    }
    Width = width;
    Height = height;
    return true;
}

} // namespace os
