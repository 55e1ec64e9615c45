// Noise for the content generator: hashed lattice values, gradient noise and cellular (Worley)
// distances. The 2D functions take integer periods so that textures wrap without a seam.
// Pure integer hashing and IEEE float arithmetic: the same bytes on every machine.
#pragma once

#include <cstdint>

namespace noise {

/// A well-mixed 32-bit hash of up to four values.
uint32_t Hash(uint32_t A, uint32_t B = 0, uint32_t C = 0, uint32_t D = 0);
/// Hash mapped to [0, 1).
float Unit(uint32_t A, uint32_t B = 0, uint32_t C = 0, uint32_t D = 0);

/// Gradient noise in about [-1, 1] with one lattice cell per unit of X and Y; it repeats every
/// PeriodX cells in X and PeriodY cells in Y.
float Gradient(float X, float Y, int PeriodX, int PeriodY, uint32_t Seed);

/// Octaves of gradient noise, each at twice the frequency (and period) of the last, scaled by
/// Gain per octave and normalised to about [-1, 1].
float Fbm(float X, float Y, int PeriodX, int PeriodY, int Octaves, uint32_t Seed, float Gain = 0.5f);

/// The two nearest feature points of a tiling cellular pattern (one jittered point per cell).
struct TCellular {
    float F1 = 0;         ///< distance to the nearest point, in cells
    float F2 = 0;         ///< distance to the second nearest
    uint32_t Id = 0;      ///< hash of the nearest point's cell (wrapped), stable across the seam
    float DX = 0, DY = 0; ///< offset from the nearest point to the sample
};
TCellular Cellular(float X, float Y, int PeriodX, int PeriodY, uint32_t Seed, float Jitter = 0.85f);

float Smoothstep(float Edge0, float Edge1, float X);
float Clamp01(float X);
float Mix(float A, float B, float T);

} // namespace noise
