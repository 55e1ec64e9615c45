// The mesh manager: .mxs meshes and .mxss scenes, drawn in immediate mode or through
// vertex-buffer units.
#include "ase.h"

#include "eng.h"

TASE::~TASE() {
    if (Reg.ASE == this) Reg.ASE = nullptr;
}
void TASE::Print(const std::string& Text) { LogLine("Scene   : ", Text); }

// Filled in by the work on this subsystem; every operation is a no-op that reports failure.
int32_t TASE::LoadScene(const char*) { return -1; }
void TASE::RenderScene(int32_t) { }
int32_t TASE::LoadMesh(const char*, bool) { return -1; }
void TASE::RenderMesh(int32_t, bool) { }
void TASE::Reserved() { }
