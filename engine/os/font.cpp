// System fonts: fontconfig picks the installed face that best matches a requested name and
// FreeType renders the 256 codes of code page 1251 into a 512 by 512 coverage atlas.
#include "os/os.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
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

struct FreeTypeFace {
    FT_Library Library = nullptr;
    FT_Face Face = nullptr;
    ~FreeTypeFace() {
        if (Face) FT_Done_Face(Face);
        if (Library) FT_Done_FreeType(Library);
    }
};

} // namespace

bool RasterizeFont(const char* Face, int32_t PixelHeight, FontAtlas& Atlas) {
    std::string file, family;
    int index = 0;
    if (!MatchFace(Face, file, index, family)) return false;

    FreeTypeFace ft;
    if (FT_Init_FreeType(&ft.Library) != 0) return false;
    if (FT_New_Face(ft.Library, file.c_str(), index, &ft.Face) != 0) return false;
    if (FT_Set_Pixel_Sizes(ft.Face, 0, static_cast<FT_UInt>(std::clamp(PixelHeight, 1, 256))) != 0) return false;

    Atlas.Coverage.assign(AtlasSize * AtlasSize, 0);
    Atlas.Face = family;
    const FT_Size_Metrics& metrics = ft.Face->size->metrics;
    const int ascent = static_cast<int>(metrics.ascender >> 6);
    Atlas.LineHeight = static_cast<int32_t>((metrics.ascender - metrics.descender) >> 6);

    for (int code = 0; code < 256; ++code) {
        Atlas.Advances[code] = 0;
        FT_UInt glyph = FT_Get_Char_Index(ft.Face, Cp1251ToUnicode(static_cast<uint8_t>(code)));
        if (FT_Load_Glyph(ft.Face, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) continue;
        FT_GlyphSlot slot = ft.Face->glyph;
        Atlas.Advances[code] = static_cast<int32_t>((slot->advance.x + 32) >> 6);

        // The cell's top is the top of the line, as text drawn at a pen position is; what
        // does not fit the 32 by 32 cell is cut off rather than spilled into a neighbour.
        const int cellX = CellSize * (code % 16), cellY = CellSize * (code / 16);
        const FT_Bitmap& bitmap = slot->bitmap;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            int y = ascent - slot->bitmap_top + static_cast<int>(row);
            if (y < 0 || y >= CellSize) continue;
            const unsigned char* src = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
            for (unsigned col = 0; col < bitmap.width; ++col) {
                int x = slot->bitmap_left + static_cast<int>(col);
                if (x < 0 || x >= CellSize) continue;
                uint8_t& dst = Atlas.Coverage[static_cast<size_t>(cellY + y) * AtlasSize + cellX + x];
                dst = std::max(dst, src[col]);
            }
        }
    }
    return true;
}

} // namespace os
