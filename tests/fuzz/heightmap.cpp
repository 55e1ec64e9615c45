// Heightmaps (.raw): loaded, samples read back through Height and compared with the file, and
// drawn.
#include <cstdlib>

#include "core/eng.h"
#include "fuzz_support.h"
#include "orvex/orvex.h"
#include "scene/map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    fuzz_support::StartEngine();
    fuzz_support::WriteInput("case.raw", Data, Size);
    auto* map = static_cast<TMAP*>(MAP.Get());
    const bool loaded = MAP->Load("case.raw");
    if (loaded) {
        if (map->Heights.size() != size_t(TMAP::SampleCount)) std::abort();
        // The map's own samples are what the file holds after its header.
        for (int32_t b = 0; b < TMAP::Side; b += 37)
            for (int32_t a = 0; a < TMAP::Side; a += 41)
                if (map->Height(a, b) != Data[TMAP::HeaderSize + size_t(b) * TMAP::Side + size_t(a)])
                    std::abort();
    }
    // Past the edges the edge samples repeat.
    map->Height(TMAP::Side + 5, -1);
    map->Height(-7, TMAP::Side * 2);
    // Drawing a whole map is a million vertices: every so often is enough to keep it honest.
    static int inputs = 0;
    if (inputs++ % 256 == 0) MAP->Draw();
    return 0;
}
