// TD2D: 2D drawing in window pixels (points, lines, rectangles, ellipses, textured quads) and
// text in .fon bitmap fonts. Depends on the texture manager and the window's client size.
#pragma once

#include <string>
#include <vector>

#include "core/com.h"
#include "core/eng.h"
#include "orvex/interfaces.h"
#include "scene/text.h"

/// One glyph's cell in the font texture, in texture pixels; Width is also its advance.
struct TGlyphRec {
    int32_t X, Y, Width, Height;
};

struct TFontRec {
    bool Loaded = false;
    int32_t TexWidth = 0;
    int32_t TexHeight = 0;
    TGlyphRec Glyphs[224] = {}; ///< codes 32..255
    uint32_t Texture = 0;
};

class TD2D : public TInterface<ID2D> {
public:
    TD2D();
    ~TD2D() override;

    void Point(int32_t X, int32_t Y, uint32_t Color, uint8_t Alpha) override;
    void Line(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, uint32_t Color, uint8_t Alpha, float Width,
              bool Smooth) override;
    void Quad(int32_t X, int32_t Y, int32_t W, int32_t H, uint32_t Color, uint8_t Alpha, bool Fill,
              bool Textured) override;
    void GradientQuad(int32_t X, int32_t Y, int32_t W, int32_t H, uint32_t C1, uint32_t C2, uint32_t C3,
                      uint32_t C4, uint8_t Alpha) override;
    void Circle(int32_t X, int32_t Y, int32_t RadiusX, int32_t RadiusY, int32_t Segments, uint32_t Color,
                uint8_t Alpha) override;
    void Reserved(int32_t X, int32_t Y, uint32_t Color, uint8_t Alpha) override;
    void TranslucentQuad(int32_t X, int32_t Y, int32_t W, int32_t H) override;
    int32_t FontLoad(const char* FileName) override;
    void TextOut(int32_t Font, int32_t X, int32_t Y, const char* Text, uint32_t Color, uint8_t Alpha,
                 double Scale, int32_t Step) override;

    /// The glyph widths of Text summed, times Scale, rounded once (halves to even). Codes below
    /// 32 have no glyph and count 0.
    int32_t TextWidth(int32_t Font, const char* Text, double Scale);

    /// Size of the .fon header: version, padding, height, width, 224 glyph records.
    static constexpr int32_t FonHeaderSize = 3596;
    std::vector<TFontRec> Fonts;
    /// The fonts of UTF-8 text (orvex/text.h), with their atlas pages.
    TTextFonts Text;

private:
    struct TRect {
        int32_t Left, Top, Right, Bottom;
    };
    /// A glyph's cell at X, Y lies at least partly in the window.
    bool GlyphShown(float X, float Y, const TRect& Rect) const;
    /// The four corners of a glyph's quad, inside the text's glBegin(GL_QUADS).
    void GlyphQuad(float X, float Y, int32_t TexWidth, int32_t TexHeight, const TRect& Rect, float Scale);
    void Print(const std::string& Text);
    /// The window guard with this subsystem's log tag.
    bool Ready(const char* Call) { return WindowReady("Draw2D  : ", Call); }
};
