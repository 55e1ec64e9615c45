// Shared by the content tests: where the build put the generated Data folder and the generator
// (beside the test program), running the generator, and an engine on the headless platform whose
// working folder sees that Data folder, for loading files by the game's own paths.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "orvex/orvex.h"
#include "test_support.h"

namespace content_support {

/// The folder of this test program: the build folder, where the build step writes Data.
inline std::string BuildDir() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
}

inline std::string GeneratorPath() { return BuildDir() + "/vxcontent"; }
inline std::string BuildData() { return BuildDir() + "/Data"; }

/// False in a build without the game (and so without the generator and its Data folder).
inline bool HaveContent() {
    return std::filesystem::exists(GeneratorPath()) && std::filesystem::exists(BuildData());
}

#define SKIP_WITHOUT_CONTENT()                                                                               \
    if (!content_support::HaveContent()) GTEST_SKIP() << "this build has no content generator"

struct TRun {
    int Status = -1;    ///< the generator's exit code
    std::string Output; ///< what it printed, both streams
};

/// Runs the generator with Arguments (already quoted for the shell).
inline TRun RunGenerator(const std::string& Arguments) {
    TRun run;
    std::string command = "'" + GeneratorPath() + "' " + Arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[512];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        run.Output.append(buffer, got);
    int status = pclose(pipe);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

inline std::string Quoted(const std::string& Path) { return "'" + Path + "'"; }

/// A decoded picture: 32-bit blue, green, red, alpha, rows from the top.
struct TPicture {
    bool Ok = false;
    int32_t Width = 0, Height = 0, BPP = 0;
    std::vector<uint8_t> Pixels;
    const uint8_t* At(int X, int Y) const { return &Pixels[(size_t(Y) * size_t(Width) + size_t(X)) * 4]; }
};

/// The engine on the headless platform in a private folder whose "Data" is the build's.
class ContentEngineTest : public testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_CONTENT();
        std::filesystem::create_directory_symlink(BuildData(), "Data");
        Platform = testing_support::UseHeadlessPlatform();
        OrvexStartup("XLOG.txt");
        Started = true;
    }
    void TearDown() override {
        if (Started) OrvexShutdown();
    }

    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : testing_support::ReadLogLines(Dir.Path() + "/XLOG.txt"))
            lines.push_back(testing_support::Unstamped(line));
        return lines;
    }
    /// Log lines that contain Text.
    std::vector<std::string> LogLinesWith(const std::string& Text) const {
        std::vector<std::string> found;
        for (const std::string& line : LogLines())
            if (line.find(Text) != std::string::npos) found.push_back(line);
        return found;
    }

    /// Decodes Name through the texture manager (with whatever colour key is set).
    TPicture Decode(const std::string& Name) {
        TPicture p;
        void* data = nullptr;
        p.Ok = Tex->DecodeFile(Name.c_str(), p.Width, p.Height, p.BPP, data);
        if (p.Ok && data) {
            const auto* bytes = static_cast<const uint8_t*>(data);
            p.Pixels.assign(bytes, bytes + size_t(p.Width) * size_t(p.Height) * size_t(p.BPP / 8));
        }
        Tex->FreeData(data);
        return p;
    }

    testing_support::TempDir Dir;
    os::HeadlessPlatform* Platform = nullptr; ///< the script of keys and mouse
    bool Started = false;
};

} // namespace content_support
