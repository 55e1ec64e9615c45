// What every platform's picture decoding checks before a decoder sees a file: its format by the
// leading bytes, the size its headers declare against the limits in os.h, and for a JPEG the walk
// over its markers (scans counted, tables defined, enough coded data for its size). The decoders
// themselves are the platform's: the desktop's libraries (picture.cpp) or the browser's (web/).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace os::pic {

enum class Format { Unknown, Jpeg, Bmp, Gif, Png };

/// The format the leading bytes name.
Format Detect(const uint8_t* b, size_t n);
/// Within PictureMaxSide a side and PictureMaxBytes of 32-bit pixels.
bool SizeAllowed(int64_t width, int64_t height);
/// Records the words a refusal is logged with (why may be null); always false.
bool Refuse(std::string* why, const std::string& reason);
/// "W x H pixels".
std::string SizeText(int64_t width, int64_t height);
/// Refuse, for a size over the limits.
bool RefuseSize(std::string* why, int64_t width, int64_t height);
/// The size the headers of a file of this format declare (a GIF's canvas); false when they
/// declare none.
bool DeclaredSize(Format format, const uint8_t* b, size_t n, int64_t& width, int64_t& height);

// A GIF's canvas is its logical screen; a side the writer left 0 takes the first frame's extent
// on that side (offset and size), so such a file still shows its frame where it put it.
struct GifLayout {
    int64_t CanvasWidth = 0, CanvasHeight = 0;
    int64_t Left = 0, Top = 0, FrameWidth = 0, FrameHeight = 0;
};
/// The offset of the first image descriptor's fields (after its ',') in a GIF; 0 when there is none.
size_t GifFirstImage(const uint8_t* b, size_t n);
/// The canvas and the first frame of a GIF; false when it has no image descriptor.
bool GifLayoutOf(const uint8_t* b, size_t n, GifLayout& layout);
/// Every chunk of a PNG lies whole inside the file, up to IEND.
bool PngChunksWhole(const uint8_t* b, size_t n);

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
/// Walks every marker of a JPEG.
JpegWalk WalkJpeg(const uint8_t* b, size_t n);
/// The walk's checks of a JPEG of W by H: whole, at most PictureMaxScans scans, only defined
/// tables, enough coded data for its blocks. False, with why, for the first that fails.
bool JpegChecked(const uint8_t* b, size_t n, int w, int h, std::string* why);

/// The data a file's headers announce is all there: a JPEG up to its end marker, every PNG chunk,
/// a GIF's first frame up to its last block, an uncompressed BMP's rows. A decoder that fills a
/// file cut short in silently (a browser's) is given only such files. False, with why, otherwise.
bool DataWhole(Format format, const uint8_t* b, size_t n, int64_t width, int64_t height, std::string* why);

struct FreeWithStd {
    void operator()(uint8_t* p) const { std::free(p); }
};
// The pixels are decoded where the caller will keep them: a picture is copied once, not twice.
// Not cleared first: the decoders write every row before they report success.
using Pixels = std::unique_ptr<uint8_t, FreeWithStd>;
/// Width x Height BGRA pixels from std::malloc; null when there is no memory.
Pixels AllocatePixels(int32_t width, int32_t height);
/// Drawn over a black bitmap, a translucent pixel darkens and a transparent one stays black.
void OverBlack(uint8_t* p, size_t count);

/// The platform's decoder of a file of a known format whose declared size, when it has one, was
/// allowed: Width, Height and Bgra on success, why on failure. Never throws but std::bad_alloc.
bool Decode(Format format, const uint8_t* bytes, size_t size, int32_t& width, int32_t& height, Pixels& bgra,
            std::string* why);

} // namespace os::pic
