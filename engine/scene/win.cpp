// GUI windows in immediate mode from a 256 by 256 skin atlas, text from 256 display lists over a
// 16 by 16 glyph grid. Everything is laid out with y growing downward from the window's top edge,
// as in the 2D projection IOGL::Set2D makes; every atlas region is drawn upright.
#include "scene/win.h"

#include "orvex/gl.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/eng.h"
#include "core/utf8.h"
#include "orvex/text.h"
#include "scene/d2d.h"
#include "platform/inp.h"
#include "os/os.h"
#include "orvex/gui.h"
#include "orvex/sys_main.h"
#include "graphics/tex.h"

namespace {

constexpr float Texel = 1.0f / 256.0f;
// Each layer (frame, panels, then buttons and boxes) is drawn 0.02 deeper than the one before and
// over it: the window leaves depth testing as the caller has it, and is meant to be drawn without.
constexpr float LayerStep = -0.02f;
// Text sits just in front of the buttons; a larger step would put it outside the z range -1..1 of
// the 2D projection when the window is at its usual depth 1.
constexpr float TextDepth = 0.01f;
constexpr int32_t TitleHeight = 25;
constexpr int32_t Border = 3;
constexpr int32_t BoxSize = 16;
constexpr int32_t CursorSize = 32;
// The box cells' top rows in the atlas: 32 by 32 each, unchecked at s 144, checked at s 176, in
// the free rows between the cursor and the panel, so that no two regions share a texel.
constexpr float CheckCellTop = 64;
constexpr float RadioCellTop = 96;

/// Glyph C of the window's font with its left edge at Pen: the 16 by 16 cell at column C mod 16,
/// row C div 16 counted from the top of the font image, centred on its width (Widths[C]).
void GlyphQuad(const uint8_t* Widths, int32_t C, float Pen) {
    const double w = Widths[C];
    const double u = (C % 16) / 16.0, v = (C / 16) / 16.0, d = (16 - w) / 2 / 256;
    const float s1 = static_cast<float>(u + d), s2 = static_cast<float>(u + d + w / 256 + 1.0 / 512);
    const float t1 = static_cast<float>(v), t2 = static_cast<float>(v + 0.0625);
    const float right = static_cast<float>(w);
    glTexCoord2f(s1, t1);
    glVertex2f(Pen, 0);
    glTexCoord2f(s1, t2);
    glVertex2f(Pen, 16);
    glTexCoord2f(s2, t2);
    glVertex2f(Pen + right, 16);
    glTexCoord2f(s2, t1);
    glVertex2f(Pen + right, 0);
}

/// One atlas rectangle (in texels) onto one window rectangle. With y growing downward the corners
/// go counter-clockwise on the screen, so the quad faces the viewer and survives back-face culling.
void Region(float X1, float Y1, float X2, float Y2, float S1, float T1, float S2, float T2) {
    glTexCoord2f(S1 * Texel, T1 * Texel);
    glVertex2f(X1, Y1);
    glTexCoord2f(S1 * Texel, T2 * Texel);
    glVertex2f(X1, Y2);
    glTexCoord2f(S2 * Texel, T2 * Texel);
    glVertex2f(X2, Y2);
    glTexCoord2f(S2 * Texel, T1 * Texel);
    glVertex2f(X2, Y1);
}

// Positions and sizes are the caller's integers: sums are taken in 64 bits so that no value a
// caller passes can overflow, and results are brought back into 32 bits.
bool Inside(int64_t PX, int64_t PY, int64_t X1, int64_t Y1, int64_t X2, int64_t Y2) {
    return PX >= X1 && PX < X2 && PY >= Y1 && PY < Y2;
}

int32_t Saturate(int64_t Value) {
    return static_cast<int32_t>(std::clamp<int64_t>(Value, INT32_MIN, INT32_MAX));
}

} // namespace

TGuiWin::~TGuiWin() {
    if (FirstList) glDeleteLists(FirstList, 256);
    if (Reg.Tex) {
        if (SkinTex) Reg.Tex->UnloadUnguarded(SkinTex);
        if (FontTex) Reg.Tex->UnloadUnguarded(FontTex);
    }
    if (Reg.GuiWin == this) Reg.GuiWin = nullptr;
}

void TGuiWin::Init(const char* SkinFile, int32_t WinX, int32_t WinY, int32_t WinWidth, int32_t WinHeight) {
    if (!Ready("IGuiWin::Init")) return;
    if (Reg.Tex) {
        Reg.Tex->SetColorKey(0xFF00FF);
        // A second Init replaces the skin; the first one's reference goes back.
        if (SkinTex) Reg.Tex->Unload(SkinTex);
        SkinTex = Reg.Tex->LoadFromFile(SkinFile, false, false, 0);
    }
    X = WinX;
    Y = WinY;
    Width = WinWidth;
    Height = WinHeight;
    Z = 1.0f;
    Alpha = 1.0f;
    Visible = true;
}

void TGuiWin::AddButton(int32_t BX, int32_t BY, int32_t BWidth, int32_t BHeight, const char* Caption) {
    TButton button;
    button.X = BX;
    button.Y = BY;
    button.Width = BWidth;
    button.Height = BHeight;
    button.Caption = Caption ? Caption : "";
    button.Index = static_cast<int32_t>(Buttons.size());
    Buttons.push_back(std::move(button));
}

void TGuiWin::AddText(int32_t TX, int32_t TY, const char* Text) {
    Texts.push_back({TX, TY, Text ? Text : ""});
}

void TGuiWin::AddPanel(int32_t PX, int32_t PY, int32_t PWidth, int32_t PHeight) {
    // The lower bounds compare with the window's own position while the panel is placed in the
    // client area: these are the placement rules as they have always worked.
    const int64_t winW = Width, winH = Height;
    int64_t w = PWidth, h = PHeight;
    if (w > winW - 3) w = winW - 6;
    if (h > winH - 25) h = winH - 28;
    TGuiPanel panel;
    panel.X = PX < X ? 0 : PX;
    if (PX > winW - 3 - w) panel.X = Saturate(winW - 3 - w - 3);
    panel.Y = PY < Y ? 0 : PY;
    if (PY > winH - 25 - h) panel.Y = Saturate(winH - 25 - h - 3);
    panel.Width = Saturate(w);
    panel.Height = Saturate(h);
    panel.Visible = true;
    Panels.push_back(panel);
}

void TGuiWin::AddCheck(int32_t CX, int32_t CY, bool Checked) { Checks.push_back({CX, CY, true, Checked}); }

void TGuiWin::AddRadio(int32_t RX, int32_t RY, int32_t Group, bool Checked) {
    Radios.push_back({RX, RY, true, Checked, Group});
}

// ---- Pointer ----------------------------------------------------------------------------------

TGuiHit TGuiWin::HitTest(int32_t PX, int32_t PY) const {
    if (!Visible) return {};
    const int64_t x = int64_t{PX} - X, y = int64_t{PY} - Y;
    for (size_t i = Radios.size(); i-- > 0;) {
        const TGuiRadio& r = Radios[i];
        if (r.Visible && Inside(x, y, r.X, r.Y, int64_t{r.X} + BoxSize, int64_t{r.Y} + BoxSize))
            return {TGuiHit::Radio, static_cast<int32_t>(i)};
    }
    for (size_t i = Checks.size(); i-- > 0;) {
        const TGuiCheck& c = Checks[i];
        if (c.Visible && Inside(x, y, c.X, c.Y, int64_t{c.X} + BoxSize, int64_t{c.Y} + BoxSize))
            return {TGuiHit::Check, static_cast<int32_t>(i)};
    }
    for (size_t i = Buttons.size(); i-- > 0;) {
        const TButton& b = Buttons[i];
        if (Inside(x, y, b.X, b.Y, int64_t{b.X} + b.Width, int64_t{b.Y} + b.Height))
            return {TGuiHit::Button, static_cast<int32_t>(i)};
    }
    if (Inside(x, y, int64_t{Width} - 27, 4, int64_t{Width} - 9, 22)) return {TGuiHit::Close, -1};
    return {};
}

void TGuiWin::TrackMouse(int32_t MouseX, int32_t MouseY, bool LeftDown) {
    CursorX = MouseX;
    CursorY = MouseY;
    if (LeftDown && !LeftWasDown) {
        if (PressHit.Kind == TGuiHit::Button) Buttons[static_cast<size_t>(PressHit.Index)].Pressed = false;
        PressHit = HitTest(MouseX, MouseY);
        PressSeen = true;
    }
    LeftWasDown = LeftDown;
    if (PressHit.Kind != TGuiHit::Button) return;
    // Released but not yet reported through MouseUp: the record stays for it, the button rises.
    const TGuiHit hit = HitTest(MouseX, MouseY);
    Buttons[static_cast<size_t>(PressHit.Index)].Pressed =
        LeftDown && hit.Kind == TGuiHit::Button && hit.Index == PressHit.Index;
}

void TGuiWin::PollMouse() {
    if (!Reg.Inp) return;
    TMouseState state{};
    Reg.Inp->MouseState(state);
    TrackMouse(state.X, state.Y, state.Button == 1);
}

void TGuiWin::MouseUp(int32_t PX, int32_t PY) {
    const TGuiHit press = PressHit;
    const bool seen = PressSeen;
    PressHit = {};
    PressSeen = false;
    // A click quicker than a frame still reads as held at the next reading, after this release:
    // that reading must not start a press of its own.
    LeftWasDown = true;
    if (press.Kind == TGuiHit::Button) Buttons[static_cast<size_t>(press.Index)].Pressed = false;

    const TGuiHit hit = HitTest(PX, PY);
    // A press that began on something else and was dragged here clicks nothing. A release whose
    // press no reading saw (a click quicker than a frame) counts where it lands.
    if (seen && (press.Kind != hit.Kind || press.Index != hit.Index)) return;
    switch (hit.Kind) {
    case TGuiHit::Button: {
        TButton& button = Buttons[static_cast<size_t>(hit.Index)];
        const auto onClick = button.OnClick; // the handler may replace itself
        if (onClick) onClick(button);
        button.Pressed = false;
        break;
    }
    case TGuiHit::Check: {
        TGuiCheck& check = Checks[static_cast<size_t>(hit.Index)];
        check.Checked = !check.Checked;
        break;
    }
    case TGuiHit::Radio: SelectRadio(static_cast<size_t>(hit.Index)); break;
    case TGuiHit::Close: Visible = false; break;
    case TGuiHit::None: break;
    }
}

void TGuiWin::SelectRadio(size_t Index) {
    const int32_t group = Radios[Index].Group;
    for (size_t i = 0; i < Radios.size(); ++i)
        if (Radios[i].Group == group) Radios[i].Checked = i == Index;
}

// ---- Drawing ----------------------------------------------------------------------------------

void TGuiWin::BindSkin() {
    if (Reg.Tex) Reg.Tex->Enable(SkinTex, 0);
}

void TGuiWin::Draw() {
    if (!Ready("IGuiWin::Draw")) return;
    if (!Visible) return;
    PollMouse();
    glEnable(GL_TEXTURE_2D);
    BindSkin();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glColor4f(1, 1, 1, Alpha);
    glPushMatrix();
    glTranslatef(static_cast<float>(X), static_cast<float>(Y), Z);

    const float w = static_cast<float>(Width), h = static_cast<float>(Height);
    const float title = TitleHeight, border = Border;
    glBegin(GL_QUADS);
    Region(0, 0, 56, title, 1, 1, 57, 31);
    Region(56, 0, w - 56, title, 58, 1, 200, 31);
    Region(w - 56, 0, w, title, 200, 1, 255, 31);
    Region(0, title, border, h, 1, 33, 4, 255);
    Region(border, title, w - border, h - border, 6, 151, 104, 250);
    Region(w - border, title, w, h, 252, 33, 255, 255);
    Region(0, h - border, 56, h, 1, 252, 57, 255);
    Region(56, h - border, w - 56, h, 57, 252, 200, 255);
    Region(w - 56, h - border, w, h, 200, 252, 255, 255);
    Region(w - 27, 4, w - 9, 22, 78, 32, 99, 53);
    glEnd();

    glTranslatef(0, 0, LayerStep);
    for (const TGuiPanel& panel : Panels)
        DrawPanel(panel);
    glTranslatef(0, 0, LayerStep);
    for (const TButton& button : Buttons)
        DrawButton(button);
    for (const TGuiCheck& check : Checks)
        if (check.Visible)
            DrawBox(check.X, check.Y, check.Checked ? 176.0f : 144.0f, check.Checked ? 208.0f : 176.0f,
                    CheckCellTop);
    for (const TGuiRadio& radio : Radios)
        if (radio.Visible)
            DrawBox(radio.X, radio.Y, radio.Checked ? 176.0f : 144.0f, radio.Checked ? 208.0f : 176.0f,
                    RadioCellTop);
    for (const TText& text : Texts)
        if (text.Utf8)
            DrawTextUtf8(text.X, text.Y, text.Text);
        else
            DrawText(text.X, text.Y, text.Text);

    glPopMatrix();
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_BLEND);
}

void TGuiWin::DrawPanel(const TGuiPanel& Panel) {
    if (!Panel.Visible) return;
    glTranslatef(Border, TitleHeight, 0);
    const float x1 = static_cast<float>(Panel.X), y1 = static_cast<float>(Panel.Y);
    const float x2 = x1 + static_cast<float>(Panel.Width), y2 = y1 + static_cast<float>(Panel.Height);
    glBegin(GL_QUADS);
    Region(x1, y1, x1 + 8, y1 + 8, 107, 151, 115, 159);
    Region(x1 + 8, y1, x2 - 8, y1 + 8, 116, 151, 198, 159);
    Region(x2 - 8, y1, x2, y1 + 8, 198, 151, 206, 159);
    Region(x1, y1 + 8, x1 + 8, y2 - 8, 107, 159, 115, 243);
    Region(x1 + 8, y1 + 8, x2 - 8, y2 - 8, 115, 159, 198, 243);
    Region(x2 - 8, y1 + 8, x2, y2 - 8, 198, 159, 206, 243);
    Region(x1, y2 - 8, x1 + 8, y2, 107, 243, 115, 251);
    Region(x1 + 8, y2 - 8, x2 - 8, y2, 116, 243, 198, 251);
    Region(x2 - 8, y2 - 8, x2, y2, 198, 243, 206, 251);
    glEnd();
    glTranslatef(-Border, -TitleHeight, 0);
}

void TGuiWin::DrawButton(const TButton& Button) {
    const float x1 = static_cast<float>(Button.X), y1 = static_cast<float>(Button.Y);
    const float x2 = x1 + static_cast<float>(Button.Width), y2 = y1 + static_cast<float>(Button.Height);
    const float t1 = Button.Pressed ? 54.0f : 32.0f, t2 = Button.Pressed ? 75.0f : 53.0f;
    glBegin(GL_QUADS);
    Region(x1, y1, x1 + 8, y2, 5, t1, 14, t2);
    Region(x1 + 8, y1, x2 - 8, y2, 14, t1, 47, t2);
    Region(x2 - 8, y1, x2, y2, 47, t1, 55, t2);
    glEnd();
    const int32_t utf8Width = Button.Utf8 ? Utf8Width(Button.Caption) : -1;
    if (utf8Width >= 0) {
        // A caption in a font of any size is centred on its measured width and the font's height.
        const int64_t x = Button.X + (int64_t{Button.Width} - utf8Width) / 2 + (Button.Pressed ? 1 : 0);
        const int64_t top = Button.Y + (int64_t{Button.Height} - TextLineHeight(Reg.D2D, TextFont)) / 2 +
                            (Button.Pressed ? 1 : 0);
        DrawTextUtf8(x, top, Button.Caption);
        return;
    }
    const std::string caption = Button.Utf8 ? Utf8ToCp1251(Button.Caption.c_str()) : std::string();
    const std::string& text = Button.Utf8 ? caption : Button.Caption;
    // Centred as if every glyph were 6 pixels wide; a pressed caption moves one pixel down and right.
    const int64_t length = static_cast<int64_t>(std::min<size_t>(text.size(), INT32_MAX));
    const int64_t x = Button.X + (Button.Width - 6 * length) / 2;
    if (Button.Pressed)
        DrawText(x + 1, int64_t{Button.Y} + 5, text);
    else
        DrawText(x, int64_t{Button.Y} + 4, text);
}

void TGuiWin::DrawBox(int32_t BoxX, int32_t BoxY, float S1, float S2, float T1) {
    const float x = static_cast<float>(BoxX), y = static_cast<float>(BoxY);
    glBegin(GL_QUADS);
    Region(x, y, x + BoxSize, y + BoxSize, S1, T1, S2, T1 + 32);
    glEnd();
}

void TGuiWin::DrawText(int64_t TextX, int64_t TextTop, const std::string& Text) {
    // Without the glyph lists there is nothing to call: list names not made here may belong to anyone.
    if (!FirstList || Text.empty()) return;
    if (Reg.Tex) Reg.Tex->Enable(FontTex, 0);
    glPushMatrix();
    glTranslatef(static_cast<float>(TextX), static_cast<float>(TextTop), TextDepth);
    glListBase(FirstList);
    // The glyphs in one primitive, each where its list would put it (the pen's whole pixels add up
    // exactly either way): a list call per glyph would hand the driver a draw per glyph.
    const size_t count = std::min<size_t>(Text.size(), INT32_MAX);
    glBegin(GL_QUADS);
    float pen = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t c = static_cast<uint8_t>(Text[i]);
        GlyphQuad(GlyphWidths, c, pen);
        pen += static_cast<float>(GlyphWidths[c]) + 1;
    }
    glEnd();
    glPopMatrix();
    BindSkin();
}

int32_t TGuiWin::Utf8Width(const std::string& Text) {
    auto* d2d = dynamic_cast<TD2D*>(Reg.D2D);
    if (!d2d || !d2d->Text.Valid(TextFont)) return -1;
    return d2d->Text.Cached(TextFont, Text.data(), Text.size(), 0).Width;
}

void TGuiWin::DrawTextUtf8(int64_t TextX, int64_t TextTop, const std::string& Text) {
    auto* d2d = dynamic_cast<TD2D*>(Reg.D2D);
    if (!d2d || !d2d->Text.Valid(TextFont)) {
        DrawText(TextX, TextTop, Utf8ToCp1251(Text.c_str()));
        return;
    }
    glPushMatrix();
    glTranslatef(0, 0, TextDepth);
    // The ink of the window's own glyphs, at the window's opacity.
    const uint8_t alpha = static_cast<uint8_t>(std::clamp(Alpha, 0.0f, 1.0f) * 255.0f + 0.5f);
    const TTextLayout& layout = d2d->Text.Cached(TextFont, Text.data(), Text.size(), 0);
    d2d->Text.Draw(layout, Saturate(TextX), Saturate(TextTop), layout.Width, TextAlignStart, TTextClip{},
                   0x281A18, alpha);
    glPopMatrix();
}

void TGuiWin::LoadFont() {
    if (!Ready("IGuiWin::LoadFont")) return;
    TFileHandle file = FileOpen(FontWidthsFile, false);
    if (!FileValid(file)) {
        os::Sys().MessageBox("Font Loader", "Unable to find font.fnt", 0);
        return;
    }
    uint8_t widths[256];
    const int32_t read = FileRead(file, widths, sizeof(widths));
    FileClose(file);
    if (read != static_cast<int32_t>(sizeof(widths))) {
        os::Sys().MessageBox("Font Loader", "Unable to read font.fnt", 0);
        return;
    }
    const GLuint first = glGenLists(256);
    if (!first) return;
    if (FirstList) glDeleteLists(FirstList, 256);
    FirstList = first;
    std::memcpy(GlyphWidths, widths, sizeof(widths));
    if (Reg.Tex) {
        if (FontTex) Reg.Tex->Unload(FontTex);
        FontTex = Reg.Tex->LoadFromFile(FontImageFile, false, false, 0);
    }

    // Each glyph leaves the pen one pixel after itself.
    for (int32_t i = 0; i < 256; ++i) {
        glNewList(FirstList + static_cast<GLuint>(i), GL_COMPILE);
        glBegin(GL_QUADS);
        GlyphQuad(GlyphWidths, i, 0);
        glEnd();
        glTranslatef(static_cast<float>(GlyphWidths[i]) + 1, 0, 0);
        glEndList();
    }
}

void TGuiWin::DrawCursor() {
    if (!Ready("IGuiWin::DrawCursor")) return;
    PollMouse();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    // The skin's cursor, whatever was bound since the window was drawn.
    if (SkinTex) BindSkin();
    glColor4f(1, 1, 1, 1);
    const float x = static_cast<float>(CursorX), y = static_cast<float>(CursorY);
    // The cursor's tip, the top-left corner of its picture, is at the pointer.
    glBegin(GL_QUADS);
    glTexCoord2f(80 * Texel, 64 * Texel);
    glVertex3f(x, y, 1);
    glTexCoord2f(80 * Texel, 128 * Texel);
    glVertex3f(x, y + CursorSize, 1);
    glTexCoord2f(144 * Texel, 128 * Texel);
    glVertex3f(x + CursorSize, y + CursorSize, 1);
    glTexCoord2f(144 * Texel, 64 * Texel);
    glVertex3f(x + CursorSize, y, 1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}

// ---- Element state for games (orvex/gui.h) --------------------------------------------------

void GuiAddTextUtf8(IGuiWin* Win, int32_t X, int32_t Y, const char* Text) {
    auto* gui = dynamic_cast<TGuiWin*>(Win);
    if (!gui) return;
    gui->AddText(X, Y, Text);
    gui->Texts.back().Utf8 = true;
}

void GuiAddButtonUtf8(IGuiWin* Win, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                      const char* Caption) {
    auto* gui = dynamic_cast<TGuiWin*>(Win);
    if (!gui) return;
    gui->AddButton(X, Y, Width, Height, Caption);
    gui->Buttons.back().Utf8 = true;
}

bool GuiTextFont(IGuiWin* Win, int32_t Font) {
    auto* gui = dynamic_cast<TGuiWin*>(Win);
    if (!gui) return false;
    gui->TextFont = Font;
    return true;
}

namespace {
// Element Index of one of the window's lists; null for a null or foreign window or an index outside.
template <typename TList>
typename TList::value_type* Element(IGuiWin* Win, TList TGuiWin::*List, int32_t Index) {
    auto* gui = dynamic_cast<TGuiWin*>(Win);
    if (!gui || Index < 0 || static_cast<size_t>(Index) >= (gui->*List).size()) return nullptr;
    return &(gui->*List)[static_cast<size_t>(Index)];
}
} // namespace

bool GuiOnClick(IGuiWin* Win, int32_t Index, std::function<void()> Handler) {
    TButton* button = Element(Win, &TGuiWin::Buttons, Index);
    if (!button) return false;
    button->OnClick = [Handler = std::move(Handler)](TButton&) {
        if (Handler) Handler();
    };
    return true;
}

bool GuiChecked(IGuiWin* Win, int32_t Index) {
    const TGuiCheck* check = Element(Win, &TGuiWin::Checks, Index);
    return check && check->Checked;
}

bool GuiSetChecked(IGuiWin* Win, int32_t Index, bool Checked) {
    TGuiCheck* check = Element(Win, &TGuiWin::Checks, Index);
    if (!check) return false;
    check->Checked = Checked;
    return true;
}

bool GuiRadioChecked(IGuiWin* Win, int32_t Index) {
    const TGuiRadio* radio = Element(Win, &TGuiWin::Radios, Index);
    return radio && radio->Checked;
}

bool GuiSetRadio(IGuiWin* Win, int32_t Index) {
    if (!Element(Win, &TGuiWin::Radios, Index)) return false;
    static_cast<TGuiWin*>(Win)->SelectRadio(static_cast<size_t>(Index));
    return true;
}

bool GuiVisible(IGuiWin* Win) {
    auto* gui = dynamic_cast<TGuiWin*>(Win);
    return gui && gui->Visible;
}

void GuiSetVisible(IGuiWin* Win, bool Visible) {
    if (auto* gui = dynamic_cast<TGuiWin*>(Win)) gui->Visible = Visible;
}

void GuiClear(IGuiWin* Win) {
    auto* gui = dynamic_cast<TGuiWin*>(Win);
    if (!gui) return;
    gui->Buttons.clear();
    gui->Texts.clear();
    gui->Panels.clear();
    gui->Checks.clear();
    gui->Radios.clear();
    gui->PressHit = {};
    gui->PressSeen = false;
    gui->LeftWasDown = false;
}

void GuiPlace(IGuiWin* Win, int32_t X, int32_t Y, int32_t Width, int32_t Height) {
    auto* gui = dynamic_cast<TGuiWin*>(Win);
    if (!gui) return;
    gui->X = X;
    gui->Y = Y;
    gui->Width = Width;
    gui->Height = Height;
    gui->Visible = true;
}
