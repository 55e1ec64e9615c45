// Code page 1251 and Unicode: the engine's 8-bit texts reach the OS layer as UTF-8, and typed
// characters come back from it as code points.
#include <gtest/gtest.h>

#include "core/codepage.h"

TEST(CodePageTest, EveryByteHasOneCodePointThatLeadsBackToIt) {
    for (int b = 1; b < 256; ++b) {
        SCOPED_TRACE(b);
        const uint32_t u = Cp1251ToUnicode(static_cast<uint8_t>(b));
        EXPECT_NE(u, 0u);
        EXPECT_EQ(Cp1251FromUnicode(u), b);
        EXPECT_EQ(Cp1251CodePoints()[b], u);
    }
}

TEST(CodePageTest, KnownCharactersConvertBothWays) {
    struct Case {
        uint8_t byte;
        uint32_t codePoint;
    };
    const Case cases[] = {{'A', 'A'},
                          {0xC0, 0x0410 /* А */},
                          {0xFF, 0x044F /* я */},
                          {0xA8, 0x0401 /* Ё */},
                          {0x88, 0x20AC /* € */},
                          {0xB9, 0x2116 /* № */},
                          {0x80, 0x0402 /* Ђ */},
                          {0x98, 0x0098 /* unassigned: itself */}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.byte));
        EXPECT_EQ(Cp1251ToUnicode(c.byte), c.codePoint);
        EXPECT_EQ(Cp1251FromUnicode(c.codePoint), c.byte);
    }
}

TEST(CodePageTest, CodePointsOutsideTheCodePageHaveNoByte) {
    for (uint32_t u : {0u, 0x00C0u /* À */, 0x4E2Du, 0xFFFDu, 0x1F600u, 0x110000u}) {
        SCOPED_TRACE(u);
        EXPECT_EQ(Cp1251FromUnicode(u), 0);
    }
}

TEST(CodePageTest, TextsBecomeUtf8) {
    EXPECT_EQ(Cp1251ToUtf8("Orvex 4.0.0"), "Orvex 4.0.0");
    EXPECT_EQ(Cp1251ToUtf8("\xCF\xF0\xE8\xE2\xE5\xF2, \x80 \x88 \xB9"), "Привет, Ђ € №");
    EXPECT_EQ(Cp1251ToUtf8(""), "");
    EXPECT_EQ(Cp1251ToUtf8(nullptr), "");
}
