// The contact sheet (docs/content.png): every texture tiled, the sky cube unfolded, the
// buttons, the font, the models rendered in software, and both levels as the game frames them.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "glyphs.h"
#include "image.h"
#include "levels.h"
#include "models.h"

struct TSheetContent {
    std::vector<std::pair<std::string, TImage>> Textures; ///< file name, image
    TImage Brick, Clay, Frame, Ground, Gold;              ///< the ones the level preview uses
    std::array<TImage, 6> SkyFaces;
    std::vector<std::pair<TImage, TImage>> Buttons; ///< normal, highlighted
    TBitmapFont Font;
    TModel Ladder, Rope, Chest, Hero;
    std::vector<std::pair<std::string, TLevelCells>> Levels;
};

TImage MakeContactSheet(const TSheetContent& Content);
