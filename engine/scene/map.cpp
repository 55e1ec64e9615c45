// Heightmap terrain.
#include "map.h"

#include "eng.h"

TMAP::TMAP() { Print("Initial"); }
TMAP::~TMAP() {
    if (Reg.MAP == this) Reg.MAP = nullptr;
}
void TMAP::Print(const std::string& Text) { LogLine("MAP     : ", Text); }

// Filled in by the work on this subsystem; every operation is a no-op that reports failure.
void TMAP::Draw() { }
bool TMAP::Load(const char*) { return false; }
