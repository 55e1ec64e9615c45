// bmp2png: converts the game's screenshots (24-bit uncompressed BMP, bottom row first, or top row
// first with a negative height) to PNG, so the tour's pictures open anywhere. Depends on libpng.
//   bmp2png IN.bmp OUT.png
// Exit code 0: written; 1: the input is no such BMP or the output cannot be written; 2: usage.
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bmp.h"

namespace {

bool WritePng(const char* Name, const TImage& Image) {
    std::FILE* out = std::fopen(Name, "wb");
    if (!out) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_bytep> rows(size_t(Image.Height));
    for (size_t y = 0; y < size_t(Image.Height); ++y)
        rows[y] = const_cast<png_bytep>(&Image.Rgb[y * size_t(Image.Width) * 3]);
    // libpng reports errors by longjmp; nothing with a destructor is made between here and there.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(out);
        std::remove(Name);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, png_uint_32(Image.Width), png_uint_32(Image.Height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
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
    TImage image;
    std::string why;
    if (!ReadBmp(Argv[1], image, why, false)) {
        std::fprintf(stderr, "bmp2png: %s: %s\n", Argv[1], why.c_str());
        return 1;
    }
    if (!WritePng(Argv[2], image)) {
        std::fprintf(stderr, "bmp2png: cannot write %s\n", Argv[2]);
        return 1;
    }
    return 0;
}
