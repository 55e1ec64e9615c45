// Picture decoding on the web: the browser's own decoders (createImageBitmap, read back through
// a 2D canvas, awaited through ASYNCIFY), each only after the checks of picture_guard.h have
// passed, since a browser decodes a hostile file as readily as a good one. A browser also fills a
// file cut short in silently where the desktop's libraries refuse it, so the data its headers
// announce must be there in full (DataWhole). The pixels come out as the desktop's do: BGRA,
// drawn over black, a BMP opaque.
#include "os/os.h"
#include "os/picture_guard.h"

#include <cstring>
#include <string>

extern "C" int orvex_web_decode_picture(const uint8_t* Bytes, size_t Size, int Width, int Height,
                                        uint8_t* Out);

namespace os::pic {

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
    if (!DataWhole(format, bytes, size, w, h, why)) return false;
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
