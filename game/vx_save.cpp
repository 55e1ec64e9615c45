// The settings and saved-game files. Each is a header line naming the file's kind and version,
// then one "key value" line per field, every field exactly once, in any order. Numbers are
// written and read without the locale (the heads-up text formats through the user's), so a
// file moves between locales unchanged. A file is written beside itself and renamed over the
// old one (FileReplaceContent), so a crash while writing leaves the old file whole; reads
// take only a small regular file and never wait.
#include "vx_save.h"
#include "vx_number.h"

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
// Version 3 is a game by the arcade rules: version 2's fields, the chests taken and the time.
constexpr const char* ArcadeGameHeader = "vexmire3d savegame 3";
constexpr const char* BestTimesHeader = "vexmire3d besttimes 1";
/// A day: longer than any level is played, and well within 32 bits.
constexpr int32_t LongestTimeMs = 86400000;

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
    if (!FloatRead(Text, value) || value < Low || value > High) return false;
    Out = value;
    return true;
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

std::string BestTimesPath() {
    const std::string folder = ConfigFolder();
    return folder.empty() ? folder : folder + "/besttimes.txt";
}

// The rules are written only when they are not the walk: a player who never chose the arcade
// keeps the file every earlier version of the game writes and reads, and a file without the
// field (any earlier one) means the walk, which is what its game played.
std::string SettingsText(const TSettings& Settings) {
    return std::string(SettingsHeader) + "\nfullscreen " + (Settings.FullScreen ? "1" : "0") + "\nmusic " +
           (Settings.Music ? "1" : "0") + "\nsounds " + (Settings.Sounds ? "1" : "0") + "\nmousespeed " +
           std::to_string(Settings.MouseSpeed) + "\n" +
           (Settings.Rules == RulesArcade ? "rules arcade\n" : "");
}

bool ParseSettings(const std::string& Text, TSettings& Out) {
    std::map<std::string, std::string> fields;
    if (!SplitLines(Text, SettingsHeader, fields)) return false;
    TSettings s;
    const auto rules = fields.find("rules");
    if (rules != fields.end()) {
        if (rules->second != "walk" && rules->second != "arcade") return false;
        s.Rules = rules->second == "arcade" ? RulesArcade : RulesWalk;
        fields.erase(rules);
    }
    if (fields.size() != 4) return false;
    if (!ParseBool(fields["fullscreen"], s.FullScreen) || !ParseBool(fields["music"], s.Music) ||
        !ParseBool(fields["sounds"], s.Sounds) ||
        !ParseInt(fields["mousespeed"], MouseSlow, MouseFast, s.MouseSpeed))
        return false;
    Out = s;
    return true;
}

std::string SavedGameText(const TSavedGame& Game) {
    const char* header = Game.Arcade         ? ArcadeGameHeader
                         : Game.FlyViewSaved ? SavedGameHeader
                                             : SavedGameHeader1;
    std::string text = std::string(header) + "\nlevel " + std::to_string(Game.Level) + "\nherox " +
                       FloatText(Game.HeroX) + "\nheroy " + FloatText(Game.HeroY) + "\ncamera " +
                       std::to_string(Game.FlyMode) + "\n";
    if (Game.FlyViewSaved || Game.Arcade)
        text += "flyx " + FloatText(Game.FlyX) + "\nflyy " + FloatText(Game.FlyY) + "\nflyz " +
                FloatText(Game.FlyZ) + "\nflyyaw " + FloatText(Game.FlyYaw) + "\nflypitch " +
                FloatText(Game.FlyPitch) + "\n";
    if (Game.Arcade) {
        text += "collected";
        for (const auto& [x, y] : Game.Collected)
            text += " " + std::to_string(x) + ":" + std::to_string(y);
        if (Game.Collected.empty()) text += " none";
        text += "\ntime " + std::to_string(Game.TimeMs) + "\n";
    }
    return text;
}

namespace {

// "none", or distinct cells "x:y" of the grid, one blank between them.
bool ParseCollected(const std::string& Text, std::vector<std::pair<int32_t, int32_t>>& Out) {
    Out.clear();
    if (Text == "none") return true;
    size_t pos = 0;
    while (pos <= Text.size()) {
        size_t end = Text.find(' ', pos);
        if (end == std::string::npos) end = Text.size();
        const std::string cell = Text.substr(pos, end - pos);
        const size_t colon = cell.find(':');
        int32_t x = 0, y = 0;
        if (colon == std::string::npos || !ParseInt(cell.substr(0, colon), 1, 32, x) ||
            !ParseInt(cell.substr(colon + 1), 1, 22, y))
            return false;
        for (const auto& c : Out)
            if (c == std::pair{x, y}) return false;
        Out.emplace_back(x, y);
        pos = end + 1;
    }
    return true;
}

// An arcade hero stands on whole tenths of a cell.
bool OnTenths(float Value) {
    const double tenths = double(Value) * 10.0;
    return std::fabs(tenths - std::nearbyint(tenths)) < 0.01;
}

} // namespace

bool ParseSavedGame(const std::string& Text, TSavedGame& Out) {
    std::map<std::string, std::string> fields;
    TSavedGame g;
    if (SplitLines(Text, ArcadeGameHeader, fields)) {
        g.FlyViewSaved = g.Arcade = true;
    } else if (fields.clear(), SplitLines(Text, SavedGameHeader, fields)) {
        g.FlyViewSaved = true;
    } else {
        fields.clear();
        if (!SplitLines(Text, SavedGameHeader1, fields)) return false;
    }
    if (fields.size() != (g.Arcade ? 11u : g.FlyViewSaved ? 9u : 4u)) return false;
    // Where play can take the hero on any level, and no further: walking stops one step (0.1)
    // past the middles of columns 1 and 32, climbing a ladder in row 1 ends a step above that
    // row's upper half, and no row lies below 22. A position inside a brick is fine: the hero walks
    // through them. Whether the loaded level lets the hero get there is the game's to check.
    if (!ParseInt(fields["level"], 1, g.Arcade ? ArcadeLevels : PlayableLevels, g.Level) ||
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
    if (g.Arcade &&
        (!OnTenths(g.HeroX) || !OnTenths(g.HeroY) || !ParseCollected(fields["collected"], g.Collected) ||
         !ParseInt(fields["time"], 0, LongestTimeMs, g.TimeMs)))
        return false;
    Out = g;
    return true;
}

void RemoveUnfinishedWrites() {
    const std::string folder = ConfigFolder();
    if (folder.empty()) return;
    for (const char* name : {"/settings.txt", "/savegame.txt", "/besttimes.txt"})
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

std::string BestTimesText(const TBestTimes& Times) {
    std::string text = std::string(BestTimesHeader) + "\n";
    for (int32_t n = 1; n <= ArcadeLevels; ++n)
        if (Times.Ms[n] > 0) text += "level" + std::to_string(n) + " " + std::to_string(Times.Ms[n]) + "\n";
    return text;
}

bool ParseBestTimes(const std::string& Text, TBestTimes& Out) {
    std::map<std::string, std::string> fields;
    if (!SplitLines(Text, BestTimesHeader, fields)) return false;
    TBestTimes t;
    for (const auto& [key, value] : fields) {
        int32_t level = 0;
        if (key.rfind("level", 0) != 0 || !ParseInt(key.substr(5), 1, ArcadeLevels, level) ||
            key != "level" + std::to_string(level) || !ParseInt(value, 1, LongestTimeMs, t.Ms[level]))
            return false;
    }
    Out = t;
    return true;
}

bool ReadBestTimes(TBestTimes& Out) {
    Out = TBestTimes();
    const std::string path = BestTimesPath();
    if (path.empty()) return false;
    std::string text;
    // No file: no level was finished yet.
    if (!ReadLogged(path, text, "Best times file", "no best times", "")) return false;
    if (!ParseBestTimes(text, Out)) {
        Print("Best times file " + path + " is damaged: no best times");
        Out = TBestTimes();
        return false;
    }
    return true;
}

bool WriteBestTimes(const TBestTimes& Times) {
    return WriteLogged(BestTimesPath(), BestTimesText(Times), "Best times");
}
