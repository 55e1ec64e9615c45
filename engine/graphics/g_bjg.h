// The picture decoder: BMP, JPEG, GIF (and PNG) files decoded by the OS layer into 32-bit pixels,
// with the texture manager's colour key turned into alpha. Reads files through sys_main.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

/// Decodes the named picture file. Data receives a std::malloc'd buffer of Width x Height pixels,
/// rows from the top down, blue, green, red, alpha; BPP is 32; the caller frees it with std::free.
/// ColorKey (0x00BBGGRR) makes exactly matching pixels alpha 0 and all others 255; 0 keys nothing.
/// False, with Data null, when the file cannot be read or decoded.
bool PictureLoadFile(const char* FileName, uint32_t ColorKey, int32_t& Width, int32_t& Height, int32_t& BPP,
                     void*& Data);
/// PictureLoadFile over Size bytes of a picture file at Mem, which are only read.
bool PictureLoadMemory(const void* Mem, int32_t Size, uint32_t ColorKey, int32_t& Width, int32_t& Height,
                       int32_t& BPP, void*& Data);

/// What a load may cost, and why it refused: OverBudget when the picture's declared size (read from
/// its headers before anything is decoded) is over MaxBytes of 32-bit pixels; Why, for any refusal
/// of a file that was read, the reason in a few words.
struct TPictureLimit {
    int64_t MaxBytes = std::numeric_limits<int64_t>::max();
    bool OverBudget = false;
    int32_t DeclaredWidth = 0, DeclaredHeight = 0;
    std::string Why;
};
/// PictureLoadFile held to Limit.
bool PictureLoadFile(const char* FileName, uint32_t ColorKey, TPictureLimit& Limit, int32_t& Width,
                     int32_t& Height, int32_t& BPP, void*& Data);
/// PictureLoadMemory held to Limit.
bool PictureLoadMemory(const void* Mem, int32_t Size, uint32_t ColorKey, TPictureLimit& Limit, int32_t& Width,
                       int32_t& Height, int32_t& BPP, void*& Data);
