// System fonts: fontconfig picks the installed face that best matches a requested name and
// FreeType renders 256 characters, named by their code points, into a 512 by 512 coverage
// atlas. Glyph bitmaps of every pixel mode (1-bit bitmap fonts and embedded bitmaps among them)
// are brought to 8-bit coverage first. Faces for text in every script: FreeType renders single
// glyphs, HarfBuzz shapes runs of text and names their scripts, FriBidi orders their directions.
#include "os/os.h"

#include <fontconfig/fontconfig.h>
#include <fribidi.h>
#include <ft2build.h>
#include <hb.h>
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

// The glyph in the slot as coverage bytes; false when it is empty of pixels, cannot be converted
// or is larger than a glyph may be.
bool SlotBitmap(FT_Library Library, FT_GlyphSlot Slot, GlyphBitmap& Out) {
    const CoverageBitmap bitmap(Library, Slot->bitmap);
    if (!bitmap.Valid() || bitmap.Width() > unsigned(GlyphMaxSide) || bitmap.Rows() > unsigned(GlyphMaxSide))
        return false;
    Out.Width = static_cast<int32_t>(bitmap.Width());
    Out.Height = static_cast<int32_t>(bitmap.Rows());
    Out.Left = Slot->bitmap_left;
    Out.Top = Slot->bitmap_top;
    Out.Coverage.resize(size_t(Out.Width) * size_t(Out.Height));
    for (unsigned row = 0; row < bitmap.Rows(); ++row)
        for (unsigned col = 0; col < bitmap.Width(); ++col)
            Out.Coverage[size_t(row) * size_t(Out.Width) + col] = bitmap.At(col, row);
    return true;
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

namespace {

// One font file held in memory (FreeType and HarfBuzz both read from the same bytes, and a file
// that changes on disk cannot change under them), with FreeType's face and HarfBuzz's font on it.
class FileFace : public TextFace {
public:
    ~FileFace() override {
        if (Font_) hb_font_destroy(Font_);
        if (HbFace_) hb_face_destroy(HbFace_);
        if (Blob_) hb_blob_destroy(Blob_);
    }

    bool Open(std::string&& Bytes, int32_t Index, int32_t PixelHeight, std::string& Reason) {
        Bytes_ = std::move(Bytes);
        if (FT_Init_FreeType(&Ft_.Library) != 0) return Fail(Reason, "FreeType does not start");
        const auto* data = reinterpret_cast<const FT_Byte*>(Bytes_.data());
        if (FT_New_Memory_Face(Ft_.Library, data, static_cast<FT_Long>(Bytes_.size()), Index, &Ft_.Face) != 0)
            return Fail(Reason, "not a font FreeType can read");
        if (FT_Select_Charmap(Ft_.Face, FT_ENCODING_UNICODE) != 0)
            return Fail(Reason, "no Unicode character map");
        Scalable_ = FT_IS_SCALABLE(Ft_.Face);
        if (Scalable_ ? FT_Set_Pixel_Sizes(Ft_.Face, 0, static_cast<FT_UInt>(PixelHeight)) != 0
                      : !SelectNearestStrike(Ft_.Face, PixelHeight))
            return Fail(Reason, "no glyphs at " + std::to_string(PixelHeight) + " pixels");
        const FT_Size_Metrics& m = Ft_.Face->size->metrics;
        Ascent_ = static_cast<int32_t>(std::clamp<FT_Pos>((m.ascender + 63) >> 6, 0, 4 * FaceMaxPixels));
        Descent_ = static_cast<int32_t>(std::clamp<FT_Pos>((-m.descender + 63) >> 6, 0, 4 * FaceMaxPixels));
        LineHeight_ =
            std::max(Ascent_ + Descent_,
                     static_cast<int32_t>(std::clamp<FT_Pos>((m.height + 63) >> 6, 0, 8 * FaceMaxPixels)));
        if (LineHeight_ <= 0) LineHeight_ = PixelHeight;

        Blob_ = hb_blob_create(Bytes_.data(), static_cast<unsigned>(Bytes_.size()), HB_MEMORY_MODE_READONLY,
                               nullptr, nullptr);
        HbFace_ = hb_face_create(Blob_, static_cast<unsigned>(Index));
        Font_ = hb_font_create(HbFace_);
        // Positions in 1/64 pixel: the scale is the size in pixels per em, times 64.
        hb_font_set_scale(Font_, PixelHeight * 64, PixelHeight * 64);
        return true;
    }

    int32_t Ascent() override { return Ascent_; }
    int32_t Descent() override { return Descent_; }
    int32_t LineHeight() override { return LineHeight_; }

    uint32_t GlyphOf(uint32_t CodePoint) override {
        hb_codepoint_t glyph = 0;
        return hb_font_get_nominal_glyph(Font_, CodePoint, &glyph) ? glyph : 0;
    }

    bool Render(uint32_t Glyph, GlyphBitmap& Bitmap) override {
        Bitmap = {};
        // Outlines, not embedded strikes, so that the images match the positions shaping gives;
        // the light hinting only moves outlines vertically.
        const FT_Int32 flags =
            FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT | (Scalable_ ? FT_LOAD_NO_BITMAP : FT_LOAD_DEFAULT);
        if (FT_Load_Glyph(Ft_.Face, Glyph, flags) != 0) return false;
        if (!SlotBitmap(Ft_.Library, Ft_.Face->glyph, Bitmap)) {
            Bitmap = {};
            return false;
        }
        return true;
    }

    void Shape(const uint32_t* Text, size_t Length, size_t Start, size_t Count, uint32_t Script,
               bool RightToLeft, bool Kerning, std::vector<ShapedGlyph>& Glyphs) override {
        Glyphs.clear();
        if (!Text || Count == 0 || Start + Count > Length || Length > size_t(INT32_MAX)) return;
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf32(buffer, Text, static_cast<int>(Length), static_cast<unsigned>(Start),
                            static_cast<int>(Count));
        hb_buffer_set_direction(buffer, RightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer, static_cast<hb_script_t>(Script));
        hb_buffer_guess_segment_properties(buffer);
        const hb_feature_t noKerning = {HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START,
                                        HB_FEATURE_GLOBAL_END};
        hb_shape(Font_, buffer, Kerning ? nullptr : &noKerning, Kerning ? 0 : 1);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
        Glyphs.reserve(count);
        for (unsigned i = 0; i < count; ++i)
            Glyphs.push_back(
                {info[i].codepoint, info[i].cluster, pos[i].x_advance, pos[i].x_offset, pos[i].y_offset});
        hb_buffer_destroy(buffer);
    }

private:
    static bool Fail(std::string& Reason, const std::string& Why) {
        Reason = Why;
        return false;
    }

    std::string Bytes_;
    FreeTypeFace Ft_;
    hb_blob_t* Blob_ = nullptr;
    hb_face_t* HbFace_ = nullptr;
    hb_font_t* Font_ = nullptr;
    bool Scalable_ = true;
    int32_t Ascent_ = 0, Descent_ = 0, LineHeight_ = 0;
};

} // namespace

std::unique_ptr<TextFace> OpenTextFace(const std::string& Path, int32_t Index, int32_t PixelHeight,
                                       std::string& Reason) {
    if (PixelHeight < 1 || PixelHeight > FaceMaxPixels) {
        Reason = "a size of " + std::to_string(PixelHeight) + " pixels is outside 1.." +
                 std::to_string(FaceMaxPixels);
        return nullptr;
    }
    if (Index < 0) {
        Reason = "no face " + std::to_string(Index);
        return nullptr;
    }
    std::string bytes, why;
    switch (ReadWholeFile(Path, FaceMaxFileBytes, bytes, why)) {
    case WholeFile::Read: break;
    case WholeFile::Missing: Reason = "no such file"; return nullptr;
    case WholeFile::NotRegular: Reason = "not a regular file"; return nullptr;
    case WholeFile::TooLarge: Reason = "larger than a font file may be"; return nullptr;
    case WholeFile::Unreadable: Reason = why; return nullptr;
    }
    auto face = std::make_unique<FileFace>();
    if (!face->Open(std::move(bytes), Index, PixelHeight, Reason)) return nullptr;
    return face;
}

bool FindFontFile(const char* Face, std::string& Path, int32_t& Index) {
    std::string family;
    int index = 0;
    if (!MatchFace(Face, Path, index, family)) return false;
    Index = index;
    return true;
}

uint32_t ScriptOf(uint32_t CodePoint) {
    return static_cast<uint32_t>(hb_unicode_script(hb_unicode_funcs_get_default(), CodePoint));
}

int32_t BidiLevels(const uint32_t* Text, size_t Length, std::vector<uint8_t>& Levels) {
    Levels.assign(Length, 0);
    if (!Text || Length == 0 || Length > size_t(INT32_MAX)) return 0;
    const auto n = static_cast<FriBidiStrIndex>(Length);
    std::vector<FriBidiCharType> types(Length);
    std::vector<FriBidiBracketType> brackets(Length);
    std::vector<FriBidiLevel> levels(Length);
    fribidi_get_bidi_types(Text, n, types.data());
    fribidi_get_bracket_types(Text, n, types.data(), brackets.data());
    FriBidiParType base = FRIBIDI_PAR_ON;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base, levels.data()) == 0)
        return 0;
    for (size_t i = 0; i < Length; ++i)
        Levels[i] = static_cast<uint8_t>(std::clamp<int>(levels[i], 0, 125));
    return FRIBIDI_IS_RTL(base) ? 1 : 0;
}

} // namespace os
