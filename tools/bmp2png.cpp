// bmp2png: converts the game's screenshots (24-bit uncompressed BMP, bottom row first, or top row
// first with a negative height) to PNG, so the tour's pictures open anywhere. Depends on libpng.
//   bmp2png IN.bmp OUT.png
// Exit code 0: written; 1: the input is no such BMP or the output cannot be written; 2: usage.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

uint32_t Get32(const uint8_t* P) {
    return P[0] | P[1] << 8 | P[2] << 16 | uint32_t(P[3]) << 24;
}

struct TRgbImage {
    uint32_t Width = 0, Height = 0;
    std::vector<uint8_t> Rgb; ///< rows top-down
};

// Sizes are checked against the file's length before any pixel is read.
bool ReadBmp(const char* Name, TRgbImage& Image, std::string& Why) {
    std::ifstream in(Name, std::ios::binary | std::ios::ate);
    if (!in) {
        Why = "cannot open";
        return false;
    }
    // One read of the whole file: screenshots are megabytes, and a character at a time is slow.
    std::vector<uint8_t> bytes(size_t(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) {
        Why = "cannot read";
        return false;
    }
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') {
        Why = "not a BMP file";
        return false;
    }
    const uint32_t offset = Get32(&bytes[10]);
    const int32_t width = int32_t(Get32(&bytes[18])), rawHeight = int32_t(Get32(&bytes[22]));
    const uint32_t bits = bytes[28] | bytes[29] << 8, compression = Get32(&bytes[30]);
    if (bits != 24 || compression != 0) {
        Why = "not a 24-bit uncompressed BMP";
        return false;
    }
    const int64_t height = rawHeight < 0 ? -int64_t(rawHeight) : rawHeight;
    if (width <= 0 || height <= 0 || width > 32768 || height > 32768) {
        Why = "bad picture size";
        return false;
    }
    const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
    if (offset < 54 || offset > bytes.size() || (bytes.size() - offset) / stride < size_t(height)) {
        Why = "shorter than its pixels";
        return false;
    }
    Image.Width = uint32_t(width);
    Image.Height = uint32_t(height);
    Image.Rgb.resize(size_t(width) * size_t(height) * 3);
    for (size_t y = 0; y < size_t(height); ++y) {
        const size_t fileRow = rawHeight > 0 ? size_t(height) - 1 - y : y;
        const uint8_t* src = &bytes[offset + stride * fileRow];
        uint8_t* dst = &Image.Rgb[y * size_t(width) * 3];
        for (size_t x = 0; x < size_t(width); ++x) {
            dst[x * 3 + 0] = src[x * 3 + 2];
            dst[x * 3 + 1] = src[x * 3 + 1];
            dst[x * 3 + 2] = src[x * 3 + 0];
        }
    }
    return true;
}

bool WritePng(const char* Name, const TRgbImage& Image) {
    std::FILE* out = std::fopen(Name, "wb");
    if (!out) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_bytep> rows(Image.Height);
    for (size_t y = 0; y < Image.Height; ++y)
        rows[y] = const_cast<png_bytep>(&Image.Rgb[y * size_t(Image.Width) * 3]);
    // libpng reports errors by longjmp; nothing with a destructor is made between here and there.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(out);
        std::remove(Name);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, Image.Width, Image.Height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(out) == 0;
}

} // namespace

int main(int Argc, char** Argv) {
    if (Argc != 3) {
        std::fprintf(stderr, "usage: bmp2png IN.bmp OUT.png\n");
        return 2;
    }
    TRgbImage image;
    std::string why;
    if (!ReadBmp(Argv[1], image, why)) {
        std::fprintf(stderr, "bmp2png: %s: %s\n", Argv[1], why.c_str());
        return 1;
    }
    if (!WritePng(Argv[2], image)) {
        std::fprintf(stderr, "bmp2png: cannot write %s\n", Argv[2]);
        return 1;
    }
    return 0;
}
