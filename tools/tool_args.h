// Command-line helpers the installed content tools share: --help, the usage on a bad command
// line, whole numbers checked against a range, and the one-line failure report. Standard library
// alone.
#pragma once

#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

/// True when the command line is --help or -h alone; Usage is then printed on standard output.
inline bool AskedForHelp(const std::vector<std::string>& Args, const char* Usage) {
    if (Args.size() != 1 || (Args[0] != "--help" && Args[0] != "-h")) return false;
    std::fputs(Usage, stdout);
    return true;
}

/// Prints Usage on standard error; returns 2, the tools' code for a bad command line.
inline int BadCommandLine(const char* Usage) {
    std::fputs(Usage, stderr);
    return 2;
}

/// Text as a whole number in Min..Max; throws std::runtime_error naming What otherwise.
inline int ParseCount(const std::string& Text, int Min, int Max, const char* What) {
    int value = 0;
    const char* end = Text.data() + Text.size();
    const auto [stop, error] = std::from_chars(Text.data(), end, value);
    if (Text.empty() || error != std::errc() || stop != end || value < Min || value > Max)
        throw std::runtime_error(std::string("bad ") + What + " \"" + Text + "\" (a whole number from " +
                                 std::to_string(Min) + " to " + std::to_string(Max) + ")");
    return value;
}

/// Prints "Program: Why" on standard error as one line; returns 1, the tools' failure code.
inline int Refuse(const char* Program, const std::string& Why) {
    std::string line = Why;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "%s: %s\n", Program, line.c_str());
    return 1;
}
