// Laying out UTF-8 text with real font files: shaping equal to HarfBuzz's own hb-shape, kerning,
// fallback and the replacement glyph, bidirectional order, wrapping, hostile text and hostile
// font files, and the .ufn reader's refusals.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <regex>

#include "core/utf8.h"
#include "os/os.h"
#include "scene/text.h"
#include "test_support.h"

using namespace testing_support;

namespace {

// The fonts are read from these fixed system paths, so a machine without them fails in Font() with
// the path and the reason in the message. DejaVu serves most tests; the others supply the scripts
// that need shaping or that DejaVu lacks.
const std::string DejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string Arabic = "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf";
const std::string Devanagari = "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf";
const std::string Cjk = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

// Latin, Greek, Cyrillic and Polish letters, all of which DejaVu has by itself. The literal is
// split after \x9F because the e that follows is a hexadecimal digit and would be read as part of
// the escape.
const char* const European = "Gr\xC3\xBC\xC3\x9F"
                             "e, \xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC, "
                             "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9, Polski: "
                             "\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87";
// "中文字体，日本語のテキスト"
const char* const CjkLine =
    "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE4\xBD\x93\xEF\xBC\x8C\xE6\x97\xA5\xE6\x9C\xAC"
    "\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88";
// "مرحبا بالعالم" and "नमस्ते दुनिया"
const char* const ArabicLine =
    "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7"
    "\xD9\x84\xD9\x85";
// The joined consonants of the first word and the vowel sign of the second that is drawn before
// its consonant make this line need real shaping; one glyph for each code point in typed order
// would not match hb-shape.
const char* const DevanagariLine = "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87 "
                                   "\xE0\xA4\xA6\xE0\xA5\x81\xE0\xA4\xA8\xE0\xA4\xBF\xE0\xA4\xAF\xE0\xA4\xBE";

class TextLayoutTest : public ::testing::Test {
protected:
    // A failed load is recorded but does not stop the test, since ASSERT cannot be used in a
    // function that returns a value; the caller then goes on with a negative index.
    int32_t Font(const std::string& Path, int32_t Pixels) {
        std::string reason;
        const int32_t font = Fonts.Create(Path, 0, Pixels, reason);
        EXPECT_GE(font, 0) << Path << ": " << reason;
        return font;
    }
    // Wrap is in whole pixels, while the widths of lines and the positions of glyphs are in 1/64
    // pixel; 0 means no wrapping.
    TTextLayout Lay(int32_t FontIndex, const std::string& Text, int32_t Wrap = 0) {
        TTextLayout layout;
        Fonts.Layout(FontIndex, Text.data(), Text.size(), Wrap, layout);
        return layout;
    }
    // GoogleTest builds a new fixture for each test, so font indices, fallbacks and kerning
    // switches do not carry over from one test to the next.
    TTextFonts Fonts;
};

// In 1/64 pixel. Y grows upwards, as HarfBuzz has it, against the layout's Y, which grows
// downwards.
struct HbGlyph {
    uint32_t Glyph;
    int32_t X, Y;
};

// HarfBuzz's own shaping of Text with the font at Path, at Pixels per em in 1/64 pixel: each
// glyph and its pen position from the left.
std::vector<HbGlyph> HbShape(const std::string& Path, int32_t Pixels, const std::string& Text) {
    // A font size of Pixels * 64 makes hb-shape's integers come out in 1/64 pixel: 24 pixels are
    // asked for as 1536. Path and Text stand in single quotes on a shell command line, so neither
    // may contain one.
    const std::string command =
        "hb-shape --no-glyph-names --output-format=json --font-size=" + std::to_string(Pixels * 64) + " '" +
        Path + "' '" + Text + "'";
    std::string out;
    // If the command cannot be run, the output stays empty, no glyph is parsed, and the caller's
    // check for an empty result reports it.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    std::vector<HbGlyph> glyphs;
    // Takes the glyph number, both offsets and the horizontal advance, in the fixed order hb-shape
    // prints its fields; the cluster and the vertical advance are matched but not used.
    const std::regex item(R"re(\{"g":(\d+),"cl":\d+,"dx":(-?\d+),"dy":(-?\d+),"ax":(-?\d+),"ay":-?\d+\})re");
    // Only the advance moves the pen; the offset shifts its own glyph alone. With an advance of
    // 700 and then a glyph with dx -20, that glyph sits at 680, but the next is counted from 700
    // plus the second advance. hb-shape lists right-to-left text in visual order, so this also
    // holds for Arabic.
    int32_t pen = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), item); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        glyphs.push_back({uint32_t(std::stoul(m[1])), pen + std::stoi(m[2]), std::stoi(m[3])});
        pen += std::stoi(m[4]);
    }
    return glyphs;
}

} // namespace

TEST_F(TextLayoutTest, ArabicAndDevanagariGlyphsSitWhereHarfBuzzPutsThem) {
    struct Line {
        const std::string& Path;
        const char* Text;
        int32_t Pixels;
    };
    for (const Line& line : {Line{Arabic, ArabicLine, 24}, Line{Devanagari, DevanagariLine, 24},
                             Line{Arabic, ArabicLine, 13}, Line{Devanagari, DevanagariLine, 31}}) {
        const int32_t font = Font(line.Path, line.Pixels);
        const std::vector<HbGlyph> expected = HbShape(line.Path, line.Pixels, line.Text);
        ASSERT_FALSE(expected.empty()) << "hb-shape (libharfbuzz-bin) gave nothing for " << line.Path;
        const TTextLayout layout = Lay(font, line.Text);
        ASSERT_EQ(layout.Lines.size(), 1u);
        ASSERT_EQ(layout.Glyphs.size(), expected.size()) << line.Path;
        // hb-shape knows no line position, so the baseline is worked out from the first glyph: its
        // Y in the layout plus its height above the baseline. The heights of the glyphs after it
        // are then checked against that. The equal, non-zero glyph counts asserted above make
        // index 0 valid.
        const int32_t baseline = Fonts.LineHeight(font) ? layout.Glyphs[0].Y + expected[0].Y : 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(layout.Glyphs[i].Glyph, expected[i].Glyph) << line.Path << " glyph " << i;
            EXPECT_EQ(layout.Glyphs[i].X, expected[i].X) << line.Path << " glyph " << i;
            EXPECT_EQ(layout.Glyphs[i].Y, baseline - expected[i].Y) << line.Path << " glyph " << i;
        }
        EXPECT_EQ(layout.Lines[0].RightToLeft, line.Path == Arabic);
        EXPECT_EQ(layout.Missing, 0);
    }
}

TEST_F(TextLayoutTest, KernedPairsAreNarrowerThanUnkerned) {
    const int32_t font = Font(DejaVu, 32);
    for (const char* pair : {"AV", "To", "WA", "Ty"}) {
        const std::string one(1, pair[0]), two(1, pair[1]);
        const int32_t kerned = Lay(font, pair).Lines[0].Width;
        const int32_t apart = Lay(font, one).Lines[0].Width + Lay(font, two).Lines[0].Width;
        // Kerning is a switch on the font, not on the call, so it must be turned back on before
        // the next pair is measured. Without it the pair is exactly as wide as its two letters
        // laid out alone.
        Fonts.SetKerning(font, false);
        const int32_t unkerned = Lay(font, pair).Lines[0].Width;
        Fonts.SetKerning(font, true);
        EXPECT_LT(kerned, unkerned) << pair;
        EXPECT_EQ(unkerned, apart) << pair;
    }
}

TEST_F(TextLayoutTest, FallbackGivesEveryScriptItsGlyphsAndTheRestTheReplacement) {
    for (int32_t pixels : {14, 30}) {
        const int32_t latin = Font(DejaVu, pixels), cjk = Font(Cjk, pixels);
        // Alone, the Latin face lacks the ideographs: each one is a replacement.
        EXPECT_EQ(Lay(latin, European).Missing, 0) << pixels;
        // Thirteen characters: four ideographs, the comma, three ideographs, one kana and four
        // more kana. The same count is expected of the glyphs once the fallback is set, as each
        // character gives one glyph.
        EXPECT_EQ(Lay(latin, CjkLine).Missing, 13) << pixels;
        ASSERT_TRUE(Fonts.SetFallback(latin, cjk));
        const TTextLayout line = Lay(latin, CjkLine);
        EXPECT_EQ(line.Missing, 0) << pixels;
        ASSERT_EQ(line.Glyphs.size(), 13u);
        for (const TTextGlyph& g : line.Glyphs) {
            EXPECT_EQ(g.Font, cjk);
            // Glyph 0 is a font's own shape for a missing character, so it must not appear once
            // the fallback has the character.
            EXPECT_NE(g.Glyph, 0u);
        }
        // The Latin text stays with the first font.
        for (const TTextGlyph& g : Lay(latin, European).Glyphs)
            EXPECT_EQ(g.Font, latin);
        // A character neither has ("𝄞", a musical symbol) is the first font's U+FFFD.
        const TTextLayout clef = Lay(latin, "a\xF0\x9D\x84\x9E"
                                            "b");
        EXPECT_EQ(clef.Missing, 1);
        ASSERT_EQ(clef.Glyphs.size(), 3u);
        std::string reason;
        EXPECT_EQ(clef.Glyphs[1].Font, latin);
        // A second copy of the face without a fallback tells which glyph number U+FFFD has in it,
        // so the test need not hold a number that depends on the font file.
        const int32_t alone = Font(DejaVu, pixels);
        EXPECT_EQ(clef.Glyphs[1].Glyph, Lay(alone, "\xEF\xBF\xBD").Glyphs[0].Glyph);
        Fonts.Free(alone);
        Fonts.Free(latin);
        Fonts.Free(cjk);
    }
}

TEST_F(TextLayoutTest, FallbackChainsEndAndNeverLoop) {
    // MaxChain + 1 fonts, one more than a chain may hold. The loop below links them from the tail
    // forwards, its index running from MaxChain - 1 down to 1, and leaves fonts[0] out.
    std::vector<int32_t> fonts;
    for (int i = 0; i < TTextFonts::MaxChain + 1; ++i)
        fonts.push_back(Font(DejaVu, 12));
    EXPECT_FALSE(Fonts.SetFallback(fonts[0], fonts[0]));
    // fonts[1] .. fonts[MaxChain]: a chain as long as one may be.
    for (size_t i = fonts.size() - 1; i-- > 1;)
        EXPECT_TRUE(Fonts.SetFallback(fonts[i], fonts[i + 1])) << i;
    EXPECT_FALSE(Fonts.SetFallback(fonts.back(), fonts[1])); // a loop
    EXPECT_FALSE(Fonts.SetFallback(fonts[0], fonts[1]));     // one font too many
    // Skipping fonts[1] makes room: fonts[2] to fonts[MaxChain] are MaxChain - 1 fonts, and
    // fonts[0] brings the chain to just the limit.
    EXPECT_TRUE(Fonts.SetFallback(fonts[0], fonts[2]));
    EXPECT_FALSE(Fonts.SetFallback(fonts[0], 99));
    EXPECT_TRUE(Fonts.SetFallback(fonts[0], -1));
}

TEST_F(TextLayoutTest, MixedDirectionsComeInVisualOrder) {
    const int32_t font = Font(DejaVu, 20);
    // The glyph number of a character laid out alone. This suits Latin letters only: an Arabic
    // letter changes shape with its neighbours, so the reh is looked up within its word instead.
    const auto glyph = [&](const char* c) { return Lay(font, c).Glyphs[0].Glyph; };
    // A left-to-right paragraph with an Arabic word: the word's letters run right to left inside it.
    const TTextLayout ltr = Lay(font, std::string("ab ") + "\xD9\x85\xD8\xB1" + " cd");
    // Three glyphs for "ab ", two Arabic letters, three for " cd". The Arabic word takes places 3
    // and 4, with its last letter at 3.
    ASSERT_EQ(ltr.Glyphs.size(), 8u);
    EXPECT_FALSE(ltr.Lines[0].RightToLeft);
    EXPECT_EQ(ltr.Glyphs[0].Glyph, glyph("a"));
    EXPECT_EQ(ltr.Glyphs[7].Glyph, glyph("d"));
    EXPECT_EQ(ltr.Glyphs[3].Glyph, Lay(font, "\xD9\x85\xD8\xB1").Glyphs[0].Glyph); // the reh, leftmost
    // A right-to-left paragraph with a Latin word: the word is at the left end, in reading order.
    const TTextLayout rtl = Lay(font, std::string("\xD9\x85\xD8\xB1 ") + "xyz");
    EXPECT_TRUE(rtl.Lines[0].RightToLeft);
    // Places 0 to 2 are xyz, 3 is the space, and 4 and 5 are the Arabic word, which is read first
    // and so stands at the right.
    ASSERT_EQ(rtl.Glyphs.size(), 6u);
    EXPECT_EQ(rtl.Glyphs[0].Glyph, glyph("x"));
    EXPECT_EQ(rtl.Glyphs[2].Glyph, glyph("z"));
    for (size_t i = 1; i < rtl.Glyphs.size(); ++i)
        EXPECT_GT(rtl.Glyphs[i].X, rtl.Glyphs[i - 1].X);
}

TEST_F(TextLayoutTest, WrappingBreaksAtSpacesBetweenIdeographsAndInsideLongWords) {
    const int32_t latin = Font(DejaVu, 16), cjk = Font(Cjk, 16);
    // The width of a whole layout is in pixels, unlike that of a line, so it can be passed back as
    // a wrap width; compared with a line's width it must be multiplied by 64.
    const int32_t word = Lay(latin, "word").Width, pair = Lay(latin, "word word").Width;
    const TTextLayout words = Lay(latin, "word word word word", pair + 1);
    ASSERT_EQ(words.Lines.size(), 2u);
    for (const TTextLine& line : words.Lines) {
        EXPECT_LE(line.Width, (pair + 1) * 64);
        EXPECT_EQ(line.Count, 9u); // "word word", the space at the break left out
    }
    // Room for five characters of 16 pixels, so thirteen need at least three lines.
    const TTextLayout ideographs = Lay(cjk, CjkLine, 16 * 5);
    EXPECT_GE(ideographs.Lines.size(), 3u);
    for (const TTextLine& line : ideographs.Lines)
        EXPECT_LE(line.Width, 16 * 5 * 64);
    // "，" never starts a line.
    size_t start = 0;
    const uint32_t comma = Lay(cjk, "\xEF\xBC\x8C").Glyphs[0].Glyph;
    for (const TTextLine& line : ideographs.Lines) {
        EXPECT_NE(ideographs.Glyphs[line.First].Glyph, comma);
        start += line.Count;
    }
    // Breaks between ideographs have no space to leave out, so the counts of the lines must add up
    // to the whole text.
    EXPECT_EQ(start, 13u);
    const TTextLayout cut = Lay(latin, "abcdefghijklmnopqrstuvwxyz", word);
    EXPECT_GT(cut.Lines.size(), 3u);
    // The newline at the end opens a third, empty line.
    EXPECT_EQ(Lay(latin, "one\ntwo\n").Lines.size(), 3u);
}

TEST_F(TextLayoutTest, HostileTextIsLaidOutWithOneReplacementForEachFault) {
    const int32_t font = Font(DejaVu, 12);
    // The literals are split before a, b and c, which would otherwise be read as hexadecimal
    // digits of the escape before them.
    const std::string faults = "\xC0\xAF"
                               "a\xED\xA0\x80"
                               "b\xF4\x90\x80\x80"
                               "c\xE2\x82";
    const TTextLayout layout = Lay(font, faults);
    // Each byte of the overlong form, the surrogate and the value past U+10FFFF is a fault of its
    // own, giving 2, 3 and 4; the sequence cut off by the end of the text is one fault in all.
    // With the three letters that makes 13 glyphs.
    EXPECT_EQ(layout.Missing, 2 + 3 + 4 + 1);
    EXPECT_EQ(layout.Glyphs.size(), 3u + 10u);
    // A million characters, a fault every tenth: laid out in full, each fault counted once.
    std::string big;
    for (int i = 0; i < 100000; ++i)
        big += "abc \xD0\xAF\xCE\xB1\xFF"
               "123";
    // Each round adds ten characters: "abc ", two letters of two bytes, the invalid byte and
    // "123". The 100000 rounds thus give a million glyphs and 100000 replacements.
    const TTextLayout huge = Lay(font, big);
    EXPECT_EQ(huge.Missing, 100000);
    EXPECT_EQ(huge.Glyphs.size(), 1000000u);
    // Control characters draw nothing; a NUL inside the given length ends nothing.
    EXPECT_EQ(Lay(font, std::string("a\x01\x1B[0m\x7F"
                                    "b",
                                    8))
                  .Glyphs.size(),
              5u);
    // A null text with a length, and a font index that no font has, must both leave the layout
    // without glyphs.
    TTextLayout none;
    Fonts.Layout(font, nullptr, 10, 0, none);
    EXPECT_TRUE(none.Glyphs.empty());
    Fonts.Layout(99, "abc", 3, 0, none);
    EXPECT_TRUE(none.Glyphs.empty());
}

TEST_F(TextLayoutTest, HostileFontFilesAreRefusedWithAReason) {
    TempDir dir;
    const std::string real = ReadFile(DejaVu);
    ASSERT_FALSE(real.empty());
    WriteFile("empty.ttf", "");
    WriteFile("noise.ttf", std::string(4096, '\x5A'));
    WriteFile("cut.ttf", real.substr(0, 1024));
    // The first 12 bytes are the genuine header that announces the tables; the table records after
    // it are all 0xFF, so their offsets and lengths point far beyond the file.
    std::string header = real.substr(0, 12);
    WriteFile("tables.ttf", header + std::string(64, '\xFF'));
    mkdir("folder.ttf", 0700);
    // Opening a pipe for reading normally waits until someone opens it for writing, which nobody
    // does here, so Create must refuse it without waiting or the test would hang.
    mkfifo("pipe.ttf", 0600);
    for (const char* name :
         {"empty.ttf", "noise.ttf", "cut.ttf", "tables.ttf", "folder.ttf", "pipe.ttf", "none.ttf"}) {
        std::string reason;
        EXPECT_EQ(Fonts.Create(name, 0, 16, reason), -1) << name;
        EXPECT_FALSE(reason.empty()) << name;
    }
    std::string reason;
    EXPECT_EQ(Fonts.Create(DejaVu, 0, 0, reason), -1);
    EXPECT_EQ(Fonts.Create(DejaVu, 0, os::FaceMaxPixels + 1, reason), -1);
    EXPECT_EQ(Fonts.Create(DejaVu, 5, 16, reason), -1);
    // The limit itself is still accepted; one pixel more is refused above.
    EXPECT_GE(Fonts.Create(DejaVu, 0, os::FaceMaxPixels, reason), 0) << reason;
}

namespace {

// A .ufn file of the given glyphs (code point, width, height) over an atlas of W by H.
std::string UfnFile(const std::vector<std::array<uint32_t, 3>>& Glyphs, uint16_t W, uint16_t H,
                    const std::vector<std::array<uint32_t, 3>>& Kerns = {}) {
    // The header takes 28 bytes: the mark at 0, the version at 4, four 16-bit values from 8, the
    // glyph count at 16, the pair count at 20, the atlas size at 24. Then come 20 bytes a glyph,
    // 12 bytes a pair and one byte for each atlas pixel. Nothing is checked here, so that damaged
    // files can be built too.
    std::string out = "OUFN";
    // Low byte first, and u32 writes its low half first: 0x4E2D becomes 2D 4E 00 00.
    auto u16 = [&out](uint32_t v) { out += char(v & 0xFF), out += char((v >> 8) & 0xFF); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    u32(1);
    u16(16), u16(12), u16(4), u16(19);
    u32(uint32_t(Glyphs.size())), u32(uint32_t(Kerns.size()));
    u16(W), u16(H);
    // The glyphs stand side by side along the top of the atlas; widths of 8, 8 and 10 put them at
    // 0, 8 and 16.
    uint16_t x = 0;
    for (const auto& g : Glyphs) {
        u32(g[0]), u16(x), u16(0), u16(g[1]), u16(g[2]), u16(1), u16(10), u16(9 * 64), u16(0);
        x = uint16_t(x + g[1]);
    }
    for (const auto& k : Kerns)
        u32(k[0]), u32(k[1]), u16(k[2]), u16(0);
    out += std::string(size_t(W) * H, '\x80');
    return out;
}

// Besides passing on the result, checks that a refused file leaves nothing half read in the font.
bool ReadsUfn(const std::string& Bytes, std::string& Reason) {
    TMemoryStream in(Bytes.data(), int32_t(Bytes.size()));
    TUfnFont font;
    const bool ok = UfnRead(in, font, Reason);
    if (!ok) {
        EXPECT_TRUE(font.Glyphs.empty() && font.Atlas.empty());
    }
    return ok;
}

} // namespace

TEST(UfnTest, ReadsAWellFormedFileAndRefusesEveryDamage) {
    // The code points rise, as the reader demands. The kerning of -96 travels as the 16-bit value
    // 65440 and must come back negative.
    const std::string good = UfnFile({{'A', 8, 10}, {'V', 8, 10}, {0x4E2D, 10, 12}}, 32, 16,
                                     {{'A', 'V', uint32_t(uint16_t(-96))}});
    std::string reason;
    ASSERT_TRUE(ReadsUfn(good, reason)) << reason;
    TMemoryStream in(good.data(), int32_t(good.size()));
    TUfnFont font;
    ASSERT_TRUE(UfnRead(in, font, reason));
    // Glyph numbers start at 1 in file order, leaving 0 for a character the font lacks.
    EXPECT_EQ(font.GlyphOf(0x4E2D), 3u);
    EXPECT_EQ(font.GlyphOf('B'), 0u);
    EXPECT_EQ(font.Kern('A', 'V'), -96);
    EXPECT_EQ(font.Kern('V', 'A'), 0);

    struct Damage {
        const char* Name;
        std::string Bytes;
    };
    std::string badMagic = good, badVersion = good, hugeCount = good;
    badMagic[0] = 'X';
    badVersion[4] = 2;
    // Byte 18 is the third byte of the glyph count, which turns 3 into 0x7F0003, over eight
    // million.
    hugeCount[18] = '\x7F';
    const Damage damages[] = {
        {"empty", ""},
        {"cut header", good.substr(0, 20)},
        {"wrong magic", badMagic},
        {"wrong version", badVersion},
        {"a glyph count beyond the limit", hugeCount},
        {"cut atlas", good.substr(0, good.size() - 1)},
        {"bytes after the atlas", good + "x"},
        {"a glyph outside the atlas", UfnFile({{'A', 40, 10}}, 32, 16)},
        {"a glyph below the atlas", UfnFile({{'A', 8, 17}}, 32, 16)},
        {"code points out of order", UfnFile({{'B', 8, 10}, {'A', 8, 10}}, 32, 16)},
        {"a repeated code point", UfnFile({{'A', 8, 10}, {'A', 8, 10}}, 32, 16)},
        {"a surrogate", UfnFile({{0xD800, 8, 10}}, 32, 16)},
        {"beyond Unicode", UfnFile({{0x110000, 8, 10}}, 32, 16)},
        {"pairs out of order", UfnFile({{'A', 8, 10}}, 32, 16, {{'B', 'A', 1}, {'A', 'A', 1}})},
        {"an empty atlas", UfnFile({{'A', 0, 0}}, 0, 16)},
    };
    for (const Damage& d : damages) {
        // Cleared so that the message of the case before cannot pass for this one's.
        reason.clear();
        EXPECT_FALSE(ReadsUfn(d.Bytes, reason)) << d.Name;
        EXPECT_FALSE(reason.empty()) << d.Name;
    }
}
