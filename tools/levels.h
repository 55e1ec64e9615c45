// Level texts to the game's level files: a legend of characters, then 22 lines of 32 cells,
// converted to 704 raw cell bytes (row 1 first, column 1 first within a row).
#pragma once

#include <array>
#include <cstdint>
#include <string>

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
/// wrong height, a character missing from the legend, or not exactly one start cell.
TLevelCells ParseLevel(const std::string& Text, const std::string& Name);
