// The terrain heightmap: 513 by 513 one-byte heights after an 18-byte header, which here is a
// real TGA header, so the file opens as a greyscale picture too.
#pragma once

#include "image.h"

constexpr int HeightmapSide = 513;
/// Rolling hills around a valley that runs through the middle along z, from fixed seeds.
TBytes MakeHeightmap();
