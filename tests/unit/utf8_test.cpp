// The UTF-8 decoder against the well-formed sequences of the Unicode standard: each fault gives
// one U+FFFD for its longest valid beginning, and the bytes after it decode as they would alone.
#include <gtest/gtest.h>

#include "core/utf8.h"
#include "orvex/text.h"
#include "os/os.h"
#include "test_support.h"

namespace {

// One row of the decoding table. Bytes is built from a plain literal, which ends at its first NUL,
// so a row holding a zero byte would need an explicit length.
struct Case {
    const char* Name;
    std::string Bytes;
    std::u32string Expected;
};

} // namespace

TEST(Utf8Test, DecodesWellFormedTextAndReplacesEachFault) {
    // A string rather than a single character, so that rows can join it to literals with +.
    const std::u32string R(1, ReplacementCharacter);
    // After E0 the next byte must be A0 to BF, so in E0 80 AF the lead byte is a fault alone and
    // the two others add one each: three replacements. E2 82 is a valid beginning, so cut short
    // before "A" it gives one.
    const Case cases[] = {
        {"ascii", "Ab 1", U"Ab 1"},
        {"two, three and four bytes", "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u00FC\u20AC\U0001F600"},
        {"the ends of the range", "\xC2\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF", U"\u0080\uFFFF\U0010FFFF"},
        {"lone continuation bytes",
         "a\x80\xBF"
         "b",
         U"a" + R + R + U"b"},
        {"overlong two-byte forms", "\xC0\xAF\xC1\xBF", R + R + R + R},
        {"overlong three-byte form", "\xE0\x80\xAF", R + R + R},
        {"overlong four-byte form", "\xF0\x80\x80\xAF", R + R + R + R},
        {"a lone surrogate", "\xED\xA0\x80z", R + R + R + U"z"},
        {"a surrogate pair in UTF-8 (CESU)", "\xED\xA0\xBD\xED\xB8\x80", R + R + R + R + R + R},
        {"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
        {"bytes no sequence starts with", "\xF5\xFE\xFF", R + R + R},
        {"a cut sequence before ASCII",
         "\xE2\x82"
         "A",
         R + U"A"},
        {"a cut four-byte sequence at the end", "x\xF0\x9F\x98", U"x" + R},
        {"a lead byte after a lead byte", "\xC3\xC3\xBC", R + U"\u00FC"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8Decode(c.Bytes.data(), c.Bytes.size()), c.Expected) << c.Name;
    EXPECT_TRUE(Utf8Decode(nullptr).empty());
}

TEST(Utf8Test, EncodesEveryScalarValueBackAndSanitisesFaults) {
    // The values sit where the encoded length changes (7FF and 800, 10000), on both sides of the
    // surrogates (D7FF and E000) and at the top of the range. None is zero, which would end the
    // c_str() read below early.
    for (uint32_t cp : {0x41u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFDu, 0x10000u, 0x10FFFFu}) {
        std::string bytes;
        Utf8Append(bytes, cp);
        EXPECT_EQ(Utf8Decode(bytes.c_str()), std::u32string(1, char32_t(cp))) << cp;
    }
    std::string surrogate;
    Utf8Append(surrogate, 0xDC00);
    // A surrogate has no UTF-8 form, so the three bytes of U+FFFD are appended instead.
    EXPECT_EQ(surrogate, "\xEF\xBF\xBD");
    // C0 AF counts as two faults and the cut E2 82 as one.
    EXPECT_EQ(Utf8Valid("ok \xC0\xAF \xE2\x82"), "ok \xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD");
    EXPECT_EQ(Utf8Valid(nullptr), "");
}

TEST(Utf8Test, ToCp1251KeepsWhatTheCodePageHasAndMarksTheRest) {
    // "Привет" and the euro sign are in the code page; "ß" and "€"... only the euro is.
    EXPECT_EQ(Utf8ToCp1251("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE2\x82\xAC \xC3\x9F"),
              "\xCF\xF0\xE8\xE2\xE5\xF2 \x88 ?");
    // The literal is split because \xFF would otherwise take "b" as another hex digit.
    EXPECT_EQ(Utf8ToCp1251("a\xFF"
                           "b"),
              "a?b");
}

TEST(Utf8Test, MessageBoxesTakeUtf8AndShowFaultsAsReplacements) {
    os::HeadlessPlatform* platform = testing_support::UseHeadlessPlatform();
    // "Ошибка" and "Grüße 中文" with a cut sequence at the end.
    EXPECT_EQ(MsgUtf8("\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0",
                      "Gr\xC3\xBC\xC3\x9F"
                      "e \xE4\xB8\xAD\xE6\x96",
                      0),
              1);
    // Ends the test here if no box was recorded, before Boxes[0] is read.
    ASSERT_EQ(platform->Boxes.size(), 1u);
    EXPECT_EQ(platform->Boxes[0].first, "\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0");
    EXPECT_EQ(platform->Boxes[0].second, "Gr\xC3\xBC\xC3\x9F"
                                         "e \xE4\xB8\xAD\xEF\xBF\xBD");
}
