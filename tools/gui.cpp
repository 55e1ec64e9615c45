// The GUI skin is painted region by region in skin pixels: each region is drawn stretched onto
// its place in the window, so borders and ends carry the edges and middles repeat along one axis
// only. No two regions share a pixel, and everything outside them is transparent.
#include "gui.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "tga.h"

namespace {

struct TPainter {
    TRgbaImage& Target;

    void Put(int X, int Y, TColor C, float A = 1.0f) {
        if (X < 0 || Y < 0 || X >= Target.Colour.Width() || Y >= Target.Colour.Height()) return;
        Target.Colour.At(X, Y) = C;
        Target.Alpha[size_t(Y) * size_t(Target.Colour.Width()) + size_t(X)] = A;
    }
    /// Lays C at coverage A over what the pixel holds.
    void Over(int X, int Y, TColor C, float A) {
        if (X < 0 || Y < 0 || X >= Target.Colour.Width() || Y >= Target.Colour.Height()) return;
        const float below = Target.Alpha[size_t(Y) * size_t(Target.Colour.Width()) + size_t(X)];
        const float alpha = A + below * (1 - A);
        if (alpha <= 0) return;
        Put(X, Y, (C * A + Target.Colour.At(X, Y) * (below * (1 - A))) * (1 / alpha), alpha);
    }
    /// Fills columns X1..X2-1 of rows Y1..Y2-1.
    void Fill(int X1, int Y1, int X2, int Y2, TColor C) {
        for (int y = Y1; y < Y2; ++y)
            for (int x = X1; x < X2; ++x)
                Put(x, y, C);
    }
    /// A vertical gradient from Top to Bottom over rows Y1..Y2-1.
    void Gradient(int X1, int Y1, int X2, int Y2, TColor Top, TColor Bottom) {
        for (int y = Y1; y < Y2; ++y) {
            const float t = Y2 - Y1 > 1 ? float(y - Y1) / float(Y2 - Y1 - 1) : 0.0f;
            for (int x = X1; x < X2; ++x)
                Put(x, y, Lerp(Top, Bottom, t));
        }
    }
    /// A bevel of Width pixels inside the rectangle: Light on the top and left, Dark on the
    /// bottom and right (swap them for a sunken look).
    void Bevel(int X1, int Y1, int X2, int Y2, int Width, TColor Light, TColor Dark) {
        for (int i = 0; i < Width; ++i) {
            Fill(X1, Y1 + i, X2 - i, Y1 + i + 1, Light);
            Fill(X1 + i, Y1, X1 + i + 1, Y2 - i, Light);
            Fill(X1 + i + 1, Y2 - 1 - i, X2, Y2 - i, Dark);
            Fill(X2 - 1 - i, Y1 + i + 1, X2 - i, Y2, Dark);
        }
    }
};

const TColor FrameGrey = Rgb(128, 132, 148);
const TColor FrameDark = Rgb(52, 56, 72);
const TColor ClientTop = Rgb(214, 216, 224);
const TColor ClientBottom = Rgb(190, 194, 206);
const TColor ButtonFace = Rgb(172, 180, 204);
const TColor Highlight = Rgb(244, 246, 252);
const TColor Shadow = Rgb(70, 74, 96);
const TColor PanelFace = Rgb(198, 202, 214);
const TColor Ink = Rgb(24, 26, 40);

void PaintFrame(TPainter& P) {
    // Title bar: a blue gradient with a light top line; its ends close it off on the left and right.
    P.Gradient(1, 1, 256, 31, Rgb(72, 112, 196), Rgb(28, 52, 120));
    P.Fill(1, 1, 256, 2, Rgb(150, 180, 236));
    P.Fill(1, 30, 256, 31, FrameDark);
    P.Fill(1, 1, 3, 31, Rgb(110, 146, 220));
    P.Fill(253, 1, 256, 31, FrameDark);
    // Borders and bottom: grey with a dark outer line.
    P.Fill(1, 33, 5, 256, FrameGrey);
    P.Fill(1, 33, 2, 256, FrameDark);
    P.Fill(252, 33, 256, 256, FrameGrey);
    P.Fill(255, 33, 256, 256, FrameDark);
    P.Fill(1, 252, 256, 256, FrameGrey);
    P.Fill(1, 255, 256, 256, FrameDark);
    // Client area: a light, slightly darkening face.
    P.Gradient(6, 151, 104, 250, ClientTop, ClientBottom);
}

void PaintButtons(TPainter& P) {
    // Raised, then pressed (darker, the bevel turned round), 50 by 22 each; the ends hold the
    // side edges, the middle only the top and bottom ones.
    P.Gradient(5, 32, 55, 54, Lerp(ButtonFace, Highlight, 0.3f), ButtonFace);
    P.Bevel(5, 32, 55, 54, 2, Highlight, Shadow);
    P.Gradient(5, 54, 55, 76, Lerp(ButtonFace, Shadow, 0.3f), Lerp(ButtonFace, Shadow, 0.15f));
    P.Bevel(5, 54, 55, 76, 2, Shadow, Highlight);
    // Close box: red with a white cross.
    P.Gradient(78, 32, 99, 53, Rgb(220, 84, 72), Rgb(156, 36, 32));
    P.Bevel(78, 32, 99, 53, 1, Rgb(248, 170, 160), Rgb(96, 16, 16));
    for (int i = 5; i < 16; ++i) {
        for (int d = 0; d < 2; ++d) {
            P.Put(78 + i + d, 32 + i, Rgb(255, 255, 255));
            P.Put(78 + 20 - i - d, 32 + i, Rgb(255, 255, 255));
        }
    }
}

void PaintPanel(TPainter& P) {
    // Sunken: dark outer line on the top and left, light on the bottom and right, 8-pixel corners.
    P.Fill(107, 151, 206, 251, PanelFace);
    P.Bevel(107, 151, 206, 251, 2, Shadow, Highlight);
}

/// Coverage of a shape over a 32 by 32 box cell at (X, Y), from 4 by 4 samples a pixel.
template <typename F> void PaintCell(TPainter& P, int X, int Y, F&& Shade) {
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            TColor sum{};
            float alpha = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const float fx = float(x) + (float(sx) + 0.5f) / 4,
                                fy = float(y) + (float(sy) + 0.5f) / 4;
                    std::pair<TColor, float> s = Shade(fx - 16, fy - 16);
                    sum = sum + s.first * s.second;
                    alpha += s.second;
                }
            if (alpha > 0) P.Over(X + x, Y + y, sum * (1.0f / alpha), alpha / 16);
        }
}

void PaintBoxes(TPainter& P) {
    const std::pair<TColor, float> none{{}, 0.0f};
    for (int checked = 0; checked < 2; ++checked) {
        // Check box: a white square with a dark border, and a tick when checked.
        PaintCell(P, 144 + 32 * checked, 64, [&](float x, float y) -> std::pair<TColor, float> {
            const float edge = std::max(std::fabs(x), std::fabs(y));
            if (edge > 14) return none;
            if (edge > 11) return {Shadow, 1.0f};
            if (checked) {
                // Two strokes: down from (-8, 0) to (-2, 7), up to (9, -8).
                auto onStroke = [](float px, float py, float ax, float ay, float bx, float by) {
                    const float dx = bx - ax, dy = by - ay;
                    const float t =
                        std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
                    return std::hypot(px - ax - t * dx, py - ay - t * dy) < 2.6f;
                };
                if (onStroke(x, y, -8, 0, -2, 7) || onStroke(x, y, -2, 7, 9, -8))
                    return {Rgb(20, 110, 40), 1.0f};
            }
            return {Rgb(250, 250, 252), 1.0f};
        });
        // Radio box: a white disc with a dark ring, and a dot when selected.
        PaintCell(P, 144 + 32 * checked, 96, [&](float x, float y) -> std::pair<TColor, float> {
            const float r = std::hypot(x, y);
            if (r > 10) return none;
            if (r > 7.5f) return {Shadow, 1.0f};
            if (checked && r < 4.5f) return {Rgb(30, 60, 170), 1.0f};
            return {Rgb(250, 250, 252), 1.0f};
        });
    }
}

bool InsidePolygon(const std::vector<std::pair<float, float>>& Poly, float X, float Y) {
    bool inside = false;
    for (size_t i = 0, j = Poly.size() - 1; i < Poly.size(); j = i++) {
        const auto [xi, yi] = Poly[i];
        const auto [xj, yj] = Poly[j];
        if ((yi > Y) != (yj > Y) && X < (xj - xi) * (Y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

void PaintCursor(TPainter& P) {
    // An arrow with its tip at the region's top-left corner: white with a black outline, drawn at
    // half size, so every line is at least two pixels wide here.
    const std::vector<std::pair<float, float>> outer = {{1, 1},   {1, 50},  {13, 39}, {22, 59},
                                                        {31, 55}, {22, 36}, {38, 36}};
    const std::vector<std::pair<float, float>> inner = {{5, 10},  {5, 40},  {14, 31}, {24, 52},
                                                        {27, 50}, {17, 32}, {29, 32}};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            float out = 0, in = 0;
            for (int s = 0; s < 16; ++s) {
                const float fx = float(x) + (float(s % 4) + 0.5f) / 4,
                            fy = float(y) + (float(s / 4) + 0.5f) / 4;
                out += InsidePolygon(outer, fx, fy) ? 1.0f : 0.0f;
                in += InsidePolygon(inner, fx, fy) ? 1.0f : 0.0f;
            }
            if (out > 0) P.Put(80 + x, 64 + y, Lerp(Rgb(0, 0, 0), Rgb(255, 255, 255), in / out), out / 16);
        }
}

} // namespace

TRgbaImage MakeGuiSkin() {
    TRgbaImage skin{TImage(GuiSkinSize, GuiSkinSize),
                    std::vector<float>(size_t(GuiSkinSize) * GuiSkinSize, 0.0f)};
    TPainter p{skin};
    PaintFrame(p);
    PaintButtons(p);
    PaintPanel(p);
    PaintBoxes(p);
    PaintCursor(p);
    return skin;
}

TGuiFont MakeGuiFont(TFontFace& Face, int Pixels) {
    constexpr int Cell = 16, Baseline = 12;
    TGuiFont font;
    font.Atlas = {TImage(Cell * 16, Cell * 16, Ink), std::vector<float>(size_t(Cell * 16) * Cell * 16, 0.0f)};
    Face.SetPixelSize(Pixels);
    for (int code = 32; code < 256; ++code) {
        const uint32_t cp = code < 128 ? uint32_t(code) : Cp1251ToUnicode(uint8_t(code));
        if (!cp) continue;
        const TGlyphImage g = Face.Render(cp);
        const int width = std::clamp(g.Advance, 1, Cell);
        font.Widths[size_t(code)] = uint8_t(width);
        // The window cuts the cell's columns (16 - width) / 2 .. + width: the ink starts there and
        // stops at the width, so an overhang is clipped rather than shown beside the next glyph.
        const int cellX = (code % 16) * Cell, cellY = (code / 16) * Cell;
        const int first = cellX + (Cell - width) / 2, left = first + std::max(g.Left, 0);
        for (int y = 0; y < g.Height; ++y) {
            const int row = Baseline - g.Top + y;
            if (row < 0 || row >= Cell) continue;
            for (int x = 0; x < g.Width; ++x) {
                const int column = left + x;
                if (column >= first + width) break;
                const float a = float(g.Coverage[size_t(y) * size_t(g.Width) + size_t(x)]) / 255.0f;
                float& alpha = font.Atlas.Alpha[size_t(cellY + row) * size_t(Cell * 16) + size_t(column)];
                alpha = std::max(alpha, a);
            }
        }
    }
    return font;
}

void WriteGuiContent(const std::string& DataDir, TFontFace& Face, int Pixels) {
    const TRgbaImage skin = MakeGuiSkin();
    WriteIfChanged(DataDir + "/Gui/skin.tga", EncodeTga(skin.Colour, skin.Alpha));
    const TGuiFont font = MakeGuiFont(Face, Pixels);
    WriteIfChanged(DataDir + "/font.fnt", TBytes(font.Widths.begin(), font.Widths.end()));
    WriteIfChanged(DataDir + "/font.tga", EncodeTga(font.Atlas.Colour, font.Atlas.Alpha));
}
