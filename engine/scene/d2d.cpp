// 2D drawing in window pixels and text in .fon bitmap fonts.
#include "d2d.h"

#include "eng.h"

TD2D::TD2D() { Print("Initial"); }
TD2D::~TD2D() {
    if (Reg.D2D == this) Reg.D2D = nullptr;
}
void TD2D::Print(const std::string& Text) { LogLine("Draw2D  : ", Text); }

// Filled in by the work on this subsystem; every operation is a no-op that reports failure.
void TD2D::Point(int32_t, int32_t, uint32_t, uint8_t) { }
void TD2D::Line(int32_t, int32_t, int32_t, int32_t, uint32_t, uint8_t, float, bool) { }
void TD2D::Quad(int32_t, int32_t, int32_t, int32_t, uint32_t, uint8_t, bool, bool) { }
void TD2D::GradientQuad(int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint8_t) { }
void TD2D::Circle(int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint8_t) { }
void TD2D::Reserved(int32_t, int32_t, uint32_t, uint8_t) { }
void TD2D::TranslucentQuad(int32_t, int32_t, int32_t, int32_t) { }
int32_t TD2D::FontLoad(const char*) { return -1; }
void TD2D::TextOut(int32_t, int32_t, int32_t, const char*, uint32_t, uint8_t, double, int32_t) { }
