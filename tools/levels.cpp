// The level text format:
//   ; comment lines (and blank lines) anywhere outside the grid
//   legend            then one line per character: the character, blanks, a cell name
//   grid              then exactly 22 lines of exactly 32 characters from the legend
// Cell names: empty, brick, clay, ladder, rope, start, chest.
#include "levels.h"

#include "vx_rules.h"

#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

// Names match exactly, case included. The legend error in ParseLevel spells out the same seven
// names by hand, so a new cell kind has to be added in both places.
const std::map<std::string, uint8_t> CellNames = {
    {"empty", CellEmpty}, {"brick", CellBrick}, {"clay", CellClay},  {"ladder", CellLadder},
    {"rope", CellRope},   {"start", CellStart}, {"chest", CellChest}};

// Line numbers count from 1. Being noreturn, it lets the checks in ParseLevel use an iterator
// right after a failed test without an else branch.
[[noreturn]] void Fail(const std::string& name, size_t line, const std::string& what) {
    throw std::runtime_error(name + ":" + std::to_string(line) + ": " + what);
}

// Strips blanks and tabs only. A string of nothing else gives npos for b and returns empty before
// substr could throw on it.
std::string Trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

} // namespace

// Walks the lines once through the parts of TPart, which only move forward. Errors throw at the
// first one met; doubtful but usable levels add to Warnings and still return their cells.
TLevelCells ParseLevel(const std::string& Text, const std::string& Name, std::vector<std::string>& Warnings) {
    std::vector<std::string> lines;
    {
        std::istringstream in(Text);
        std::string line;
        while (std::getline(in, line)) {
            // Without this a file with CRLF endings would have 33 characters in each grid line and
            // be refused.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
    }
    enum class TPart { Preamble, Legend, Grid, After } part = TPart::Preamble;
    std::map<char, uint8_t> legend;
    TLevelCells cells{};
    int row = 0;
    // Zero means "not seen yet", which works because real line numbers start at 1.
    size_t gridLine = 0, startLine = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t number = i + 1;
        const std::string& line = lines[i];
        const std::string trimmed = Trimmed(line);
        // Grid lines are handled before the skipping of blanks and comments and are used
        // untrimmed, so a trailing blank counts as a character and an empty line is an error.
        if (part == TPart::Grid) {
            if (int(line.size()) != LevelColumns)
                Fail(Name, number,
                     "grid line has " + std::to_string(line.size()) + " characters, expected " +
                         std::to_string(LevelColumns));
            for (int x = 0; x < LevelColumns; ++x) {
                auto found = legend.find(line[size_t(x)]);
                if (found == legend.end())
                    Fail(Name, number,
                         std::string("unknown character '") + line[size_t(x)] + "' in column " +
                             std::to_string(x + 1) + " (not in the legend)");
                // Tests the cell code, not the character, so two legend characters that both mean
                // start still allow one start cell between them.
                if (found->second == CellStart) {
                    if (startLine)
                        Fail(Name, number,
                             "a second start cell (the first is on line " + std::to_string(startLine) + ")");
                    startLine = number;
                }
                if (found->second == CellLadder && row == 0)
                    Warnings.push_back(Name + ":" + std::to_string(number) + ": a ladder in row 1 (column " +
                                       std::to_string(x + 1) + ") leads up out of the playing field");
                // Cells lie row by row: row 2, x 5, both from 0, goes to 2 * 32 + 5 = 69.
                cells[size_t(row * LevelColumns + x)] = found->second;
            }
            if (++row == LevelRows) part = TPart::After;
            continue;
        }
        // A legend key can therefore be neither a blank nor ';', since such a line never gets as
        // far as the legend code.
        if (trimmed.empty() || trimmed[0] == ';') continue;
        if (part == TPart::After)
            Fail(Name, number, "text after the grid's " + std::to_string(LevelRows) + " lines");
        if (trimmed == "legend") {
            if (part != TPart::Preamble) Fail(Name, number, "a second legend");
            part = TPart::Legend;
            continue;
        }
        if (trimmed == "grid") {
            if (part != TPart::Legend) Fail(Name, number, "the grid comes before any legend");
            part = TPart::Grid;
            gridLine = number;
            continue;
        }
        if (part != TPart::Legend) Fail(Name, number, "expected \"legend\"");
        std::string entry = trimmed;
        char key = entry[0];
        // The entry is not empty here, so substr(1) cannot throw; a lone character gives an empty
        // name, which is refused below. "# brick" gives the key '#' and the name "brick".
        std::string cellName = Trimmed(entry.substr(1));
        auto code = CellNames.find(cellName);
        if (entry.size() < 2 || code == CellNames.end())
            Fail(Name, number,
                 "legend line should be a character and one of empty, brick, clay, ladder, rope, "
                 "start, chest");
        if (legend.count(key))
            Fail(Name, number, std::string("character '") + key + "' is in the legend twice");
        legend[key] = code->second;
    }
    if (part == TPart::Preamble || part == TPart::Legend) Fail(Name, lines.size(), "no grid");
    if (part == TPart::Grid)
        Fail(Name, lines.size(),
             "the grid has " + std::to_string(row) + " lines, expected " + std::to_string(LevelRows));
    // Only a warning here, while CheckArcadeLevel refuses the same level.
    if (!startLine)
        Warnings.push_back(Name + ":" + std::to_string(gridLine) +
                           ": the grid has no start cell; the hero stays where the level before left it");
    return cells;
}

void CheckArcadeLevel(const TLevelCells& Cells, const std::string& Name) {
    static_assert(ArcadeCells == LevelColumns * LevelRows);
    // Keeps the last start found; cells from ParseLevel hold at most one.
    int start = -1;
    for (int i = 0; i < LevelColumns * LevelRows; ++i)
        if (Cells[size_t(i)] == CellStart) start = i;
    if (start < 0) throw std::runtime_error(Name + ": an arcade level needs a start cell");
    if (ArcadeChestCount(Cells.data()) == 0)
        throw std::runtime_error(Name +
                                 ": an arcade level needs a chest: collecting the last one finishes it");
    // Turns the index into a column and row counted from 1: 69 gives column 69 % 32 + 1 = 6 and
    // row 69 / 32 + 1 = 3. The start check above must come first, as -1 would give no real cell.
    const TArcadeReach reach(Cells.data(), ArcadeAt(start % LevelColumns + 1, start / LevelColumns + 1));
    const auto missed = reach.UnreachableChests();
    if (!missed.empty())
        throw std::runtime_error(
            Name + ": the chest in column " + std::to_string(missed[0].first) + ", row " +
            std::to_string(missed[0].second) + " cannot be reached from the start under the arcade rules (" +
            std::to_string(missed.size()) + " chest" + (missed.size() == 1 ? "" : "s") + " out of reach)");
}
