// Level files (.txtx): loaded over the grid whole or refused with the grid untouched, every cell
// read back, the hero's start inside it.
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "vx_3d.h"
#include "vx_var.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    fuzz_support::StartEngine();
    std::memset(LevelCells, 0, sizeof(LevelCells));
    HeroX = HeroY = -1;
    fuzz_support::WriteInput("case.txtx", Data, Size);
    const bool loaded = LoadLevel("case");
    // A file taken is the whole grid; one refused leaves it as it was.
    if (loaded && (Size != sizeof(LevelCells) || std::memcmp(LevelCells, Data, Size) != 0)) std::abort();
    if (!loaded)
        for (uint8_t cell : LevelCells)
            if (cell != 0) std::abort();
    if (!loaded && HeroX != -1) std::abort();
    for (int32_t y = 0; y <= LevelHeight + 1; ++y)
        for (int32_t x = 0; x <= LevelWidth + 1; ++x)
            LevelCell(x, y);
    if (HeroX != -1 && (HeroX < 1 || HeroX > LevelWidth || HeroY < 1 || HeroY > LevelHeight)) std::abort();
    return 0;
}
