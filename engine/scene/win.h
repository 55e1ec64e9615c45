// TGuiWin: one skinned window drawn inside the OpenGL scene: a frame with a title bar, a close
// box and a client area, holding buttons, texts, panels, check and radio boxes. Everything comes
// from one 256 by 256 skin texture and a 256-glyph font; the pointer is read through IInp.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/com.h"
#include "core/eng.h"
#include "orvex/interfaces.h"

struct TButton {
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    std::string Caption;
    bool Pressed = false;
    int32_t Index = 0; ///< its position in TGuiWin::Buttons
    bool Utf8 = false; ///< Caption is UTF-8 (GuiAddButtonUtf8), else code page 1251
    /// Called with the button when a click on it ends; may add elements to the window.
    std::function<void(TButton&)> OnClick;
};

struct TText {
    int32_t X = 0, Y = 0;
    std::string Text;
    bool Utf8 = false; ///< Text is UTF-8 (GuiAddTextUtf8), else code page 1251
};

struct TGuiPanel {
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    bool Visible = false;
};

struct TGuiCheck {
    int32_t X = 0, Y = 0;
    bool Visible = false;
    bool Checked = false;
};

struct TGuiRadio {
    int32_t X = 0, Y = 0;
    bool Visible = false;
    bool Checked = false;
    int32_t Group = 0;
};

/// What lies under a point of the window, topmost first.
struct TGuiHit {
    enum TKind { None, Close, Button, Check, Radio } Kind = None;
    int32_t Index = -1; ///< into the matching array; -1 for None and Close
};

class TGuiWin : public TInterface<IGuiWin> {
public:
    TGuiWin() = default;
    ~TGuiWin() override;

    void Init(const char* SkinFile, int32_t X, int32_t Y, int32_t Width, int32_t Height) override;
    void AddButton(int32_t X, int32_t Y, int32_t Width, int32_t Height, const char* Caption) override;
    void AddText(int32_t X, int32_t Y, const char* Text) override;
    void AddPanel(int32_t X, int32_t Y, int32_t Width, int32_t Height) override;
    void AddCheck(int32_t X, int32_t Y, bool Checked) override;
    void AddRadio(int32_t X, int32_t Y, int32_t Group, bool Checked) override;
    void Draw() override;
    void LoadFont() override;
    void DrawCursor() override;
    void MouseUp(int32_t X, int32_t Y) override;

    /// The element under (PX, PY), in the caller's units like X and Y. Elements drawn later win;
    /// hidden check and radio boxes are not hit. None when the window is hidden.
    TGuiHit HitTest(int32_t PX, int32_t PY) const;
    /// Takes one pointer reading: stores the cursor and notes where a press of the left button
    /// begins; a button it began on shows pressed while the pointer stays over it.
    void TrackMouse(int32_t MouseX, int32_t MouseY, bool LeftDown);
    /// Checks radio box Index and clears the others of its group.
    void SelectRadio(size_t Index);

    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    bool Visible = false;
    float Z = 0.0f;
    float Alpha = 0.0f;
    std::deque<TButton> Buttons; ///< a deque keeps a button in place while OnClick adds more
    std::vector<TText> Texts;
    std::vector<TGuiPanel> Panels;
    std::vector<TGuiCheck> Checks;
    std::vector<TGuiRadio> Radios;

    uint32_t SkinTex = 0;
    uint32_t FontTex = 0;
    int32_t CursorX = 0, CursorY = 0;
    /// Where the last press seen by TrackMouse began; a click ends on the same element or not at all.
    TGuiHit PressHit;
    bool PressSeen = false;
    bool LeftWasDown = false;
    uint32_t FirstList = 0; ///< display list of glyph 0; glyph i is FirstList + i. 0 before LoadFont
    uint8_t GlyphWidths[256] = {};
    int32_t TextFont = -1; ///< the 2D object's font for UTF-8 texts (GuiTextFont); -1 the glyph lists

    /// The glyph font's files, beside each other in the data folder.
    static constexpr const char* FontWidthsFile = "Data\\font.fnt";
    static constexpr const char* FontImageFile = "Data\\font.tga";

private:
    void PollMouse();
    void DrawPanel(const TGuiPanel& Panel);
    void DrawButton(const TButton& Button);
    void DrawBox(int32_t BoxX, int32_t BoxY, float S1, float S2, float T1);
    void DrawText(int64_t TextX, int64_t TextTop, const std::string& Text);
    /// A UTF-8 text: with TextFont when it is one, else through the code page in the glyph lists.
    void DrawTextUtf8(int64_t TextX, int64_t TextTop, const std::string& Text);
    /// The width of a UTF-8 caption in TextFont; -1 when the glyph lists draw it.
    int32_t Utf8Width(const std::string& Text);
    void BindSkin();
    /// The window guard, under a tag of its own (the GUI window logs nothing else).
    bool Ready(const char* Call) { return WindowReady("GuiWin  : ", Call); }
};
