// Shared helpers of the tests.
#include "test_support.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/eng.h"
#include "graphics/ogl.h"

namespace testing_support {

os::HeadlessPlatform* UseHeadlessPlatform() {
    auto platform = std::make_unique<os::HeadlessPlatform>();
    // The raw pointer is taken before the move empties the unique_ptr; it stays usable only while
    // this platform remains installed.
    os::HeadlessPlatform* raw = platform.get();
    os::SetPlatform(std::move(platform));
    return raw;
}

void StandInForTheWindow() {
    if (Reg.OGL) Reg.OGL->Ready = true;
    // An engine shut down by an earlier test in this process leaves the flag set.
    ShutdownBegun = false;
}

TempDir::TempDir() {
    char cwd[4096];
    if (getcwd(cwd, sizeof(cwd))) Previous = cwd;
    std::string tmpl = (std::filesystem::temp_directory_path() / "orvex-test-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so tmpl holds the real folder name only after it
    // succeeds; on failure Dir stays empty.
    if (mkdtemp(tmpl.data())) Dir = tmpl;
    if (!Dir.empty() && chdir(Dir.c_str()) != 0) Dir.clear();
}

TempDir::~TempDir() {
    // The way back comes first: if it fails, the process still stands in the folder, which is then
    // left on disk.
    if (!Previous.empty() && chdir(Previous.c_str()) != 0) return;
    // With an error_code, remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ec;
    if (!Dir.empty()) std::filesystem::remove_all(Dir, ec);
}

std::string ReadFile(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& Path, const std::string& Bytes) {
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    out << Bytes;
}

std::vector<std::string> ReadLogLines(const std::string& Path) {
    std::string all = ReadFile(Path);
    std::vector<std::string> lines;
    size_t pos = 0;
    // "a\r\n\r\nb\r\n" gives "a", "" and "b": blank lines inside are kept, and after the last CR
    // LF pos equals the size, which ends the loop.
    while (pos < all.size()) {
        size_t end = all.find("\r\n", pos);
        if (end == std::string::npos) {
            lines.push_back(all.substr(pos));
            break;
        }
        lines.push_back(all.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

std::string Unstamped(const std::string& Line) {
    if (Line.size() >= 2 && Line[0] == '[') {
        // The first "] " ends the stamp, so later brackets in the message survive; a line without
        // one comes back whole.
        size_t close = Line.find("] ");
        if (close != std::string::npos) return Line.substr(close + 2);
    }
    return Line;
}

/// Bytes this process has read through system calls so far.
long long BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    // Each pass reads one name and number pair, such as "rchar: 5120"; a file that won't open
    // fails the first read and gives -1.
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

} // namespace testing_support
