// Level texts to the game's level files: a legend of characters, then 22 lines of 32 cells,
// converted to 704 raw cell bytes (row 1 first, column 1 first within a row).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int LevelColumns = 32, LevelRows = 22;
using TLevelCells = std::array<uint8_t, LevelColumns * LevelRows>;

/// The cell codes the game knows.
enum TCellCode : uint8_t {
    CellEmpty = 0,
    CellBrick = 1,
    CellClay = 2,
    CellLadder = 3,
    CellRope = 4,
    CellStart = 5,
    CellChest = 9
};

/// Parses a level text. Name is used in messages only. Throws std::runtime_error with a message
/// "Name:Line: what is wrong" for a malformed text: a grid line of the wrong width, a grid of the
/// wrong height, a character missing from the legend, or a second start cell. What the game
/// accepts but a level author should hear of goes to Warnings, in the same form: a level without
/// a start cell (the hero stays where the level before left it) and a ladder in row 1 (it leads
/// up out of the playing field).
TLevelCells ParseLevel(const std::string& Text, const std::string& Name, std::vector<std::string>& Warnings);
/// Checks a level played under the arcade rules, parsed by ParseLevel: it needs a start cell and
/// a chest, and every chest must be reachable from the start by the game's own arcade moves (a
/// search over them). Throws std::runtime_error "Name: what is wrong" naming the first chest that
/// cannot be reached.
void CheckArcadeLevel(const TLevelCells& Cells, const std::string& Name);
