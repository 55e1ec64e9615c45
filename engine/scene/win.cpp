// GUI windows: a skinned window with buttons, texts, panels, check and radio boxes.
#include "win.h"

#include "eng.h"

TGuiWin::~TGuiWin() {
    if (Reg.GuiWin == this) Reg.GuiWin = nullptr;
}

// Filled in by the work on this subsystem; every operation is a no-op that reports failure.
void TGuiWin::Init(const char*, int32_t, int32_t, int32_t, int32_t) { }
void TGuiWin::AddButton(int32_t, int32_t, int32_t, int32_t, const char*) { }
void TGuiWin::AddText(int32_t, int32_t, const char*) { }
void TGuiWin::AddPanel(int32_t, int32_t, int32_t, int32_t) { }
void TGuiWin::AddCheck(int32_t, int32_t, bool) { }
void TGuiWin::AddRadio(int32_t, int32_t, int32_t, bool) { }
void TGuiWin::Draw() { }
void TGuiWin::LoadFont() { }
void TGuiWin::DrawCursor() { }
void TGuiWin::MouseUp(int32_t, int32_t) { }
