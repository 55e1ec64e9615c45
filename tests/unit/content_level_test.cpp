// The levels: the converter's refusals of malformed texts (each naming the line), the byte layout
// of its output, and the two generated levels as the game loads them: every kind of cell in the
// menu's scene, and a first level whose every chest the hero reaches under the game's movement
// rules, checked both on the grid and by playing it with the arrow keys through HeroUpdate.
#include <gtest/gtest.h>

#if __has_include("vx_3d.h")

#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "content_support.h"
#include "platform/inp.h"
#include "vx_3d.h"
#include "vx_game.h"
#include "vx_var.h"

using namespace content_support;

namespace {

const char* const Legend =
    "; a test level\nlegend\n.  empty\n#  brick\n=  clay\nH  ladder\n~  rope\n@  start\n$  chest\n";

// A valid text: brick in the top left corner, the start at column 7 of row 20, a chest beside it.
std::vector<std::string> GridLines() {
    std::vector<std::string> rows(22, std::string(32, '.'));
    rows[0][0] = '#';
    rows[19][6] = '@';
    rows[19][7] = '$';
    rows[20] = std::string(32, '=');
    return rows;
}

std::string Text(const std::vector<std::string>& rows) {
    std::string text = std::string(Legend) + "grid\n";
    for (const std::string& r : rows)
        text += r + "\n";
    return text;
}

constexpr int FirstGridLine = 11; // the line after "grid" in Text()

struct TRefusal {
    const char* Name;
    std::string Text;
    int Line;           ///< the line the message names
    const char* Phrase; ///< and what it says
};

std::vector<TRefusal> Refusals() {
    std::vector<TRefusal> cases;
    auto with = [](auto change) {
        auto rows = GridLines();
        change(rows);
        return Text(rows);
    };
    cases.push_back(
        {"short line", with([](auto& r) { r[4].pop_back(); }), FirstGridLine + 4, "31 characters"});
    cases.push_back({"long line", with([](auto& r) { r[9] += "."; }), FirstGridLine + 9, "33 characters"});
    cases.push_back({"unknown character", with([](auto& r) { r[12][30] = 'Z'; }), FirstGridLine + 12,
                     "unknown character 'Z' in column 31"});
    cases.push_back(
        {"too few lines", with([](auto& r) { r.pop_back(); }), FirstGridLine + 20, "21 lines, expected 22"});
    cases.push_back({"too many lines", with([](auto& r) { r.push_back(std::string(32, '.')); }),
                     FirstGridLine + 22, "after the grid"});
    cases.push_back(
        {"two starts", with([](auto& r) { r[21][3] = '@'; }), FirstGridLine + 21, "a second start cell"});
    cases.push_back({"bad legend", std::string(Legend) + "*  lava\ngrid\n", 10, "legend line"});
    return cases;
}

} // namespace

TEST(ContentLevelTextTest, ConvertsRowByRowIntoTheCellBytes) {
    SKIP_WITHOUT_CONTENT();
    testing_support::TempDir dir;
    testing_support::WriteFile("good.txt", Text(GridLines()));
    TRun run = RunGenerator("--level good.txt good.txtx");
    ASSERT_EQ(run.Status, 0) << run.Output;
    std::string bytes = testing_support::ReadFile("good.txtx");
    ASSERT_EQ(bytes.size(), 704u);
    auto cell = [&](int x, int y) { return int(uint8_t(bytes[size_t((y - 1) * 32 + (x - 1))])); };
    EXPECT_EQ(cell(1, 1), 1);
    EXPECT_EQ(cell(7, 20), 5);
    EXPECT_EQ(cell(8, 20), 9);
    EXPECT_EQ(cell(32, 21), 2);
    EXPECT_EQ(cell(32, 22), 0);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\0'), 704 - 1 - 1 - 1 - 32);
}

TEST(ContentLevelTextTest, RefusesMalformedTextsNamingTheLine) {
    SKIP_WITHOUT_CONTENT();
    testing_support::TempDir dir;
    for (const TRefusal& c : Refusals()) {
        testing_support::WriteFile("bad.txt", c.Text);
        std::filesystem::remove("bad.txtx");
        TRun run = RunGenerator("--level bad.txt bad.txtx");
        EXPECT_NE(run.Status, 0) << c.Name;
        EXPECT_NE(run.Output.find("bad.txt:" + std::to_string(c.Line) + ": "), std::string::npos)
            << c.Name << ": " << run.Output;
        EXPECT_NE(run.Output.find(c.Phrase), std::string::npos) << c.Name << ": " << run.Output;
        EXPECT_FALSE(std::filesystem::exists("bad.txtx")) << c.Name;
    }
}

namespace {

class ContentLevelTest : public ContentEngineTest {
protected:
    void SetUp() override {
        ContentEngineTest::SetUp();
        if (IsSkipped()) return;
        auto* inp = static_cast<TInp*>(Inp.Get());
        ASSERT_TRUE(inp->KeyboardStartup());
        ResetGameVariables();
        std::fill(std::begin(LevelCells), std::end(LevelCells), 0);
    }
    void Load(const char* name) {
        LoadLevel(name);
        Cells.clear();
        for (int y = 1; y <= 22; ++y)
            for (int x = 1; x <= 32; ++x)
                Cells[LevelCell(x, y)].push_back({x, y});
    }
    static bool Solid(uint8_t code) { return code == CellBrick || code == CellClay; }

    /// Rows the hero reaches from Row: along a row anywhere; up from a ladder cell to the row
    /// above it (out over the top of the ladder included); down onto a ladder cell below.
    static std::map<int, std::pair<int, int>> ReachableRows(int row) {
        std::map<int, std::pair<int, int>> from{{row, {0, 0}}}; // row -> (previous row, ladder column)
        std::deque<int> queue{row};
        while (!queue.empty()) {
            int r = queue.front();
            queue.pop_front();
            for (int x = 1; x <= 32; ++x) {
                if (LevelCell(x, r) == CellLadder && r > 1 && !from.count(r - 1)) {
                    from[r - 1] = {r, x};
                    queue.push_back(r - 1);
                }
                if (LevelCell(x, r + 1) == CellLadder && !from.count(r + 1)) {
                    from[r + 1] = {r, x};
                    queue.push_back(r + 1);
                }
            }
        }
        return from;
    }

    std::map<uint8_t, std::vector<std::pair<int, int>>> Cells;
};

// Presses Key for updates until Done or a limit; false if the limit came first.
// Nothing is pressed when Done holds already: a press no update reads would be read by the next.
template <typename TDone> bool Hold(uint8_t key, TDone done, os::HeadlessPlatform& platform) {
    if (done()) return true;
    platform.PostKeysHeld({key});
    platform.DispatchAll();
    for (int i = 0; i < 1000 && !done(); ++i)
        HeroUpdate();
    platform.PostKeysHeld({});
    platform.DispatchAll();
    return done();
}

} // namespace

TEST_F(ContentLevelTest, TheMenuSceneHoldsEveryKindOfCell) {
    Load("Data\\Levels\\l0");
    for (uint8_t code : {CellEmpty, CellBrick, CellClay, CellLadder, CellRope, CellStart, CellChest})
        EXPECT_FALSE(Cells[code].empty()) << "code " << int(code);
    EXPECT_EQ(Cells[CellStart].size(), 1u);
}

TEST_F(ContentLevelTest, ChestsRestOnBlocksInBothLevels) {
    for (const char* level : {"Data\\Levels\\l0", "Data\\Levels\\l1"}) {
        Load(level);
        for (auto [x, y] : Cells[CellChest])
            EXPECT_TRUE(Solid(LevelCell(x, y + 1))) << level << " " << x << "," << y;
    }
}

TEST_F(ContentLevelTest, TheFirstLevelHasOneStartSixChestsAndBothKindsOfFloor) {
    Load("Data\\Levels\\l1");
    ASSERT_EQ(Cells[CellStart].size(), 1u);
    EXPECT_EQ(HeroX, float(Cells[CellStart][0].first));
    EXPECT_EQ(HeroY, float(Cells[CellStart][0].second));
    EXPECT_GE(Cells[CellChest].size(), 6u);
    EXPECT_GE(Cells[CellBrick].size(), 32u);
    EXPECT_GE(Cells[CellClay].size(), 32u);
    EXPECT_FALSE(Cells[CellRope].empty());
    EXPECT_TRUE(Solid(LevelCell(int(HeroX), int(HeroY) + 1))) << "the hero starts standing on a floor";
}

TEST_F(ContentLevelTest, EveryRowWithAChestIsReachableFromTheStart) {
    Load("Data\\Levels\\l1");
    auto reachable = ReachableRows(int(HeroY));
    std::vector<int> chestRows;
    for (auto [x, y] : Cells[CellChest])
        chestRows.push_back(y);
    std::sort(chestRows.begin(), chestRows.end());
    chestRows.erase(std::unique(chestRows.begin(), chestRows.end()), chestRows.end());
    EXPECT_GE(chestRows.size(), 5u) << "chests on several floors";
    for (int row : chestRows)
        EXPECT_TRUE(reachable.count(row)) << "row " << row;
}

TEST_F(ContentLevelTest, TheHeroWalksAndClimbsToEveryChestWithTheArrowKeys) {
    LevelSwitchPending = true; // as the menu's "new" leaves it
    HeroUpdate();
    ASSERT_TRUE(HeroVisible);
    Load("Data\\Levels\\l1");
    auto column = [] { return RoundCell(HeroX); };
    auto row = [] { return RoundCell(HeroY); };
    auto walkTo = [&](int x) {
        return Hold(
            x < column() ? KEY_LEFT : KEY_RIGHT, [&] { return column() == x; }, *Platform);
    };
    for (auto [chestX, chestY] : Cells[CellChest]) {
        // The rows from the hero's to the chest's, then each step of that way in turn.
        auto from = ReachableRows(row());
        ASSERT_TRUE(from.count(chestY)) << "chest at " << chestX << "," << chestY;
        std::vector<std::pair<int, int>> steps; // (row to reach, ladder column)
        for (int r = chestY; r != row(); r = from[r].first)
            steps.insert(steps.begin(), {r, from[r].second});
        for (const auto& step : steps) {
            // Named copies, not a structured binding: a lambda below captures the row.
            const int target = step.first;
            const int ladder = step.second;
            ASSERT_TRUE(walkTo(ladder)) << "to the ladder in column " << ladder;
            uint8_t key = target < row() ? KEY_UP : KEY_DOWN;
            ASSERT_TRUE(Hold(
                key, [&] { return row() == target; }, *Platform))
                << "from row " << row() << " to row " << target << " by column " << ladder;
        }
        ASSERT_TRUE(walkTo(chestX));
        EXPECT_EQ(row(), chestY) << "at the chest in column " << chestX;
    }
}

#endif

// What the game accepts but an author should hear of: the level is converted, with a warning.
TEST(ContentLevelTextTest, WarnsOfNoStartCellAndOfALadderInRowOne) {
    SKIP_WITHOUT_CONTENT();
    testing_support::TempDir dir;
    struct Case {
        const char* Name;
        void (*Change)(std::vector<std::string>&);
        std::vector<std::string> Warnings; ///< the line each names and what it says
    };
    const Case cases[] = {
        {"clean", [](auto&) {}, {}},
        {"no start",
         [](auto& r) { r[19][6] = '.'; },
         {"warn.txt:" + std::to_string(FirstGridLine - 1) + ": the grid has no start cell"}},
        {"ladder in row 1",
         [](auto& r) { r[0][4] = 'H'; },
         {"warn.txt:" + std::to_string(FirstGridLine) + ": a ladder in row 1 (column 5)"}},
        {"ladder in row 2 only", [](auto& r) { r[1][4] = 'H'; }, {}},
    };
    for (const Case& c : cases) {
        auto rows = GridLines();
        c.Change(rows);
        testing_support::WriteFile("warn.txt", Text(rows));
        std::filesystem::remove("warn.txtx");
        TRun run = RunGenerator("--level warn.txt warn.txtx");
        EXPECT_EQ(run.Status, 0) << c.Name << ": " << run.Output;
        EXPECT_EQ(testing_support::ReadFile("warn.txtx").size(), 704u) << c.Name;
        const size_t count = size_t(std::count(run.Output.begin(), run.Output.end(), '\n'));
        EXPECT_EQ(count, c.Warnings.size()) << c.Name << ": " << run.Output;
        for (const std::string& w : c.Warnings)
            EXPECT_NE(run.Output.find("warning: " + w), std::string::npos) << c.Name << ": " << run.Output;
    }
}
