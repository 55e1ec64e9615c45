// Where the game's screenshots go and their names: "screenshotNNNN.bmp", numbered from 0001 to
// 9999, never reusing a name that is taken, in the working folder, or in the user's state folder
// when the working folder cannot be written (the installed game started from its share folder).
#pragma once

#include <string>

/// The first name from screenshot0001.bmp to screenshot9999.bmp that is free in Folder (the
/// working folder when empty), with Folder before it; false (Name untouched) when every number is
/// taken.
bool NextScreenShotName(const std::string& Folder, std::string& Name);
bool NextScreenShotName(std::string& Name);
/// The folder for screenshots: empty for the working folder when this user can make files there,
/// else the state folder $XDG_STATE_HOME/vexmire3d (else ~/.local/state/vexmire3d), made when
/// missing. False when none can take them; Reason then says why in the system's words.
bool ScreenShotFolder(std::string& Folder, std::string& Reason);
