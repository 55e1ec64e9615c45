// The game's two small files in the user's configuration folder: the settings and the one saved
// game. Both are short "key value" texts; a missing, damaged or hostile file is refused with a
// log line and leaves the defaults. Depends on the engine's log only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/// Fly-camera mouse speeds, as the options window offers them.
constexpr int32_t MouseSlow = 0;
constexpr int32_t MouseNormal = 1;
constexpr int32_t MouseFast = 2;

/// The rules a game is played by: the walk (the default) or the arcade rules.
constexpr int32_t RulesWalk = 0;
constexpr int32_t RulesArcade = 1;

struct TSettings {
    bool FullScreen = false;
    bool Music = true;
    bool Sounds = true;
    int32_t MouseSpeed = MouseNormal;
    int32_t Rules = RulesWalk; ///< the rules New starts a game by

    bool operator==(const TSettings&) const = default;
};

/// The playable levels a saved game may name, 1 to PlayableLevels ("Data\Levels\l1" ...).
constexpr int32_t PlayableLevels = 1;
/// The levels of the arcade rules, 1 to ArcadeLevels ("Data\Levels\a1" ...), played in turn.
constexpr int32_t ArcadeLevels = 3;

struct TSavedGame {
    int32_t Level = 1; ///< the level file "Data\Levels\l<Level>"
    float HeroX = 0.0f;
    float HeroY = 0.0f;
    int32_t FlyMode = 0;
    /// The fly camera's view below was saved (files of version 1 hold none; the game writes it).
    bool FlyViewSaved = false;
    float FlyX = 17.0f, FlyY = -10.0f, FlyZ = 0.0f; ///< where the fly camera stands
    float FlyYaw = 0.0f, FlyPitch = 0.0f;           ///< its turn in degrees
    /// A game by the arcade rules (a file of version 3): Level is "Data\Levels\a<Level>", and the
    /// chests already taken (column, row) and the time played on the level come with it.
    bool Arcade = false;
    std::vector<std::pair<int32_t, int32_t>> Collected = {};
    int32_t TimeMs = 0;

    bool operator==(const TSavedGame&) const = default;
};

/// The best time of each arcade level in milliseconds, 0 where the level was never finished;
/// entry 0 unused.
struct TBestTimes {
    int32_t Ms[ArcadeLevels + 1] = {};

    bool operator==(const TBestTimes&) const = default;
};

/// Where both files live: $XDG_CONFIG_HOME/vexmire3d, else $HOME/.config/vexmire3d (only
/// absolute paths count); empty when neither variable names one. The folder is made when missing;
/// when the first cannot be made (XDG_CONFIG_HOME names a file, a folder without access) the
/// second is used, with a log line that says so.
std::string ConfigFolder();
/// A saved game's file is there, whatever it holds.
bool SavedGameExists();
/// Why the last write of either file failed, in the system's words; empty after a success.
const std::string& LastWriteFailure();
/// The files inside ConfigFolder(); empty when there is no folder.
std::string SettingsPath();
std::string SavedGamePath();
std::string BestTimesPath();

/// Removes the temporary files that a copy of the game killed while writing either file left
/// beside it (settings.txt.new-PID, savegame.txt.new-PID), with a log line for each; those of a
/// copy still running are kept. The game runs it at start-up.
void RemoveUnfinishedWrites();
/// The settings file's values over the defaults. False, with the defaults and a log line, when
/// the file is missing or damaged.
bool ReadSettings(TSettings& Out);
/// Writes the settings, making the folder when needed. False with a log line on failure.
bool WriteSettings(const TSettings& Settings);

/// The saved game. False (Out unchanged) when there is none; false with a log line when the file
/// is damaged.
bool ReadSavedGame(TSavedGame& Out);
/// Logs the saved game as damaged and not loaded, as ReadSavedGame does a damaged text: for a
/// saved game whose level refuses it (a hero where play cannot take it).
void LogSavedGameDamaged();
/// Writes the saved game, making the folder when needed. False with a log line on failure.
bool WriteSavedGame(const TSavedGame& Game);

/// The best times beside the saved game. Without a file, all none (no line); a damaged file gives
/// none too, with a log line.
bool ReadBestTimes(TBestTimes& Out);
/// Writes the best times as the saved game is written. False with a log line on failure.
bool WriteBestTimes(const TBestTimes& Times);

/// The texts of the files, and their parsers; false for a damaged text. Parsing never reads
/// beyond Text and refuses texts over 4 KiB. A saved game's text is of version 2 when it holds
/// the fly camera's view, else of version 1, and of version 3 for an arcade game; all are read.
std::string SettingsText(const TSettings& Settings);
bool ParseSettings(const std::string& Text, TSettings& Out);
std::string SavedGameText(const TSavedGame& Game);
bool ParseSavedGame(const std::string& Text, TSavedGame& Out);
std::string BestTimesText(const TBestTimes& Times);
bool ParseBestTimes(const std::string& Text, TBestTimes& Out);
