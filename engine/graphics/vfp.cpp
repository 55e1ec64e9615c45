// Shaders: GLSL programs built from "[VP" and "[FP" sections, through the shader-object
// entry points of the extension table.
#include "vfp.h"

#include "eng.h"

TVFP::~TVFP() {
    if (Reg.VFP == this) Reg.VFP = nullptr;
}
void TVFP::Print(const std::string& Text) { LogLine("Shader  : ", Text); }

// Filled in by the work on this subsystem; every operation is a no-op that reports failure.
void TVFP::Reset() { }
bool TVFP::AddFromFile(const char*, const char*) { return false; }
bool TVFP::AddFromMemory(const void*, int32_t, const char*) { return false; }
int32_t TVFP::Compile() { return -1; }
void TVFP::Free(int32_t) { }
int32_t TVFP::GetAttrib(int32_t, const char*) { return -1; }
int32_t TVFP::GetUniform(int32_t, const char*) { return -1; }
void TVFP::Attrib1f(int32_t, float) { }
void TVFP::Attrib2f(int32_t, float, float) { }
void TVFP::Attrib3f(int32_t, float, float, float) { }
void TVFP::Uniform1f(int32_t, float) { }
void TVFP::Uniform2f(int32_t, float, float) { }
void TVFP::Uniform3f(int32_t, float, float, float) { }
void TVFP::Uniform1i(int32_t, int32_t) { }
void TVFP::Enable(int32_t) { }
void TVFP::Disable() { }
