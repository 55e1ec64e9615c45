// Hero control: the switch to the first playable level and the arrow-key movement over the grid.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vx_rules.h"
#include "vx_save.h"

/// Rounds to the nearest integer, ties to even (2.5 gives 2, 3.5 gives 4).
int32_t RoundCell(float V);
/// Once per update after "new": the level switch, then left, right, up and down.
void HeroUpdate();
/// Whether play on the loaded level can take the hero from the start row StartY to the height Y
/// (any column will do: walking is free): the heights its ladders reach from there, with a step's
/// slack either side.
bool HeroCanReach(float StartY, float Y);

/// An arcade game in progress: the level, the hero in tenths of a cell, the chests and the time.
struct TArcadePlay {
    int32_t Level = 1; ///< "Data\Levels\a<Level>"
    TArcadeHero Hero;
    TArcadeHero Start;      ///< where the level puts the hero
    int32_t Chests = 0;     ///< taken on this level
    int32_t Total = 0;      ///< on this level when it began
    int32_t Updates = 0;    ///< played on this level (50 a second; not while the menu or a window is up)
    int32_t Banner = 0;     ///< updates left of the message over the play
    int32_t FinishedMs = 0; ///< the time of the level just finished, for the message
    int32_t FinishedLevel = 0;
    bool AllDone = false; ///< the last level is finished: after the message, the menu
    std::vector<std::pair<int32_t, int32_t>> Collected;
};
extern TArcadePlay Arcade;
/// The rules of the game in progress: the settings' at New, the saved game's at Load.
extern int32_t PlayRules;
/// The best times, read at start-up and written whenever one falls.
extern TBestTimes BestTimes;

/// The milliseconds of a number of updates.
int32_t ArcadeMs(int32_t Updates);
/// Begins arcade level Level afresh: false when its file is refused (logged).
bool ArcadeBegin(int32_t Level);
/// Goes on with a saved arcade game: its level with the chests taken removed, the hero and the
/// time. False, the grid and the play as they were, when the level is refused (LevelRefused) or
/// the save does not fit it (a chest taken that the level does not hold, a hero where its moves
/// cannot take him: logged as damaged).
bool ArcadeResume(const TSavedGame& Saved, bool& LevelRefused);
/// The saved game of the arcade play in progress.
TSavedGame ArcadeSavedGame();
/// The text of a time: "12.34 s".
std::string ArcadeTimeText(int32_t Ms);
/// A level that cannot be loaded for New or Load: play does not begin, and a window says so.
void RefuseLevelShown(int32_t Level, bool ArcadeLevel);
