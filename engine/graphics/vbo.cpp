// Vertex buffers: units of positions, normals, texture coordinates and indexes,
// in buffer objects when the driver has them, client arrays otherwise.
#include "vbo.h"

#include "eng.h"

TVBO::~TVBO() {
    if (Reg.VBO == this) Reg.VBO = nullptr;
}
void TVBO::Print(const std::string& Text) { LogLine("VBuffer : ", Text); }

// Filled in by the work on this subsystem; every operation is a no-op that reports failure.
void TVBO::Clear() { }
void TVBO::AddData(uint32_t, int32_t, const void*) { }
int32_t TVBO::Compile() { return -1; }
void TVBO::Free(int32_t) { }
void TVBO::SetOffset(int32_t, uint32_t, int32_t) { }
void TVBO::Render(int32_t, uint32_t, int32_t) { }
int32_t TVBO::LoadMesh(const char*) { return -1; }
