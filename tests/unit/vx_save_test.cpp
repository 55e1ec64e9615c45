// The settings and saved-game files: where they live, their round trip, and damaged, hostile,
// missing and unwritable files, each refused with a log line and the defaults.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "orvex/orvex.h"
#include "test_support.h"
#include "vx_save.h"

using namespace testing_support;

namespace {

// Sets an environment variable for the test's lifetime and puts the old value back.
class EnvVar {
  public:
    EnvVar(const char* Name, const char* Value) : Name(Name) {
        if (const char* old = std::getenv(Name)) Old = old;
        Value ? setenv(Name, Value, 1) : unsetenv(Name);
    }
    ~EnvVar() { Old ? setenv(Name, Old->c_str(), 1) : unsetenv(Name); }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

  private:
    const char* Name;
    std::optional<std::string> Old;
};

// The engine (for its log) in a private folder whose "config" subfolder is XDG_CONFIG_HOME.
class SaveTest : public testing::Test {
  protected:
    void SetUp() override { OrvexStartup("XLOG.txt"); }
    void TearDown() override { OrvexShutdown(); }

    bool LogHas(const std::string& Text) {
        for (const std::string& line : ReadLogLines("XLOG.txt"))
            if (Unstamped(line).find(Text) != std::string::npos) return true;
        return false;
    }

    TempDir Dir;
    os::HeadlessPlatform* Platform = UseHeadlessPlatform();
    std::string Config = Dir.Path() + "/config";
    EnvVar Xdg{"XDG_CONFIG_HOME", Config.c_str()};
    EnvVar Home{"HOME", Dir.Path().c_str()};
};

const std::string GoodSettings = "vexmire3d settings 1\nfullscreen 1\nmusic 0\nsounds 1\nmousespeed 2\n";
const std::string GoodSave = "vexmire3d savegame 1\nlevel 1\nherox 6.9\nheroy 17\ncamera 1\n";

} // namespace

TEST_F(SaveTest, TheFolderComesFromXdgConfigHomeThenHome) {
    EXPECT_EQ(SettingsPath(), Config + "/vexmire3d/settings.txt");
    EXPECT_EQ(SavedGamePath(), Config + "/vexmire3d/savegame.txt");
    {
        EnvVar noXdg("XDG_CONFIG_HOME", nullptr);
        EXPECT_EQ(ConfigFolder(), Dir.Path() + "/.config/vexmire3d");
    }
    {
        // A relative XDG_CONFIG_HOME is to be ignored, as the base-directory rules say.
        EnvVar relative("XDG_CONFIG_HOME", "relative/config");
        EXPECT_EQ(ConfigFolder(), Dir.Path() + "/.config/vexmire3d");
    }
    {
        EnvVar noXdg("XDG_CONFIG_HOME", nullptr);
        EnvVar noHome("HOME", nullptr);
        EXPECT_EQ(ConfigFolder(), "");
        TSettings settings;
        settings.Music = false;
        EXPECT_FALSE(ReadSettings(settings));
        EXPECT_EQ(settings, TSettings());
        EXPECT_FALSE(WriteSettings(settings));
        EXPECT_TRUE(LogHas("Game    : No configuration folder"));
    }
}

TEST_F(SaveTest, SettingsAndSavedGameRoundTrip) {
    TSettings settings{true, false, true, MouseFast};
    ASSERT_TRUE(WriteSettings(settings));
    EXPECT_TRUE(LogHas("Game    : Settings saved to " + SettingsPath()));
    TSettings read;
    ASSERT_TRUE(ReadSettings(read));
    EXPECT_EQ(read, settings);
    for (int32_t speed : {MouseSlow, MouseNormal, MouseFast}) {
        settings = {false, true, false, speed};
        ASSERT_TRUE(WriteSettings(settings));
        ASSERT_TRUE(ReadSettings(read));
        EXPECT_EQ(read, settings);
    }

    // Positions mid-step keep every bit: a loaded game goes on exactly where it was left.
    for (float x : {6.9f, 0.95f, 32.05f, 3.0f, 17.3000011f}) {
        const TSavedGame game{1, x, 20.6f, 1};
        ASSERT_TRUE(WriteSavedGame(game));
        TSavedGame back;
        ASSERT_TRUE(ReadSavedGame(back));
        EXPECT_EQ(back, game) << x;
    }
    EXPECT_TRUE(LogHas("Game    : Game saved to " + SavedGamePath()));
    EXPECT_FALSE(std::filesystem::exists(SavedGamePath() + ".new"));
}

TEST_F(SaveTest, AFileWrittenElsewhereReadsTheSame) {
    // Hand-written files: CR LF line ends, fields in another order, a blank line.
    TSettings settings;
    EXPECT_TRUE(ParseSettings(
        "vexmire3d settings 1\r\nmousespeed 0\r\n\r\nsounds 0\r\nmusic 1\r\nfullscreen 0\r\n", settings));
    EXPECT_EQ(settings, (TSettings{false, true, false, MouseSlow}));
    TSavedGame game;
    EXPECT_TRUE(ParseSavedGame(GoodSave, game));
    EXPECT_EQ(game, (TSavedGame{1, 6.9f, 17.0f, 1}));
}

TEST_F(SaveTest, DamagedAndHostileSettingsGiveTheDefaults) {
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"header only", "vexmire3d settings 1\n"},
        {"another version", "vexmire3d settings 2\nfullscreen 1\nmusic 0\nsounds 1\nmousespeed 2\n"},
        {"the saved game's header", "vexmire3d savegame 1\nfullscreen 1\nmusic 0\nsounds 1\nmousespeed 2\n"},
        {"a field missing", "vexmire3d settings 1\nfullscreen 1\nmusic 0\nsounds 1\n"},
        {"a field twice", GoodSettings + "music 1\n"},
        {"an unknown field", GoodSettings + "volume 3\n"},
        {"a value out of range", "vexmire3d settings 1\nfullscreen 1\nmusic 0\nsounds 1\nmousespeed 3\n"},
        {"a negative speed", "vexmire3d settings 1\nfullscreen 1\nmusic 0\nsounds 1\nmousespeed -1\n"},
        {"a word for a number", "vexmire3d settings 1\nfullscreen yes\nmusic 0\nsounds 1\nmousespeed 2\n"},
        {"trailing text", "vexmire3d settings 1\nfullscreen 1x\nmusic 0\nsounds 1\nmousespeed 2\n"},
        {"a huge number",
         "vexmire3d settings 1\nfullscreen 99999999999999999999\nmusic 0\nsounds 1\nmousespeed 2\n"},
        {"no value", "vexmire3d settings 1\nfullscreen\nmusic 0\nsounds 1\nmousespeed 2\n"},
        {"a NUL byte",
         std::string("vexmire3d settings 1\nfullscreen 1\nmusic 0\0\nsounds 1\nmousespeed 2\n", 62)},
        {"binary junk", std::string("\xff\xfe\x00\x01garbage\x7f", 12)},
        {"too long", GoodSettings + std::string(5000, ' ')},
    };
    std::filesystem::create_directories(ConfigFolder());
    for (const auto& [name, text] : cases) {
        TSettings parsed{true, false, false, MouseSlow};
        EXPECT_FALSE(ParseSettings(text, parsed)) << name;
        EXPECT_EQ(parsed, (TSettings{true, false, false, MouseSlow})) << name << ": changed on a refusal";
        WriteFile(SettingsPath(), text);
        TSettings read{true, false, false, MouseSlow};
        EXPECT_FALSE(ReadSettings(read)) << name;
        EXPECT_EQ(read, TSettings()) << name;
    }
    EXPECT_TRUE(LogHas("Game    : Settings file " + SettingsPath() + " is damaged: default settings"));

    // A folder where the file should be cannot be read either.
    std::filesystem::remove(SettingsPath());
    std::filesystem::create_directories(SettingsPath());
    TSettings read{true, false, false, MouseSlow};
    EXPECT_FALSE(ReadSettings(read));
    EXPECT_EQ(read, TSettings());
}

TEST_F(SaveTest, DamagedAndHostileSavedGamesAreNotLoaded) {
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"the settings' header", "vexmire3d settings 1\nlevel 1\nherox 6.9\nheroy 17\ncamera 1\n"},
        {"a level that is not there", "vexmire3d savegame 1\nlevel 2\nherox 6.9\nheroy 17\ncamera 1\n"},
        {"level 0", "vexmire3d savegame 1\nlevel 0\nherox 6.9\nheroy 17\ncamera 1\n"},
        {"off the field to the left", "vexmire3d savegame 1\nlevel 1\nherox 0.4\nheroy 17\ncamera 1\n"},
        {"below the field", "vexmire3d savegame 1\nlevel 1\nherox 6\nheroy 22.6\ncamera 1\n"},
        {"not a number", "vexmire3d savegame 1\nlevel 1\nherox nan\nheroy 17\ncamera 1\n"},
        {"infinite", "vexmire3d savegame 1\nlevel 1\nherox inf\nheroy 17\ncamera 1\n"},
        {"exponent notation", "vexmire3d savegame 1\nlevel 1\nherox 6e0\nheroy 17\ncamera 1\n"},
        {"a comma for a point", "vexmire3d savegame 1\nlevel 1\nherox 6,9\nheroy 17\ncamera 1\n"},
        {"a third camera", "vexmire3d savegame 1\nlevel 1\nherox 6.9\nheroy 17\ncamera 2\n"},
        {"a field missing", "vexmire3d savegame 1\nlevel 1\nherox 6.9\nheroy 17\n"},
        {"cut off", GoodSave.substr(0, 40)},
        {"too long", GoodSave + std::string(4100, '\n')},
    };
    std::filesystem::create_directories(ConfigFolder());
    const TSavedGame untouched{1, 2.0f, 3.0f, 0};
    for (const auto& [name, text] : cases) {
        TSavedGame parsed = untouched;
        EXPECT_FALSE(ParseSavedGame(text, parsed)) << name;
        EXPECT_EQ(parsed, untouched) << name;
        WriteFile(SavedGamePath(), text);
        TSavedGame read = untouched;
        EXPECT_FALSE(ReadSavedGame(read)) << name;
        EXPECT_EQ(read, untouched) << name;
    }
    EXPECT_TRUE(LogHas("Game    : Saved game " + SavedGamePath() + " is damaged: not loaded"));
}

TEST_F(SaveTest, AMissingFolderGivesDefaultsAndIsMadeOnWriting) {
    ASSERT_FALSE(std::filesystem::exists(Config));
    TSettings settings{true, false, false, MouseSlow};
    EXPECT_FALSE(ReadSettings(settings));
    EXPECT_EQ(settings, TSettings());
    EXPECT_TRUE(LogHas("Game    : No settings file " + SettingsPath() + ": default settings"));
    TSavedGame game;
    EXPECT_FALSE(ReadSavedGame(game));
    // No saved game is the usual state of a new player, not a fault: no line for it.
    EXPECT_FALSE(LogHas("Saved game"));

    EXPECT_TRUE(WriteSavedGame({1, 4.0f, 5.0f, 0}));
    EXPECT_TRUE(std::filesystem::is_directory(ConfigFolder()));
    EXPECT_TRUE(ReadSavedGame(game));
}

TEST_F(SaveTest, AFileInPlaceOfTheFolderIsReportedOnWriting) {
    // A plain file where the folder should be stops even a privileged user.
    std::filesystem::create_directories(Config);
    WriteFile(ConfigFolder(), "not a folder");
    EXPECT_FALSE(WriteSettings(TSettings()));
    EXPECT_FALSE(WriteSavedGame({1, 4.0f, 5.0f, 0}));
    EXPECT_TRUE(LogHas("Game    : Settings not saved to " + SettingsPath()));
    EXPECT_TRUE(LogHas("Game    : Game not saved to " + SavedGamePath()));
}

// The folder is made read-only by its mode; for a user whom modes do not stop (root, as on the
// build machines) it is also mounted onto itself read-only, which stops everyone.
TEST_F(SaveTest, AReadOnlyFolderKeepsTheSavedGameAsItWas) {
    ASSERT_TRUE(WriteSavedGame({1, 4.0f, 5.0f, 0}));
    struct Restore {
        std::string folder;
        bool mounted = false;
        ~Restore() {
            if (mounted) umount2(folder.c_str(), MNT_DETACH);
            chmod(folder.c_str(), 0755);
        }
    } restore{ConfigFolder()};
    const char* folder = restore.folder.c_str();
    ASSERT_EQ(chmod(folder, 0555), 0);
    if (access(folder, W_OK) == 0) {
        if (mount(folder, folder, nullptr, MS_BIND, nullptr) != 0)
            GTEST_SKIP() << "neither the folder's mode nor a read-only mount stops this user";
        restore.mounted = true;
        ASSERT_EQ(mount(nullptr, folder, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
        ASSERT_NE(access(folder, W_OK), 0);
    }
    EXPECT_FALSE(WriteSavedGame({1, 9.0f, 9.0f, 1}));
    TSavedGame game;
    EXPECT_TRUE(ReadSavedGame(game));
    EXPECT_EQ(game, (TSavedGame{1, 4.0f, 5.0f, 0}));
    EXPECT_TRUE(LogHas("Game    : Game not saved to " + SavedGamePath()));
}
