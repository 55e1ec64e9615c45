/// @file
/// Meshes made in code (a plane, a box, a sphere, a cylinder and a height map from a picture) and
/// the terrain's textured look: free functions beside the fixed slots of IASE and IMAP.
///
/// A made mesh is an IASE mesh like a loaded one: IASE::RenderMesh draws it (immediate or through
/// its vertex buffer; white, with whatever texture the game binds), and MeshBounds, RayMesh,
/// MeshSlide and the culling of scenes see it. Each is centred on the origin in x and z, y up as it
/// is drawn, with a unit normal and a texture coordinate at every corner and its triangles facing
/// out (counter-clockwise seen from outside). The manager keeps it for the rest of the program.
/// Each returns the new mesh's index, or -1 with a log line for a null Meshes, a size that is not
/// finite and above 0, a count out of its range, or a call before the window exists.
#pragma once

#include <cstdint>

#include "export.h"
#include "interfaces.h"

/// A flat SizeX by SizeZ plane at y = 0 facing up, split into Cells by Cells squares (1..1024);
/// texture coordinates run from 0 at the -x, -z corner to SizeX / Tile and SizeZ / Tile, so a
/// texture repeats every Tile units.
ORVEX_API int32_t ShapePlane(IASE* Meshes, float SizeX, float SizeZ, int32_t Cells = 1, float Tile = 1);
/// A box of SizeX by SizeY by SizeZ centred on the origin; each side carries the whole texture.
ORVEX_API int32_t ShapeBox(IASE* Meshes, float SizeX, float SizeY, float SizeZ);
/// A sphere of Radius centred on the origin, Slices around (3..256) and Stacks from pole to pole
/// (2..256), with smooth normals; the texture wraps once around it, v from the top pole down.
ORVEX_API int32_t ShapeSphere(IASE* Meshes, float Radius, int32_t Slices = 24, int32_t Stacks = 16);
/// An upright cylinder of Radius from y = -Height / 2 to Height / 2, Slices around (3..256), its
/// side smooth and its two caps flat; the texture wraps once around the side and lies flat on the caps.
ORVEX_API int32_t ShapeCylinder(IASE* Meshes, float Radius, float Height, int32_t Slices = 24);
/// Ground from a picture (any format ITex::DecodeFile reads, 2..512 pixels a side): one vertex per
/// pixel over SizeX by SizeZ, the picture's top row at -z, each pixel's grey level (0..255) raised
/// to grey / 255 * Height; texture coordinates tile every Tile units as ShapePlane's do. -1 also
/// for a picture that cannot be decoded or is out of that range.
ORVEX_API int32_t ShapeHeightMap(IASE* Meshes, const char* Picture, float SizeX, float SizeZ, float Height,
                                 float Tile = 1);

/// How IMAP::Draw draws the terrain.
enum TMapStyle : int32_t {
    MAP_WIREFRAME, ///< the green wireframe of 16-unit crossed quads, as specified; the default
    MAP_TEXTURED,  ///< filled triangles between the samples, lit by their normals and textured
};
/// Sets how IMAP::Draw draws: MAP_TEXTURED with Texture (an ITex id, bound on stage 0 while it
/// draws, white) repeating every Tile units, over the same samples (sample (a, b) at x = a,
/// z = b, y = height / 10) with a normal at each; MAP_WIREFRAME as before. False, and nothing
/// changed, for a null Map, another Style or a Tile that is not finite and above 0.
ORVEX_API bool MapSetStyle(IMAP* Map, int32_t Style, uint32_t Texture = 0, float Tile = 16);
