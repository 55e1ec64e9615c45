/// @file
/// Small shared services: the millisecond clock, text and file-name helpers, file handles and
/// the stream classes every loader reads through. Files go through the OS layer, which maps "\"
/// to "/" and resolves each path component case-insensitively.
#pragma once

#include <cstdint>
#include <string>

/// An open file; InvalidFile when none.
using TFileHandle = int32_t;
constexpr TFileHandle InvalidFile = -1;

/// Milliseconds of the monotonic clock, low 32 bits.
int32_t GetTime();
/// Decimal digits, "-" before negative values.
std::string IntToStr(int32_t Value);
/// The general float format: the shortest fixed notation of at most 15 significant digits
/// (7.0 gives "7", the float nearest 6.9 widened to double "6.90000009536743"); exponent
/// notation ("1E20", "1E-7") only for very large or very small magnitudes.
std::string FloatToStr(double Value);
/// Lowers A..Z and the code-page-1251 capitals 192..223; every other byte is kept.
std::string LowerCase(const std::string& Text);
/// Everything after the last "."; empty when there is none or the name ends in ".".
std::string FileExt(const std::string& Name);
/// Everything up to and including the last "\" or "/"; empty when there is none.
std::string FilePath(const std::string& Name);

/// Opens for reading and writing, or creates/truncates with Rewrite. InvalidFile on failure.
TFileHandle FileOpen(const char* Name, bool Rewrite);
bool FileValid(TFileHandle Handle);
/// Closes a valid handle and sets it to InvalidFile.
void FileClose(TFileHandle& Handle);
void FileFlush(TFileHandle Handle);
/// Returns the number of bytes written (0 on failure).
int32_t FileWrite(TFileHandle Handle, const void* Buffer, int32_t Count);
/// Returns the number of bytes read: smaller at the end of the file, 0 on failure.
int32_t FileRead(TFileHandle Handle, void* Buffer, int32_t Count);
/// Moves to Pos from the start; returns the new position (-1 on failure).
int32_t FileSeek(TFileHandle Handle, int32_t Pos);
/// The low 32 bits of the size.
int32_t FileSize(TFileHandle Handle);
int32_t FilePos(TFileHandle Handle);

/// A source of bytes for the loaders: a file or a block of memory. Reads continue where the last stopped.
class TStream {
public:
    virtual ~TStream() = default;
    virtual void SetPosition(int32_t Pos) = 0;
    /// There is something to read.
    virtual bool Valid() = 0;
    /// Returns the number of bytes read.
    virtual int32_t Read(void* Buffer, int32_t Count) = 0;
    virtual int32_t Size() = 0;
    virtual int32_t Position() = 0;
};

/// A file opened for reading; not Valid when it did not open.
class TFileStream : public TStream {
public:
    explicit TFileStream(const char* FileName);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    void SetPosition(int32_t Pos) override;
    bool Valid() override;
    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Size() override;
    int32_t Position() override;

    TFileHandle Handle = InvalidFile;
};

/// A block of memory the caller owns. Reads past the end are clamped to the block.
class TMemoryStream : public TStream {
public:
    TMemoryStream(const void* Memory, int32_t Size);

    void SetPosition(int32_t Pos) override;
    bool Valid() override;
    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Size() override;
    int32_t Position() override;

    const uint8_t* Memory;
    int32_t MemSize;
    int32_t Pos = 0;
};
