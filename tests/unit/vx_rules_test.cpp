// The arcade rules on small grids: falling, solid blocks, ladders, ropes and chests, the speeds
// per update, and the search that tells which chests a level's start can reach; and the content
// tool refusing an arcade level with a chest out of reach.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "content_support.h"
#include "test_support.h"
#include "vx_rules.h"

namespace {

// A grid of Rows drawn from the top-left corner ('.' empty, '#' brick, '=' clay, 'H' ladder,
// '~' rope, '$' chest); the rest of the 32 by 22 cells are empty.
std::vector<uint8_t> Grid(const std::vector<std::string>& Rows) {
    // Each row is written from column 1 at 32 cells a row, with no bounds check: a drawing must
    // stay within 32 characters by 22 rows, or it spills into the next row or past the vector.
    std::vector<uint8_t> cells(ArcadeCells, 0);
    for (size_t y = 0; y < Rows.size(); ++y)
        for (size_t x = 0; x < Rows[y].size(); ++x) {
            // A character's position in this string is its cell code, so '#' gives 1, 'H' gives 3
            // and '@', the start, gives 5. The chest's code is 9, not its position here, so the
            // line that stores the cell sets it apart. A character not in the string would be
            // stored as 255.
            const std::string codes = ".#=H~@.....$";
            const char c = Rows[y][x];
            cells[y * 32 + x] = c == '$' ? 9 : uint8_t(codes.find(c));
        }
    return cells;
}

// Letters may be combined: "RU" holds right and up together. A string with none of the four
// letters holds nothing, which lets a case wait while the hero falls or rests.
TArcadeKeys Keys(const std::string& Held) {
    return {Held.find('L') != std::string::npos, Held.find('R') != std::string::npos,
            Held.find('U') != std::string::npos, Held.find('D') != std::string::npos};
}

} // namespace

using namespace content_support;

TEST(ArcadeRules, MovesOnSmallGrids) {
    // One stretch of a case: the same keys held for this many updates in a row.
    struct TMove {
        std::string Held;
        int Updates;
    };
    struct TCase {
        const char* Name;
        std::vector<std::string> Rows;
        // Counted from 1, while Expect is in tenths of a cell: column 2, row 1 is {20, 10}. An '@'
        // in the drawing does not place the hero here.
        int Column, Row; ///< the start
        std::vector<TMove> Moves;
        TArcadeHero Expect;
    };
    // Most counts are larger than the move needs, so the hero must also stay where it stopped; the
    // exact ones pin a speed, as in three updates of falling from 10 to 16. In the ledge case six
    // walking updates reach 16 at most, yet 20 is expected: the fall lines the hero up with its
    // column.
    const TCase cases[] = {
        {"falls two tenths an update", {"....", "#.##", "....", "####"}, 2, 1, {{"", 3}}, {20, 16}},
        {"falls through a gap onto the floor below",
         {"....", "#.##", "....", "####"},
         2,
         1,
         {{"", 40}},
         {20, 30}},
        {"walks off a ledge and lands",
         {"@...", "#...", "....", "####"},
         1,
         1,
         {{"R", 6}, {"", 30}},
         {20, 30}},
        {"stands on brick", {"....", "####"}, 2, 1, {{"", 20}}, {20, 10}},
        {"stands on clay", {"....", "===="}, 2, 1, {{"", 20}}, {20, 10}},
        {"a brick stops a walk", {"..#.", "####"}, 1, 1, {{"R", 30}}, {20, 10}},
        {"clay stops a walk", {".=..", "===="}, 3, 1, {{"L", 30}}, {30, 10}},
        {"the field's left edge stops a walk", {"....", "####"}, 1, 1, {{"L", 10}}, {10, 10}},
        {"a ladder is climbed and its top stood on",
         {"....", ".H..", ".H..", "####"},
         2,
         3,
         {{"U", 40}, {"", 10}},
         {20, 10}},
        {"climbing takes a tenth an update", {"....", ".H..", ".H..", "####"}, 2, 3, {{"U", 7}}, {20, 23}},
        {"down a ladder from its top", {"....", ".H..", ".H..", "####"}, 2, 1, {{"D", 40}}, {20, 30}},
        {"a brick above ends the climb", {".#..", ".H..", ".H..", "####"}, 2, 3, {{"U", 40}}, {20, 20}},
        {"a fall lands on a ladder's top", {"....", "....", ".H..", "####"}, 2, 1, {{"", 30}}, {20, 20}},
        {"hand over hand along a rope",
         {"@~~~.", "#....", ".....", "#####"},
         1,
         1,
         {{"R", 30}, {"", 20}},
         {40, 10}},
        {"Up on a rope does nothing",
         {"@~~~.", "#....", ".....", "#####"},
         1,
         1,
         {{"R", 10}, {"U", 10}},
         {20, 10}},
        {"Down lets go of the rope",
         {"@~~~.", "#....", ".....", "#####"},
         1,
         1,
         {{"R", 20}, {"D", 1}, {"", 20}},
         {30, 30}},
        {"past the rope's end the hero falls",
         {"@~~~.", "#....", ".....", "#####"},
         1,
         1,
         {{"R", 36}, {"", 30}},
         {50, 30}},
        {"a fall is caught by a rope",
         {".....", ".....", ".~...", ".....", "#####"},
         2,
         1,
         {{"", 30}},
         {20, 30}},
        {"keys do nothing in a fall", {"....", "....", "....", "####"}, 2, 1, {{"RU", 5}}, {20, 20}},
        {"the bottom row stands on the field's edge", {}, 3, 22, {{"", 10}}, {30, 220}},
    };
    for (const TCase& c : cases) {
        const std::vector<uint8_t> cells = Grid(c.Rows);
        TArcadeHero hero = ArcadeAt(c.Column, c.Row);
        // The stretches run in order on the same hero, so each starts where the last one left it.
        for (const TMove& m : c.Moves)
            for (int i = 0; i < m.Updates; ++i)
                ArcadeStep(cells.data(), hero, Keys(m.Held));
        EXPECT_EQ(hero, c.Expect) << c.Name << ": at " << hero.X << ", " << hero.Y;
    }
}

TEST(ArcadeRules, SpeedsArePerUpdateWhateverTheFrameRate) {
    // The rules take no time, only updates: 50 of them (one second of the game's fixed step) walk
    // five cells and fall ten, in one run of steps or in two halves with nothing in between.
    std::vector<uint8_t> floor(ArcadeCells, 0);
    // Row 22 is the lowest, so the field's edge carries the walk and the empty grid needs no
    // bricks. Fifty updates of a tenth take X from 20 to 70.
    TArcadeHero one = ArcadeAt(2, 22), two = one;
    for (int i = 0; i < 50; ++i)
        ArcadeStep(floor.data(), one, Keys("R"));
    for (int half = 0; half < 2; ++half)
        for (int i = 0; i < 25; ++i)
            ArcadeStep(floor.data(), two, Keys("R"));
    EXPECT_EQ(one, (TArcadeHero{70, 220}));
    EXPECT_EQ(two, one);
    // From the top row, fifty updates of two tenths take Y from 10 to 110, still well above the
    // bottom at 220.
    TArcadeHero falling = ArcadeAt(5, 1);
    for (int i = 0; i < 50; ++i)
        ArcadeStep(floor.data(), falling, {});
    EXPECT_EQ(falling, (TArcadeHero{50, 110}));
}

TEST(ArcadeRules, AChestIsTakenFromTheHerosCellOnce) {
    std::vector<uint8_t> cells = Grid({"..$.", "####"});
    EXPECT_EQ(ArcadeChestCount(cells.data()), 1);
    // The chest is in column 3, at X 30. An X of 24 rounds to column 2 and 26 to column 3, so the
    // chest is taken before the hero stands squarely on it.
    EXPECT_FALSE(ArcadeTakeChest(cells.data(), {24, 10})); // nearer column 2
    EXPECT_TRUE(ArcadeTakeChest(cells.data(), {26, 10}));
    EXPECT_EQ(cells[2], 0);
    // The hero is now exactly on the cell, so the refusal can come only from the cell having been
    // emptied.
    EXPECT_FALSE(ArcadeTakeChest(cells.data(), {30, 10}));
    EXPECT_EQ(ArcadeChestCount(cells.data()), 0);
}

TEST(ArcadeReach, FindsTheChestsNoMoveLeadsTo) {
    struct TCase {
        const char* Name;
        std::vector<std::string> Rows;
        // Column and row from 1. The list is compared whole, so a reachable chest wrongly reported
        // fails the case too: in the first grid the floor chest at column 7, row 4 must be absent.
        std::vector<std::pair<int32_t, int32_t>> Unreachable;
    };
    const TCase cases[] = {
        {"a chest on a ledge without a ladder",
         {"..$.....", ".###....", "........", "@.....$.", "########"},
         {{3, 1}}},
        {"the same ledge with a ladder up to it",
         {"..$.....", ".###H...", "....H...", "@...H.$.", "########"},
         {}},
        {"a chest behind bricks", {"@..#$#..", "########"}, {{5, 1}}},
        {"a chest reached by a drop from a rope", {"@~~~~...", "#.......", "....$...", ".#######"}, {}},
        {"a chest above a rope", {"...$....", "@~~~~...", "#.......", "########"}, {{4, 1}}},
    };
    for (const TCase& c : cases) {
        const std::vector<uint8_t> cells = Grid(c.Rows);
        // The start is found from its '@'; a grid without one would be searched from column 1, row
        // 1. Index 96, for example, becomes column 1, row 4.
        int start = 0;
        for (int i = 0; i < ArcadeCells; ++i)
            if (cells[size_t(i)] == 5) start = i;
        const TArcadeReach reach(cells.data(), ArcadeAt(start % 32 + 1, start / 32 + 1));
        EXPECT_EQ(reach.UnreachableChests(), c.Unreachable) << c.Name;
    }
    // A place within reach and one inside a brick.
    const std::vector<uint8_t> cells = Grid({"@.......", "########"});
    const TArcadeReach reach(cells.data(), ArcadeAt(1, 1));
    // Positions are in tenths, so 75 lies midway between columns 7 and 8: places between cells
    // count as reached. A position off the field is answered with false.
    EXPECT_TRUE(reach.Reaches({75, 10}));
    EXPECT_FALSE(reach.Reaches({30, 20}));
    EXPECT_FALSE(reach.Reaches({-5, 10}));
}

// The level has a ledge in columns 11 to 13 of row 3 with a chest on it at column 12, and a start
// and a second chest on the floor. Only the ledge chest may be reported, hence the count of 1 in
// the message.
TEST(ArcadeLevelCheck, TheContentToolRefusesAChestOutOfReach) {
    testing_support::TempDir dir;
    std::string grid;
    for (int row = 1; row <= 22; ++row) {
        std::string line(32, '.');
        if (row == 3) line.replace(10, 3, "###");
        if (row == 2) line[11] = '$';
        if (row == 21) line[2] = '@', line[20] = '$';
        if (row == 22) line = std::string(32, '#');
        grid += line + "\n";
    }
    const std::string legend = "legend\n. empty\n# brick\nH ladder\n@ start\n$ chest\ngrid\n";
    testing_support::WriteFile("high.txt", legend + grid);
    TRun run = RunGenerator("--level --arcade high.txt high.txtx");
    EXPECT_NE(run.Status, 0);
    EXPECT_NE(
        run.Output.find("high.txt: the chest in column 12, row 2 cannot be reached from the start under the "
                        "arcade rules (1 chest out of reach)"),
        std::string::npos)
        << run.Output;
    // A refused level must leave no output file behind.
    EXPECT_FALSE(std::filesystem::exists("high.txtx"));
    // The walk takes the same level, and a ladder up to the ledge makes it an arcade level.
    EXPECT_EQ(RunGenerator("--level high.txt walk.txtx").Status, 0);
    std::string climbed = grid;
    // A row takes 33 characters with its line end, so offset 13 is column 14, just right of the
    // ledge. The ladder's top cell is level with the bricks, so a hero standing on it is in row 2
    // and can walk left to the chest.
    for (int row = 3; row <= 21; ++row)
        climbed[size_t((row - 1) * 33 + 13)] = 'H';
    testing_support::WriteFile("climbed.txt", legend + climbed);
    run = RunGenerator("--level --arcade climbed.txt climbed.txtx");
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_TRUE(std::filesystem::exists("climbed.txtx"));
    // An arcade level needs a chest to be finished by.
    std::string empty = grid;
    // Both chests go, so no chest is out of reach and the refusal has to come from the separate
    // rule that there must be one.
    for (char& c : empty)
        if (c == '$') c = '.';
    testing_support::WriteFile("empty.txt", legend + empty);
    run = RunGenerator("--level --arcade empty.txt empty.txtx");
    EXPECT_NE(run.Status, 0);
    EXPECT_NE(run.Output.find("an arcade level needs a chest"), std::string::npos) << run.Output;
}
