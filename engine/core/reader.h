// TReader: the bounded reader every loader reads its files through. It sits on a TStream, knows
// how many bytes are left from the start, and refuses any read the stream cannot fill instead of
// handing back fewer bytes. Fields are little-endian whatever the machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "os/os.h"
#include "orvex/sys_main.h"

/// A stream over a file handle someone else opened and closes; reads move the handle's position.
class TFileView : public TStream {
public:
    explicit TFileView(TFileHandle File) : Handle(File) {}

    void SetPosition(int32_t Pos) override;
    bool Valid() override;
    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Size() override;
    int32_t Position() override;

    /// The borrowed file; never closed here.
    TFileHandle Handle;
};

/// One piece of a scattered read: Count bytes into Buffer. The OS layer's own span, so a file's
/// spans go to its vectored read as they are.
using TReadSpan = os::FileSpan;

/// Exact reads from a stream's current position to its end. Every read either fills all it was
/// asked for or fails; a read longer than what is left fails before it touches the stream. After a
/// failure the reader is spent and every later read fails too.
class TReader {
public:
    /// Reads Stream from its current position; an invalid stream leaves nothing to read.
    explicit TReader(TStream& Stream);

    /// Bytes between the position and the end of the stream (0 once a read failed).
    int64_t Left() const { return LeftBytes; }
    /// Whether every read so far succeeded.
    bool Ok() const { return Good; }

    /// Exactly Count bytes into Buffer; false (and nothing more read) when fewer are left.
    bool Read(void* Buffer, size_t Count);
    /// Up to Count bytes, as many as the stream holds; returns how many. For text that is taken as
    /// far as it goes.
    size_t ReadUpTo(void* Buffer, size_t Count);
    /// Fills the spans in order as one read of their total would; false when the stream is shorter.
    /// A file takes them in as few system calls as the system allows.
    bool ReadScatter(const TReadSpan* Spans, size_t Count);
    /// Moves Count bytes on without reading them; false when that is past the end.
    bool Skip(int64_t Count);

    /// One little-endian field each; false when the stream ends inside it. A header is best read
    /// as one block and its fields taken from a reader over a TMemoryStream of that block.
    bool U8(uint8_t& Value);
    bool U16(uint16_t& Value);
    bool U32(uint32_t& Value);
    bool I32(int32_t& Value);
    bool F32(float& Value);

    /// Sizes Out to Count elements and fills it with one read; checked against the bytes left before
    /// anything is allocated. Out's elements are copied as stored, so they must be plain data.
    template <typename Vector> bool ReadArray(Vector& Out, int64_t Count) {
        using T = typename Vector::value_type;
        static_assert(std::is_trivially_copyable_v<T>);
        if (Count < 0 || Count > LeftBytes / int64_t(sizeof(T))) return Fail();
        Out.resize(size_t(Count));
        return Read(Out.data(), size_t(Count) * sizeof(T));
    }

private:
    bool Fail();

    TStream& Stream;
    TFileHandle File = InvalidFile; // set when the stream is a file, for scattered reads
    int64_t End = 0;                // the stream's size, so positions need not be asked of it
    int64_t LeftBytes = 0;
    bool Good = true;
};
