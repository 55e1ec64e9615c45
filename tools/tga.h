// Uncompressed true-colour TGA files: the GUI skin and glyph atlas (with an alpha channel) and the
// header of the terrain heightmap (8-bit greyscale), written byte by byte.
#pragma once

#include <cstdint>
#include <vector>

#include "image.h"

/// A 32-bit TGA (image type 2, rows bottom first): the colours of Image and one alpha value in
/// [0, 1] a pixel, rows top first; an empty Alpha makes every pixel opaque.
TBytes EncodeTga(const TImage& Image, const std::vector<float>& Alpha);

/// The 18-byte header of an uncompressed 8-bit greyscale TGA (image type 3), rows top first.
TBytes TgaGreyHeader(int Width, int Height);
