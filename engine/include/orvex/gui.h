/// @file
/// The GUI window's element state and click handlers: what a game reads and sets beyond the fixed
/// slots of IGuiWin. Elements are numbered per kind in the order they were added, from 0.
#pragma once

#include <cstdint>
#include <functional>

#include "interfaces.h"
#include "export.h"

/// Calls Handler each time a click on button Index ends on it (the handler may add elements).
/// False, with nothing changed, when Win is null or has no such button.
ORVEX_API bool GuiOnClick(IGuiWin* Win, int32_t Index, std::function<void()> Handler);
/// Whether check box Index is ticked; false when Win is null or has no such box.
ORVEX_API bool GuiChecked(IGuiWin* Win, int32_t Index);
/// Ticks or clears check box Index; false when Win is null or has no such box.
ORVEX_API bool GuiSetChecked(IGuiWin* Win, int32_t Index, bool Checked);
/// Whether radio box Index is the chosen one of its group; false when there is no such box.
ORVEX_API bool GuiRadioChecked(IGuiWin* Win, int32_t Index);
/// Chooses radio box Index and clears the others of its group; false when there is no such box.
ORVEX_API bool GuiSetRadio(IGuiWin* Win, int32_t Index);
/// Removes every element and any click in progress; the skin, the font and the place stay.
ORVEX_API void GuiClear(IGuiWin* Win);
/// Moves the window to X, Y (window pixels) at Width by Height and shows it.
ORVEX_API void GuiPlace(IGuiWin* Win, int32_t X, int32_t Y, int32_t Width, int32_t Height);
/// Whether the window is shown (Init shows it, its close box hides it); false for a null Win.
ORVEX_API bool GuiVisible(IGuiWin* Win);
/// Shows or hides the window.
ORVEX_API void GuiSetVisible(IGuiWin* Win, bool Visible);
