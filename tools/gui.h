// The GUI window's content: its 256 by 256 skin (title bar, borders, client area, buttons, panel,
// check and radio boxes, close box and cursor at the places the window cuts them from) and its
// glyph font (256 widths and a 16 by 16 grid of 16-pixel cells).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "glyphs.h"
#include "image.h"

/// A picture with an alpha value in [0, 1] a pixel, rows top first.
struct TRgbaImage {
    TImage Colour;
    std::vector<float> Alpha;
};

constexpr int GuiSkinSize = 256;
TRgbaImage MakeGuiSkin();

struct TGuiFont {
    std::array<uint8_t, 256> Widths{}; ///< Data\font.fnt: byte i is the width of glyph i
    TRgbaImage Atlas;                  ///< Data\font.tga: dark ink, coverage in alpha
};
/// Glyphs of code page 1251 at Pixels per em, each centred on its width in its cell, on a shared
/// baseline; control codes and the unassigned code have width 0.
TGuiFont MakeGuiFont(TFontFace& Face, int Pixels);

/// Writes the GUI window's content under DataDir where the engine looks for it: the skin
/// Gui/skin.tga (a template to repaint: every region at the place the window cuts it from) and the
/// font pair font.fnt and font.tga from Face at Pixels per em. Throws std::runtime_error when a
/// file cannot be written.
void WriteGuiContent(const std::string& DataDir, TFontFace& Face, int Pixels);
