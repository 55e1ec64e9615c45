// The settings and saved-game files. Each is a header line naming the file's kind and version,
// then one "key value" line per field, every field exactly once, in any order. Numbers are
// written and read without the locale (the heads-up text formats through the user's), so a
// file moves between locales unchanged. A file is written beside itself and renamed over the
// old one (FileReplaceContent), so a crash while writing leaves the old file whole; reads
// take only a small regular file and never wait.
#include "vx_save.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>

#include <orvex/orvex.h>

namespace {

constexpr size_t MaxFileSize = 4096;
constexpr const char* SettingsHeader = "vexmire3d settings 1";
// Version 2 added the fly camera's view; a file of version 1 still loads, without it.
constexpr const char* SavedGameHeader1 = "vexmire3d savegame 1";
constexpr const char* SavedGameHeader = "vexmire3d savegame 2";

void Print(const std::string& Text) {
    if (Log) Log->Print(("Game    : " + Text).c_str());
}

// The lines after the header as key -> value; false for a wrong header, a malformed line, a
// repeated key, or a text that is too long or holds control characters.
bool SplitLines(const std::string& Text, const char* Header, std::map<std::string, std::string>& Fields) {
    if (Text.size() > MaxFileSize) return false;
    size_t pos = 0;
    bool first = true;
    while (pos < Text.size()) {
        size_t end = Text.find('\n', pos);
        if (end == std::string::npos) end = Text.size();
        std::string line = Text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        for (char c : line)
            if (static_cast<unsigned char>(c) < 0x20) return false;
        if (first) {
            if (line != Header) return false;
            first = false;
            continue;
        }
        if (line.empty()) continue;
        const size_t space = line.find(' ');
        if (space == std::string::npos || space == 0 || space + 1 >= line.size()) return false;
        if (!Fields.emplace(line.substr(0, space), line.substr(space + 1)).second) return false;
    }
    return !first;
}

bool ParseInt(const std::string& Text, int32_t Low, int32_t High, int32_t& Out) {
    int32_t value = 0;
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    if (error != std::errc() || end != Text.data() + Text.size() || value < Low || value > High) return false;
    Out = value;
    return true;
}

bool ParseBool(const std::string& Text, bool& Out) {
    int32_t value = 0;
    if (!ParseInt(Text, 0, 1, value)) return false;
    Out = value != 0;
    return true;
}

bool ParseFloat(const std::string& Text, float Low, float High, float& Out) {
    float value = 0.0f;
    const auto [end, error] =
        std::from_chars(Text.data(), Text.data() + Text.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != Text.data() + Text.size() || !std::isfinite(value) || value < Low ||
        value > High)
        return false;
    Out = value;
    return true;
}

std::string FloatText(float Value) {
    // The longest fixed text of a float: a sign, "0." and 45 decimals for the smallest subnormal,
    // or 39 digits for the largest value.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), Value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

// Why the last write of either file failed, in the system's words, for the player; empty after a
// success.
std::string LastFailure;

/// Writes Text to Path, and logs "<What> saved to <Path>" or why it was not.
bool WriteLogged(const std::string& Path, const std::string& Text, const std::string& What) {
    std::string reason;
    if (Path.empty()) {
        reason = "no configuration folder (neither XDG_CONFIG_HOME nor HOME names one)";
    } else if (FolderMake(Path.substr(0, Path.rfind('/')), reason)) {
        if (FileReplaceContent(Path, Text, reason)) {
            Print(What + " saved to " + Path);
            LastFailure.clear();
            return true;
        }
    }
    Print(What + " not saved to " + Path + ": " + reason);
    LastFailure = reason;
    return false;
}

// Reads one of the files; false with a log line ("<What> <Path> ...: <Outcome>") unless it was
// read. A missing file is logged only when MissingLine is given.
bool ReadLogged(const std::string& Path, std::string& Text, const std::string& What,
                const std::string& Outcome, const std::string& MissingLine) {
    std::string reason;
    switch (FileReadWhole(Path, MaxFileSize, Text, reason)) {
    case TWholeFile::Read: return true;
    case TWholeFile::Missing:
        if (!MissingLine.empty()) Print(MissingLine);
        return false;
    case TWholeFile::NotRegular:
        Print(What + " " + Path + " is not a regular file: " + Outcome);
        return false;
    case TWholeFile::TooLarge:
        Print(What + " " + Path + " is too large (over " + std::to_string(MaxFileSize) +
              " bytes): " + Outcome);
        return false;
    case TWholeFile::Unreadable: break;
    }
    Print(What + " " + Path + " cannot be read (" + reason + "): " + Outcome);
    return false;
}

// The folder named by an environment variable's absolute path plus Tail; empty otherwise.
std::string FolderFrom(const char* Variable, const char* Tail) {
    const char* value = std::getenv(Variable);
    return value && value[0] == '/' ? std::string(value) + Tail : std::string();
}

} // namespace

std::string ConfigFolder() {
    const std::string xdg = FolderFrom("XDG_CONFIG_HOME", "/vexmire3d");
    const std::string home = FolderFrom("HOME", "/.config/vexmire3d");
    if (xdg.empty() || home.empty() || xdg == home) return xdg.empty() ? home : xdg;
    // A folder that cannot be made there (XDG_CONFIG_HOME names a file, or a place this user
    // cannot write) gives way to the usual one, and the log says where the files went.
    std::string reason, homeReason;
    if (FolderMake(xdg, reason) || !FolderMake(home, homeReason)) return xdg;
    Print("Configuration folder " + xdg + " cannot be made (" + reason +
          "): settings and saved games go to " + home);
    return home;
}

const std::string& LastWriteFailure() { return LastFailure; }

bool SavedGameExists() {
    const std::string path = SavedGamePath();
    return !path.empty() && FileNameTaken(path);
}

std::string SettingsPath() {
    const std::string folder = ConfigFolder();
    return folder.empty() ? folder : folder + "/settings.txt";
}

std::string SavedGamePath() {
    const std::string folder = ConfigFolder();
    return folder.empty() ? folder : folder + "/savegame.txt";
}

std::string SettingsText(const TSettings& Settings) {
    return std::string(SettingsHeader) + "\nfullscreen " + (Settings.FullScreen ? "1" : "0") + "\nmusic " +
           (Settings.Music ? "1" : "0") + "\nsounds " + (Settings.Sounds ? "1" : "0") + "\nmousespeed " +
           std::to_string(Settings.MouseSpeed) + "\n";
}

bool ParseSettings(const std::string& Text, TSettings& Out) {
    std::map<std::string, std::string> fields;
    if (!SplitLines(Text, SettingsHeader, fields) || fields.size() != 4) return false;
    TSettings s;
    if (!ParseBool(fields["fullscreen"], s.FullScreen) || !ParseBool(fields["music"], s.Music) ||
        !ParseBool(fields["sounds"], s.Sounds) ||
        !ParseInt(fields["mousespeed"], MouseSlow, MouseFast, s.MouseSpeed))
        return false;
    Out = s;
    return true;
}

std::string SavedGameText(const TSavedGame& Game) {
    std::string text = std::string(Game.FlyViewSaved ? SavedGameHeader : SavedGameHeader1) + "\nlevel " +
                       std::to_string(Game.Level) + "\nherox " + FloatText(Game.HeroX) + "\nheroy " +
                       FloatText(Game.HeroY) + "\ncamera " + std::to_string(Game.FlyMode) + "\n";
    if (Game.FlyViewSaved)
        text += "flyx " + FloatText(Game.FlyX) + "\nflyy " + FloatText(Game.FlyY) + "\nflyz " +
                FloatText(Game.FlyZ) + "\nflyyaw " + FloatText(Game.FlyYaw) + "\nflypitch " +
                FloatText(Game.FlyPitch) + "\n";
    return text;
}

bool ParseSavedGame(const std::string& Text, TSavedGame& Out) {
    std::map<std::string, std::string> fields;
    TSavedGame g;
    if (SplitLines(Text, SavedGameHeader, fields)) {
        g.FlyViewSaved = true;
    } else {
        fields.clear();
        if (!SplitLines(Text, SavedGameHeader1, fields)) return false;
    }
    if (fields.size() != (g.FlyViewSaved ? 9u : 4u)) return false;
    // Where play can take the hero on any level, and no further: walking stops one step (0.1)
    // past the middles of columns 1 and 32, climbing a ladder in row 1 ends a step above that
    // row's upper half, and no row lies below 22. A position inside a brick is fine: the hero walks
    // through them. Whether the loaded level lets the hero get there is the game's to check.
    if (!ParseInt(fields["level"], 1, PlayableLevels, g.Level) ||
        !ParseFloat(fields["herox"], 0.85f, 32.15f, g.HeroX) ||
        !ParseFloat(fields["heroy"], 0.35f, 22.15f, g.HeroY) || !ParseInt(fields["camera"], 0, 1, g.FlyMode))
        return false;
    // The fly camera may stand anywhere; its angles are the mouse look's sums of tenths of a
    // degree in 32 bits.
    constexpr float Far = std::numeric_limits<float>::max(), Turn = 214748364.0f;
    if (g.FlyViewSaved &&
        (!ParseFloat(fields["flyx"], -Far, Far, g.FlyX) || !ParseFloat(fields["flyy"], -Far, Far, g.FlyY) ||
         !ParseFloat(fields["flyz"], -Far, Far, g.FlyZ) ||
         !ParseFloat(fields["flyyaw"], -Turn, Turn, g.FlyYaw) ||
         !ParseFloat(fields["flypitch"], -Turn, Turn, g.FlyPitch)))
        return false;
    Out = g;
    return true;
}

void RemoveUnfinishedWrites() {
    const std::string folder = ConfigFolder();
    if (folder.empty()) return;
    for (const char* name : {"/settings.txt", "/savegame.txt"})
        for (const std::string& removed : FileRemoveAbandoned(folder + name))
            Print("Removed " + removed + ", left by a copy of the game that ended while saving");
}

bool ReadSettings(TSettings& Out) {
    Out = TSettings();
    const std::string path = SettingsPath();
    if (path.empty()) {
        Print("No configuration folder (neither XDG_CONFIG_HOME nor HOME is set): default settings");
        return false;
    }
    std::string text;
    if (!ReadLogged(path, text, "Settings file", "default settings",
                    "No settings file " + path + ": default settings"))
        return false;
    if (!ParseSettings(text, Out)) {
        Print("Settings file " + path + " is damaged: default settings");
        Out = TSettings();
        return false;
    }
    return true;
}

bool WriteSettings(const TSettings& Settings) {
    return WriteLogged(SettingsPath(), SettingsText(Settings), "Settings");
}

bool ReadSavedGame(TSavedGame& Out) {
    const std::string path = SavedGamePath();
    if (path.empty()) return false;
    std::string text;
    // No saved game is the usual state of a new player, not a fault: no line for it.
    if (!ReadLogged(path, text, "Saved game", "not loaded", "")) return false;
    if (!ParseSavedGame(text, Out)) {
        LogSavedGameDamaged();
        return false;
    }
    return true;
}

void LogSavedGameDamaged() { Print("Saved game " + SavedGamePath() + " is damaged: not loaded"); }

bool WriteSavedGame(const TSavedGame& Game) {
    return WriteLogged(SavedGamePath(), SavedGameText(Game), "Game");
}
