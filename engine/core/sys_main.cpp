// Clock, text and file-name helpers, file handles and streams. The file functions are thin
// wrappers over the OS layer; the clock is the engine platform's clock.
#include "orvex/sys_main.h"

#include <cstdio>
#include <cstring>

#include "os/os.h"

int32_t GetTime() { return os::Sys().TimeMs(); }

std::string IntToStr(int32_t Value) { return std::to_string(Value); }

// Up to 15 significant digits, with the exponent rewritten by hand: 1e20 prints as "1E+20" and
// becomes "1E20", 1.5e-7 prints as "1.5E-07" and becomes "1.5E-7". Text without an 'E', such as
// "0.25" or "INF", is returned as printed.
std::string FloatToStr(double Value) {
    char buffer[40];
    std::snprintf(buffer, sizeof(buffer), "%.15G", Value);
    // "%G" writes exponents as "E+20" and "E-07"; the general format writes "E20" and "E-7".
    std::string text = buffer;
    size_t e = text.find('E');
    if (e == std::string::npos) return text;
    std::string mantissa = text.substr(0, e), exponent = text.substr(e + 1);
    bool negative = !exponent.empty() && exponent[0] == '-';
    // Skips the sign and the leading zeros in one search; the sign was noted above, because a
    // minus has to be put back and a plus is dropped.
    size_t digits = exponent.find_first_not_of("+-0");
    return mantissa + "E" + (negative ? "-" : "") +
           (digits == std::string::npos ? "0" : exponent.substr(digits));
}

// Works on single bytes: A to Z and 192 to 223, the main capitals of code page 1251, move up by
// 32. UTF-8 text must not pass through here, since a lead byte such as 208 would turn into 240.
std::string LowerCase(const std::string& Text) {
    std::string out = Text;
    for (char& c : out) {
        // Where plain char is signed, bytes from 128 up are negative and would miss the second
        // range.
        unsigned char b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 192 && b <= 223)) c = static_cast<char>(b + 32);
    }
    return out;
}

std::string FileExt(const std::string& Name) {
    size_t dot = Name.rfind('.');
    return dot == std::string::npos ? std::string() : Name.substr(dot + 1);
}

// Keeps the last separator of either kind, so a file name can be appended directly: "maps/a.txt"
// gives "maps/".
std::string FilePath(const std::string& Name) {
    size_t sep = Name.find_last_of("\\/");
    return sep == std::string::npos ? std::string() : Name.substr(0, sep + 1);
}

TFileHandle FileOpen(const char* Name, bool Rewrite) { return os::FileOpen(Name, Rewrite); }
// Compares the value only; a copy of a handle that was closed elsewhere still passes.
bool FileValid(TFileHandle Handle) { return Handle != InvalidFile; }
// Resets the caller's variable, so closing it a second time does nothing.
void FileClose(TFileHandle& Handle) {
    if (!FileValid(Handle)) return;
    os::FileClose(Handle);
    Handle = InvalidFile;
}
void FileFlush(TFileHandle Handle) { os::FileFlush(Handle); }
int32_t FileWrite(TFileHandle Handle, const void* Buffer, int32_t Count) {
    return os::FileWrite(Handle, Buffer, Count);
}
int32_t FileRead(TFileHandle Handle, void* Buffer, int32_t Count) {
    return os::FileRead(Handle, Buffer, Count);
}
int32_t FileSeek(TFileHandle Handle, int32_t Pos) { return os::FileSeek(Handle, Pos); }
int32_t FileSize(TFileHandle Handle) { return os::FileSize(Handle); }
int32_t FilePos(TFileHandle Handle) { return os::FilePos(Handle); }

// ---- TFileStream ----------------------------------------------------------------------------

TWholeFile FileReadWhole(const std::string& Path, size_t MaxBytes, std::string& Text, std::string& Reason) {
    switch (os::ReadWholeFile(Path, MaxBytes, Text, Reason)) {
    case os::WholeFile::Read: return TWholeFile::Read;
    case os::WholeFile::Missing: return TWholeFile::Missing;
    case os::WholeFile::NotRegular: return TWholeFile::NotRegular;
    case os::WholeFile::TooLarge: return TWholeFile::TooLarge;
    case os::WholeFile::Unreadable: break;
    }
    // Shared by Unreadable and by any result the switch does not list.
    return TWholeFile::Unreadable;
}

bool FileReplaceContent(const std::string& Path, const std::string& Text, std::string& Reason) {
    return os::ReplaceFileContent(Path, Text, Reason);
}

std::vector<std::string> FileRemoveAbandoned(const std::string& Path) {
    return os::RemoveAbandonedReplacements(Path);
}

bool FileNameTaken(const std::string& Path) { return os::NameTaken(Path); }

bool FolderWritable(const std::string& Path) { return os::FolderWritable(Path); }

bool FolderMake(const std::string& Path, std::string& Reason) { return os::MakeFolders(Path, Reason); }

// The stream owns this handle until its destructor. A failed open is not reported here, so callers
// ask Valid() before reading.
TFileStream::TFileStream(const char* FileName) : Handle(FileOpen(FileName, false)) {}
TFileStream::~TFileStream() {
    if (Valid()) FileClose(Handle);
}
void TFileStream::SetPosition(int32_t Pos) { FileSeek(Handle, Pos); }
bool TFileStream::Valid() { return FileValid(Handle); }
int32_t TFileStream::Read(void* Buffer, int32_t Count) { return FileRead(Handle, Buffer, Count); }
int32_t TFileStream::Size() { return FileSize(Handle); }
int32_t TFileStream::Position() { return FilePos(Handle); }

// ---- TMemoryStream --------------------------------------------------------------------------

TMemoryStream::TMemoryStream(const void* Memory, int32_t Size)
    : Memory(static_cast<const uint8_t*>(Memory)), MemSize(Size) {}
// Stored unchecked; Read returns 0 for a position outside the block.
void TMemoryStream::SetPosition(int32_t NewPos) { Pos = NewPos; }
bool TMemoryStream::Valid() { return Memory != nullptr; }
int32_t TMemoryStream::Size() { return MemSize; }
int32_t TMemoryStream::Position() { return Pos; }

int32_t TMemoryStream::Read(void* Buffer, int32_t Count) {
    // Clamped to the block: a position outside it, or a count past its end, never copies
    // bytes the block does not have.
    if (!Memory || !Buffer || Count <= 0 || Pos < 0 || Pos >= MemSize) return 0;
    // Subtracting avoids the overflow that Pos + Count could cause. With MemSize 10, Pos 7 and
    // Count 5, 3 bytes are copied, Pos becomes 10 and the next read returns 0.
    int32_t n = Count < MemSize - Pos ? Count : MemSize - Pos;
    std::memcpy(Buffer, Memory + Pos, static_cast<size_t>(n));
    Pos += n;
    return n;
}
