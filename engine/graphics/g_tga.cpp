// The TGA decoder: image types 1 (colour-mapped), 2 (true-colour) and 3 (greyscale: 8 bits grey, or
// 16 bits grey and alpha), uncompressed, 8, 16, 24 or 32 bits a pixel, read through TStream; the size limits
// come from the OS layer's picture section so that every decoder refuses the same hostile sizes.
#include "graphics/g_tga.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "core/reader.h"
#include "os/os.h"
#include "orvex/sys_main.h"

namespace {

struct FreeWithStd {
    void operator()(uint8_t* p) const { std::free(p); }
};
using MallocBuffer = std::unique_ptr<uint8_t, FreeWithStd>;

constexpr uint8_t DescRightToLeft = 0x10;
constexpr uint8_t DescTopFirst = 0x20;

void MirrorRows(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel) {
    const size_t stride = size_t(width) * size_t(bytesPerPixel);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = pixels + size_t(y) * stride;
        for (int32_t x = 0; x < width / 2; ++x)
            for (int32_t b = 0; b < bytesPerPixel; ++b)
                std::swap(row[size_t(x) * bytesPerPixel + b], row[size_t(width - 1 - x) * bytesPerPixel + b]);
    }
}

// Rows stored bottom first go straight to their places from the top down, so the pixels are
// copied once rather than read and then flipped; one scattered read puts them there (for a file,
// on this platform a system call costs more than copying a row).
bool ReadRows(TReader& in, uint8_t* pixels, size_t stride, int32_t height, bool topFirst) {
    if (topFirst) return in.Read(pixels, stride * size_t(height));
    std::vector<TReadSpan> rows(static_cast<size_t>(height));
    for (size_t row = 0; row < rows.size(); ++row)
        rows[row] = {pixels + (rows.size() - 1 - row) * stride, stride};
    return in.ReadScatter(rows.data(), rows.size());
}

} // namespace

bool TGALoadStream(TStream& S, int32_t& Width, int32_t& Height, int32_t& BPP, void*& Data) {
    Data = nullptr;
    try {
        if (!S.Valid()) return false;
        TReader in(S);
        uint8_t header[18];
        if (!in.Read(header, sizeof(header))) return false;
        TMemoryStream headerStream(header, sizeof(header));
        TReader fields(headerStream);
        uint8_t idLength = 0, mapType = 0, imageType = 0, mapEntrySize = 0, depth = 0, descriptor = 0;
        uint16_t mapLength = 0, width16 = 0, height16 = 0;
        fields.U8(idLength);
        fields.U8(mapType);
        fields.U8(imageType);
        fields.Skip(2); // first map entry
        fields.U16(mapLength);
        fields.U8(mapEntrySize);
        fields.Skip(4); // origin
        fields.U16(width16);
        fields.U16(height16);
        fields.U8(depth);
        fields.U8(descriptor);
        const int32_t width = width16, height = height16;
        if (!in.Skip(idLength)) return false;

        if (imageType < 1 || imageType > 3) return false;
        std::vector<uint8_t> palette;
        if (imageType == 1) {
            if (mapType != 1 || mapEntrySize != 24) return false;
            palette.resize(size_t(mapLength) * 3);
            if (!in.Read(palette.data(), palette.size())) return false;
        } else if (mapType == 1) {
            // A true-colour or greyscale picture may still carry a colour map: not its pixels.
            if (!in.Skip(int64_t(mapLength) * ((mapEntrySize + 7) / 8))) return false;
        }
        if (depth != 8 && depth != 16 && depth != 24 && depth != 32) return false;
        // Greyscale at 16 bits is grey and alpha.
        const bool greyAlpha = imageType == 3 && depth == 16;
        if (width <= 0 || height <= 0 || width > os::PictureMaxSide || height > os::PictureMaxSide)
            return false;

        const int32_t bpp = depth >= 32 || greyAlpha ? 32 : 24;
        const size_t pixelCount = size_t(width) * size_t(height);
        const size_t outSize = pixelCount * size_t(bpp / 8);
        const size_t inSize = pixelCount * size_t(depth / 8);
        if (outSize > os::PictureMaxBytes) return false;
        // Checked before allocating, so a few bytes claiming a huge image cost nothing.
        if (in.Left() < int64_t(inSize)) return false;

        MallocBuffer out(static_cast<uint8_t*>(std::malloc(outSize)));
        if (!out) return false;
        const bool topFirst = (descriptor & DescTopFirst) != 0;
        const size_t outStride = size_t(width) * size_t(bpp / 8);
        if (depth == 24 || depth == 32) {
            // Only the pixels are read: whatever follows them (a footer) is of no use here.
            if (!ReadRows(in, out.get(), outStride, height, topFirst)) return false;
        } else {
            std::vector<uint8_t> raw(inSize);
            if (!in.Read(raw.data(), raw.size())) return false;
            // Converted row by row into the row's place from the top.
            const uint8_t* src = raw.data();
            for (int32_t row = 0; row < height; ++row) {
                uint8_t* dst = out.get() + size_t(topFirst ? row : height - 1 - row) * outStride;
                if (depth == 8 && imageType == 1) {
                    for (int32_t x = 0; x < width; ++x, ++src, dst += 3) {
                        const size_t index = *src;
                        if (index >= mapLength) return false;
                        std::memcpy(dst, palette.data() + index * 3, 3);
                    }
                } else if (depth == 8) {
                    for (int32_t x = 0; x < width; ++x, ++src, dst += 3)
                        dst[0] = dst[1] = dst[2] = *src;
                } else if (greyAlpha) {
                    for (int32_t x = 0; x < width; ++x, src += 2, dst += 4) {
                        dst[0] = dst[1] = dst[2] = src[0];
                        dst[3] = src[1];
                    }
                } else {
                    for (int32_t x = 0; x < width; ++x, src += 2, dst += 3) {
                        const uint32_t v = uint32_t(src[0]) | uint32_t(src[1]) << 8;
                        dst[0] = static_cast<uint8_t>((v & 31) * 8);
                        dst[1] = static_cast<uint8_t>(((v >> 5) & 31) * 8);
                        dst[2] = static_cast<uint8_t>(((v >> 10) & 31) * 8);
                    }
                }
            }
        }

        if (descriptor & DescRightToLeft) MirrorRows(out.get(), width, height, bpp / 8);
        Width = width;
        Height = height;
        BPP = bpp;
        Data = out.release();
        return true;
    } catch (...) {
        return false;
    }
}

bool TGALoadFile(const char* FileName, int32_t& Width, int32_t& Height, int32_t& BPP, void*& Data) {
    Data = nullptr;
    if (!FileName) return false;
    try {
        TFileStream stream(FileName);
        return TGALoadStream(stream, Width, Height, BPP, Data);
    } catch (...) {
        return false;
    }
}

bool TGALoadMemory(const void* Mem, int32_t Size, int32_t& Width, int32_t& Height, int32_t& BPP,
                   void*& Data) {
    Data = nullptr;
    if (!Mem || Size <= 0) return false;
    TMemoryStream stream(Mem, Size);
    return TGALoadStream(stream, Width, Height, BPP, Data);
}
