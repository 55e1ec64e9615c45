// The sky cube: one colour function of direction (gradient sky, sun, clouds, hills on the
// horizon, fields below) sampled onto six faces exactly as the engine's sky box maps them.
#pragma once

#include <array>
#include <string>

#include "image.h"

/// The faces in the order the sky box loads them, with the file name after the prefix.
constexpr int SkyFaceCount = 6;
extern const std::array<const char*, SkyFaceCount> SkyFaceNames; // "back.jpg" ... "rigth.jpg"

/// The direction (not normalised) from the camera through texture coordinate (S, T) of a face,
/// on the cube of half edge 1 drawn by the sky box.
std::array<double, 3> SkyDirection(int Face, double S, double T);

/// The sky's colour in a direction (any length but zero).
TColor SkyColor(double X, double Y, double Z);

/// One face, Size by Size, each texel sampled at its centre.
TImage MakeSkyFace(int Face, int Size);
/// All six faces, in SkyFaceNames order, painted side by side.
std::array<TImage, SkyFaceCount> MakeSkyFaces(int Size);

/// Writes the six faces as JPEG files Folder/Prefix + SkyFaceNames[i] (made if missing), where the
/// sky box looks for them when the game calls SkyLoad(Prefix) with Folder its Data/Textures.
/// Throws std::runtime_error when a file cannot be written.
void WriteSkyFaces(const std::string& Folder, const std::string& Prefix,
                   const std::array<TImage, SkyFaceCount>& Faces, int Quality);
