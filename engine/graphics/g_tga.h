// The TGA decoder: uncompressed colour-mapped, true-colour and greyscale images read through the
// engine's streams (sys_main) into top-down rows for the texture manager.
#pragma once

#include <cstdint>

class TStream;

/// Decodes a TGA image from S. Data receives a std::malloc'd buffer of Width x Height pixels, rows
/// from the top down, blue, green, red (BPP 24) or blue, green, red, alpha (BPP 32); the caller
/// frees it with std::free. False, with Data null, for anything it cannot or will not decode.
bool TGALoadStream(TStream& S, int32_t& Width, int32_t& Height, int32_t& BPP, void*& Data);
/// TGALoadStream over the named file; false when it cannot be opened.
bool TGALoadFile(const char* FileName, int32_t& Width, int32_t& Height, int32_t& BPP, void*& Data);
/// TGALoadStream over Size bytes at Mem, which are only read.
bool TGALoadMemory(const void* Mem, int32_t Size, int32_t& Width, int32_t& Height, int32_t& BPP, void*& Data);
