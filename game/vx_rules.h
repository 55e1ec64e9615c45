// The arcade rules on the level grid, with no engine in them (the content tool checks levels
// with the same code): gravity, solid bricks and clay, ladders, ropes and chests, stepped once an
// update in whole tenths of a cell, so a position is exact and the same at any frame rate.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

/// 32 by 22 cells, row by row, as the level file holds them.
constexpr int32_t ArcadeCells = 32 * 22;

/// The hero under arcade rules, in tenths of a cell: X 10 is column 1, Y 10 row 1 (rows go down).
struct TArcadeHero {
    int32_t X = 10, Y = 10;

    bool operator==(const TArcadeHero&) const = default;
};

/// The directions held in one update.
struct TArcadeKeys {
    bool Left = false, Right = false, Up = false, Down = false;
};

/// Tenths of a cell an update: walking, climbing and hand over hand as the walk goes (5 cells a
/// second at 50 updates), falling twice that.
constexpr int32_t ArcadeStepTenths = 1;
constexpr int32_t ArcadeFallTenths = 2;

/// The cell the hero is in (the nearer one; a half rounds down the grid and to the right).
int32_t ArcadeColumn(const TArcadeHero& Hero);
int32_t ArcadeRow(const TArcadeHero& Hero);
/// The hero on the middle of cell (Column, Row).
TArcadeHero ArcadeAt(int32_t Column, int32_t Row);
/// Something holds the hero: the ground or a ladder's top under him, a ladder, or a rope in his
/// hands. A hero nothing holds falls and takes no keys.
bool ArcadeHeld(const uint8_t* Cells, const TArcadeHero& Hero);
/// One update: a hero nothing holds falls (to the next whole row at most, where a rope or the
/// ground may catch him); else a climb or a drop from a rope by Up or Down, or a step along the
/// row by Left or Right. Bricks, clay and the field's edges stop him.
void ArcadeStep(const uint8_t* Cells, TArcadeHero& Hero, TArcadeKeys Keys);
/// A chest in the hero's cell is taken: the cell becomes empty. True when there was one.
bool ArcadeTakeChest(uint8_t* Cells, const TArcadeHero& Hero);
/// The chests on the grid.
int32_t ArcadeChestCount(const uint8_t* Cells);

/// Every place arcade moves can take the hero from Start, by any keys in any order (chests do
/// not change the moves: taking one changes nothing that holds or stops him).
class TArcadeReach {
public:
    TArcadeReach(const uint8_t* Cells, TArcadeHero Start);
    /// The hero can get to exactly this place.
    bool Reaches(const TArcadeHero& Hero) const;
    /// The chest cells (column, row) that no place reached is in, top row first.
    std::vector<std::pair<int32_t, int32_t>> UnreachableChests() const;

private:
    std::vector<uint8_t> Seen, Cells;
};
