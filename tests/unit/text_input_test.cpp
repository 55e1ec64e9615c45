// Text typed for a game's own field, through the whole engine on the headless platform: the
// characters arrive as UTF-8 in the order typed, with the editing keys in their places, nothing
// lost between takes and nothing kept while no field listens; MSG_CHAR gives the same typing in
// code page 1251 as before; the field's editing helpers; the input method's composition.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/eng.h"
#include "orvex/input.h"
#include "orvex/keys.h"
#include "orvex/messages.h"
#include "orvex/orvex.h"
#include "platform/inp.h"
#include "test_support.h"

using namespace testing_support;

namespace {

class TextInputTest : public testing::Test {
protected:
    void SetUp() override {
        platform = UseHeadlessPlatform();
        OrvexStartup();
        StandInForTheWindow();
        auto* input = static_cast<TInp*>(Inp.Get());
        ASSERT_TRUE(input->MouseStartup() && input->KeyboardStartup());
        Chars.clear();
        Eng->SetProc(2, ProcPtr(OnMessage));
    }
    void TearDown() override {
        InpTextStop();
        Eng->SetProc(2, nullptr);
        OrvexShutdown();
    }
    static void OnMessage(uint32_t Msg, uint32_t WParam, uint32_t) {
        if (Msg == MSG_CHAR) Chars += static_cast<char>(WParam);
    }
    /// Types Text key by key (each character its own text event, as a keyboard's keys give them),
    /// then hands the events on as a pass of the main loop does.
    void Type(const std::string& Text) {
        platform->PostTyped(Text);
        platform->DispatchAll();
    }
    /// One editing key pressed (Repeats: held for so many automatic repeats) and let go.
    void Press(uint8_t Key, int Repeats = 0) {
        for (int i = 0; i <= Repeats; ++i)
            platform->PostKey(Key, true);
        platform->PostKey(Key, false);
        platform->DispatchAll();
    }

    TempDir Dir;
    os::HeadlessPlatform* platform = nullptr;
    static inline std::string Chars; ///< every MSG_CHAR's WParam, in order
};

// "Grüße żółć", "Русский", "中文"
const std::string Polish = "Gr\xC3\xBC\xC3\x9F"
                           "e \xC5\xBC\xC3\xB3\xC5\x82\xC4\x87";
const std::string Russian = "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9";
const std::string Chinese = "\xE4\xB8\xAD\xE6\x96\x87";

TEST_F(TextInputTest, TypedTextArrivesAsUtf8InOrderWithTheEditingKeysAndNothingIsLostBetweenTakes) {
    InpTextStart(10, 20, 300, 24);
    EXPECT_TRUE(InpTextActive());
    EXPECT_TRUE(platform->FieldOpen);
    EXPECT_EQ(std::vector<int32_t>(platform->FieldArea, platform->FieldArea + 4),
              (std::vector<int32_t>{10, 20, 300, 24}));
    // Several passes of the main loop between two takes: all of it, in order.
    Type(Polish.substr(0, 4));
    Type(Polish.substr(4));
    Press(KEY_BACK);
    Press(KEY_BACK, 2);
    Type(" " + Russian);
    Press(KEY_TAB);
    Press(KEY_NUMPADENTER);
    EXPECT_EQ(InpTextTake(), Polish + "\b\b\b\b " + Russian + "\t\r");
    EXPECT_EQ(InpTextTake(), "");
    // An input method's commit of several characters at once, and Escape.
    platform->PostText(Chinese);
    platform->DispatchAll();
    Press(KEY_ESCAPE);
    Press(KEY_RETURN);
    EXPECT_EQ(InpTextTake(), Chinese + "\x1B\r");
    // Other keys, releases and the mouse put nothing among the text.
    Press(KEY_A);
    Press(KEY_LEFT);
    platform->PostButton(0, true);
    platform->PostButton(0, false);
    platform->DispatchAll();
    EXPECT_EQ(InpTextTake(), "");
}

TEST_F(TextInputTest, MsgCharGivesTheSameTypingInCodePage1251AndLeavesOutWhatItLacks) {
    InpTextStart();
    Type(Polish + " " + Russian + " \xE2\x82\xAC " + Chinese);
    platform->PostText("ab");
    platform->DispatchAll();
    EXPECT_EQ(InpTextTake(), Polish + " " + Russian + " \xE2\x82\xAC " + Chinese + "ab");
    // ü, ß, ż, ó, ł, ć and the ideographs are not in the code page; a commit of several characters
    // at once gives no MSG_CHAR, as before.
    EXPECT_EQ(Chars, "Gre  \xD0\xF3\xF1\xF1\xEA\xE8\xE9 \x88 ");
    // With no field listening, MSG_CHAR is the same, byte for byte.
    InpTextStop();
    Chars.clear();
    Type(Polish + " " + Russian + " \xE2\x82\xAC " + Chinese);
    EXPECT_EQ(Chars, "Gre  \xD0\xF3\xF1\xF1\xEA\xE8\xE9 \x88 ");
}

TEST_F(TextInputTest, OnlyAListeningFieldCollectsAndStoppingDropsWhatItDidNotTake) {
    // Keys pressed for play before the field opens do not pour into it.
    Type("wasd");
    Press(KEY_RETURN);
    EXPECT_EQ(InpTextTake(), "");
    InpTextStart();
    EXPECT_EQ(InpTextTake(), "");
    Type("hi");
    InpTextStop();
    EXPECT_FALSE(InpTextActive());
    EXPECT_FALSE(platform->FieldOpen);
    InpTextStart();
    EXPECT_EQ(InpTextTake(), "");
    Type("ok");
    EXPECT_EQ(InpTextTake(), "ok");
    // A keyboard that is not started types nothing, and nothing answers without the engine.
    Type("x");
    static_cast<TInp*>(Inp.Get())->KeyboardReady = false;
    Type("y");
    static_cast<TInp*>(Inp.Get())->KeyboardReady = true;
    TInp* engineInput = Reg.Inp;
    Reg.Inp = nullptr;
    EXPECT_EQ(InpTextTake(), "");
    EXPECT_FALSE(InpTextActive());
    Reg.Inp = engineInput;
    EXPECT_EQ(InpTextTake(), "x");
}

TEST_F(TextInputTest, TheBufferKeepsWholeCharactersUpToItsBoundAndOnlyPrintableOnes) {
    InpTextStart();
    // Control characters and faults in what an input method hands on: dropped, and U+FFFD.
    platform->PostText("a\x01\x7F"
                       "b\xC2\x85\xFF"
                       "c\n");
    platform->DispatchAll();
    EXPECT_EQ(InpTextTake(), "ab\xEF\xBF\xBD"
                             "c");
    // One byte short of the bound, a two-byte character no longer fits: it is dropped whole, the
    // one-byte character after it still fits.
    platform->PostText(std::string(INP_TEXT_MAX - 1, 'x'));
    platform->PostText("\xC3\xBC");
    platform->PostText("y");
    platform->PostText("z");
    platform->DispatchAll();
    const std::string typed = InpTextTake();
    EXPECT_EQ(typed.size(), INP_TEXT_MAX);
    EXPECT_EQ(typed.substr(INP_TEXT_MAX - 2), "xy");
    Press(KEY_BACK);
    EXPECT_EQ(InpTextTake(), "\b");
}

struct BackspaceCase {
    const char* name;
    std::string field;
    std::string left; ///< what one Backspace leaves
};

TEST_F(TextInputTest, BackspaceRemovesAWholeCharacter) {
    const BackspaceCase cases[] = {
        {"ASCII", "ab", "a"},
        {"two bytes", "a\xC5\xBC", "a"},
        {"three bytes", "\xE4\xB8\xAD\xE6\x96\x87", "\xE4\xB8\xAD"},
        {"four bytes", "a\xF0\x9F\x98\x80", "a"},
        {"the only character", "\xC3\x9F", ""},
        {"a stray continuation byte", "a\xC5\xBC\xBC", "a\xC5\xBC"},
        {"a cut sequence", "a\xE2\x82", "a"},
        {"an invalid byte", "a\xFF", "a"},
    };
    for (const BackspaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string field = c.field;
        EXPECT_TRUE(InpTextBackspace(field));
        EXPECT_EQ(field, c.left);
    }
    std::string empty;
    EXPECT_FALSE(InpTextBackspace(empty));
}

TEST_F(TextInputTest, EditTypesIntoAOneLineFieldAndStopsAtEnterOrEscape) {
    InpTextStart();
    std::string field = "N";
    Type("ame: " + Russian);
    Press(KEY_BACK, 1);
    Press(KEY_TAB);
    Type("\xC3\xBC");
    Press(KEY_RETURN);
    Type("next");
    Press(KEY_ESCAPE);
    Type("after");
    EXPECT_EQ(InpTextEdit(field, 64), INP_TEXT_ENTER);
    EXPECT_EQ(field, "Name: \xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xC3\xBC");
    // What came after the Enter waits for the next call.
    field.clear();
    EXPECT_EQ(InpTextEdit(field, 64), INP_TEXT_ESCAPE);
    EXPECT_EQ(field, "next");
    field.clear();
    EXPECT_EQ(InpTextEdit(field, 64), 0);
    EXPECT_EQ(field, "after");
    EXPECT_EQ(InpTextEdit(field, 64), 0);
    EXPECT_EQ(field, "after");
    // A full field takes no more, not even a character that would overflow it by a byte; a
    // Backspace makes room again.
    field = "abcd";
    Type("\xC3\xBC");
    Press(KEY_BACK);
    Type("\xC3\xBC");
    EXPECT_EQ(InpTextEdit(field, 5), 0);
    EXPECT_EQ(field, "abc\xC3\xBC");
}

TEST_F(TextInputTest, TheCompositionInProgressIsShownWithItsCaretUntilItEnds) {
    // "日本" being composed, the caret after its first character; then committed.
    platform->PostComposition("\xE6\x97\xA5\xE6\x9C\xAC", 1);
    platform->DispatchAll();
    EXPECT_EQ(InpTextComposition(), "") << "no field listens";
    InpTextStart();
    platform->PostComposition("\xE6\x97\xA5\xE6\x9C\xAC", 1);
    platform->DispatchAll();
    size_t caret = 99;
    EXPECT_EQ(InpTextComposition(&caret), "\xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(caret, 3u);
    // A caret past the end stays at the end.
    platform->PostComposition("\xE6\x97\xA5", 5);
    platform->DispatchAll();
    EXPECT_EQ(InpTextComposition(&caret), "\xE6\x97\xA5");
    EXPECT_EQ(caret, 3u);
    platform->PostComposition("", 0);
    platform->PostText("\xE6\x97\xA5\xE6\x9C\xAC");
    platform->DispatchAll();
    EXPECT_EQ(InpTextComposition(&caret), "");
    EXPECT_EQ(caret, 0u);
    EXPECT_EQ(InpTextTake(), "\xE6\x97\xA5\xE6\x9C\xAC");
    // Closing the field drops a composition still going on.
    platform->PostComposition("\xE6\x97\xA5", 1);
    platform->DispatchAll();
    InpTextStop();
    EXPECT_EQ(InpTextComposition(), "");
}

} // namespace
