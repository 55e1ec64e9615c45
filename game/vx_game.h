// Hero control: the switch to the first playable level and the arrow-key movement over the grid.
#pragma once

#include <cstdint>

/// Rounds to the nearest integer, ties to even (2.5 gives 2, 3.5 gives 4).
int32_t RoundCell(float V);
/// Once per update after "new": the level switch, then left, right, up and down.
void HeroUpdate();
/// Whether play on the loaded level can take the hero from the start row StartY to the height Y
/// (any column will do: walking is free): the heights its ladders reach from there, with a step's
/// slack either side.
bool HeroCanReach(float StartY, float Y);
