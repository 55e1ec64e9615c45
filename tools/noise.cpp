// Noise for the content generator: lattice hashing with wrapped coordinates, so a pattern sampled
// over [0, Period) joins its own start. Depends only on the standard library.
#include "noise.h"

#include <cmath>

namespace noise {

namespace {

// Chris Wellons' lowbias32 mixer: cheap, and no visible lattice artefacts at texture scale.
uint32_t Mix32(uint32_t x) {
    // Each step can be undone, so different inputs never give the same output, but zero stays
    // zero.
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

int Wrap(int i, int period) {
    // The remainder takes the sign of i: with period 8, -1 gives -1 and becomes 7. The period must
    // be positive.
    int r = i % period;
    return r < 0 ? r + period : r;
}

// Slope and curvature are zero at t = 0 and t = 1, so neighbouring cells join without a crease.
float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

// Sixteen evenly spread gradient directions avoid the axis bias of the classic eight.
struct TDirections {
    float X[16], Y[16];
    TDirections() {
        for (int i = 0; i < 16; ++i) {
            X[i] = std::cos(float(i) * (6.28318530718f / 16.0f));
            Y[i] = std::sin(float(i) * (6.28318530718f / 16.0f));
        }
    }
};
const TDirections Directions;

float CornerDot(int ix, int iy, float dx, float dy, int periodX, int periodY, uint32_t seed) {
    // Wrapping before hashing gives corner periodX the same gradient as corner 0.
    uint32_t h = Hash(uint32_t(Wrap(ix, periodX)), uint32_t(Wrap(iy, periodY)), seed) & 15U;
    return Directions.X[h] * dx + Directions.Y[h] * dy;
}

} // namespace

uint32_t Hash(uint32_t A, uint32_t B, uint32_t C, uint32_t D) {
    // Nesting makes the order of the arguments count, and the constant keeps an all-zero call from
    // hashing to zero.
    return Mix32(A ^ Mix32(B ^ Mix32(C ^ Mix32(D ^ 0x9e3779b9U))));
}

float Unit(uint32_t A, uint32_t B, uint32_t C, uint32_t D) {
    // A float holds 24 bits exactly, so the largest result is 16777215/16777216; converting all 32
    // bits could round up to 1.
    return float(Hash(A, B, C, D) >> 8) / 16777216.0f;
}

float Gradient(float X, float Y, int PeriodX, int PeriodY, uint32_t Seed) {
    // Floor, not truncation: X = -0.25 lies in cell -1 with dx = 0.75.
    float fx = std::floor(X), fy = std::floor(Y);
    int ix = int(fx), iy = int(fy);
    float dx = X - fx, dy = Y - fy;
    float n00 = CornerDot(ix, iy, dx, dy, PeriodX, PeriodY, Seed);
    float n10 = CornerDot(ix + 1, iy, dx - 1, dy, PeriodX, PeriodY, Seed);
    float n01 = CornerDot(ix, iy + 1, dx, dy - 1, PeriodX, PeriodY, Seed);
    float n11 = CornerDot(ix + 1, iy + 1, dx - 1, dy - 1, PeriodX, PeriodY, Seed);
    float u = Fade(dx), v = Fade(dy);
    // The raw range is about +-0.7; scale it to about +-1.
    return 1.4f * Mix(Mix(n00, n10, u), Mix(n01, n11, u), v);
}

float Fbm(float X, float Y, int PeriodX, int PeriodY, int Octaves, uint32_t Seed, float Gain) {
    float sum = 0, amplitude = 1, total = 0;
    for (int i = 0; i < Octaves; ++i) {
        // A new seed per octave keeps the layers from sharing gradients.
        sum += amplitude * Gradient(X, Y, PeriodX, PeriodY, Seed + uint32_t(i) * 1013U);
        total += amplitude;
        amplitude *= Gain;
        X *= 2;
        Y *= 2;
        // Periods double along with the coordinates: 8 cells become 16, over the same stretch of
        // the pattern.
        PeriodX *= 2;
        PeriodY *= 2;
    }
    // Three octaves at Gain 0.5 divide by 1.75. Octaves must be at least 1, or this is 0/0.
    return sum / total;
}

TCellular Cellular(float X, float Y, int PeriodX, int PeriodY, uint32_t Seed, float Jitter) {
    float fx = std::floor(X), fy = std::floor(Y);
    int ix = int(fx), iy = int(fy);
    TCellular best;
    best.F1 = best.F2 = 1e9f;
    // Two cells each way, since the second nearest point can lie beyond the adjoining cells.
    for (int oy = -2; oy <= 2; ++oy)
        for (int ox = -2; ox <= 2; ++ox) {
            int cx = ix + ox, cy = iy + oy;
            uint32_t wx = uint32_t(Wrap(cx, PeriodX)), wy = uint32_t(Wrap(cy, PeriodY));
            // The hash takes the wrapped cell but the position the unwrapped one, so a point
            // across the seam stays beside the sample. Jitter 0.85 keeps it within 0.075 to 0.925
            // of its cell.
            float px = float(cx) + 0.5f + Jitter * (Unit(wx, wy, Seed, 1) - 0.5f);
            float py = float(cy) + 0.5f + Jitter * (Unit(wx, wy, Seed, 2) - 0.5f);
            float dx = X - px, dy = Y - py;
            float d = std::sqrt(dx * dx + dy * dy);
            if (d < best.F1) {
                // The old nearest moves down before it is overwritten.
                best.F2 = best.F1;
                best.F1 = d;
                best.Id = Hash(wx, wy, Seed, 3);
                best.DX = dx;
                best.DY = dy;
            } else if (d < best.F2) {
                best.F2 = d;
            }
        }
    return best;
}

float Clamp01(float X) { return X < 0 ? 0 : (X > 1 ? 1 : X); }

float Smoothstep(float Edge0, float Edge1, float X) {
    // The edges must differ; Edge0 above Edge1 gives a falling ramp.
    float t = Clamp01((X - Edge0) / (Edge1 - Edge0));
    return t * t * (3 - 2 * t);
}

// T is not clamped, so values outside 0 to 1 extrapolate.
float Mix(float A, float B, float T) { return A + (B - A) * T; }

} // namespace noise
