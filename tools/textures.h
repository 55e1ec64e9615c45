// The tiled textures of the Data folder, painted from tileable noise: brick, clay, the frame's
// stone blocks, the backdrop's ground and the gold bars of the chest. Depends on noise and image.
#pragma once

#include "image.h"

/// A rectangle of texture coordinates (0..1, v downward from the first row).
struct TUvRect {
    float U0 = 0, V0 = 0, U1 = 1, V1 = 1;
};

TImage MakeBrick();      ///< Brick01.jpg: red bricks in running bond, four courses per tile
TImage MakeClay();       ///< Clay.jpg: cracked dried clay
TImage MakeFrameBrick(); ///< brick03.jpg: grey stone blocks of the frame
TImage MakeGround();     ///< ground1.jpg: dark earth with pebbles, for the backdrop
TImage MakeGoldBars();   ///< Gold Bar.bmp: stacked gold ingots above chest wood and a brass band

/// The inside of one brick of Brick01, away from mortar and bevel: stretched along a mesh part it
/// reads as grained wood, which is how the ladder wears the brick texture bound before it.
TUvRect BrickFaceStrip();

/// Parts of the gold bar image that the chest model maps.
TUvRect GoldStackRect();   ///< the stacked ingots
TUvRect GoldIngotRect();   ///< one ingot's front, the trapezoid's bounding box (wide side down)
float GoldIngotTopInset(); ///< how much narrower the ingot's top edge is on each side, in u
TUvRect ChestWoodRect();   ///< two wooden planks
TUvRect ChestBrassRect();  ///< the brass band
