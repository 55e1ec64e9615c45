// GUI windows: a skinned window with buttons, texts, panels, check and radio boxes.
#pragma once

#include <string>

#include "com.h"
#include "interfaces.h"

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
};
