// System fonts: fontconfig picks the installed face that best matches a requested name and
// FreeType renders 256 characters, named by their code points, into a 512 by 512 coverage
// atlas. Glyph bitmaps of every pixel mode (1-bit bitmap fonts and embedded bitmaps among them)
// are brought to 8-bit coverage first.
#include "os/os.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace os {

namespace {

constexpr int AtlasSize = 512;
constexpr int CellSize = 32;

// The file and face index fontconfig prefers for Face; false when it knows none at all.
bool MatchFace(const char* Face, std::string& File, int& Index, std::string& Family) {
    if (!FcInit()) return false;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(Face && *Face ? Face : "monospace"));
    if (!pattern) return false;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
    if (ok) {
        File = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &Index) != FcResultMatch) Index = 0;
        Family = FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family
                     ? reinterpret_cast<const char*>(family)
                     : File;
    }
    FcPatternDestroy(match);
    return ok;
}

// A face with bitmap strikes only takes the strike nearest the height asked for.
bool SelectNearestStrike(FT_Face Face, int32_t PixelHeight) {
    if (Face->num_fixed_sizes <= 0 || !Face->available_sizes) return false;
    int best = 0;
    for (int i = 1; i < Face->num_fixed_sizes; ++i)
        if (std::abs(Face->available_sizes[i].height - PixelHeight) <
            std::abs(Face->available_sizes[best].height - PixelHeight))
            best = i;
    return FT_Select_Size(Face, best) == 0;
}

// A glyph bitmap as one byte of coverage a pixel, rows going down: the slot's own bitmap when it
// is that already, otherwise a converted copy this object owns.
class CoverageBitmap {
public:
    CoverageBitmap(FT_Library Library, const FT_Bitmap& Source) : Library_(Library), Bitmap_(&Source) {
        FT_Bitmap_Init(&Converted_);
        const bool ready = Source.pixel_mode == FT_PIXEL_MODE_GRAY && Source.num_grays == 256 &&
                           Source.pitch >= static_cast<int>(Source.width);
        if (ready) return;
        if (FT_Bitmap_Convert(Library, &Source, &Converted_, 1) != 0 || Converted_.num_grays < 2) {
            Bitmap_ = nullptr;
            return;
        }
        Bitmap_ = &Converted_;
        Levels_ = Converted_.num_grays - 1;
    }
    ~CoverageBitmap() { FT_Bitmap_Done(Library_, &Converted_); }
    CoverageBitmap(const CoverageBitmap&) = delete;
    CoverageBitmap& operator=(const CoverageBitmap&) = delete;

    bool Valid() const { return Bitmap_ != nullptr; }
    unsigned Rows() const { return Bitmap_->rows; }
    unsigned Width() const { return Bitmap_->width; }
    /// Coverage 0..255 of pixel (Col, Row).
    uint8_t At(unsigned Col, unsigned Row) const {
        const uint8_t value = Bitmap_->buffer[static_cast<ptrdiff_t>(Row) * Bitmap_->pitch + Col];
        return static_cast<uint8_t>(std::min(255, value * 255 / Levels_));
    }

private:
    FT_Library Library_;
    const FT_Bitmap* Bitmap_;
    FT_Bitmap Converted_;
    int Levels_ = 255;
};

struct FreeTypeFace {
    FT_Library Library = nullptr;
    FT_Face Face = nullptr;
    ~FreeTypeFace() {
        if (Face) FT_Done_Face(Face);
        if (Library) FT_Done_FreeType(Library);
    }
};

} // namespace

bool RasterizeFont(const char* Face, int32_t PixelHeight, const std::array<uint32_t, 256>& CodePoints,
                   FontAtlas& Atlas) {
    std::string file, family;
    int index = 0;
    if (!MatchFace(Face, file, index, family)) return false;

    FreeTypeFace ft;
    if (FT_Init_FreeType(&ft.Library) != 0) return false;
    if (FT_New_Face(ft.Library, file.c_str(), index, &ft.Face) != 0) return false;
    const int32_t height = std::clamp(PixelHeight, 1, 256);
    if (FT_Set_Pixel_Sizes(ft.Face, 0, static_cast<FT_UInt>(height)) != 0 &&
        !SelectNearestStrike(ft.Face, height))
        return false;

    Atlas.Coverage.assign(AtlasSize * AtlasSize, 0);
    Atlas.Face = family;
    const FT_Size_Metrics& metrics = ft.Face->size->metrics;
    const int ascent = static_cast<int>(metrics.ascender >> 6);
    Atlas.LineHeight = static_cast<int32_t>((metrics.ascender - metrics.descender) >> 6);

    for (int code = 0; code < 256; ++code) {
        Atlas.Advances[code] = 0;
        FT_UInt glyph = FT_Get_Char_Index(ft.Face, CodePoints[static_cast<size_t>(code)]);
        if (FT_Load_Glyph(ft.Face, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) continue;
        FT_GlyphSlot slot = ft.Face->glyph;
        Atlas.Advances[code] = static_cast<int32_t>((slot->advance.x + 32) >> 6);

        // The cell's top is the top of the line, as text drawn at a pen position is; what
        // does not fit the 32 by 32 cell is cut off rather than spilled into a neighbour.
        const int cellX = CellSize * (code % 16), cellY = CellSize * (code / 16);
        const CoverageBitmap bitmap(ft.Library, slot->bitmap);
        if (!bitmap.Valid()) continue;
        for (unsigned row = 0; row < bitmap.Rows(); ++row) {
            int y = ascent - slot->bitmap_top + static_cast<int>(row);
            if (y < 0 || y >= CellSize) continue;
            for (unsigned col = 0; col < bitmap.Width(); ++col) {
                int x = slot->bitmap_left + static_cast<int>(col);
                if (x < 0 || x >= CellSize) continue;
                uint8_t& dst = Atlas.Coverage[static_cast<size_t>(cellY + y) * AtlasSize + cellX + x];
                dst = std::max(dst, bitmap.At(col, row));
            }
        }
    }
    return true;
}

} // namespace os
