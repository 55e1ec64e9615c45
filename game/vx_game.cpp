// Hero control, by the arrow keys or a gamepad's d-pad and left stick, under the walk or the arcade
// rules (vx_rules), and the arcade game's chests, levels, time and best times. Under the walk: Steps of 0.1 cell are computed in
// double and stored as float; the bounds compare the stored values. Climbing needs a ladder in the hero's own
// rounded cell, descending one in the cell below; at the top of a ladder the hero climbs on until it stands
// on the row above.
#include "vx_game.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include <orvex/orvex.h>

#include "vx_3d.h"
#include "vx_gui.h"
#include "vx_menu.h"
#include "vx_pad.h"
#include "vx_var.h"

namespace {
constexpr double HeroStep = 0.1;
/// The float steps of 0.1 drift a little, and a step may overshoot a bound by one.
constexpr double ReachSlack = 0.15;
} // namespace

TArcadePlay Arcade;
int32_t PlayRules = RulesWalk;
TBestTimes BestTimes;

namespace {

/// Updates the message over the play stays (2.5 s).
constexpr int32_t BannerUpdates = 125;
constexpr int32_t UpdateMs = 20;

void Print(const std::string& Text) { Log->Print(("Game    : " + Text).c_str()); }

std::string ArcadeLevelName(int32_t Level) { return "Data\\Levels\\a" + std::to_string(Level); }

void ShowHero() {
    HeroX = static_cast<float>(Arcade.Hero.X / 10.0);
    HeroY = static_cast<float>(Arcade.Hero.Y / 10.0);
}

// The last chest of the level is taken: the time is kept (a best time written), and the next
// level begins under the message, or after the last one the message leads to the menu.
void FinishLevel() {
    const int32_t ms = ArcadeMs(Arcade.Updates), level = Arcade.Level;
    int32_t& best = BestTimes.Ms[level];
    if (best == 0 || ms < best) {
        best = ms;
        WriteBestTimes(BestTimes);
    }
    Print("Arcade level " + std::to_string(level) + " finished in " + ArcadeTimeText(ms) + ", best time " +
          ArcadeTimeText(best));
    Arcade.FinishedMs = ms;
    Arcade.FinishedLevel = level;
    Arcade.Banner = BannerUpdates;
    if (level == ArcadeLevels) {
        Arcade.AllDone = true;
        Print("Every arcade level is finished");
    } else if (!ArcadeBegin(level + 1)) {
        Arcade.Banner = 0;
        RefuseLevelShown(level + 1, true);
    }
}

// After the last level's message: play ends and the menu comes back over the start-up level.
void EndArcade() {
    Arcade = TArcadePlay();
    NewClicked = PlayStarted = HeroVisible = LevelSwitchPending = false;
    LoadLevel("Data\\Levels\\l0");
    MenuShow();
}

void ArcadeUpdate(bool Controls) {
    if (Arcade.Banner > 0) {
        if (--Arcade.Banner == 0 && Arcade.AllDone) EndArcade();
        return;
    }
    // The menu called back and the windows stop the play and its clock.
    if (!Controls) return;
    TArcadeKeys keys;
    keys.Left = Inp->KeyDown(KEY_LEFT, false) || PadControls.Left;
    keys.Right = Inp->KeyDown(KEY_RIGHT, false) || PadControls.Right;
    keys.Up = Inp->KeyDown(KEY_UP, false) || PadControls.Up;
    keys.Down = Inp->KeyDown(KEY_DOWN, false) || PadControls.Down;
    ++Arcade.Updates;
    ArcadeStep(LevelCells, Arcade.Hero, keys);
    ShowHero();
    if (ArcadeTakeChest(LevelCells, Arcade.Hero)) {
        ++Arcade.Chests;
        Arcade.Collected.emplace_back(ArcadeColumn(Arcade.Hero), ArcadeRow(Arcade.Hero));
        PlayChest();
        Print("Chest taken in column " + std::to_string(Arcade.Collected.back().first) + ", row " +
              std::to_string(Arcade.Collected.back().second) + ": " + std::to_string(Arcade.Chests) + " of " +
              std::to_string(Arcade.Total));
    }
    if (Arcade.Chests >= Arcade.Total) FinishLevel();
}

} // namespace

int32_t ArcadeMs(int32_t Updates) { return Updates * UpdateMs; }

std::string ArcadeTimeText(int32_t Ms) {
    char text[32];
    std::snprintf(text, sizeof(text), "%d.%02d s", static_cast<int>(Ms / 1000),
                  static_cast<int>(Ms % 1000 / 10));
    return text;
}

void RefuseLevelShown(int32_t Level, bool ArcadeLevel) {
    NewClicked = PlayStarted = LevelSwitchPending = HeroVisible = false;
    // The menu goes at once, so that the rest of the press on "new" asks nothing again; closing
    // the window brings it back.
    MenuActive = MenuVisible = MenuHiding = false;
    MenuShowing = true;
    Arcade = TArcadePlay();
    const std::string text = std::string(ArcadeLevel ? "Arcade level " : "Level ") + std::to_string(Level) +
                             " is damaged: see XLOG.txt";
    ShowMessage(text.c_str());
}

bool ArcadeBegin(int32_t Level) {
    if (!LoadLevel(ArcadeLevelName(Level).c_str())) return false;
    const int32_t banner = Arcade.Banner, finishedMs = Arcade.FinishedMs,
                  finishedLevel = Arcade.FinishedLevel;
    Arcade = TArcadePlay();
    Arcade.Banner = banner, Arcade.FinishedMs = finishedMs, Arcade.FinishedLevel = finishedLevel;
    Arcade.Level = Level;
    Arcade.Start = Arcade.Hero = {RoundCell(HeroX) * 10, RoundCell(HeroY) * 10};
    Arcade.Total = ArcadeChestCount(LevelCells);
    Print("Arcade level " + std::to_string(Level) + " begins: " + std::to_string(Arcade.Total) + " chests");
    return true;
}

bool ArcadeResume(const TSavedGame& Saved, bool& LevelRefused) {
    uint8_t cells[sizeof(LevelCells)];
    std::memcpy(cells, LevelCells, sizeof(cells));
    const float heroX = HeroX, heroY = HeroY;
    const TArcadePlay before = Arcade;
    if (!ArcadeBegin(Saved.Level)) {
        LevelRefused = true;
        return false;
    }
    bool fits = true;
    for (const auto& [x, y] : Saved.Collected)
        fits = fits && ArcadeTakeChest(LevelCells, ArcadeAt(x, y));
    const TArcadeHero hero{int32_t(std::lround(Saved.HeroX * 10.0)),
                           int32_t(std::lround(Saved.HeroY * 10.0))};
    fits = fits && TArcadeReach(LevelCells, Arcade.Start).Reaches(hero);
    if (!fits) {
        std::memcpy(LevelCells, cells, sizeof(cells));
        HeroX = heroX, HeroY = heroY;
        Arcade = before;
        LogSavedGameDamaged();
        return false;
    }
    Arcade.Hero = hero;
    Arcade.Collected = Saved.Collected;
    Arcade.Chests = int32_t(Saved.Collected.size());
    Arcade.Updates = Saved.TimeMs / UpdateMs;
    ShowHero();
    return true;
}

TSavedGame ArcadeSavedGame() {
    TSavedGame g;
    g.Arcade = g.FlyViewSaved = true;
    g.Level = Arcade.Level;
    g.HeroX = HeroX;
    g.HeroY = HeroY;
    g.Collected = Arcade.Collected;
    g.TimeMs = ArcadeMs(Arcade.Updates);
    return g;
}

int32_t RoundCell(float V) { return static_cast<int32_t>(std::nearbyint(static_cast<double>(V))); }

void HeroUpdate() {
    // The gamepad's directions belong to the menu while it is up and taking them, and to a window.
    const bool pad = (!MenuActive || MenuHiding) && !GuiWindowOpen();
    // The press on "new" lasts several updates; an arcade level just begun, on which nothing has
    // happened yet, is not begun again for each of them.
    const bool justBegun = LevelSwitchPending && PlayRules == RulesArcade &&
                           GameSettings.Rules == RulesArcade && HeroVisible && Arcade.Level == 1 &&
                           Arcade.Updates == 0 && Arcade.Chests == 0 && Arcade.Banner == 0;
    if (justBegun) LevelSwitchPending = false;
    if (LevelSwitchPending) {
        LevelSwitchPending = false;
        PlayRules = GameSettings.Rules;
        if (PlayRules == RulesArcade ? !ArcadeBegin(1) : !LoadLevel("Data\\Levels\\l1")) {
            RefuseLevelShown(1, PlayRules == RulesArcade);
            return;
        }
        HeroVisible = true;
    }
    if (PlayRules == RulesArcade) {
        ArcadeUpdate(pad);
        return;
    }
    const bool left = Inp->KeyDown(KEY_LEFT, false) || (pad && PadControls.Left);
    if (left && HeroX > 1.0f) HeroX = static_cast<float>(HeroX - HeroStep);
    const bool right = Inp->KeyDown(KEY_RIGHT, false) || (pad && PadControls.Right);
    if (right && HeroX < 32.0f) HeroX = static_cast<float>(HeroX + HeroStep);
    if (Inp->KeyDown(KEY_UP, false) || (pad && PadControls.Up)) {
        const int32_t c = RoundCell(HeroX), r = RoundCell(HeroY);
        if (LevelCell(c, r) == CellLadder) {
            HeroY = static_cast<float>(HeroY - HeroStep);
        } else if (r >= 1 && LevelCell(c, r + 1) == CellLadder && HeroY > static_cast<float>(r)) {
            // Out over the top of the ladder: on up to the whole row, never past it, and only
            // onto a row of the grid (a ladder in row 1 ends at the field's top).
            const double next = HeroY - HeroStep;
            HeroY = next < r ? static_cast<float>(r) : static_cast<float>(next);
        }
    }
    if (Inp->KeyDown(KEY_DOWN, false) || (pad && PadControls.Down)) {
        const int32_t c = RoundCell(HeroX), r = RoundCell(HeroY);
        if (LevelCell(c, r + 1) == CellLadder) HeroY = static_cast<float>(HeroY + HeroStep);
    }
}

bool HeroCanReach(float StartY, float Y) {
    // The heights reached so far (Top the least), widened while some ladder touches them. A ladder
    // in rows First..Last of a column is climbed from any height whose row rounds to First - 1
    // .. Last; it takes the hero up onto row First - 1 (only to the upper half of row 1 when
    // First is 1: there is no row 0 to climb out onto) and down to where the row first rounds to
    // Last, half a row above it.
    double top = StartY, bottom = StartY;
    for (bool grew = true; grew;) {
        grew = false;
        for (int32_t c = 1; c <= LevelWidth; ++c)
            for (int32_t first = 1; first <= LevelHeight; ++first) {
                if (LevelCell(c, first) != CellLadder || LevelCell(c, first - 1) == CellLadder) continue;
                int32_t last = first;
                while (LevelCell(c, last + 1) == CellLadder)
                    ++last;
                if (bottom < first - 1.5 || top > last + 0.5) continue;
                const double up = first == 1 ? 0.5 : first - 1.0, down = last - 0.4;
                if (up < top) top = up, grew = true;
                if (down > bottom) bottom = down, grew = true;
            }
    }
    return Y >= top - ReachSlack && Y <= bottom + ReachSlack;
}
