/// @file
/// Small shared services: the millisecond clock, text and file-name helpers, file handles and
/// the stream classes every loader reads through. Files go through the OS layer, which maps "\"
/// to "/" and resolves each path component case-insensitively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "export.h"

/// An open file; InvalidFile when none.
using TFileHandle = int32_t;
/// The handle of no file.
constexpr TFileHandle InvalidFile = -1;

/// Milliseconds of the monotonic clock, low 32 bits.
ORVEX_API int32_t GetTime();
/// Decimal digits, "-" before negative values.
ORVEX_API std::string IntToStr(int32_t Value);
/// The general float format: the shortest fixed notation of at most 15 significant digits
/// (7.0 gives "7", the float nearest 6.9 widened to double "6.90000009536743"); exponent
/// notation ("1E20", "1E-7") only for very large or very small magnitudes.
ORVEX_API std::string FloatToStr(double Value);
/// Lowers A..Z and the code-page-1251 capitals 192..223; every other byte is kept.
ORVEX_API std::string LowerCase(const std::string& Text);
/// Everything after the last "."; empty when there is none or the name ends in ".".
ORVEX_API std::string FileExt(const std::string& Name);
/// Everything up to and including the last "\" or "/"; empty when there is none.
ORVEX_API std::string FilePath(const std::string& Name);

/// Opens for reading and writing, or creates/truncates with Rewrite. InvalidFile on failure.
ORVEX_API TFileHandle FileOpen(const char* Name, bool Rewrite);
/// Whether Handle names an open file (is not InvalidFile).
ORVEX_API bool FileValid(TFileHandle Handle);
/// Closes a valid handle and sets it to InvalidFile.
ORVEX_API void FileClose(TFileHandle& Handle);
/// Writes the file's buffered data to disk; nothing for an invalid handle.
ORVEX_API void FileFlush(TFileHandle Handle);
/// Returns the number of bytes written (0 on failure).
ORVEX_API int32_t FileWrite(TFileHandle Handle, const void* Buffer, int32_t Count);
/// Returns the number of bytes read: smaller at the end of the file, 0 on failure.
ORVEX_API int32_t FileRead(TFileHandle Handle, void* Buffer, int32_t Count);
/// Moves to Pos from the start; returns the new position (-1 on failure).
ORVEX_API int32_t FileSeek(TFileHandle Handle, int32_t Pos);
/// The low 32 bits of the size.
ORVEX_API int32_t FileSize(TFileHandle Handle);
/// The current position from the start in bytes; -1 on failure.
ORVEX_API int32_t FilePos(TFileHandle Handle);

/// What FileReadWhole found at a name.
enum class TWholeFile { Read, Missing, NotRegular, TooLarge, Unreadable };
/// Reads the whole of Path (a link is followed; no case-insensitive look-up) into Text when it is a
/// regular file of at most MaxBytes bytes. Never waits: a named pipe, a device or a folder is
/// NotRegular at once. Reason gives the system's words when it is Unreadable; Text is empty
/// unless the result is Read.
ORVEX_API TWholeFile FileReadWhole(const std::string& Path, size_t MaxBytes, std::string& Text,
                                   std::string& Reason);
/// Puts Text in place of Path as one whole: written to a new file of this process's own beside
/// it (created exclusively, never through a link), flushed to disk, renamed over Path, and the
/// folder flushed after. False, with Reason in the system's words and Path as it was, on failure;
/// no temporary file is left behind.
ORVEX_API bool FileReplaceContent(const std::string& Path, const std::string& Text, std::string& Reason);
/// Removes the temporary files FileReplaceContent left beside Path when its process was killed
/// while writing (Path.new-PID, Path.new-PID-N), unless process PID is still a running copy of
/// this program, whose write may be under way. Returns the names removed.
ORVEX_API std::vector<std::string> FileRemoveAbandoned(const std::string& Path);
/// Something (a file, folder or link, even a dangling one) has the name Path.
ORVEX_API bool FileNameTaken(const std::string& Path);
/// Path is a folder in which this process may make files: its mode allows it and its file system
/// is not read-only.
ORVEX_API bool FolderWritable(const std::string& Path);
/// Path is a folder, or was made with its missing parents (owner-only access). False with Reason
/// in the system's words when it cannot be.
ORVEX_API bool FolderMake(const std::string& Path, std::string& Reason);

/// A source of bytes for the loaders: a file or a block of memory. Reads continue where the last stopped.
class ORVEX_API TStream {
public:
    virtual ~TStream() = default;
    /// Moves to byte Pos from the start.
    virtual void SetPosition(int32_t Pos) = 0;
    /// There is something to read.
    virtual bool Valid() = 0;
    /// Reads up to Count bytes into Buffer; returns how many were read (0 at the end or on failure).
    virtual int32_t Read(void* Buffer, int32_t Count) = 0;
    /// The size in bytes.
    virtual int32_t Size() = 0;
    /// The current position in bytes from the start.
    virtual int32_t Position() = 0;
};

/// A file opened for reading; not Valid when it did not open.
class ORVEX_API TFileStream : public TStream {
public:
    /// Opens FileName for reading; check Valid.
    explicit TFileStream(const char* FileName);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    void SetPosition(int32_t Pos) override;
    bool Valid() override;
    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Size() override;
    int32_t Position() override;

    /// The open file; InvalidFile when it did not open. Closed by the destructor.
    TFileHandle Handle = InvalidFile;
};

/// A block of memory the caller owns. Reads past the end are clamped to the block.
class ORVEX_API TMemoryStream : public TStream {
public:
    /// Reads the Size bytes at Memory, which must outlive the stream.
    TMemoryStream(const void* Memory, int32_t Size);

    void SetPosition(int32_t Pos) override;
    bool Valid() override;
    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Size() override;
    int32_t Position() override;

    /// The first byte of the block.
    const uint8_t* Memory;
    /// The size of the block in bytes.
    int32_t MemSize;
    /// The current position in bytes.
    int32_t Pos = 0;
};
