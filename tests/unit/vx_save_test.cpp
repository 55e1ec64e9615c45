// The settings and saved-game files: where they live, their round trip, and damaged, hostile,
// missing and unwritable files, each refused with a log line and the defaults.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "orvex/orvex.h"
#include "test_support.h"
#include "vx_save.h"

using namespace testing_support;

namespace {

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
const std::string FlyView = "flyx 3.5\nflyy -10\nflyz -2.25\nflyyaw 90.5\nflypitch -12.3\n";
const std::string GoodSave2 = "vexmire3d savegame 2\nlevel 1\nherox 6.9\nheroy 17\ncamera 1\n" + FlyView;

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

// The game saves the fly camera's view (version 2); a file of version 1, without it, still loads.
TEST_F(SaveTest, TheFlyCameraViewIsSavedAndOldFilesWithoutItStillLoad) {
    TSavedGame game{1, 6.9f, 17.0f, 1, true, 3.5f, -10.0f, -2.25f, 90.5f, -12.3f};
    EXPECT_EQ(SavedGameText(game), GoodSave2);
    for (const TSavedGame& view :
         {game, TSavedGame{1, 3.0f, 21.0f, 0, true, -1e30f, 1e-20f, 3.4e38f, -2e8f, -1.4e-45f}}) {
        ASSERT_TRUE(WriteSavedGame(view));
        TSavedGame back;
        ASSERT_TRUE(ReadSavedGame(back)) << SavedGameText(view);
        EXPECT_EQ(back, view);
    }
    TSavedGame old;
    ASSERT_TRUE(ParseSavedGame(GoodSave, old));
    EXPECT_EQ(old, (TSavedGame{1, 6.9f, 17.0f, 1}));
    EXPECT_FALSE(old.FlyViewSaved);
    EXPECT_EQ(SavedGameText(old), GoodSave);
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
        {"version 2 without the view", "vexmire3d savegame 2\nlevel 1\nherox 6.9\nheroy 17\ncamera 1\n"},
        {"version 1 with a view", GoodSave + FlyView},
        {"version 3 without the arcade fields", "vexmire3d savegame 3" + GoodSave2.substr(20)},
        {"a view field missing", GoodSave2.substr(0, GoodSave2.find("flypitch"))},
        {"a view field twice", GoodSave2 + "flyx 1\n"},
        {"a view that is not a number", GoodSave2.substr(0, GoodSave2.find("flyx")) + "flyx nan" +
                                            GoodSave2.substr(GoodSave2.find("\nflyy"))},
        {"a turn beyond the mouse look's",
         GoodSave2.substr(0, GoodSave2.find("flyyaw")) + "flyyaw 300000000\nflypitch 0\n"},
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
    // A plain file where the folder should be stops even a privileged user; with the usual
    // folder under HOME blocked the same way, nothing can be saved, and the log says so.
    const std::string xdgFolder = Config + "/vexmire3d";
    const std::string homeFolder = Dir.Path() + "/.config/vexmire3d";
    std::filesystem::create_directories(Config);
    std::filesystem::create_directories(Dir.Path() + "/.config");
    WriteFile(xdgFolder, "not a folder");
    WriteFile(homeFolder, "not a folder either");
    EXPECT_FALSE(WriteSettings(TSettings()));
    EXPECT_FALSE(WriteSavedGame({1, 4.0f, 5.0f, 0}));
    EXPECT_TRUE(LogHas("Game    : Settings not saved to " + xdgFolder + "/settings.txt: Not a directory"));
    EXPECT_TRUE(LogHas("Game    : Game not saved to " + xdgFolder + "/savegame.txt: Not a directory"));
    EXPECT_EQ(LastWriteFailure(), "Not a directory");

    // With the usual folder free, the files go there instead, and the log says where.
    std::filesystem::remove(homeFolder);
    EXPECT_TRUE(WriteSettings(TSettings()));
    EXPECT_TRUE(WriteSavedGame({1, 4.0f, 5.0f, 0}));
    EXPECT_EQ(LastWriteFailure(), "");
    EXPECT_TRUE(LogHas("Game    : Configuration folder " + xdgFolder +
                       " cannot be made (Not a directory): settings and saved games go to " + homeFolder));
    EXPECT_TRUE(LogHas("Game    : Game saved to " + homeFolder + "/savegame.txt"));
    TSavedGame game;
    EXPECT_TRUE(ReadSavedGame(game));
    EXPECT_EQ(ReadFile(xdgFolder), "not a folder");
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

// Named pipes in place of either file are refused at once, never waited on: a reader blocked
// in open() would freeze the game for good. The test runs the reads in a child that an alarm
// ends, so a fault shows as a failure instead of a hung test.
TEST_F(SaveTest, NamedPipesInPlaceOfTheFilesAreRefusedAtOnce) {
    std::filesystem::create_directories(ConfigFolder());
    ASSERT_EQ(mkfifo(SettingsPath().c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(SavedGamePath().c_str(), 0600), 0);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        alarm(10);
        TSettings settings{true, false, false, MouseSlow};
        TSavedGame game{1, 2.0f, 3.0f, 0};
        const bool refused = !ReadSettings(settings) && settings == TSettings() && !ReadSavedGame(game) &&
                             game == TSavedGame{1, 2.0f, 3.0f, 0};
        _exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the reads were still waiting after 10 s";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(
        LogHas("Game    : Settings file " + SettingsPath() + " is not a regular file: default settings"));
    EXPECT_TRUE(LogHas("Game    : Saved game " + SavedGamePath() + " is not a regular file: not loaded"));
}

// A file one byte over the limit is named as too large, not as unreadable.
TEST_F(SaveTest, AnOversizedFileIsReportedAsTooLarge) {
    std::filesystem::create_directories(ConfigFolder());
    WriteFile(SettingsPath(), GoodSettings + std::string(4097 - GoodSettings.size(), '\n'));
    TSettings settings;
    EXPECT_FALSE(ReadSettings(settings));
    EXPECT_TRUE(LogHas("Game    : Settings file " + SettingsPath() +
                       " is too large (over 4096 bytes): default settings"));
    WriteFile(SavedGamePath(), GoodSave + std::string(4097 - GoodSave.size(), '\n'));
    TSavedGame game;
    EXPECT_FALSE(ReadSavedGame(game));
    EXPECT_TRUE(
        LogHas("Game    : Saved game " + SavedGamePath() + " is too large (over 4096 bytes): not loaded"));
    // 4096 bytes exactly is still a file of ours.
    WriteFile(SettingsPath(), GoodSettings + std::string(4096 - GoodSettings.size(), '\n'));
    EXPECT_TRUE(ReadSettings(settings));
}

// Links at the names a writer might use beside the file, the old fixed temporary name and this
// process's own, are never written through: their targets keep their bytes and the save lands
// whole. No temporary file is left behind.
TEST_F(SaveTest, LinksBesideTheFilesAreNeverWrittenThrough) {
    std::filesystem::create_directories(ConfigFolder());
    const std::string target = Dir.Path() + "/target.txt";
    WriteFile(target, "not the game's\n");
    const std::string pid = std::to_string(getpid());
    for (const std::string& path : {SettingsPath(), SavedGamePath()})
        for (const std::string& suffix : {std::string(".new"), ".new-" + pid, ".new-" + pid + "-2"})
            std::filesystem::create_symlink(target, path + suffix);
    ASSERT_TRUE(WriteSettings(TSettings{true, false, true, MouseFast}));
    ASSERT_TRUE(WriteSavedGame({1, 4.0f, 5.0f, 1}));
    EXPECT_EQ(ReadFile(target), "not the game's\n");
    EXPECT_EQ(ReadFile(SettingsPath()), SettingsText(TSettings{true, false, true, MouseFast}));
    EXPECT_EQ(ReadFile(SavedGamePath()), SavedGameText({1, 4.0f, 5.0f, 1}));
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ConfigFolder())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 2u + 2u * 3u) << "a temporary file was left behind";
}

// Positions the hero can reach are kept; positions off the grid are refused. Walking stops one
// step past the outer columns' middles, climbing a ladder in row 1 ends just above the row's
// middle, and a hero standing in a brick is fine (it walks through them).
TEST_F(SaveTest, HeroPositionsOffTheGridAreRefused) {
    const std::pair<const char*, bool> xs[] = {{"0.900000691", true}, {"32.0999985", true}, {"17", true},
                                               {"0.8", false},        {"32.2", false},      {"0.5", false},
                                               {"33", false},         {"0", false}};
    const std::pair<const char*, bool> ys[] = {{"0.400000602", true}, {"21.5000019", true}, {"22", true},
                                               {"0.3", false},        {"22.2", false},      {"22.5", false},
                                               {"0", false}};
    for (const auto& [x, good] : xs) {
        TSavedGame game;
        EXPECT_EQ(ParseSavedGame(std::string("vexmire3d savegame 1\nlevel 1\nherox ") + x +
                                     "\nheroy 17\ncamera 0\n",
                                 game),
                  good)
            << "herox " << x;
    }
    for (const auto& [y, good] : ys) {
        TSavedGame game;
        EXPECT_EQ(
            ParseSavedGame(std::string("vexmire3d savegame 1\nlevel 1\nherox 6\nheroy ") + y + "\ncamera 0\n",
                           game),
            good)
            << "heroy " << y;
    }
}

// Copies of the game saving at the same moment, many times over: each write that reports
// success put its whole save in place, a reader never sees a cut or empty file, the file ends as
// one of the copies' saves, and no temporary file is left. Each copy is a child process; they
// start together on a pipe.
TEST_F(SaveTest, CopiesSavingAtOnceLeaveOneWholeSave) {
    std::filesystem::create_directories(ConfigFolder());
    ASSERT_TRUE(WriteSavedGame({1, 1.0f, 17.0f, 0}));
    constexpr int Copies = 6, Rounds = 40;
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> children;
    for (int copy = 0; copy < Copies; ++copy) {
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            alarm(60);
            close(start[1]);
            char byte;
            (void)!read(start[0], &byte, 1);
            bool all = true;
            for (int round = 0; round < Rounds; ++round)
                all = WriteSavedGame({1, 2.0f + static_cast<float>(copy), 17.0f, round % 2}) && all;
            _exit(all ? 0 : 1);
        }
        children.push_back(child);
    }
    close(start[0]);
    close(start[1]); // every copy starts now
    int torn = 0;
    for (int look = 0; look < 400; ++look) {
        TSavedGame game;
        if (!ReadSavedGame(game)) ++torn;
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "a copy's save failed, status " << status;
    }
    EXPECT_EQ(torn, 0) << "a reader found the saved game cut, empty or missing";
    TSavedGame last;
    ASSERT_TRUE(ReadSavedGame(last));
    EXPECT_GE(last.HeroX, 2.0f);
    EXPECT_LE(last.HeroX, 1.0f + Copies);
    EXPECT_EQ(last.FlyMode, (Rounds - 1) % 2);
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ConfigFolder())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1u) << "a temporary file was left behind";
    EXPECT_FALSE(LogHas("not saved"));
}

// What a copy of the game killed while saving leaves beside the files goes at the next start, and
// nothing else: not the temporary file of a copy still running (another copy of this program, or
// this one), not a name of another pattern, not a folder.
TEST_F(SaveTest, TemporaryFilesOfKilledCopiesAreRemoved) {
    std::filesystem::create_directories(ConfigFolder());
    // A process that has ended, one running another program, and a running copy of this one.
    const pid_t ended = fork();
    ASSERT_NE(ended, -1);
    if (ended == 0) _exit(0);
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    int hold[2];
    ASSERT_EQ(pipe(hold), 0);
    const pid_t copy = fork();
    ASSERT_NE(copy, -1);
    if (copy == 0) {
        close(hold[1]);
        char byte;
        (void)!read(hold[0], &byte, 1);
        _exit(0);
    }
    const pid_t other = fork();
    ASSERT_NE(other, -1);
    if (other == 0) {
        close(hold[1]);
        dup2(hold[0], 0);
        execlp("cat", "cat", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(hold[0]);
    // The other program has taken its own name once it runs.
    for (int i = 0; i < 1000 && ReadFile("/proc/" + std::to_string(other) + "/comm") != "cat\n"; ++i)
        usleep(2000);
    ASSERT_EQ(ReadFile("/proc/" + std::to_string(other) + "/comm"), "cat\n");

    const std::string folder = ConfigFolder() + "/";
    const auto id = [](pid_t pid) { return std::to_string(pid); };
    const std::vector<std::string> gone = {"savegame.txt.new-" + id(ended),
                                           "settings.txt.new-" + id(ended) + "-2",
                                           "savegame.txt.new-" + id(other)};
    const std::vector<std::string> kept = {"savegame.txt.new-" + id(copy),
                                           "settings.txt.new-" + id(getpid()),
                                           "savegame.txt.new",
                                           "savegame.txt.new-12x",
                                           "savegame.txt.new--5",
                                           "savegame.txt.new-0" + id(ended),
                                           "savegame.txt.bak",
                                           "other.txt.new-" + id(ended),
                                           "savegame.txt"};
    for (const std::string& name : gone)
        WriteFile(folder + name, "vexmire3d savegame 1\n");
    for (const std::string& name : kept)
        WriteFile(folder + name, "vexmire3d savegame 1\n");
    std::filesystem::create_directory(folder + "settings.txt.new-" + id(ended));

    RemoveUnfinishedWrites();
    close(hold[1]); // both children end now
    waitpid(copy, nullptr, 0);
    waitpid(other, nullptr, 0);
    for (const std::string& name : gone) {
        EXPECT_FALSE(std::filesystem::exists(folder + name)) << name;
        EXPECT_TRUE(LogHas("Game    : Removed " + folder + name +
                           ", left by a copy of the game that ended while saving"))
            << name;
    }
    for (const std::string& name : kept)
        EXPECT_TRUE(std::filesystem::exists(folder + name)) << name;
    EXPECT_TRUE(std::filesystem::is_directory(folder + "settings.txt.new-" + id(ended)));
}

// The rules field is written only for the arcade rules, so a walk's settings stay what every
// earlier version wrote; files without it (all earlier ones) load as the walk.
TEST_F(SaveTest, TheRulesAreKeptAndOldSettingsStillLoadAsTheWalk) {
    TSettings walk{true, false, true, MouseFast};
    EXPECT_EQ(SettingsText(walk), GoodSettings);
    TSettings arcade = walk;
    arcade.Rules = RulesArcade;
    EXPECT_EQ(SettingsText(arcade), GoodSettings + "rules arcade\n");
    for (const TSettings& s : {walk, arcade}) {
        ASSERT_TRUE(WriteSettings(s));
        TSettings read;
        ASSERT_TRUE(ReadSettings(read));
        EXPECT_EQ(read, s);
    }
    TSettings old;
    ASSERT_TRUE(ParseSettings(GoodSettings, old));
    EXPECT_EQ(old.Rules, RulesWalk);
    ASSERT_TRUE(ParseSettings(GoodSettings + "rules walk\n", old));
    EXPECT_EQ(old, walk);
    for (const std::string& bad :
         std::vector<std::string>{GoodSettings + "rules 1\n", GoodSettings + "rules arcade\nrules walk\n",
                                  GoodSettings + "rules Arcade\n", GoodSettings + "rules \n",
                                  "vexmire3d settings 1\nfullscreen 1\nmusic 0\nsounds 1\nrules arcade\n"}) {
        TSettings parsed = arcade;
        EXPECT_FALSE(ParseSettings(bad, parsed)) << bad;
        EXPECT_EQ(parsed, arcade) << bad;
    }
}

namespace {
const std::string ArcadeSave = "vexmire3d savegame 3\nlevel 2\nherox 12.1\nheroy 21\ncamera 0\n" + FlyView +
                               "collected 12:21 5:3\ntime 12340\n";
} // namespace

TEST_F(SaveTest, AnArcadeGameKeepsItsChestsAndTime) {
    TSavedGame game;
    ASSERT_TRUE(ParseSavedGame(ArcadeSave, game));
    EXPECT_TRUE(game.Arcade);
    EXPECT_EQ(game.Level, 2);
    EXPECT_EQ(game.Collected, (std::vector<std::pair<int32_t, int32_t>>{{12, 21}, {5, 3}}));
    EXPECT_EQ(game.TimeMs, 12340);
    EXPECT_EQ(SavedGameText(game), ArcadeSave);
    game.Collected.clear();
    game.TimeMs = 0;
    ASSERT_TRUE(WriteSavedGame(game));
    TSavedGame back;
    ASSERT_TRUE(ReadSavedGame(back));
    EXPECT_EQ(back, game);
    EXPECT_NE(SavedGameText(game).find("\ncollected none\n"), std::string::npos);

    auto with = [](const std::string& Field, const std::string& Value) {
        const size_t at = ArcadeSave.find("\n" + Field + " ") + 1, end = ArcadeSave.find('\n', at);
        return ArcadeSave.substr(0, at) + Field + " " + Value + ArcadeSave.substr(end);
    };
    const std::pair<const char*, std::string> damaged[] = {
        {"a level beyond the arcade's", with("level", "4")},
        {"a cell off the grid", with("collected", "33:1")},
        {"row 0", with("collected", "3:0")},
        {"a chest twice", with("collected", "3:4 3:4")},
        {"two blanks", with("collected", "3:4  5:6")},
        {"no colon", with("collected", "34")},
        {"a negative time", with("time", "-20")},
        {"a time beyond a day", with("time", "86400001")},
        {"a hero between tenths", with("herox", "12.15")},
        {"without the time", ArcadeSave.substr(0, ArcadeSave.find("time"))},
        {"the chests under version 2", "vexmire3d savegame 2" + ArcadeSave.substr(20)},
    };
    for (const auto& [name, text] : damaged) {
        TSavedGame parsed;
        EXPECT_FALSE(ParseSavedGame(text, parsed)) << name;
    }
}

TEST_F(SaveTest, BestTimesRoundTripAndDamagedFilesGiveNone) {
    TBestTimes none;
    EXPECT_FALSE(ReadBestTimes(none));
    EXPECT_EQ(none, TBestTimes());
    EXPECT_FALSE(LogHas("Best times")); // no file yet is no fault
    TBestTimes times;
    times.Ms[1] = 12340;
    times.Ms[3] = 61020;
    EXPECT_EQ(BestTimesText(times), "vexmire3d besttimes 1\nlevel1 12340\nlevel3 61020\n");
    ASSERT_TRUE(WriteBestTimes(times));
    EXPECT_TRUE(LogHas("Game    : Best times saved to " + BestTimesPath()));
    EXPECT_EQ(BestTimesPath(), Config + "/vexmire3d/besttimes.txt");
    TBestTimes back;
    ASSERT_TRUE(ReadBestTimes(back));
    EXPECT_EQ(back, times);
    for (const auto& entry : std::filesystem::directory_iterator(ConfigFolder()))
        EXPECT_EQ(entry.path().filename().string().find(".new"), std::string::npos) << entry.path();

    for (const std::string& bad :
         {std::string("vexmire3d besttimes 2\nlevel1 100\n"),
          std::string("vexmire3d besttimes 1\nlevel4 100\n"),
          std::string("vexmire3d besttimes 1\nlevel01 100\n"),
          std::string("vexmire3d besttimes 1\nlevel1 0\n"),
          std::string("vexmire3d besttimes 1\nlevel1 12.5\n"),
          std::string("vexmire3d besttimes 1\nlevel1 1\nlevel1 2\n"),
          std::string("vexmire3d besttimes 1\ntime 100\n"), std::string("\0\377", 2)}) {
        WriteFile(BestTimesPath(), bad);
        TBestTimes read = times;
        EXPECT_FALSE(ReadBestTimes(read)) << bad;
        EXPECT_EQ(read, TBestTimes()) << bad;
    }
    EXPECT_TRUE(LogHas("Game    : Best times file " + BestTimesPath() + " is damaged: no best times"));
    // Written over a damaged file as the saved game is, whole.
    ASSERT_TRUE(WriteBestTimes(times));
    ASSERT_TRUE(ReadBestTimes(back));
    EXPECT_EQ(back, times);
    // A copy killed while writing leaves its temporary file, removed at the next start.
    const std::string left = BestTimesPath() + ".new-999999999";
    WriteFile(left, "vexmire3d besttimes 1\n");
    RemoveUnfinishedWrites();
    EXPECT_FALSE(std::filesystem::exists(left));
}
