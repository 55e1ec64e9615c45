// Button images. The plate is hard-edged: anything not exactly the key colour is opaque, so
// every plate pixel is a real colour and the background is exactly 0xFF00FF.
#include "buttons.h"

#include <algorithm>
#include <cmath>

#include "noise.h"

using noise::Clamp01;
using noise::Smoothstep;

namespace {

// Where the label is centred: the middle of the part of the button inside the window.
constexpr float LabelCentre = 190.0f;
// The menu takes clicks over rows 8..59 and columns 14..306 of the image; the plate covers them.
constexpr float PlateLeft = 4.0f, PlateTop = 5.0f, PlateBottom = 61.0f, Corner = 15.0f;

// Signed distance to the plate's outline (negative inside). The plate runs off the right edge.
float PlateDistance(float x, float y) {
    float cx = std::max(PlateLeft + Corner - x, 0.0f);
    float top = PlateTop + Corner, bottom = PlateBottom - Corner;
    float cy = y < top ? top - y : (y > bottom ? y - bottom : 0.0f);
    if (cx > 0 && cy > 0) return std::sqrt(cx * cx + cy * cy) - Corner;
    float inside = std::min({x - PlateLeft, y - PlateTop, PlateBottom - y});
    return -inside;
}

// A mask grown by Radius pixels (for outlines and glows).
TMask Grow(const TMask& m, int Radius, int Pad) {
    TMask out;
    out.Width = m.Width + 2 * Pad;
    out.Height = m.Height + 2 * Pad;
    out.Alpha.assign(size_t(out.Width) * size_t(out.Height), 0.0f);
    for (int y = 0; y < out.Height; ++y)
        for (int x = 0; x < out.Width; ++x) {
            float best = 0;
            for (int dy = -Radius; dy <= Radius; ++dy)
                for (int dx = -Radius; dx <= Radius; ++dx) {
                    float d = std::sqrt(float(dx * dx + dy * dy));
                    if (d > float(Radius) + 0.5f) continue;
                    float fall = Clamp01(float(Radius) + 0.5f - d);
                    best = std::max(best, m.At(x - Pad + dx, y - Pad + dy) * fall);
                }
            out.Alpha[size_t(y) * size_t(out.Width) + size_t(x)] = best;
        }
    return out;
}

TMask Blur(const TMask& m, int Radius) {
    TMask out = m;
    for (int pass = 0; pass < 2; ++pass) {
        TMask src = out;
        for (int y = 0; y < m.Height; ++y)
            for (int x = 0; x < m.Width; ++x) {
                float sum = 0;
                for (int k = -Radius; k <= Radius; ++k)
                    sum += pass == 0 ? src.At(x + k, y) : src.At(x, y + k);
                out.Alpha[size_t(y) * size_t(m.Width) + size_t(x)] = sum / float(2 * Radius + 1);
            }
    }
    return out;
}

TColor Over(TColor below, TColor above, float alpha) { return Lerp(below, above, Clamp01(alpha)); }

} // namespace

TImage MakeButton(TFontFace& Face, const std::u32string& Label, bool Highlighted) {
    TImage image(ButtonWidth, ButtonHeight, ButtonKey);

    const TColor faceTop = Highlighted ? Rgb(86, 116, 168) : Rgb(54, 64, 90);
    const TColor faceBottom = Highlighted ? Rgb(34, 52, 96) : Rgb(20, 24, 38);
    const TColor rimLight = Highlighted ? Rgb(255, 226, 140) : Rgb(200, 156, 80);
    const TColor rimDark = Highlighted ? Rgb(190, 120, 40) : Rgb(110, 74, 30);
    const float midY = (PlateTop + PlateBottom) * 0.5f;

    for (int y = 0; y < ButtonHeight; ++y)
        for (int x = 0; x < ButtonWidth; ++x) {
            float px = float(x) + 0.5f, py = float(y) + 0.5f;
            float d = -PlateDistance(px, py); // depth inside the plate
            if (d < 0) continue;
            float t = Clamp01((py - PlateTop) / (PlateBottom - PlateTop));
            TColor c;
            if (d < 1.5f) {
                c = Rgb(18, 14, 10);
            } else if (d < 5.0f) {
                // A rounded metal rim: bright on its upper edge, dark toward the bottom.
                float across = (d - 1.5f) / 3.5f;
                c = Lerp(rimLight, rimDark, Clamp01(t * 0.9f + 0.3f * std::fabs(across - 0.4f)));
            } else if (d < 6.5f) {
                c = Rgb(14, 12, 16);
            } else {
                c = Lerp(faceTop, faceBottom, t);
                // A glassy sheen over the upper half.
                c = c + TColor{1, 1, 1} * (0.07f * (1.0f - Smoothstep(midY - 12, midY, py)));
                float brushed = noise::Fbm(px / 64.0f, py / 2.0f, 8, 32, 2, 101);
                c = c * (1.0f + 0.04f * brushed);
                if (Highlighted) c = c + Rgb(255, 180, 80) * (0.35f * std::exp(-(d - 6.5f) / 5.0f));
            }
            image.At(x, y) = c;
        }

    // A cut gem at the left end: four facets lit from the upper left.
    const float gemX = 34.0f, gemY = midY, gemR = 13.0f;
    for (int y = 0; y < ButtonHeight; ++y)
        for (int x = 0; x < 70; ++x) {
            float dx = float(x) + 0.5f - gemX, dy = float(y) + 0.5f - gemY;
            float diamond = std::fabs(dx) + std::fabs(dy);
            if (Highlighted) {
                float glow = std::exp(-std::max(0.0f, diamond - gemR) / 6.0f) * 0.6f;
                if (diamond > gemR && -PlateDistance(float(x) + 0.5f, float(y) + 0.5f) > 6.5f)
                    image.At(x, y) = image.At(x, y) + Rgb(255, 120, 60) * glow;
            }
            if (diamond > gemR + 1.5f) continue;
            TColor base = Highlighted ? Rgb(255, 96, 70) : Rgb(150, 28, 34);
            float facet = (dx < 0 ? 0.25f : -0.1f) + (dy < 0 ? 0.2f : -0.25f);
            TColor gem = base * (1.0f + facet);
            if (std::fabs(dx) + std::fabs(dy) < gemR * 0.35f) gem = gem * 1.2f; // the table facet
            if (diamond > gemR) gem = Rgb(20, 12, 10);                          // its setting
            image.At(x, y) = gem;
        }

    // The label: a soft shadow, a dark outline, a gilded fill; the highlighted label glows.
    int baseline = 0;
    TMask text = Face.RenderLine(Label, &baseline);
    const int pad = 8;
    TMask outline = Grow(text, 2, pad);
    TMask glow = Blur(Grow(text, 3, pad), 4);
    TMask shadow = Blur(outline, 2);
    const int left = int(std::lround(LabelCentre - float(text.Width) * 0.5f)) - pad;
    const int capTop = int(std::lround(midY - float(baseline) * 0.5f)) + 1; // centre the capitals
    const int top = capTop - pad;
    for (int y = 0; y < outline.Height; ++y)
        for (int x = 0; x < outline.Width; ++x) {
            int ix = left + x, iy = top + y;
            if (ix < 0 || iy < 0 || ix >= ButtonWidth || iy >= ButtonHeight) continue;
            TColor& c = image.At(ix, iy);
            if (c.R == ButtonKey.R && c.G == ButtonKey.G && c.B == ButtonKey.B) continue;
            if (Highlighted) c = c + Rgb(255, 190, 90) * (0.55f * glow.At(x, y));
            c = Over(c, Rgb(0, 0, 0), 0.6f * shadow.At(x - 2, y - 2));
            c = Over(c, Rgb(28, 16, 6), outline.At(x, y));
            float ty = Clamp01(float(y - pad) / float(std::max(1, baseline)));
            TColor fill = Highlighted ? Lerp(Rgb(255, 255, 236), Rgb(255, 206, 96), ty)
                                      : Lerp(Rgb(252, 222, 140), Rgb(196, 136, 50), ty);
            c = Over(c, fill, text.At(x - pad, y - pad));
        }

    // Nothing but the background may be exactly the key colour.
    for (int y = 0; y < ButtonHeight; ++y)
        for (int x = 0; x < ButtonWidth; ++x) {
            TColor& c = image.At(x, y);
            bool key = c.R == ButtonKey.R && c.G == ButtonKey.G && c.B == ButtonKey.B;
            if (!key && -PlateDistance(float(x) + 0.5f, float(y) + 0.5f) >= 0)
                c = {std::min(c.R, 0.99f), c.G, c.B};
        }
    return image;
}
