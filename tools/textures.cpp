// Procedural textures of the Data folder. Every pattern takes its noise with periods that divide
// the image, so each texture joins its own opposite edge. Layout constants are shared with the
// meshes through the TUvRect functions of textures.h.
#include "textures.h"

#include <algorithm>
#include <cmath>

#include "noise.h"

using noise::Cellular;
using noise::Clamp01;
using noise::Fbm;
using noise::Mix;
using noise::Smoothstep;
using noise::Unit;

namespace {

constexpr int Size = 256;

// Brick01: four courses of two bricks.
constexpr float BrickCourse = 64.0f;
constexpr float BrickLength = 128.0f;
constexpr float BrickMortar = 4.0f; // half the joint width

// Gold Bar: four rows of ingots, then planks, then a brass band.
constexpr float IngotRow = 40.0f;
constexpr float IngotSlot = 128.0f;
constexpr float IngotTop = 5.0f, IngotBottom = 37.0f; // rows of the ingot inside its slot
constexpr float IngotHalfTop = 46.0f, IngotHalfBottom = 58.0f;
constexpr float WoodTop = 160.0f, WoodBottom = 224.0f;
constexpr float BrassTop = 226.0f, BrassBottom = 254.0f;

float Wrapf(float v, float period) {
    float r = std::fmod(v, period);
    return r < 0 ? r + period : r;
}

// Fine per-pixel grain, stable for a pixel position.
float Grain(int x, int y, uint32_t seed) { return Unit(uint32_t(x), uint32_t(y), seed) - 0.5f; }

// A running-bond layout: which block a point lies in and how far it is from each joint.
struct TBond {
    int Course = 0, Block = 0;
    float Top = 0, Bottom = 0, Left = 0, Right = 0; // distances to the joint centre lines
    float Nearest() const { return std::min(std::min(Top, Bottom), std::min(Left, Right)); }
};

TBond Bond(float u, float v, float course, float length, int courses, int blocks) {
    TBond b;
    float wv = Wrapf(v, course * float(courses));
    b.Course = std::min(int(wv / course), courses - 1);
    float lv = wv - float(b.Course) * course;
    float shifted = Wrapf(u + (b.Course % 2 ? length * 0.5f : 0.0f), length * float(blocks));
    b.Block = std::min(int(shifted / length), blocks - 1);
    float lu = shifted - float(b.Block) * length;
    b.Top = lv;
    b.Bottom = course - lv;
    b.Left = lu;
    b.Right = length - lu;
    return b;
}

} // namespace

TImage MakeBrick() {
    TImage image(Size, Size);
    const TColor tones[] = {Rgb(152, 62, 44), Rgb(166, 76, 52), Rgb(138, 56, 42),
                            Rgb(160, 86, 58), Rgb(126, 50, 40), Rgb(146, 70, 50)};
    const TColor mortar = Rgb(184, 176, 162);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            float u = float(x) + 0.5f, v = float(y) + 0.5f;
            float s = 1.0f / Size;
            // Slightly wavy joints: bricks are not machined.
            float wu = u + 1.6f * Fbm(u * s * 8, v * s * 8, 8, 8, 2, 11);
            float wv = v + 1.2f * Fbm(u * s * 8, v * s * 8, 8, 8, 2, 12);
            TBond b = Bond(wu, wv, BrickCourse, BrickLength, 4, 2);
            uint32_t id = noise::Hash(uint32_t(b.Block), uint32_t(b.Course), 7);
            float d = b.Nearest();
            float chip = 1.1f * Fbm(u * s * 32, v * s * 32, 32, 32, 2, 13);
            float inBrick = Smoothstep(BrickMortar - 0.6f, BrickMortar + 0.6f, d + chip);

            TColor brick = tones[id % 6] * (0.94f + 0.12f * Unit(id, 1));
            float blotch = Fbm(u * s * 4, v * s * 4, 4, 4, 3, 14 + id % 5);
            brick = brick * (1.0f - 0.22f * Smoothstep(0.1f, 0.6f, blotch)); // soot
            brick =
                brick * (1.0f + 0.10f * Fbm(u * s * 32, v * s * 32, 32, 32, 3, 15) + 0.10f * Grain(x, y, 16));
            // Light from above: the top edge of each brick catches it, the bottom edge is in shade.
            float bevel =
                0.10f * (1.0f - Smoothstep(BrickMortar, BrickMortar + 6, b.Top)) -
                0.16f * (1.0f - Smoothstep(BrickMortar, BrickMortar + 6, b.Bottom)) -
                0.06f * (1.0f - Smoothstep(BrickMortar, BrickMortar + 5, std::min(b.Left, b.Right)));
            brick = brick * (1.0f + bevel);

            float recess = Smoothstep(0.0f, BrickMortar, BrickMortar - d); // 1 at the joint centre
            TColor joint =
                mortar * (0.80f + 0.14f * recess + 0.08f * Fbm(u * s * 16, v * s * 16, 16, 16, 2, 17) +
                          0.10f * Grain(x, y, 18));
            image.At(x, y) = Lerp(joint, brick, inBrick);
        }
    return image;
}

TUvRect BrickFaceStrip() {
    // Course 0, brick 0, clear of the joint and the bevel.
    float s = 1.0f / Size;
    return {(BrickMortar + 10) * s, (BrickMortar + 14) * s, (BrickLength - BrickMortar - 10) * s,
            (BrickCourse - BrickMortar - 14) * s};
}

TImage MakeClay() {
    TImage image(Size, Size);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            float u = (float(x) + 0.5f) / Size, v = (float(y) + 0.5f) / Size;
            float warpX = 0.35f * Fbm(u * 4, v * 4, 4, 4, 3, 21);
            float warpY = 0.35f * Fbm(u * 4, v * 4, 4, 4, 3, 22);
            noise::TCellular cell = Cellular(u * 5 + warpX, v * 5 + warpY, 5, 5, 23);
            float edge = cell.F2 - cell.F1;
            float crackWidth = 0.035f + 0.03f * Clamp01(Fbm(u * 8, v * 8, 8, 8, 2, 24) + 0.5f);
            float crack = 1.0f - Smoothstep(crackWidth * 0.4f, crackWidth, edge);

            TColor base =
                Lerp(Rgb(196, 124, 74), Rgb(170, 100, 60), Clamp01(0.5f + Fbm(u * 3, v * 3, 3, 3, 3, 25)));
            base = base * (0.93f + 0.14f * Unit(cell.Id, 4));
            // Each plate curls up as it dries: lighter in the middle, darker toward its cracks.
            base = base * (0.82f + 0.18f * Smoothstep(0.0f, 0.45f, edge));
            base = base * (1.0f + 0.08f * Fbm(u * 32, v * 32, 32, 32, 3, 26) + 0.08f * Grain(x, y, 27));
            noise::TCellular grit = Cellular(u * 24, v * 24, 24, 24, 28);
            if (Unit(grit.Id, 5) < 0.3f) {
                float speck = 1.0f - Smoothstep(0.06f, 0.12f, grit.F1);
                base = Lerp(base, Rgb(222, 170, 118), 0.6f * speck);
            }
            image.At(x, y) = Lerp(base, Rgb(74, 40, 24), 0.9f * crack);
        }
    return image;
}

TImage MakeFrameBrick() {
    TImage image(Size, Size);
    const float course = 128.0f, length = 256.0f, mortar = 5.0f;
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            float u = float(x) + 0.5f, v = float(y) + 0.5f;
            float s = 1.0f / Size;
            TBond b = Bond(u, v, course, length, 2, 1);
            uint32_t id = noise::Hash(uint32_t(b.Block), uint32_t(b.Course), 31);
            float chip = 2.4f * Fbm(u * s * 16, v * s * 16, 16, 16, 3, 32);
            float inStone = Smoothstep(mortar - 0.7f, mortar + 0.7f, b.Nearest() + chip);

            TColor stone = Lerp(Rgb(112, 116, 126), Rgb(132, 130, 124), Unit(id, 1));
            float granite = Fbm(u * s * 16, v * s * 16, 16, 16, 4, 33);
            stone = stone * (0.90f + 0.20f * granite + 0.12f * Grain(x, y, 34));
            float moss = Smoothstep(0.25f, 0.6f, Fbm(u * s * 4, v * s * 4, 4, 4, 3, 35 + id % 3));
            stone = Lerp(stone, stone * Rgb(150, 190, 140), 0.5f * moss);
            // Light from the top left: bevel highlights there, shade toward the bottom right.
            auto near = [&](float dist) {
                return 1.0f - Smoothstep(0.0f, 12.0f, dist + chip * 0.5f - mortar);
            };
            float bevel =
                0.26f * near(b.Top) + 0.12f * near(b.Left) - 0.30f * near(b.Bottom) - 0.16f * near(b.Right);
            stone = stone * (1.0f + bevel);

            TColor joint = Rgb(44, 44, 48) * (0.85f + 0.3f * Grain(x, y, 36));
            image.At(x, y) = Lerp(joint, stone, inStone);
        }
    return image;
}

TImage MakeGround() {
    // The backdrop repeats its tile 10 times over 32 by 22 cells, stretching it 1.45 times wider
    // than tall; periods of 16 by 11 (and 3 by 2) cells undo that, so stones look round.
    TImage image(Size, Size);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            float u = (float(x) + 0.5f) / Size, v = (float(y) + 0.5f) / Size;
            float soilMix = Clamp01(0.5f + 0.9f * Fbm(u * 3, v * 2, 3, 2, 4, 41));
            TColor soil = Lerp(Rgb(40, 33, 28), Rgb(74, 60, 46), soilMix);
            soil = soil * (1.0f + 0.18f * Fbm(u * 32, v * 22, 32, 22, 3, 42) + 0.14f * Grain(x, y, 43));
            TColor result = soil;
            // Two layers of stones, their outlines roughened by noise. The image is drawn turned
            // half a circle, so light from the lower right here falls from the upper left on screen.
            struct TLayer {
                int PX, PY;
                uint32_t Seed;
                float Chance, Radius;
            };
            for (const TLayer& layer : {TLayer{16, 11, 44, 0.6f, 0.40f}, TLayer{32, 22, 45, 0.3f, 0.34f}}) {
                float px = u * float(layer.PX), py = v * float(layer.PY);
                float wx = 0.12f * Fbm(u * 64, v * 44, 64, 44, 2, layer.Seed + 1);
                float wy = 0.12f * Fbm(u * 64, v * 44, 64, 44, 2, layer.Seed + 2);
                noise::TCellular c = Cellular(px + wx, py + wy, layer.PX, layer.PY, layer.Seed);
                if (Unit(c.Id, 1) > layer.Chance) continue;
                float radius = layer.Radius * (0.55f + 0.5f * Unit(c.Id, 2));
                // Flattened stones: a little wider than tall.
                float dx = c.DX / 1.15f, dy = c.DY;
                float dist = std::sqrt(dx * dx + dy * dy);
                const float lx = 0.55f, ly = 0.65f; // toward the light, in texture axes
                float sdx = dx + lx * 0.10f, sdy = dy + ly * 0.10f;
                float shadow =
                    1.0f - Smoothstep(radius * 0.85f, radius * 1.3f, std::sqrt(sdx * sdx + sdy * sdy));
                result = result * (1.0f - 0.4f * shadow);
                float inside = 1.0f - Smoothstep(radius - 0.05f, radius, dist);
                if (inside <= 0) continue;
                const TColor stones[] = {Rgb(104, 94, 82), Rgb(86, 80, 74), Rgb(112, 96, 78), Rgb(76, 70, 66),
                                         Rgb(96, 84, 70)};
                TColor stone = stones[c.Id % 5] * (0.9f + 0.2f * Unit(c.Id, 3));
                float nx = dx / radius, ny = dy / radius;
                float nz = std::sqrt(std::max(0.0f, 1.0f - nx * nx - ny * ny));
                float light = Clamp01(0.5f + 0.5f * (nx * lx + ny * ly) + 0.25f * nz);
                stone = stone * (0.62f + 0.5f * light) *
                        (1.0f + 0.16f * Fbm(u * 64, v * 44, 64, 44, 3, 46) + 0.10f * Grain(x, y, 47));
                result = Lerp(result, stone, inside);
            }
            image.At(x, y) = result;
        }
    return image;
}

TImage MakeGoldBars() {
    TImage image(Size, Size);
    const TColor gap = Rgb(64, 40, 14);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            float u = float(x) + 0.5f, v = float(y) + 0.5f;
            float s = 1.0f / Size;
            TColor c = gap;
            if (v < WoodTop) {
                int row = int(v / IngotRow);
                float lv = v - float(row) * IngotRow;
                float lu = Wrapf(u + (row % 2 ? IngotSlot * 0.5f : 0.0f), IngotSlot);
                int slot = int(Wrapf(u + (row % 2 ? IngotSlot * 0.5f : 0.0f), Size) / IngotSlot);
                uint32_t id = noise::Hash(uint32_t(slot), uint32_t(row), 51);
                // Ambient occlusion in the gaps: darker deep between the bars.
                c = gap * (0.75f + 0.25f * Smoothstep(0, 6, std::min(lv, IngotRow - lv)));
                float t = (lv - IngotTop) / (IngotBottom - IngotTop);
                float half = Mix(IngotHalfTop, IngotHalfBottom, t);
                float side = half - std::fabs(lu - IngotSlot * 0.5f); // distance inside the slanted side
                if (t >= 0 && t <= 1 && side > 0) {
                    float inside = Smoothstep(0.0f, 1.0f, side) * Smoothstep(0.0f, 1.0f, lv - IngotTop) *
                                   Smoothstep(0.0f, 1.0f, IngotBottom - lv);
                    TColor gold = Lerp(Rgb(250, 200, 80), Rgb(176, 116, 28), t);
                    if (lv < IngotTop + 7)
                        gold = Lerp(Rgb(255, 236, 150), gold, (lv - IngotTop) / 7.0f); // top face
                    gold = gold *
                           (1.0f + 0.25f * std::exp(-std::pow((lv - IngotTop - 11) / 3.0f, 2.0f))); // sheen
                    gold = gold * (0.8f + 0.2f * Smoothstep(0.0f, 5.0f, side)); // slanted ends turn away
                    // A stamped mark: a sunken rectangle, shaded on its upper left inner edge.
                    float mu = std::fabs(lu - IngotSlot * 0.5f),
                          mv = lv - (IngotTop + IngotBottom) * 0.5f - 2;
                    if (mu < 18 && std::fabs(mv) < 6) {
                        bool upperLeft = (mv < -4) || (lu - IngotSlot * 0.5f < -16);
                        bool lowerRight = (mv > 4) || (lu - IngotSlot * 0.5f > 16);
                        gold = gold * (upperLeft ? 0.72f : lowerRight ? 1.18f : 0.92f);
                    }
                    gold =
                        gold * (0.96f + 0.08f * Unit(id, 1)) *
                        (1.0f + 0.06f * Fbm(u * s * 64, v * s * 4, 64, 4, 2, 52) + 0.05f * Grain(x, y, 53));
                    c = Lerp(c, gold, inside);
                }
            } else if (v < WoodBottom) {
                float lv = v - WoodTop;
                int plank = int(lv / 32.0f);
                float pv = lv - float(plank) * 32.0f;
                float grain = Fbm(u * s * 2, v * s * 24, 2, 24, 4, 54 + uint32_t(plank));
                float rings = 0.5f + 0.5f * std::sin(6.2831853f * (v * s * 10 + 2.0f * grain));
                TColor wood =
                    Lerp(Rgb(128, 80, 42), Rgb(96, 58, 30), rings) * (1.0f + 0.06f * Grain(x, y, 55));
                float seam = 1.0f - Smoothstep(0.5f, 2.5f, std::min(pv, 32.0f - pv));
                wood = Lerp(wood, Rgb(40, 24, 12), seam);
                wood = wood * (1.0f + 0.12f * (1.0f - Smoothstep(2.0f, 6.0f, pv)) -
                               0.12f * (1.0f - Smoothstep(2.0f, 6.0f, 32.0f - pv)));
                c = wood;
            } else if (v >= BrassTop && v < BrassBottom) {
                float t = (v - BrassTop) / (BrassBottom - BrassTop);
                // A rounded band: bright along its upper third, dark at both rims.
                float profile = std::sin(3.14159265f * t);
                TColor brass = Lerp(Rgb(110, 80, 30), Rgb(236, 196, 108), profile * (1.0f - 0.35f * t));
                float ru = Wrapf(u, 32.0f) - 16.0f, rv = v - (BrassTop + BrassBottom) * 0.5f;
                float rivet = std::sqrt(ru * ru + rv * rv);
                if (rivet < 5.0f) {
                    float light = Clamp01(0.5f - 0.1f * (ru + rv));
                    brass = Lerp(Rgb(120, 90, 40), Rgb(255, 230, 160), light);
                }
                c = brass * (1.0f + 0.05f * Grain(x, y, 56));
            }
            image.At(x, y) = c;
        }
    return image;
}

TUvRect GoldStackRect() { return {0.0f, 0.0f, 1.0f, WoodTop / Size}; }

TUvRect GoldIngotRect() {
    float c = IngotSlot * 0.5f; // the first slot of the first row
    return {(c - IngotHalfBottom) / Size, IngotTop / Size, (c + IngotHalfBottom) / Size, IngotBottom / Size};
}

float GoldIngotTopInset() { return (IngotHalfBottom - IngotHalfTop) / Size; }

TUvRect ChestWoodRect() { return {0.0f, (WoodTop + 1) / Size, 1.0f, (WoodBottom - 1) / Size}; }

TUvRect ChestBrassRect() { return {0.0f, BrassTop / Size, 1.0f, BrassBottom / Size}; }
