// The walk over sectioned shader texts, without a GL context: line breaks, headers and their names,
// the name filter and the last-line rule, stopping early, and hostile texts.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "graphics/vfp.h"

using namespace std::string_literals;

namespace {

// Feeds texts to ForEachShaderSection and compares the sections it hands to its visitor with the
// expected ones. Walk collects the visits into a vector of Section, which the table test compares
// as a whole. The remaining tests call the name parser directly, stop a walk from inside the
// visitor, and run large or random texts to check that the walk hands out no more bytes than it
// was given.
struct Section {
    bool IsVertex;
    std::string Name;
    std::string Source;
    // Lets GoogleTest compare whole vectors of sections, so order, kind, name and source must all
    // agree.
    bool operator==(const Section&) const = default;
};

// GoogleTest finds this operator through the namespace of Section and prints failed comparisons
// with it.
std::ostream& operator<<(std::ostream& Out, const Section& S) {
    return Out << (S.IsVertex ? "VP" : "FP") << " \"" << S.Name << "\" [" << S.Source << "]";
}

std::vector<Section> Walk(std::string_view Text, const char* Name) {
    std::vector<Section> sections;
    // The visitor below accepts each section, so the walk must report completion, even for a text
    // that yields no section.
    EXPECT_TRUE(
        ForEachShaderSection(Text, Name, [&](bool IsVertex, const std::string& N, const std::string& Source) {
            sections.push_back({IsVertex, N, Source});
            return true;
        }));
    return sections;
}

// The final break is not part of the last section: its source ends in "f2", while "v2" keeps its
// break because more lines follow.
const std::string TwoSections = "[VP a]\r\nv1\r\nv2\r\n[FP a]\r\nf1\r\nf2\r\n";

struct WalkCase {
    const char* Title;
    // A std::string and not a C string, so that a text with a null byte inside keeps its full
    // length.
    std::string Text;
    const char* Name;
    std::vector<Section> Expected;
};

TEST(ShaderSections, CutsTextsIntoSections) {
    // Only CR LF ends a line. In the lone LF case "[VP a]\nv" is therefore one header line, named
    // a, and only "w" is left as source. The last line is not examined for a header, so a closing
    // "[FP b]" becomes source of the section before it.
    const WalkCase cases[] = {
        {"both sections, no filter",
         TwoSections,
         nullptr,
         {{true, "a", "v1\r\nv2\r\n"}, {false, "a", "f1\r\nf2"}}},
        {"both sections by name", TwoSections, "a", {{true, "a", "v1\r\nv2\r\n"}, {false, "a", "f1\r\nf2"}}},
        // The last line closes the (filtered, so empty) final section and is compiled on its own.
        {"another name keeps only the last line", TwoSections, "b", {{false, "a", "f2"}}},
        {"no line break at the end",
         "[VP a]\r\nv1\r\nv2\r\n[FP a]\r\nf1\r\nf2",
         nullptr,
         {{true, "a", "v1\r\nv2\r\n"}, {false, "a", "f1\r\nf2"}}},
        {"an empty last line adds nothing",
         TwoSections + "\r\n",
         nullptr,
         {{true, "a", "v1\r\nv2\r\n"}, {false, "a", "f1\r\nf2\r\n"}}},
        {"another name with an empty last line", TwoSections + "\r\n", "b", {}},
        {"lines before the first header are a vertex section",
         "pre\r\n[FP x]\r\nf\r\n",
         nullptr,
         {{true, "", "pre\r\n"}, {false, "x", "f"}}},
        {"the empty name selects them", "pre\r\n[FP x]\r\nf\r\n\r\n", "", {{true, "", "pre\r\n"}}},
        {"no header at all", "one\r\ntwo", nullptr, {{true, "", "one\r\ntwo"}}},
        {"several sections of one kind",
         "[VP a]\r\nx\r\n[VP b]\r\ny\r\n[FP c]\r\nz",
         nullptr,
         {{true, "a", "x\r\n"}, {true, "b", "y\r\n"}, {false, "c", "z"}}},
        {"empty sections are skipped", "[VP a]\r\n[FP b]\r\nf", nullptr, {{false, "b", "f"}}},
        {"[FP] has an empty name", "[FP]\r\nf\r\n", nullptr, {{false, "", "f"}}},
        {"[VPmain] is named ain", "[VPmain]\r\nv\r\n", nullptr, {{true, "ain", "v"}}},
        {"names are compared with their case", "[VP Main]\r\nv\r\n\r\n", "main", {}},
        {"headers are upper case", "[vp a]\r\nv", nullptr, {{true, "", "[vp a]\r\nv"}}},
        {"a lone LF is no line break", "[VP a]\nv\r\nw", nullptr, {{true, "a", "w"}}},
        {"a lone CR stays in the line", "v\r", nullptr, {{true, "", "v\r"}}},
        {"a header as the last line is appended",
         "[VP a]\r\nv\r\n[FP b]",
         nullptr,
         {{true, "a", "v\r\n[FP b]"}}},
        {"empty text", "", nullptr, {}},
        {"a single line break", "\r\n", nullptr, {}},
        {"bytes after the last line break", "[VP a]\r\nv\r\n\0x"s, nullptr, {{true, "a", "v\r\n\0x"s}}},
    };
    for (const WalkCase& c : cases)
        EXPECT_EQ(Walk(c.Text, c.Name), c.Expected) << c.Title;
}

TEST(ShaderSections, NamesRunFromTheFifthCharacterToTheFirstBracket) {
    // The name starts at index 4 whatever stands at index 3, so "[VPmain]" loses its m and a tab
    // serves as well as a space. If the first closing bracket is missing or comes before index 4,
    // as in "[VP]a]", the name is empty.
    const std::pair<const char*, const char*> cases[] = {
        {"[VP main]", "main"}, {"[FP main] trailing", "main"}, {"[VP a]b]", "a"}, {"[VP]", ""},
        {"[VP", ""},           {"[VP unterminated", ""},       {"[VP]a]", ""},    {"[VPmain]", "ain"},
        {"[VP ]", ""},         {"[FP\tx y]", "x y"},
    };
    for (const auto& [line, name] : cases)
        EXPECT_EQ(ShaderSectionName(line), name) << line;
}

TEST(ShaderSections, AVisitThatFailsStopsTheWalk) {
    std::vector<std::string> seen;
    const bool complete = ForEachShaderSection("[VP a]\r\nx\r\n[FP b]\r\ny\r\n[VP c]\r\nz\r\n", nullptr,
                                               [&](bool, const std::string& Name, const std::string&) {
                                                   seen.push_back(Name);
                                                   // The name is recorded before the refusal, so b
                                                   // still appears in the list and c must not.
                                                   return Name != "b";
                                               });
    EXPECT_FALSE(complete);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
}

TEST(ShaderSections, HostileTextsAreWalkedWithinTheirBytes) {
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<std::string> texts;
    // Binary junk, with line breaks and header starts sprinkled in.
    for (int i = 0; i < 8; ++i) {
        // The sizes double from 256 bytes to 32768.
        std::string junk(size_t(1) << (8 + i), '\0');
        for (char& ch : junk)
            ch = static_cast<char>(random());
        // Both snippets are four bytes long, so replacing keeps the size, and the loop condition
        // keeps each one inside the string. Two in a row can form "\r\n[VP ]\r", a real header
        // start.
        for (size_t at = 0; at + 4 < junk.size(); at += 1 + random() % 64)
            junk.replace(at, 4, (random() & 1) ? "\r\n[V" : "P ]\r");
        texts.push_back(junk);
    }
    texts.push_back(std::string(1 << 20, '['));
    // A megabyte of CR without a single LF holds no line break, so it is all one line.
    texts.push_back(std::string(1 << 20, '\r'));
    std::string headers;
    // Sections with nothing between their headers, half of them with an unterminated name.
    for (int i = 0; i < 200000; ++i)
        headers += (i & 1) ? "[FP\r\n" : "[VP x\r\n";
    texts.push_back(headers);
    // One line that opens a header and never closes it, with a megabyte where the name would be.
    texts.push_back("[VP " + std::string(1 << 20, 'n'));

    for (const std::string& text : texts)
        for (const char* name : {static_cast<const char*>(nullptr), "x", ""}) {
            // Counted anew for each filter, since the limit applies to a single walk.
            size_t total = 0;
            ForEachShaderSection(text, name, [&](bool, const std::string& Name, const std::string& Source) {
                // Empty sections are to be skipped by the walk, so the visitor must never see one.
                EXPECT_FALSE(Source.empty());
                EXPECT_LE(Name.size(), text.size());
                total += Source.size();
                return true;
            });
            // Every byte handed on was a byte of the text: header lines and their breaks are dropped.
            EXPECT_LE(total, text.size());
        }
}

} // namespace
