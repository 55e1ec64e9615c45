// The main menu's button images: a bevelled tab with a gem and a label, on the colour key
// magenta, in a normal and a highlighted ("_on") look. Depends on glyphs and image.
#pragma once

#include <string>

#include "glyphs.h"
#include "image.h"

/// The colour the texture manager keys out (0xFF00FF).
constexpr TColor ButtonKey{1.0f, 0.0f, 1.0f};
constexpr int ButtonWidth = 512, ButtonHeight = 64;

/// One button, ButtonWidth by ButtonHeight (the menu draws it at 384 by 48, of which the left
/// two thirds lie inside the window, so the label sits there).
TImage MakeButton(TFontFace& Face, const std::u32string& Label, bool Highlighted);
