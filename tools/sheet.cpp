// The contact sheet. Text is printed with the generated bitmap font by the same rules the
// engine's text drawing follows, and the models go through a small z-buffered rasteriser that
// culls back faces, so a face wound the wrong way shows as a hole.
#include "sheet.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "buttons.h"
#include "noise.h"
#include "sky.h"

namespace {

const TColor Paper = Rgb(30, 32, 38);
const TColor Ink = Rgb(230, 226, 214);
const TColor Dim = Rgb(150, 150, 150);

// Code page 1251 bytes for a UTF-32 text (characters outside it become '?').
std::string ToCp1251(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        char byte = '?';
        for (int code = 32; code < 256; ++code)
            if (Cp1251ToUnicode(uint8_t(code)) == uint32_t(c)) {
                byte = char(code);
                break;
            }
        out.push_back(byte);
    }
    return out;
}

// Prints Text as the engine does with Scale 1 and Step 1: each glyph's drawn rectangle of the
// atlas at PenX = width of the text before it + X + position + 3.
void PrintText(TImage& target, const TBitmapFont& font, int x, int y, const std::string& text,
               TColor colour) {
    int prefix = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        uint8_t code = uint8_t(text[i]);
        if (code < 32) continue;
        const TGlyphCell& g = font.Cells[size_t(code - 32)];
        int left = code == 32 ? g.X : g.X - 1, right = g.X + g.Width - 4;
        int top = g.Y, bottom = g.Y + g.Height - 1;
        int pen = prefix + x + int(i + 1) + 3;
        for (int ty = top; ty < bottom; ++ty)
            for (int tx = left; tx < right; ++tx) {
                int px = pen + tx - left, py = y + ty - top;
                if (px < 0 || py < 0 || px >= target.Width() || py >= target.Height()) continue;
                float a = float(font.Pixels[size_t(ty) * size_t(font.TexWidth) + size_t(tx)]) / 255.0f;
                target.At(px, py) = Lerp(target.At(px, py), colour, a);
            }
        prefix += g.Width;
    }
}

void Print(TImage& target, const TBitmapFont& font, int x, int y, const std::u32string& text,
           TColor colour = Ink) {
    PrintText(target, font, x, y, ToCp1251(text), colour);
}

// A Latin-1 text as UTF-32.
std::u32string Latin1(const std::string& text) {
    std::u32string out;
    for (char c : text)
        out.push_back(char32_t(uint8_t(c)));
    return out;
}

void FillRect(TImage& target, int x0, int y0, int w, int h, TColor c) {
    for (int y = std::max(0, y0); y < std::min(target.Height(), y0 + h); ++y)
        for (int x = std::max(0, x0); x < std::min(target.Width(), x0 + w); ++x)
            target.At(x, y) = c;
}

// Two by two copies at half size: a seam would run through the middle.
TImage TiledPreview(const TImage& tile, int size) {
    TImage half = tile.Reduced(size / 2, size * tile.Height() / tile.Width() / 2);
    TImage out(size, half.Height() * 2);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
            out.Blit(half, i * half.Width(), j * half.Height());
    return out;
}

// ---- Models ----------------------------------------------------------------------------------

struct TView {
    double Yaw = 0, Pitch = 0;       // degrees
    double Scale = 1;                // pixels per cell
    double OriginX = 0, OriginY = 0; // where the cell's centre lands
};

struct TCamPoint {
    double X, Y, Z;
};

// File coordinates to the drawn frame (the renderer's -90 degree turn), centred on the cell,
// then turned toward the camera.
TCamPoint ToCamera(TVec3d p, const TView& v, bool direction) {
    double x = p.X, y = p.Z, z = -p.Y;
    if (!direction) {
        x -= 0.5;
        y -= 0.5;
        z -= 0.5;
    }
    double yaw = v.Yaw * 3.14159265358979 / 180, pitch = v.Pitch * 3.14159265358979 / 180;
    double x1 = x * std::cos(yaw) + z * std::sin(yaw), z1 = -x * std::sin(yaw) + z * std::cos(yaw);
    double y2 = y * std::cos(pitch) - z1 * std::sin(pitch), z2 = y * std::sin(pitch) + z1 * std::cos(pitch);
    return {x1, y2, z2};
}

// Draws a model into Target; Cover (optional, Target's size) records covered pixels.
void RenderModel(TImage& target, std::vector<float>* cover, const TModel& model, const TImage* texture,
                 const TView& view) {
    const int w = target.Width(), h = target.Height();
    std::vector<double> depth(size_t(w) * size_t(h), -std::numeric_limits<double>::infinity());
    const TCamPoint light{-0.45, 0.62, 0.64};
    const auto& mesh = model.Mesh;
    for (size_t t = 0; t + 2 < mesh.Positions.size(); t += 3) {
        TCamPoint c[3], n[3];
        double sx[3], sy[3];
        for (int k = 0; k < 3; ++k) {
            c[k] = ToCamera(mesh.Positions[t + size_t(k)], view, false);
            n[k] = ToCamera(mesh.Normals[t + size_t(k)], view, true);
            sx[k] = view.OriginX + c[k].X * view.Scale;
            sy[k] = view.OriginY - c[k].Y * view.Scale;
        }
        // Counter-clockwise toward the viewer means clockwise on screen, where y runs down.
        double area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
        if (area >= 0) continue;
        int x0 = std::max(0, int(std::floor(std::min({sx[0], sx[1], sx[2]}))));
        int x1 = std::min(w - 1, int(std::ceil(std::max({sx[0], sx[1], sx[2]}))));
        int y0 = std::max(0, int(std::floor(std::min({sy[0], sy[1], sy[2]}))));
        int y1 = std::min(h - 1, int(std::ceil(std::max({sy[0], sy[1], sy[2]}))));
        for (int py = y0; py <= y1; ++py)
            for (int px = x0; px <= x1; ++px) {
                double qx = px + 0.5, qy = py + 0.5;
                double b0 = ((sx[1] - qx) * (sy[2] - qy) - (sx[2] - qx) * (sy[1] - qy)) / area;
                double b1 = ((sx[2] - qx) * (sy[0] - qy) - (sx[0] - qx) * (sy[2] - qy)) / area;
                double b2 = 1 - b0 - b1;
                if (b0 < 0 || b1 < 0 || b2 < 0) continue;
                double z = b0 * c[0].Z + b1 * c[1].Z + b2 * c[2].Z;
                double& d = depth[size_t(py) * size_t(w) + size_t(px)];
                if (z <= d) continue;
                d = z;
                TCamPoint nn{b0 * n[0].X + b1 * n[1].X + b2 * n[2].X, b0 * n[0].Y + b1 * n[1].Y + b2 * n[2].Y,
                             b0 * n[0].Z + b1 * n[1].Z + b2 * n[2].Z};
                double len = std::sqrt(nn.X * nn.X + nn.Y * nn.Y + nn.Z * nn.Z);
                double lambert = std::max(0.0, (nn.X * light.X + nn.Y * light.Y + nn.Z * light.Z) / len);
                TColor base = model.Material.Diffuse;
                if (model.Kind == TMeshKind::Textured && texture) {
                    double u = b0 * mesh.Uvs[t].U + b1 * mesh.Uvs[t + 1].U + b2 * mesh.Uvs[t + 2].U;
                    double v = b0 * mesh.Uvs[t].V + b1 * mesh.Uvs[t + 1].V + b2 * mesh.Uvs[t + 2].V;
                    base = texture->SampleWrap(float(u * texture->Width()), float(v * texture->Height()));
                }
                target.At(px, py) = base * float(0.28 + 0.85 * lambert);
                if (cover) (*cover)[size_t(py) * size_t(w) + size_t(px)] = 1.0f;
            }
    }
}

// The twelve edges of the model's cell, faintly, to show that the model stays inside it.
void DrawCellFrame(TImage& target, const TView& view) {
    for (int a = 0; a < 8; ++a)
        for (int bit : {1, 2, 4}) {
            int b = a | bit;
            if (b == a) continue;
            TVec3d pa{double(a & 1), -double((a >> 1) & 1), double((a >> 2) & 1)};
            TVec3d pb{double(b & 1), -double((b >> 1) & 1), double((b >> 2) & 1)};
            for (int s = 0; s <= 200; ++s) {
                TCamPoint p = ToCamera(pa + (pb - pa) * (s / 200.0), view, false);
                int x = int(view.OriginX + p.X * view.Scale), y = int(view.OriginY - p.Y * view.Scale);
                if (x >= 0 && y >= 0 && x < target.Width() && y < target.Height())
                    target.At(x, y) = Rgb(90, 96, 110);
            }
        }
}

// ---- Levels ----------------------------------------------------------------------------------

// A level as the fixed camera shows it, flattened: the backdrop, the cubes' front faces and the
// models seen straight on.
TImage LevelPreview(const TSheetContent& content, const TLevelCells& cells, int cell) {
    const int w = LevelColumns * cell, h = LevelRows * cell;
    TImage out(w + 2 * cell, h + 2 * cell);
    // The backdrop tiles 10 times over the field and is drawn turned half a circle.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float u = 1.0f - (float(x) + 0.5f) / float(w) * 10.0f,
                  v = 1.0f - (float(y) + 0.5f) / float(h) * 10.0f;
            TColor c = content.Ground.SampleWrap(u * float(content.Ground.Width()),
                                                 v * float(content.Ground.Height()));
            out.At(x + cell, y + cell) = c * 0.8f;
        }
    TImage frameTile = content.Frame.Reduced(cell, cell);
    for (int i = 0; i < LevelColumns + 2; ++i)
        for (int j : {0, LevelRows + 1})
            out.Blit(frameTile, i * cell, j * cell);
    for (int j = 0; j < LevelRows + 2; ++j)
        for (int i : {0, LevelColumns + 1})
            out.Blit(frameTile, i * cell, j * cell);
    TImage brick = content.Brick.Reduced(cell, cell), clay = content.Clay.Reduced(cell, cell);
    TView front;
    front.Scale = cell;
    int startX = -1, startY = -1;
    for (int y = 0; y < LevelRows; ++y)
        for (int x = 0; x < LevelColumns; ++x) {
            uint8_t code = cells[size_t(y * LevelColumns + x)];
            int px = (x + 1) * cell, py = (y + 1) * cell;
            if (code == CellBrick) out.Blit(brick, px, py);
            if (code == CellClay) out.Blit(clay, px, py);
            if (code == CellStart) startX = px, startY = py;
            const TModel* model = code == CellLadder  ? &content.Ladder
                                  : code == CellRope  ? &content.Rope
                                  : code == CellChest ? &content.Chest
                                                      : nullptr;
            if (!model) continue;
            front.OriginX = px + cell * 0.5;
            front.OriginY = py + cell * 0.5;
            RenderModel(out, nullptr, *model, model == &content.Chest ? &content.Gold : &content.Brick,
                        front);
        }
    if (startX >= 0) {
        front.OriginX = startX + cell * 0.5;
        front.OriginY = startY + cell * 0.5;
        RenderModel(out, nullptr, content.Hero, nullptr, front);
    }
    return out;
}

constexpr int SkyCell = 128; // one face of the unfolded sky cube on the sheet

void DrawTextures(TImage& sheet, const TSheetContent& content, int y) {
    const TBitmapFont& font = content.Font;
    Print(sheet, font, 16, y, U"Textures, tiled 2 x 2 at half size", Dim);
    int x = 16;
    for (const auto& [name, image] : content.Textures) {
        TImage preview = TiledPreview(image, 256);
        sheet.Blit(preview, x, y + 24);
        Print(sheet, font, x, y + 28 + preview.Height(),
              Latin1(name + "  " + std::to_string(image.Width()) + "x" + std::to_string(image.Height())));
        x += 256 + 20;
    }
}

// The sky cube unfolded around the view ahead (the back face), up above it and down below;
// texels are looked up through the sky box's own mapping, so the joins show any seam.
void DrawSkyCross(TImage& sheet, const TSheetContent& content, int y) {
    const TBitmapFont& font = content.Font;
    Print(sheet, font, 16, y, U"Sky cube 1_*.jpg unfolded, ahead in the middle", Dim);
    y += 24;
    struct TCrossCell {
        int Col, Row;
        double F[3], R[3], U[3]; // forward, right and up at that place of the cross
        const char32_t* Label;
    };
    const TCrossCell cross[6] = {
        {1, 1, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, U"ahead"},
        {0, 1, {-1, 0, 0}, {0, 0, -1}, {0, 1, 0}, U"left"},
        {2, 1, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, U"right"},
        {3, 1, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}, U"behind"},
        {1, 0, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, U"up"},
        {1, 2, {0, -1, 0}, {1, 0, 0}, {0, 0, -1}, U"down"},
    };
    const int faceOf[3][2] = {{4, 5}, {2, 3}, {0, 1}}; // by axis, then by its sign
    for (const TCrossCell& cc : cross) {
        for (int j = 0; j < SkyCell; ++j)
            for (int i = 0; i < SkyCell; ++i) {
                double a = (i + 0.5) / SkyCell * 2 - 1, b = 1 - (j + 0.5) / SkyCell * 2;
                double d[3];
                for (int k = 0; k < 3; ++k)
                    d[k] = cc.F[k] + a * cc.R[k] + b * cc.U[k];
                // The face the direction leaves the cube through, and where on it.
                int axis = 0;
                for (int k = 1; k < 3; ++k)
                    if (std::fabs(d[k]) > std::fabs(d[axis])) axis = k;
                double m = std::fabs(d[axis]);
                for (double& v : d)
                    v /= m;
                int f = faceOf[axis][d[axis] > 0 ? 1 : 0];
                auto o = SkyDirection(f, 0, 0), su = SkyDirection(f, 1, 0), tv = SkyDirection(f, 0, 1);
                double s = 0, t = 0;
                for (int k = 0; k < 3; ++k) {
                    if (su[k] != o[k]) s = (d[k] - o[k]) / (su[k] - o[k]);
                    if (tv[k] != o[k]) t = (d[k] - o[k]) / (tv[k] - o[k]);
                }
                const TImage& img = content.SkyFaces[size_t(f)];
                sheet.At(16 + cc.Col * SkyCell + i, y + cc.Row * SkyCell + j) =
                    img.SampleClamp(float(s * img.Width()), float(t * img.Height()));
            }
        Print(sheet, font, 16 + cc.Col * SkyCell, y + cc.Row * SkyCell + 2, cc.Label, Dim);
    }
}

// Each button as the menu shows it: 384 by 48 over the scene, the key colour see-through, with
// a dashed line where the window's right edge cuts it at rest.
void DrawButtons(TImage& sheet, const TSheetContent& content, int x, int y) {
    Print(sheet, content.Font, x, y, U"Buttons at 384 x 48, normal and _on; dashes: the window's right edge",
          Dim);
    y += 24;
    for (const auto& [normal, on] : content.Buttons) {
        for (int column = 0; column < 2; ++column) {
            const TImage& source = column == 0 ? normal : on;
            TImage small = source.Reduced(384, 48);
            int ox = x + column * 404;
            FillRect(sheet, ox, y, 384, 48, Rgb(60, 52, 44));
            for (int j = 0; j < 48; ++j)
                for (int i = 0; i < 384; ++i) {
                    const TColor& s = source.At(i * ButtonWidth / 384, j * ButtonHeight / 48);
                    bool key = s.R == ButtonKey.R && s.G == ButtonKey.G && s.B == ButtonKey.B;
                    if (!key) sheet.At(ox + i, y + j) = small.At(i, j);
                }
            for (int j = 0; j < 48; j += 4)
                sheet.At(ox + 254, y + j) = Rgb(255, 255, 255);
        }
        y += 56;
    }
}

void DrawSkyFaces(TImage& sheet, const TSheetContent& content, int y) {
    Print(sheet, content.Font, 16, y, U"Sky faces as stored, first row at the top", Dim);
    for (int f = 0; f < SkyFaceCount; ++f) {
        sheet.Blit(content.SkyFaces[size_t(f)].Reduced(SkyCell, SkyCell), 16 + f * (SkyCell + 16), y + 24);
        Print(sheet, content.Font, 16 + f * (SkyCell + 16), y + 28 + SkyCell,
              Latin1(std::string("1_") + SkyFaceNames[size_t(f)]));
    }
}

// The models turned a little to show their depth, inside their cell's outline, then the font's
// atlas and some lines printed with it.
void DrawModelsAndFont(TImage& sheet, const TSheetContent& content, int y) {
    const TBitmapFont& font = content.Font;
    Print(sheet, font, 16, y, U"Models in their cells: Plane.mxs, kanat.mxs, box.mxs, chel.mxs", Dim);
    Print(sheet, font, 900, y, U"bb.fon: the atlas and text printed with it", Dim);
    y += 24;
    const TModel* models[4] = {&content.Ladder, &content.Rope, &content.Chest, &content.Hero};
    const TImage* textures[4] = {&content.Brick, nullptr, &content.Gold, nullptr};
    for (int i = 0; i < 4; ++i) {
        TImage panel(200, 200, Rgb(46, 48, 56));
        TView view{-28, 18, 108, 100, 104};
        DrawCellFrame(panel, view);
        RenderModel(panel, nullptr, *models[i], textures[i], view);
        sheet.Blit(panel, 16 + i * 216, y);
    }
    TImage atlas(font.TexWidth, font.TexHeight);
    for (int j = 0; j < font.TexHeight; ++j)
        for (int i = 0; i < font.TexWidth; ++i) {
            float a = float(font.Pixels[size_t(j) * size_t(font.TexWidth) + size_t(i)]) / 255.0f;
            atlas.At(i, j) = Lerp(Rgb(0, 0, 0), Rgb(255, 255, 255), a);
        }
    sheet.Blit(atlas, 900, y);
    const std::u32string lines[] = {
        U"FPS 60",
        U"Q - 3D Camera",
        U"F - ScreenShot",
        U"X heroy 6.90000009536743",
        U"Y heroy 20",
        U"\x041F\x0440\x0438\x0432\x0435\x0442! \x0401\x0451 \x0407\x0457 \x0490\x0491",
        U"0123456789 ?!.,:;()[]<>@#$%&*+-=/"};
    for (size_t i = 0; i < std::size(lines); ++i)
        Print(sheet, font, 1160, y + int(i) * 20, lines[i], i == 0 ? Rgb(0, 0x99, 0) : Rgb(0xFF, 0x99, 0));
}

void DrawLevels(TImage& sheet, const TSheetContent& content, int y) {
    const int cell = 20;
    int x = 16;
    for (const auto& [name, cells] : content.Levels) {
        Print(sheet, content.Font, x, y, Latin1(name), Dim);
        TImage preview = LevelPreview(content, cells, cell);
        sheet.Blit(preview, x, y + 24);
        x += preview.Width() + 16;
    }
}

} // namespace

TImage MakeContactSheet(const TSheetContent& content) {
    TImage sheet(1400, 1760, Paper);
    Print(sheet, content.Font, 16, 12, U"Vexmire 3D \x2014 the generated Data folder (tools/vxcontent)");
    DrawTextures(sheet, content, 44);
    DrawSkyCross(sheet, content, 356);
    DrawButtons(sheet, content, 576, 356);
    DrawSkyFaces(sheet, content, 788);
    DrawModelsAndFont(sheet, content, 980);
    DrawLevels(sheet, content, 1212);
    return sheet;
}
