// The names of the game's screenshots: "screenshotNNNN.bmp" in the working folder, numbered
// from 0001 to 9999, never reusing a name that is taken.
#pragma once

#include <string>

/// The first name from screenshot0001.bmp to screenshot9999.bmp that is free; false (Name
/// untouched) when every number is taken.
bool NextScreenShotName(std::string& Name);
