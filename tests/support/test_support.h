// Shared helpers of the tests: a private working folder per test and whole-file reads.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "os/os.h"

namespace testing_support {

/// Makes a HeadlessPlatform the engine's platform (before the engine starts) and returns it
/// for scripting; the OS layer owns it.
os::HeadlessPlatform* UseHeadlessPlatform();

/// Lets the loading and drawing operations past the window guard (WindowReady) on the headless
/// platform, which can make no OpenGL context, as a successful IWnd::Create would: the unit tests
/// of loaders and drawing run them there, and their GL calls reach no context and do nothing.
/// Call after the engine has started.
void StandInForTheWindow();

/// Makes a fresh temporary folder, changes into it, and goes back (removing it) on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return Dir; }

private:
    std::string Dir;
    std::string Previous;
};

/// Sets an environment variable (unsets it for a null Value) for its lifetime and puts the old
/// value back.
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

/// The whole file as bytes; empty when it cannot be read.
std::string ReadFile(const std::string& Path);
void WriteFile(const std::string& Path, const std::string& Bytes);
/// The file split at CR LF (the log's line end); a trailing empty piece is dropped.
std::vector<std::string> ReadLogLines(const std::string& Path);
/// A log line without its "[-----12] " time stamp.
std::string Unstamped(const std::string& Line);

/// Bytes this process has read through system calls so far (rchar of /proc/self/io); -1 if unknown.
long long BytesRead();

} // namespace testing_support
