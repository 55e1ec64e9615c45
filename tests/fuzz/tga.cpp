// TGA decoder: the same bytes through memory and through a file must give the same result, and a
// decoded picture must be a whole buffer of its size.
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "graphics/g_tga.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    fuzz_support::StartEngine();
    fuzz_support::WriteInput("case.tga", Data, Size);
    int32_t w1 = 0, h1 = 0, bpp1 = 0, w2 = 0, h2 = 0, bpp2 = 0;
    void* fromMemory = nullptr;
    void* fromFile = nullptr;
    const bool ok1 = TGALoadMemory(Data, int32_t(Size), w1, h1, bpp1, fromMemory);
    const bool ok2 = TGALoadFile("case.tga", w2, h2, bpp2, fromFile);
    if (ok1 != ok2) std::abort();
    if (ok1) {
        if (w1 != w2 || h1 != h2 || bpp1 != bpp2 || w1 <= 0 || h1 <= 0 || (bpp1 != 24 && bpp1 != 32))
            std::abort();
        if (std::memcmp(fromMemory, fromFile, size_t(w1) * size_t(h1) * size_t(bpp1 / 8)) != 0) std::abort();
    } else if (fromMemory || fromFile) {
        std::abort();
    }
    std::free(fromMemory);
    std::free(fromFile);
    return 0;
}
