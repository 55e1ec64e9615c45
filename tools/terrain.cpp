// Heights from octaves of gradient noise, pulled down along a winding valley and lifted towards
// the edges, so the wireframe shows hills on both sides of a lowland.
#include "terrain.h"

#include <algorithm>
#include <cmath>

#include "noise.h"
#include "tga.h"

TBytes MakeHeightmap() {
    constexpr uint32_t Seed = 4217;
    constexpr float Cells = 96; // samples per noise cell at the lowest octave
    TBytes out = TgaGreyHeader(HeightmapSide, HeightmapSide);
    out.reserve(out.size() + size_t(HeightmapSide) * HeightmapSide);
    for (int b = 0; b < HeightmapSide; ++b) {
        for (int a = 0; a < HeightmapSide; ++a) {
            const float x = float(a) / Cells, z = float(b) / Cells;
            const float hills = noise::Fbm(x, z, 8, 8, 5, Seed);
            // The valley's centre line wanders across x as it goes along z.
            const float centre = 0.5f + 0.15f * noise::Gradient(z * 0.7f, 0.5f, 8, 8, Seed + 1);
            const float across = std::fabs(float(a) / float(HeightmapSide - 1) - centre);
            const float valley = noise::Smoothstep(0.04f, 0.3f, across);
            const float h = 0.08f + 0.55f * valley + 0.45f * (hills * 0.5f + 0.5f) * (0.3f + 0.7f * valley);
            out.push_back(uint8_t(std::lround(std::clamp(h, 0.0f, 1.0f) * 255.0f)));
        }
    }
    return out;
}
