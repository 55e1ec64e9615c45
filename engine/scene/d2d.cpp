// 2D drawing and .fon bitmap-font text in immediate mode. The .fon loader checks every size
// before it reads, so a truncated or hostile file is refused without reading out of bounds.
#include "scene/d2d.h"

#include "orvex/gl.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/eng.h"
#include "core/reader.h"
#include "orvex/sys_main.h"
#include "graphics/tex.h"
#include "platform/wnd.h"

namespace {

constexpr double Pi = 3.14159265358979323846;
// A font texture larger than this is certainly damaged.
constexpr int32_t MaxFontSide = 8192;
constexpr int64_t MaxFontPixels = 64ll * 1024 * 1024;

void SetColor(uint32_t color, uint8_t alpha) {
    glColor4ub(static_cast<GLubyte>(color & 0xFF), static_cast<GLubyte>((color >> 8) & 0xFF),
               static_cast<GLubyte>((color >> 16) & 0xFF), alpha);
}

// The whole bound texture stretched over a rectangle, its first row at the top.
void TexturedQuad(float x, float y, float w, float h) {
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(x, y);
    glTexCoord2f(0, 1);
    glVertex2f(x, y + h);
    glTexCoord2f(1, 1);
    glVertex2f(x + w, y + h);
    glTexCoord2f(1, 0);
    glVertex2f(x + w, y);
    glEnd();
}

int32_t Saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Rounds to the nearest integer, halves to even (the default rounding mode); values beyond the
// 32-bit range stop at its ends, and NaN gives 0.
int32_t RoundEven(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<int32_t>(std::nearbyint(std::clamp<double>(v, INT32_MIN, INT32_MAX)));
}

// A glyph record whose cell lies beyond any texture the loader accepts is damage; refusing it
// keeps every sum the drawing forms from it well inside 32 bits.
bool GlyphInRange(int32_t X, int32_t Y, int32_t Width, int32_t Height) {
    const auto inRange = [](int32_t v) { return v >= 0 && v <= MaxFontSide; };
    return inRange(X) && inRange(Y) && inRange(Width) && inRange(Height);
}

} // namespace

TD2D::TD2D() { Print("Initial"); }

TD2D::~TD2D() {
    if (Reg.D2D == this) Reg.D2D = nullptr;
}

void TD2D::Print(const std::string& Text) { LogLine("Draw2D  : ", Text); }

void TD2D::Point(int32_t X, int32_t Y, uint32_t Color, uint8_t Alpha) {
    if (!Ready("ID2D::Point")) return;
    glDisable(GL_TEXTURE_2D);
    if (Alpha < 255) glEnable(GL_BLEND);
    SetColor(Color, Alpha);
    glBegin(GL_POINTS);
    glVertex2f(static_cast<float>(X), static_cast<float>(Y));
    glEnd();
    if (Alpha < 255) glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
}

void TD2D::Line(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, uint32_t Color, uint8_t Alpha, float Width,
                bool Smooth) {
    if (!Ready("ID2D::Line")) return;
    glDisable(GL_TEXTURE_2D);
    if (Smooth) {
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        glEnable(GL_LINE_SMOOTH);
        glEnable(GL_BLEND);
    }
    glLineWidth(Width);
    glBegin(GL_LINES);
    SetColor(Color, Alpha);
    glVertex2f(static_cast<float>(X1), static_cast<float>(Y1));
    glVertex2f(static_cast<float>(X2), static_cast<float>(Y2));
    glEnd();
    glEnable(GL_TEXTURE_2D);
    if (Smooth) {
        glDisable(GL_LINE_SMOOTH);
        glDisable(GL_BLEND);
    }
}

void TD2D::Quad(int32_t X, int32_t Y, int32_t W, int32_t H, uint32_t Color, uint8_t Alpha, bool Fill,
                bool Textured) {
    if (!Ready("ID2D::Quad")) return;
    if (Alpha < 255) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    SetColor(Color, Alpha);
    const float x = static_cast<float>(X), y = static_cast<float>(Y);
    const float w = static_cast<float>(W), h = static_cast<float>(H);
    if (Textured) {
        TexturedQuad(x, y, w, h);
    } else if (Fill) {
        glBegin(GL_QUADS);
        glVertex2f(x, y);
        glVertex2f(x, y + h);
        glVertex2f(x + w, y + h);
        glVertex2f(x + w, y);
        glEnd();
    } else {
        // The extra pixel in the second and last points fills the corners the strip would miss.
        glBegin(GL_LINE_STRIP);
        glVertex2f(x, y);
        glVertex2f(x + w + 1, y);
        glVertex2f(x + w, y + h);
        glVertex2f(x, y + h);
        glVertex2f(x, y - 1);
        glEnd();
    }
    if (Alpha < 255) glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
}

void TD2D::GradientQuad(int32_t X, int32_t Y, int32_t W, int32_t H, uint32_t C1, uint32_t C2, uint32_t C3,
                        uint32_t C4, uint8_t Alpha) {
    if (!Ready("ID2D::GradientQuad")) return;
    glDisable(GL_TEXTURE_2D);
    if (Alpha < 255) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    const float x = static_cast<float>(X), y = static_cast<float>(Y);
    const float w = static_cast<float>(W), h = static_cast<float>(H);
    glBegin(GL_QUADS);
    SetColor(C1, Alpha);
    glVertex2f(x, y);
    SetColor(C2, Alpha);
    glVertex2f(x, y + h);
    SetColor(C3, Alpha);
    glVertex2f(x + w, y + h);
    SetColor(C4, Alpha);
    glVertex2f(x + w, y);
    glEnd();
    if (Alpha < 255) glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
}

void TD2D::Circle(int32_t X, int32_t Y, int32_t RadiusX, int32_t RadiusY, int32_t Segments, uint32_t Color,
                  uint8_t) {
    if (!Ready("ID2D::Circle")) return;
    // Every segment is drawn opaque, as callers of this outline have always seen it.
    // The points are summed in 64 bits and stop at the ends of the 32-bit range.
    const auto at = [](int32_t Centre, double Offset) {
        return Saturate(int64_t{Centre} + RoundEven(Offset));
    };
    for (int32_t k = 0; k < Segments; ++k) {
        const double a0 = 2 * Pi * k / Segments, a1 = 2 * Pi * (k + 1) / Segments;
        Line(at(X, std::cos(a0) * RadiusX), at(Y, std::sin(a0) * RadiusY), at(X, std::cos(a1) * RadiusX),
             at(Y, std::sin(a1) * RadiusY), Color, 255, 1.0f, false);
    }
}

void TD2D::Reserved(int32_t X, int32_t Y, uint32_t Color, uint8_t Alpha) {
    glDisable(GL_TEXTURE_2D);
    glPushMatrix();
    if (Alpha < 255) glEnable(GL_BLEND);
    SetColor(Color, Alpha);
    glTranslatef(static_cast<float>(X), static_cast<float>(Y), 0);
    if (Alpha < 255) glDisable(GL_BLEND);
    glPopMatrix();
    glEnable(GL_TEXTURE_2D);
}

void TD2D::TranslucentQuad(int32_t X, int32_t Y, int32_t W, int32_t H) {
    if (!Ready("ID2D::TranslucentQuad")) return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4ub(255, 255, 255, 100);
    TexturedQuad(static_cast<float>(X), static_cast<float>(Y), static_cast<float>(W), static_cast<float>(H));
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
}

int32_t TD2D::FontLoad(const char* FileName) {
    if (!Ready("ID2D::FontLoad")) return 0;
    const std::string name = FileName ? FileName : "";
    TFileStream file(name.c_str());
    if (!file.Valid()) {
        Fonts.emplace_back();
        // "Font file \"...\" not found!"
        Print("\xD4\xE0\xE9\xEB \xF8\xF0\xE8\xF4\xF2\xE0 \"" + name +
              "\" \xED\xE5 \xED\xE0\xE9\xE4\xE5\xED!");
        return 0;
    }
    Fonts.emplace_back();

    TReader in(file);
    std::vector<uint8_t> header(FonHeaderSize);
    const bool headerRead = in.Read(header.data(), header.size());
    TMemoryStream headerStream(header.data(), FonHeaderSize);
    TReader fields(headerStream);
    uint8_t version = 0;
    int32_t height = 0, width = 0;
    TGlyphRec glyphs[224] = {};
    fields.U8(version);
    fields.Skip(3);
    fields.I32(height);
    fields.I32(width);
    for (TGlyphRec& glyph : glyphs) {
        fields.I32(glyph.X);
        fields.I32(glyph.Y);
        fields.I32(glyph.Width);
        fields.I32(glyph.Height);
    }
    // A short header, a non-positive or absurd size, a glyph cell beyond any texture, or a short
    // pixel block is refused exactly like a wrong version: the record stays unloaded.
    bool valid = headerRead && version == 2 && width > 0 && height > 0 && width <= MaxFontSide &&
                 height <= MaxFontSide && static_cast<int64_t>(width) * height <= MaxFontPixels;
    for (const TGlyphRec& glyph : glyphs)
        valid = valid && GlyphInRange(glyph.X, glyph.Y, glyph.Width, glyph.Height);
    // The pixel block is checked against the bytes left before it is allocated, so a header
    // claiming a large texture over a short file costs nothing.
    std::vector<uint8_t> pixels;
    if (valid) valid = in.ReadArray(pixels, static_cast<int64_t>(width) * height);
    if (!valid) {
        // "Font file (\"...\") version mismatch"
        Print("\xC2 \xF4\xE0\xE9\xEB\xE5 \xF8\xF0\xE8\xF4\xF2\xE0(\"" + name +
              "\") \xED\xE5\xF1\xEE\xEE\xF2\xE2\xE5\xF6\xF2\xE2\xF3\xE5\xF2 \xE2\xE5\xF0\xF1\xE8\xFF");
        return 0;
    }

    TFontRec& font = Fonts.back();
    font.Loaded = true;
    font.TexWidth = width;
    font.TexHeight = height;
    std::copy(std::begin(glyphs), std::end(glyphs), std::begin(font.Glyphs));
    if (Reg.Tex)
        font.Texture =
            Reg.Tex->Create(name.c_str(), GL_ALPHA, GL_ALPHA, width, height, pixels.data(), false, true, 1);
    return static_cast<int32_t>(Fonts.size() - 1);
}

int32_t TD2D::TextWidth(int32_t Font, const char* Text, double Scale) {
    if (Font < 0 || static_cast<size_t>(Font) >= Fonts.size() || !Text) return 0;
    const TFontRec& font = Fonts[static_cast<size_t>(Font)];
    int64_t sum = 0;
    for (const char* p = Text; *p; ++p) {
        uint8_t c = static_cast<uint8_t>(*p);
        if (c >= 32) sum += font.Glyphs[c - 32].Width;
    }
    return RoundEven(static_cast<double>(sum) * Scale);
}

void TD2D::TextOut(int32_t Font, int32_t X, int32_t Y, const char* Text, uint32_t Color, uint8_t Alpha,
                   double Scale, int32_t Step) {
    if (!Ready("ID2D::TextOut")) return;
    if (Font < 0 || static_cast<size_t>(Font) >= Fonts.size() || !Text) return;
    const TFontRec& font = Fonts[static_cast<size_t>(Font)];
    if (!font.Loaded) return;

    glPushAttrib(GL_LIGHTING_BIT | GL_DEPTH_BUFFER_BIT | GL_ACCUM_BUFFER_BIT | GL_VIEWPORT_BIT);
    glPolygonMode(GL_FRONT, GL_FILL);
    glDisable(GL_LIGHTING);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GEQUAL, 0.1f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // A scale beyond the float range draws at the range's end rather than outside it.
    const float scale =
        static_cast<float>(std::isnan(Scale) ? Scale : std::clamp(Scale, -double(FLT_MAX), double(FLT_MAX)));
    int64_t prefix = 0; // sum of the glyph widths before the current character
    bool begun = false;
    const size_t length = std::strlen(Text);
    for (size_t i = 1; i <= length; ++i) {
        const uint8_t c = static_cast<uint8_t>(Text[i - 1]);
        if (c < 32) continue;
        const TGlyphRec& g = font.Glyphs[c - 32];
        const TRect rect = {c == 32 ? g.X : g.X - 1, g.Y, g.X + g.Width - 4, g.Y + g.Height - 1};
        const int64_t penX = static_cast<int64_t>(RoundEven(static_cast<double>(prefix) * Scale)) +
                             static_cast<int64_t>(X) + static_cast<int64_t>(i) * Step + 3;
        prefix += g.Width;
        if (!GlyphShown(static_cast<float>(penX), static_cast<float>(Y), rect)) continue;
        // The glyphs of one text are one draw: the driver keeps data for every draw of a frame until
        // it is shown, and a heads-up text of a hundred glyphs would otherwise be a hundred draws.
        if (!begun) {
            glEnable(GL_BLEND);
            glEnable(GL_ALPHA_TEST);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            if (Reg.Tex) Reg.Tex->Enable(font.Texture, 0);
            SetColor(Color, Alpha);
            glBegin(GL_QUADS);
            begun = true;
        }
        GlyphQuad(static_cast<float>(penX), static_cast<float>(Y), font.TexWidth, font.TexHeight, rect,
                  scale);
    }
    if (begun) {
        glEnd();
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
        glBindTexture(GL_TEXTURE_2D, 0);
        if (Reg.Tex) Reg.Tex->Disable(0);
    }
    glPopAttrib();
}

bool TD2D::GlyphShown(float X, float Y, const TRect& Rect) const {
    const int32_t w = Rect.Right - Rect.Left, h = Rect.Bottom - Rect.Top;
    const float clientW = Reg.Wnd ? static_cast<float>(Reg.Wnd->Width()) : 0.0f;
    const float clientH = Reg.Wnd ? static_cast<float>(Reg.Wnd->Height()) : 0.0f;
    return X < clientW && w > 0 && Y < clientH && h > 0;
}

void TD2D::GlyphQuad(float X, float Y, int32_t TexWidth, int32_t TexHeight, const TRect& Rect, float Scale) {
    const int32_t w = Rect.Right - Rect.Left, h = Rect.Bottom - Rect.Top;
    // Scaled about the centre of the unscaled cell: the centre plus the corner offsets, the sums a
    // translation to the centre made of them when each glyph was a draw of its own.
    const float cx = X + w / 2.0f, cy = Y + h / 2.0f;
    const float sL = static_cast<float>(Rect.Left) / TexWidth, sR = static_cast<float>(Rect.Right) / TexWidth;
    const float tT = static_cast<float>(Rect.Top) / TexHeight,
                tB = static_cast<float>(Rect.Bottom) / TexHeight;
    const float hw = w / 2.0f * Scale, hh = h / 2.0f * Scale;
    glTexCoord2f(sL, tT);
    glVertex2f(cx + -hw, cy + -hh);
    glTexCoord2f(sL, tB);
    glVertex2f(cx + -hw, cy + hh);
    glTexCoord2f(sR, tB);
    glVertex2f(cx + hw, cy + hh);
    glTexCoord2f(sR, tT);
    glVertex2f(cx + hw, cy + -hh);
}

bool FontValid(ID2D* Draw, int32_t Font) {
    auto* d2d = dynamic_cast<TD2D*>(Draw);
    return d2d && Font >= 0 && size_t(Font) < d2d->Fonts.size() && d2d->Fonts[size_t(Font)].Loaded;
}

int32_t TryFontLoad(ID2D* Draw, const char* FileName) {
    auto* d2d = dynamic_cast<TD2D*>(Draw);
    if (!d2d) return -1;
    // Every load adds a record, loaded or not; only a loaded new one is a success.
    const size_t before = d2d->Fonts.size();
    const int32_t font = d2d->FontLoad(FileName);
    return size_t(font) >= before && FontValid(d2d, font) ? font : -1;
}
