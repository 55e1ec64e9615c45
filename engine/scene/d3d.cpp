// The fly camera and the sky box.
#include "d3d.h"

#include "eng.h"

TD3D::TD3D() { Print("Initial"); }
TD3D::~TD3D() {
    if (Reg.D3D == this) Reg.D3D = nullptr;
}
void TD3D::Print(const std::string& Text) { LogLine("Draw3D  : ", Text); }

// Filled in by the work on this subsystem; every operation is a no-op that reports failure.
void TD3D::FlyCamera() { }
void TD3D::SkyLoad(const char*) { }
void TD3D::SkyRender() { }
void TD3D::Box(float, float, float, float, float, float) { }
