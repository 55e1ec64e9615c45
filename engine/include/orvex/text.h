/// @file
/// Text in every language, in UTF-8, beside the code-page-1251 calls of the interfaces (which keep
/// their behaviour). Fonts made from TrueType or OpenType files, or pre-rendered .ufn files that
/// orvex-font writes, draw every script their glyphs cover: shaped (Arabic joining, Devanagari
/// clusters, ligatures, the font's kerning), each line in bidirectional order, glyphs a font lacks
/// taken from its fallback, a character no font has drawn as the replacement glyph. Texts are
/// UTF-8; a fault in one (an invalid or overlong sequence, a lone surrogate, a cut-off character)
/// is drawn as U+FFFD. Positions are window pixels after IOGL::Set2D. File names are handed to the
/// system as they are, so UTF-8 names work in every call that takes one.
#pragma once

#include <cstdint>

#include "export.h"
#include "interfaces.h"

/// How TextDrawBox places each line in its box: at the start of its paragraph's direction (the
/// left for left-to-right text, the right for right-to-left text), or left, centred, right.
enum TTextAlign : int32_t { TextAlignStart = 0, TextAlignLeft = 1, TextAlignCentre = 2, TextAlignRight = 3 };

/// What a text takes: the widest line and the lines' height in pixels, and the number of lines.
struct TTextSize {
    int32_t Width = 0;  ///< the widest line, pixels
    int32_t Height = 0; ///< all the lines, pixels
    int32_t Lines = 0;  ///< how many lines
};

/// A font from a TrueType or OpenType file (its first face) at Pixels per em (1..256); returns its
/// index, -1 (with a log line saying why) when the file is missing or not a font. Glyphs are
/// rendered when first drawn, so a font of thousands costs only what is shown. Free it with
/// TextFontFree; the 2D object frees what is left when it goes.
ORVEX_API int32_t TextFontCreate(ID2D* Draw, const char* FileName, int32_t Pixels);
/// TextFontCreate with the installed font fontconfig prefers for Face ("Noto Sans Arabic").
ORVEX_API int32_t TextFontSystem(ID2D* Draw, const char* Face, int32_t Pixels);
/// A pre-rendered .ufn font (orvex-font --unicode); -1 with a log line for a missing or damaged file.
ORVEX_API int32_t TextFontLoad(ID2D* Draw, const char* FileName);
/// Characters Font lacks are drawn with Fallback (and its fallbacks in turn); -1 removes it. False
/// for an unknown font, or a fallback that would make a loop or a chain of more than 8 fonts.
ORVEX_API bool TextFontFallback(ID2D* Draw, int32_t Font, int32_t Fallback);
/// Whether Font applies its kerning (on when made); false for an unknown font.
ORVEX_API bool TextFontKerning(ID2D* Draw, int32_t Font, bool Kerning);
/// Frees a font; fonts that fell back on it no longer do. An unknown index is ignored.
ORVEX_API void TextFontFree(ID2D* Draw, int32_t Font);
/// Draws Text with its first line's top-left at X, Y (a right-to-left paragraph ends at the right
/// of the widest line instead), one line per line feed; nothing for an unknown font. Leaves the
/// OpenGL state as it found it. The layout of a text drawn again is remembered.
ORVEX_API void TextDraw(ID2D* Draw, int32_t Font, int32_t X, int32_t Y, const char* Text, uint32_t Color,
                        uint8_t Alpha);
/// Draws Text wrapped into Width pixels (at spaces, and between ideographs; a word wider than the
/// box is cut), each line aligned by Align (TTextAlign); lines below Y + Height are not drawn.
ORVEX_API void TextDrawBox(ID2D* Draw, int32_t Font, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                           const char* Text, uint32_t Color, uint8_t Alpha, int32_t Align);
/// The size Text takes, wrapped into WrapWidth pixels (0: only line feeds break); zero for an
/// unknown font.
ORVEX_API TTextSize TextMeasure(ID2D* Draw, int32_t Font, const char* Text, int32_t WrapWidth);
/// How many characters of Text would be drawn as the replacement glyph: faults in the UTF-8 and
/// characters no font of Font's chain has. -1 for an unknown font.
ORVEX_API int32_t TextMissing(ID2D* Draw, int32_t Font, const char* Text);
/// Baseline-to-baseline distance of Font's lines in pixels; 0 for an unknown font.
ORVEX_API int32_t TextLineHeight(ID2D* Draw, int32_t Font);
/// ID2D::TextOut for a UTF-8 Text with a .fon font: characters code page 1251 lacks print as '?'.
ORVEX_API void TextOutUtf8(ID2D* Draw, int32_t Font, int32_t X, int32_t Y, const char* Text, uint32_t Color,
                           uint8_t Alpha, double Scale, int32_t Step);

/// IWnd::SetCaption for a UTF-8 title; faults are shown as U+FFFD.
ORVEX_API void WndSetCaptionUtf8(IWnd* Window, const char* Text);
/// ILog::Msg with a UTF-8 caption and text: the same buttons, icons and results.
ORVEX_API int32_t MsgUtf8(const char* Caption, const char* Text, uint32_t Flags);

/// IGuiWin::AddText for a UTF-8 text: drawn with the font GuiTextFont set, or, without one, in the
/// window's own font with the characters code page 1251 lacks as '?'.
ORVEX_API void GuiAddTextUtf8(IGuiWin* Win, int32_t X, int32_t Y, const char* Text);
/// IGuiWin::AddButton with a UTF-8 caption (drawn as GuiAddTextUtf8 says, centred in the button).
ORVEX_API void GuiAddButtonUtf8(IGuiWin* Win, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                                const char* Caption);
/// The font (from TextFontCreate, TextFontSystem or TextFontLoad on the engine's D2D) the window's
/// UTF-8 texts are drawn with; -1 goes back to the window's own font. False for a null Win.
ORVEX_API bool GuiTextFont(IGuiWin* Win, int32_t Font);
