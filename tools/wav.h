// RIFF WAVE files of 16-bit PCM samples: the sounds and the music piece.
#pragma once

#include <cstdint>
#include <vector>

#include "image.h"

/// A canonical 44-byte header ("RIFF", "fmt " of 16 bytes, "data") and the samples, interleaved
/// when Channels is 2.
TBytes EncodeWav(const std::vector<int16_t>& Samples, int Channels, int Rate);
