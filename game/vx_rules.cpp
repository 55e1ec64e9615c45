// The arcade rules. The hero's place is whole tenths of a cell, so every move is exact and a
// search over the moves (TArcadeReach) visits each place once. A fall stops at every whole row on
// its way, so that a rope or the ground there catches the hero; a hero who is off the middle of
// his column while falling or climbing is drawn back to it a tenth an update.
#include "vx_rules.h"

#include <cstddef>
#include <deque>
#include <utility>

namespace {

constexpr int32_t Width = 32, Height = 22;
constexpr uint8_t Brick = 1, Clay = 2, Ladder = 3, Rope = 4, Chest = 9;
/// Places a search keeps apart: X and Y from 0 to the far edge's tenths.
constexpr int32_t SpanX = (Width + 1) * 10 + 1, SpanY = (Height + 1) * 10 + 1;

/// Floor division by ten for the cell a tenth lies nearest.
int32_t Nearest(int32_t Tenths) {
    const int32_t t = Tenths + 5;
    return t >= 0 ? t / 10 : -((9 - t) / 10);
}

/// The field's edges hold and stop like bricks.
uint8_t CellAt(const uint8_t* Cells, int32_t X, int32_t Y) {
    if (X < 1 || X > Width || Y < 1 || Y > Height) return Brick;
    return Cells[(Y - 1) * Width + (X - 1)];
}

bool Solid(uint8_t Code) { return Code == Brick || Code == Clay; }

int32_t Toward(int32_t Value, int32_t Target) {
    return Value < Target ? Value + 1 : Value > Target ? Value - 1 : Value;
}

struct TPlace {
    int32_t Column, Row, OffX, OffY; ///< the cell, and the hero's tenths from its middle (-5..4)
    uint8_t Here, Below;
};

TPlace PlaceOf(const uint8_t* Cells, const TArcadeHero& Hero) {
    TPlace p;
    p.Column = Nearest(Hero.X);
    p.Row = Nearest(Hero.Y);
    p.OffX = Hero.X - p.Column * 10;
    p.OffY = Hero.Y - p.Row * 10;
    p.Here = CellAt(Cells, p.Column, p.Row);
    p.Below = CellAt(Cells, p.Column, p.Row + 1);
    return p;
}

bool Held(const TPlace& P) {
    // A ladder below holds a hero standing on its top or climbing out over it (his feet in it).
    return P.Here == Ladder || (P.Below == Ladder && P.OffY >= 0) || (P.Here == Rope && P.OffY == 0) ||
           (Solid(P.Below) && P.OffY >= 0);
}

} // namespace

int32_t ArcadeColumn(const TArcadeHero& Hero) { return Nearest(Hero.X); }
int32_t ArcadeRow(const TArcadeHero& Hero) { return Nearest(Hero.Y); }
TArcadeHero ArcadeAt(int32_t Column, int32_t Row) { return {Column * 10, Row * 10}; }

bool ArcadeHeld(const uint8_t* Cells, const TArcadeHero& Hero) { return Held(PlaceOf(Cells, Hero)); }

void ArcadeStep(const uint8_t* Cells, TArcadeHero& Hero, TArcadeKeys Keys) {
    const TPlace p = PlaceOf(Cells, Hero);
    const int32_t middleX = p.Column * 10, middleY = p.Row * 10;
    if (!Held(p)) {
        const int32_t nextRow = p.OffY < 0 ? middleY : middleY + 10;
        Hero.Y = Hero.Y + ArcadeFallTenths < nextRow ? Hero.Y + ArcadeFallTenths : nextRow;
        Hero.X = Toward(Hero.X, middleX);
        return;
    }
    if (Keys.Up && (p.Here == Ladder || (p.Below == Ladder && p.OffY > 0))) {
        // Up a ladder and out over its top, until the hero stands on it; not into a brick above.
        if (p.OffY > 0 || !Solid(CellAt(Cells, p.Column, p.Row - 1))) {
            Hero.Y -= ArcadeStepTenths;
            Hero.X = Toward(Hero.X, middleX);
            return;
        }
    }
    if (Keys.Down) {
        if (p.Here == Ladder || p.Below == Ladder) {
            if (p.OffY < 0 || !Solid(p.Below)) {
                Hero.Y += ArcadeStepTenths;
                Hero.X = Toward(Hero.X, middleX);
                return;
            }
        } else if (p.Here == Rope && p.OffY == 0 && !Solid(p.Below)) {
            // Letting go: the fall begins in this update, and the rope left behind no longer holds.
            Hero.Y += ArcadeFallTenths;
            return;
        }
    }
    const int32_t direction = (Keys.Right ? 1 : 0) - (Keys.Left ? 1 : 0);
    if (direction == 0) return;
    if (p.OffY != 0) {
        // Between two rows on a ladder: onto the row first, then along it.
        Hero.Y = Toward(Hero.Y, middleY);
        return;
    }
    const bool blocked = direction > 0 ? p.OffX >= 0 && Solid(CellAt(Cells, p.Column + 1, p.Row))
                                       : p.OffX <= 0 && Solid(CellAt(Cells, p.Column - 1, p.Row));
    if (!blocked) Hero.X += direction * ArcadeStepTenths;
}

bool ArcadeTakeChest(uint8_t* Cells, const TArcadeHero& Hero) {
    const int32_t x = ArcadeColumn(Hero), y = ArcadeRow(Hero);
    if (x < 1 || x > Width || y < 1 || y > Height || Cells[(y - 1) * Width + (x - 1)] != Chest) return false;
    Cells[(y - 1) * Width + (x - 1)] = 0;
    return true;
}

int32_t ArcadeChestCount(const uint8_t* Cells) {
    int32_t count = 0;
    for (int32_t i = 0; i < ArcadeCells; ++i)
        count += Cells[i] == Chest;
    return count;
}

TArcadeReach::TArcadeReach(const uint8_t* Cells_, TArcadeHero Start)
    : Seen(std::size_t(SpanX * SpanY), 0), Cells(Cells_, Cells_ + ArcadeCells) {
    auto index = [](const TArcadeHero& h) { return std::size_t(h.Y) * SpanX + std::size_t(h.X); };
    auto inside = [](const TArcadeHero& h) { return h.X >= 0 && h.X < SpanX && h.Y >= 0 && h.Y < SpanY; };
    if (!inside(Start)) return;
    std::deque<TArcadeHero> queue{Start};
    Seen[index(Start)] = 1;
    while (!queue.empty()) {
        const TArcadeHero from = queue.front();
        queue.pop_front();
        // Every combination of the four directions: the step gives some of them priority.
        for (int32_t keys = 0; keys < 16; ++keys) {
            TArcadeHero to = from;
            ArcadeStep(Cells.data(), to,
                       {(keys & 1) != 0, (keys & 2) != 0, (keys & 4) != 0, (keys & 8) != 0});
            if (!inside(to) || Seen[index(to)]) continue;
            Seen[index(to)] = 1;
            queue.push_back(to);
        }
    }
}

bool TArcadeReach::Reaches(const TArcadeHero& Hero) const {
    return Hero.X >= 0 && Hero.X < SpanX && Hero.Y >= 0 && Hero.Y < SpanY &&
           Seen[std::size_t(Hero.Y) * SpanX + std::size_t(Hero.X)] != 0;
}

std::vector<std::pair<int32_t, int32_t>> TArcadeReach::UnreachableChests() const {
    std::vector<bool> reached(ArcadeCells, false);
    for (int32_t y = 0; y < SpanY; ++y)
        for (int32_t x = 0; x < SpanX; ++x) {
            if (!Seen[std::size_t(y) * SpanX + std::size_t(x)]) continue;
            const int32_t c = Nearest(x), r = Nearest(y);
            if (c >= 1 && c <= Width && r >= 1 && r <= Height)
                reached[std::size_t((r - 1) * Width + c - 1)] = true;
        }
    std::vector<std::pair<int32_t, int32_t>> missed;
    for (int32_t i = 0; i < ArcadeCells; ++i)
        if (Cells[std::size_t(i)] == Chest && !reached[std::size_t(i)])
            missed.emplace_back(i % Width + 1, i / Width + 1);
    return missed;
}
