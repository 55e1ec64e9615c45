// Images of the content generator and their encoders: TurboJPEG for JPEG, libpng for PNG, and a
// hand-written 24-bit BMP. No encoder writes a time stamp, so the bytes depend on pixels only.
#include "image.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

// Holds a picture as rows of float colours, top row first, and carries it between memory, file
// bytes and disk. Sampling, copying and shrinking stay in floats; the three encoders all start
// from Rgb8, where values are clamped and rounded to bytes. Decoding runs the other way: the size
// is checked before the pixel buffer is allocated, then each RGB triple becomes a TColor. Library
// and file failures leave as exceptions, with the codec handles released on the way out.
TImage::TImage(int Width, int Height, TColor Fill)
    : W(Width), H(Height), Pixels(size_t(Width) * size_t(Height), Fill) {}

namespace {

// The remainder takes the sign of i, so negatives need the shift: with n = 8, -1 gives -1 and then
// 7. n must be positive.
int WrapIndex(int i, int n) {
    int r = i % n;
    return r < 0 ? r + n : r;
}

// Clamping comes first because converting an out-of-range float to uint8_t is undefined. Adding a
// half rounds to nearest: 0.5 becomes 128.
uint8_t ToByte(float v) {
    float c = std::clamp(v, 0.0f, 1.0f);
    return uint8_t(std::floor(c * 255.0f + 0.5f));
}

void PutLe16(TBytes& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void PutLe32(TBytes& out, uint32_t v) {
    PutLe16(out, v & 0xFFFF);
    PutLe16(out, v >> 16);
}

} // namespace

// Bilinear sample of an image that tiles in both directions. Pixel centres lie at half-integers,
// so X = 0.5 returns column 0 unmixed. In an image 8 wide, X = 0 gives fx = -1 and tx = 0.5, an
// even mix of columns 7 and 0.
TColor TImage::SampleWrap(float X, float Y) const {
    float fx = std::floor(X - 0.5f), fy = std::floor(Y - 0.5f);
    float tx = X - 0.5f - fx, ty = Y - 0.5f - fy;
    // The weights were taken before wrapping, so moving an index to the other side leaves them
    // unchanged.
    int x0 = WrapIndex(int(fx), W), y0 = WrapIndex(int(fy), H);
    int x1 = WrapIndex(x0 + 1, W), y1 = WrapIndex(y0 + 1, H);
    TColor top = Lerp(At(x0, y0), At(x1, y0), tx);
    TColor bottom = Lerp(At(x0, y1), At(x1, y1), tx);
    return Lerp(top, bottom, ty);
}

// Same half-pixel centres as SampleWrap, but positions beyond the outer centres repeat the edge
// pixel. With W = 4, X = 4 clamps to cx = 3, so x0 and x1 are both 3.
TColor TImage::SampleClamp(float X, float Y) const {
    float cx = std::clamp(X - 0.5f, 0.0f, float(W - 1));
    float cy = std::clamp(Y - 0.5f, 0.0f, float(H - 1));
    // cx and cy are never negative here, so truncation equals floor.
    int x0 = int(cx), y0 = int(cy);
    int x1 = std::min(x0 + 1, W - 1), y1 = std::min(y0 + 1, H - 1);
    float tx = cx - float(x0), ty = cy - float(y0);
    TColor top = Lerp(At(x0, y0), At(x1, y0), tx);
    TColor bottom = Lerp(At(x0, y1), At(x1, y1), tx);
    return Lerp(top, bottom, ty);
}

// Packs R, G, B with no padding between rows; the encoders rely on a stride of exactly Width * 3.
std::vector<uint8_t> TImage::Rgb8() const {
    std::vector<uint8_t> out;
    out.reserve(Pixels.size() * 3);
    for (const TColor& c : Pixels) {
        out.push_back(ToByte(c.R));
        out.push_back(ToByte(c.G));
        out.push_back(ToByte(c.B));
    }
    return out;
}

// Overwrites without blending and clips pixel by pixel, so X and Y may be negative: X = -2 drops
// the source's first two columns.
void TImage::Blit(const TImage& Source, int X, int Y) {
    for (int y = 0; y < Source.Height(); ++y)
        for (int x = 0; x < Source.Width(); ++x) {
            int tx = X + x, ty = Y + y;
            if (tx >= 0 && ty >= 0 && tx < W && ty < H) At(tx, ty) = Source.At(x, y);
        }
}

// Box filter: each output pixel is the plain mean of the source block it covers.
TImage TImage::Reduced(int Width, int Height) const {
    TImage out(Width, Height);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            // Neighbouring blocks share their bounds, so shrinking 10 columns to 4 takes 0-1, 2-4,
            // 5-6 and 7-9, with no gap or overlap. The max keeps a block at least one pixel wide
            // when enlarging, which also keeps the divisor below from being zero.
            int x0 = x * W / Width, x1 = std::max(x0 + 1, (x + 1) * W / Width);
            int y0 = y * H / Height, y1 = std::max(y0 + 1, (y + 1) * H / Height);
            TColor sum;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx)
                    sum = sum + At(sx, sy);
            out.At(x, y) = sum * (1.0f / float((x1 - x0) * (y1 - y0)));
        }
    return out;
}

TBytes EncodeJpeg(const TImage& Image, int Quality) {
    std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitCompress(), tjDestroy);
    if (!handle) throw std::runtime_error("TurboJPEG: no compressor");
    std::vector<uint8_t> rgb = Image.Rgb8();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // A null jpeg with size 0 makes TurboJPEG allocate the output itself. 4:4:4 keeps colour at
    // full resolution.
    int failed = tjCompress2(handle.get(), rgb.data(), Image.Width(), Image.Width() * 3, Image.Height(),
                             TJPF_RGB, &jpeg, &size, TJSAMP_444, Quality, TJFLAG_ACCURATEDCT);
    // Takes ownership before the failure test, so the buffer is freed on the throw as well.
    std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(jpeg, tjFree);
    if (failed) throw std::runtime_error(std::string("TurboJPEG: ") + tjGetErrorStr2(handle.get()));
    return TBytes(jpeg, jpeg + size);
}

TBytes EncodeBmp(const TImage& Image) {
    const uint32_t w = uint32_t(Image.Width()), h = uint32_t(Image.Height());
    // BMP rows are padded to a multiple of 4 bytes: w = 5 needs 15 and takes 16.
    const uint32_t rowBytes = (w * 3 + 3) & ~3U;
    const uint32_t pixelBytes = rowBytes * h;
    TBytes out;
    out.reserve(54 + pixelBytes);
    out.push_back('B');
    out.push_back('M');
    PutLe32(out, 54 + pixelBytes);
    PutLe32(out, 0);
    // Offset of the pixels: a 14-byte file header plus the 40-byte info header.
    PutLe32(out, 54);
    PutLe32(out, 40); // BITMAPINFOHEADER
    PutLe32(out, w);
    PutLe32(out, h); // positive: rows stored bottom first
    PutLe16(out, 1);
    PutLe16(out, 24);
    PutLe32(out, 0); // BI_RGB
    PutLe32(out, pixelBytes);
    PutLe32(out, 2835); // 72 pixels per inch
    PutLe32(out, 2835);
    PutLe32(out, 0);
    PutLe32(out, 0);
    std::vector<uint8_t> rgb = Image.Rgb8();
    // Testing before the decrement lets an unsigned y run from h - 1 down to 0 without wrapping
    // round.
    for (uint32_t y = h; y-- > 0;) {
        const uint8_t* row = rgb.data() + size_t(y) * w * 3;
        for (uint32_t x = 0; x < w; ++x) {
            // BMP stores blue first, so the RGB triple is reversed.
            out.push_back(row[x * 3 + 2]);
            out.push_back(row[x * 3 + 1]);
            out.push_back(row[x * 3 + 0]);
        }
        for (uint32_t pad = w * 3; pad < rowBytes; ++pad)
            out.push_back(0);
    }
    return out;
}

TBytes EncodePng(const TImage& Image) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) throw std::runtime_error("libpng: no writer");
    png_infop info = png_create_info_struct(png);
    TBytes out;
    std::vector<uint8_t> rgb = Image.Rgb8();
    // These pointers lead into rgb, which must stay alive and unresized until png_write_png
    // returns.
    std::vector<png_bytep> rows(size_t(Image.Height()));
    for (int y = 0; y < Image.Height(); ++y)
        rows[size_t(y)] = rgb.data() + size_t(y) * size_t(Image.Width()) * 3;
    // libpng reports an error by jumping back here, where setjmp then returns non-zero. This has
    // to be armed before the write calls below.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng: writing failed");
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* sink = static_cast<TBytes*>(png_get_io_ptr(p));
            sink->insert(sink->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(Image.Width()), png_uint_32(Image.Height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    // png_write_png writes the whole file in one go, so the header, compression level and rows
    // must be set before it.
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool IsJpeg(const TBytes& Bytes) {
    return Bytes.size() >= 3 && Bytes[0] == 0xFF && Bytes[1] == 0xD8 && Bytes[2] == 0xFF;
}

// Picks the decoder from the leading bytes, not from a file name.
TImage DecodePicture(const TBytes& Bytes, int MaxSide) {
    auto checkSize = [MaxSide](int width, int height) {
        if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide)
            throw std::runtime_error("picture of " + std::to_string(width) + " by " + std::to_string(height) +
                                     " pixels (at most " + std::to_string(MaxSide) + " a side)");
    };
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    if (IsJpeg(Bytes)) {
        std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitDecompress(), tjDestroy);
        if (!handle) throw std::runtime_error("TurboJPEG: no decompressor");
        int subsampling = 0, colourspace = 0;
        if (tjDecompressHeader3(handle.get(), Bytes.data(), static_cast<unsigned long>(Bytes.size()), &width,
                                &height, &subsampling, &colourspace))
            throw std::runtime_error(std::string("damaged JPEG: ") + tjGetErrorStr2(handle.get()));
        checkSize(width, height);
        rgb.resize(size_t(width) * size_t(height) * 3);
        // Stopping on warnings turns damaged data that the decoder could patch over into an error.
        if (tjDecompress2(handle.get(), Bytes.data(), static_cast<unsigned long>(Bytes.size()), rgb.data(),
                          width, width * 3, height, TJPF_RGB, TJFLAG_ACCURATEDCT | TJFLAG_STOPONWARNING))
            throw std::runtime_error(std::string("damaged JPEG: ") + tjGetErrorStr2(handle.get()));
    } else if (Bytes.size() >= 8 && png_sig_cmp(Bytes.data(), 0, 8) == 0) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, Bytes.data(), Bytes.size()))
            throw std::runtime_error(std::string("damaged PNG: ") + image.message);
        try {
            // PNG sides are unsigned 32-bit; capping them at 2^30 keeps the conversion to int from
            // going negative and slipping past the limit as a wrong number.
            checkSize(int(std::min<png_uint_32>(image.width, 1u << 30)),
                      int(std::min<png_uint_32>(image.height, 1u << 30)));
        } catch (...) {
            // After a successful begin, the image holds libpng's read state, which must be freed
            // by hand if reading stops here.
            png_image_free(&image);
            throw;
        }
        width = int(image.width);
        height = int(image.height);
        // Set before PNG_IMAGE_SIZE, which depends on the format. libpng converts grey, palette
        // and 16-bit files to this layout.
        image.format = PNG_FORMAT_RGB;
        rgb.resize(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
            throw std::runtime_error(std::string("damaged PNG: ") + image.message);
    } else {
        throw std::runtime_error("neither a JPEG nor a PNG file");
    }
    TImage out(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
            out.At(x, y) = Rgb(p[0], p[1], p[2]);
        }
    return out;
}

// The size limit is tested before the buffer is allocated. An empty file gives an empty result,
// and a file that comes up short while being read throws.
TBytes ReadFileBytes(const std::string& Path, size_t MaxBytes) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_regular_file(Path, error))
        throw std::runtime_error("cannot read \"" + Path + "\": not a file");
    const auto size = fs::file_size(Path, error);
    if (error) throw std::runtime_error("cannot read \"" + Path + "\": " + error.message());
    if (size > MaxBytes)
        throw std::runtime_error("\"" + Path + "\" is larger than " + std::to_string(MaxBytes) + " bytes");
    std::ifstream in(Path, std::ios::binary);
    TBytes bytes(static_cast<size_t>(size));
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size())))
        throw std::runtime_error("cannot read \"" + Path + "\"");
    return bytes;
}

// Leaves a file with identical contents untouched, so its modification time stays as it was.
void WriteIfChanged(const std::string& Path, const TBytes& Bytes) {
    namespace fs = std::filesystem;
    fs::path path(Path);
    {
        // The inner scope closes this reader before the same path is opened for writing.
        std::ifstream in(path, std::ios::binary);
        if (in) {
            TBytes existing((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (existing == Bytes) return;
        }
    }
    // A bare file name has an empty parent, for which there is no directory to create.
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
    // A failed open also leaves the stream in a failed state, so this one test covers both opening
    // and writing.
    if (!out) throw std::runtime_error("cannot write " + Path);
}
