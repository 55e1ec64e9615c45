// The settings and saved-game files. Each is a header line naming the file's kind and version,
// then one "key value" line per field, every field exactly once, in any order. Numbers are
// written and read without the locale (the heads-up text formats through the user's), so a
// file moves between locales unchanged. A file is written beside itself and renamed over the
// old one, so a crash while writing leaves the old file whole.
#include "vx_save.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

#include <orvex/orvex.h>

namespace {

constexpr size_t MaxFileSize = 4096;
constexpr const char* SettingsHeader = "vexmire3d settings 1";
constexpr const char* SavedGameHeader = "vexmire3d savegame 1";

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
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), Value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

// The whole file, or false when it cannot be opened (Missing set) or is too long to be ours.
bool ReadSmallFile(const std::string& Path, std::string& Text, bool& Missing) {
    Missing = false;
    std::ifstream in(Path, std::ios::binary);
    if (!in) {
        std::error_code error;
        Missing = !std::filesystem::exists(Path, error);
        return false;
    }
    Text.assign(MaxFileSize + 1, '\0');
    in.read(Text.data(), static_cast<std::streamsize>(Text.size()));
    Text.resize(static_cast<size_t>(in.gcount()));
    return Text.size() <= MaxFileSize;
}

bool WriteSmallFile(const std::string& Path, const std::string& Text, std::string& Reason) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(Path).parent_path(), error);
    if (error) {
        Reason = error.message();
        return false;
    }
    const std::string temporary = Path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            Reason = "cannot write " + temporary;
            return false;
        }
        out << Text;
        out.flush();
        if (!out) {
            Reason = "cannot write " + temporary;
            std::filesystem::remove(temporary, error);
            return false;
        }
    }
    std::filesystem::rename(temporary, Path, error);
    if (error) {
        Reason = error.message();
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

/// Writes Text to Path, and logs "<What> saved to <Path>" or why it was not.
bool WriteLogged(const std::string& Path, const std::string& Text, const std::string& What) {
    std::string reason = "no configuration folder";
    if (Path.empty() || !WriteSmallFile(Path, Text, reason)) {
        Print(What + " not saved to " + Path + ": " + reason);
        return false;
    }
    Print(What + " saved to " + Path);
    return true;
}

} // namespace

std::string ConfigFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/vexmire3d";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.config/vexmire3d";
    return {};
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
    return std::string(SavedGameHeader) + "\nlevel " + std::to_string(Game.Level) + "\nherox " +
           FloatText(Game.HeroX) + "\nheroy " + FloatText(Game.HeroY) + "\ncamera " +
           std::to_string(Game.FlyMode) + "\n";
}

bool ParseSavedGame(const std::string& Text, TSavedGame& Out) {
    std::map<std::string, std::string> fields;
    if (!SplitLines(Text, SavedGameHeader, fields) || fields.size() != 4) return false;
    TSavedGame g;
    // The hero never leaves the field by more than one step (0.1) past its edges.
    if (!ParseInt(fields["level"], 1, PlayableLevels, g.Level) ||
        !ParseFloat(fields["herox"], 0.5f, 32.5f, g.HeroX) ||
        !ParseFloat(fields["heroy"], 0.5f, 22.5f, g.HeroY) || !ParseInt(fields["camera"], 0, 1, g.FlyMode))
        return false;
    Out = g;
    return true;
}

bool ReadSettings(TSettings& Out) {
    Out = TSettings();
    const std::string path = SettingsPath();
    if (path.empty()) {
        Print("No configuration folder (neither XDG_CONFIG_HOME nor HOME is set): default settings");
        return false;
    }
    std::string text;
    bool missing = false;
    if (!ReadSmallFile(path, text, missing)) {
        Print(missing ? "No settings file " + path + ": default settings"
                      : "Settings file " + path + " cannot be read: default settings");
        return false;
    }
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
    bool missing = false;
    if (!ReadSmallFile(path, text, missing)) {
        if (!missing) Print("Saved game " + path + " cannot be read");
        return false;
    }
    if (!ParseSavedGame(text, Out)) {
        Print("Saved game " + path + " is damaged: not loaded");
        return false;
    }
    return true;
}

bool WriteSavedGame(const TSavedGame& Game) {
    return WriteLogged(SavedGamePath(), SavedGameText(Game), "Game");
}
