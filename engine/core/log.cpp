// The text log: time stamps, the start and close lines, and the line written by the
// fatal-signal handler. Depends on the file functions and the clock of sys_main.
#include "core/log.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "core/codepage.h"
#include "core/eng.h"
#include "orvex/version.h"
#include "os/os.h"

namespace {
constexpr char StartLine[] = "\"Orvex " ORVEX_VERSION_STRING "\" log start";
constexpr char CloseLine[] = "\"Orvex " ORVEX_VERSION_STRING "\" log close";
constexpr int MaxCopies = 9;

// "XLOG.txt" and 2 give "XLOG-2.txt"; a name without an extension gets the suffix at its end.
std::string CopyName(const std::string& Name, int Copy) {
    const size_t slash = Name.find_last_of("\\/");
    size_t dot = Name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = Name.size();
    return Name.substr(0, dot) + "-" + std::to_string(Copy) + Name.substr(dot);
}
} // namespace

size_t FormatStamp(char* Out, int32_t Elapsed) {
    char digits[12];
    size_t n = 0;
    // Negate in unsigned arithmetic so the most negative value survives.
    uint32_t magnitude = Elapsed < 0 ? 0u - static_cast<uint32_t>(Elapsed) : static_cast<uint32_t>(Elapsed);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (Elapsed < 0) digits[n++] = '-';

    size_t len = 0;
    Out[len++] = '[';
    for (size_t pad = n; pad < 7; ++pad)
        Out[len++] = '-';
    while (n)
        Out[len++] = digits[--n];
    Out[len++] = ']';
    Out[len++] = ' ';
    return len;
}

TLog::~TLog() {
    if (FileValid(File)) Print(CloseLine);
    Close();
    if (Reg.Log == this) Reg.Log = nullptr;
}

bool TLog::Open(const char* FileName) {
    Close();
    // The log is this process's own file: while another copy of the program holds it, this one
    // writes to "name-2.ext", "name-3.ext" ... (up to 9), leaving the other's log whole. A link
    // of the name is passed over the same way: writing through it would empty its target.
    const std::string name = FileName ? FileName : "";
    for (int copy = 1; copy <= MaxCopies && !FileValid(File); ++copy) {
        File = os::FileOpenLocked(copy == 1 ? name.c_str() : CopyName(name, copy).c_str());
        if (!FileValid(File) && errno != EWOULDBLOCK && errno != ELOOP) break;
    }
    if (!FileValid(File)) return false;
    LastTime = GetTime();
    Print(StartLine);
    return true;
}

void TLog::Print(const char* Text) {
    if (!FileValid(File)) return;
    std::string line;
    if (TimeStamp) {
        int32_t now = GetTime();
        int32_t elapsed = static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(LastTime));
        LastTime = now;
        char stamp[16];
        line.assign(stamp, FormatStamp(stamp, elapsed));
    }
    // A control byte in a text (a newline in a path) would break the line: it is written escaped.
    // Tabs stay; the engine's own lines use them.
    for (const char* p = Text; p && *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x20 || c == '\t') {
            line += static_cast<char>(c);
        } else if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else {
            static const char hex[] = "0123456789ABCDEF";
            line += "\\x";
            line += hex[c >> 4];
            line += hex[c & 15];
        }
    }
    line += "\r\n";
    FileWrite(File, line.data(), static_cast<int32_t>(line.size()));
    if (Flush) FileFlush(File);
}

void TLog::PrintFromSignal(const char* Text) {
    if (!FileValid(File)) return;
    char line[256];
    size_t len = 0;
    if (TimeStamp) {
        int32_t now = os::MonotonicMs();
        len = FormatStamp(line,
                          static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(LastTime)));
    }
    for (const char* p = Text; *p && len < sizeof(line) - 2; ++p)
        line[len++] = *p;
    line[len++] = '\r';
    line[len++] = '\n';
    os::FileWrite(File, line, static_cast<int32_t>(len));
    os::FileFlush(File);
}

int32_t TLog::Msg(const char* Caption, const char* Text, uint32_t Flags) {
    const bool quitting = os::QuitSignal() != nullptr;
    const int32_t pressed =
        os::Sys().MessageBox(Cp1251ToUtf8(Caption).c_str(), Cp1251ToUtf8(Text).c_str(), Flags);
    // A quit signal ends the box; after the main loop nothing else would name it.
    const char* signal = os::QuitSignal();
    if (signal && !quitting && QuitFlag) Print((std::string("Engine  : Quit asked by ") + signal).c_str());
    return pressed;
}

void TLog::Close() { FileClose(File); }
