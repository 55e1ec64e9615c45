// The checks every platform's picture decoding makes before a decoder sees a file
// (picture_guard.h), and the door's picture calls on top of the platform's decoders. Each file's
// declared size is checked against the limits in os.h before anything is allocated or decoded for
// it. What a picture costs to decode grows with its pixels, and for a progressive JPEG with its
// scans too, so the scans are counted and held to a limit; nothing else about a file's size (its
// comments, private chunks, extension blocks) earns it pixels or is held against it.
#include "os/picture_guard.h"

#include "os/os.h"

#include <cstring>
#include <string>
#include <vector>

namespace os::pic {

namespace {

constexpr uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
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

} // namespace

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

Pixels AllocatePixels(int32_t width, int32_t height) {
    return Pixels(static_cast<uint8_t*>(std::malloc(size_t(width) * size_t(height) * 4)));
}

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

namespace {

// With Huffman coding every 8 by 8 block of the full-resolution component costs at least one bit
// (its first DC code, even in a progressive file), so coded data below half of that cannot hold
// the picture its header declares. Only the scans' data counts: comments and application markers
// hold no pixels.
bool JpegCanHold(const JpegWalk& walk, int w, int h) {
    if (walk.Arithmetic) return true;
    const uint64_t blocks = (uint64_t(w) + 7) / 8 * ((uint64_t(h) + 7) / 8);
    return walk.CodedBytes * 16 >= blocks;
}

} // namespace

bool JpegChecked(const uint8_t* b, size_t n, int w, int h, std::string* why) {
    const JpegWalk walk = WalkJpeg(b, n);
    if (!walk.Whole) return Refuse(why, "bytes outside any marker segment");
    if (walk.Scans > PictureMaxScans)
        return Refuse(why,
                      std::to_string(walk.Scans) + " scans, more than " + std::to_string(PictureMaxScans));
    if (walk.UndefinedTable) return Refuse(why, "a scan uses a Huffman table no marker defines");
    if (!JpegCanHold(walk, w, h))
        return Refuse(why, SizeText(w, h) + " declared, but only " + std::to_string(walk.CodedBytes) +
                               " bytes of coded data");
    return true;
}

void OverBlack(uint8_t* p, size_t count) {
    for (size_t i = 0; i < count; ++i, p += 4) {
        const uint32_t a = p[3];
        if (a == 255) continue;
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<uint8_t>((p[c] * a + 127) / 255);
    }
}

namespace {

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

} // namespace

bool DataWhole(Format format, const uint8_t* b, size_t n, int64_t width, int64_t height, std::string* why) {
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

} // namespace os::pic

namespace os {

using namespace pic;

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
        if (!Decode(format, Bytes, Size, width, height, pixels, Why)) return false;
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
