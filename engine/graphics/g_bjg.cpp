// The picture decoder: reads a picture file through sys_main, has the OS layer decode it into
// 32-bit BGRA rows from the top down, and turns the colour key into alpha.
#include "graphics/g_bjg.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/reader.h"
#include "os/os.h"
#include "orvex/sys_main.h"

namespace {

// Alpha is decided by the key alone: the picture's own alpha, if it had any, is not kept, and
// only exact matches become transparent.
void ApplyColorKey(uint8_t* pixels, size_t count, uint32_t colorKey) {
    const uint8_t keyB = static_cast<uint8_t>(colorKey >> 16);
    const uint8_t keyG = static_cast<uint8_t>(colorKey >> 8);
    const uint8_t keyR = static_cast<uint8_t>(colorKey);
    for (size_t i = 0; i < count; ++i, pixels += 4) {
        const bool keyed = colorKey != 0 && pixels[0] == keyB && pixels[1] == keyG && pixels[2] == keyR;
        pixels[3] = keyed ? 0 : 255;
    }
}

} // namespace

bool PictureLoadMemory(const void* Mem, int32_t Size, uint32_t ColorKey, TPictureLimit& Limit, int32_t& Width,
                       int32_t& Height, int32_t& BPP, void*& Data) {
    Data = nullptr;
    if (!Mem || Size <= 0) return false;
    try {
        const auto* bytes = static_cast<const uint8_t*>(Mem);
        int32_t width = 0, height = 0;
        // The size the headers declare decides before any decoder allocates or works for it.
        if (os::PictureDeclaredSize(bytes, size_t(Size), width, height)) {
            Limit.DeclaredWidth = width;
            Limit.DeclaredHeight = height;
            if (int64_t(width) * height * 4 > Limit.MaxBytes) {
                Limit.OverBudget = true;
                Limit.Why = "over the memory budget";
                return false;
            }
        }
        uint8_t* bgra = nullptr;
        if (!os::DecodePicture(bytes, size_t(Size), width, height, bgra, &Limit.Why)) return false;
        if (width <= 0 || height <= 0) {
            std::free(bgra);
            return false;
        }
        ApplyColorKey(bgra, size_t(width) * size_t(height), ColorKey);
        Width = width;
        Height = height;
        BPP = 32;
        Data = bgra;
        return true;
    } catch (...) {
        return false;
    }
}

bool PictureLoadMemory(const void* Mem, int32_t Size, uint32_t ColorKey, int32_t& Width, int32_t& Height,
                       int32_t& BPP, void*& Data) {
    TPictureLimit limit;
    return PictureLoadMemory(Mem, Size, ColorKey, limit, Width, Height, BPP, Data);
}

bool PictureLoadFile(const char* FileName, uint32_t ColorKey, TPictureLimit& Limit, int32_t& Width,
                     int32_t& Height, int32_t& BPP, void*& Data) {
    Data = nullptr;
    if (!FileName) return false;
    try {
        std::vector<uint8_t> bytes;
        {
            TFileStream stream(FileName);
            if (!stream.Valid()) return false;
            const int32_t size = stream.Size();
            if (size <= 0) return false;
            if (uint64_t(size) > os::PictureMaxFileBytes) {
                Limit.Why = "file larger than any picture it could hold";
                return false;
            }
            // The signature first: a file of another kind is refused before the rest is read.
            const int32_t head = std::min(size, int32_t(os::PictureSignatureBytes));
            TReader in(stream);
            bytes.resize(size_t(head));
            if (!in.Read(bytes.data(), size_t(head))) return false;
            if (!os::PictureRecognised(bytes.data(), bytes.size())) {
                Limit.Why = "not a JPEG, BMP, GIF or PNG file";
                return false;
            }
            bytes.resize(size_t(size));
            if (!in.Read(bytes.data() + head, size_t(size - head))) return false;
        }
        return PictureLoadMemory(bytes.data(), static_cast<int32_t>(bytes.size()), ColorKey, Limit, Width,
                                 Height, BPP, Data);
    } catch (...) {
        return false;
    }
}

bool PictureLoadFile(const char* FileName, uint32_t ColorKey, int32_t& Width, int32_t& Height, int32_t& BPP,
                     void*& Data) {
    TPictureLimit limit;
    return PictureLoadFile(FileName, ColorKey, limit, Width, Height, BPP, Data);
}
