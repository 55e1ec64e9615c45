// The bounded reader over the engine's streams, and a stream over a borrowed file handle. A file's
// scattered reads go to the OS layer's vectored read; every other stream is read piece by piece.
#include "core/reader.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "os/os.h"

// ---- TFileView ------------------------------------------------------------------------------

void TFileView::SetPosition(int32_t Pos) { FileSeek(Handle, Pos); }
bool TFileView::Valid() { return FileValid(Handle); }
int32_t TFileView::Read(void* Buffer, int32_t Count) { return FileRead(Handle, Buffer, Count); }
int32_t TFileView::Size() { return FileSize(Handle); }
int32_t TFileView::Position() { return FilePos(Handle); }

// ---- TReader --------------------------------------------------------------------------------

namespace {

// The concrete type decides: the two file-backed streams give up their handle, and InvalidFile for
// any other stream makes ReadScatter fall back to one Read per span.
TFileHandle FileOf(TStream& stream) {
    if (auto* file = dynamic_cast<TFileStream*>(&stream)) return file->Handle;
    if (auto* view = dynamic_cast<TFileView*>(&stream)) return view->Handle;
    return InvalidFile;
}

} // namespace

TReader::TReader(TStream& Stream) : Stream(Stream) {
    if (!Stream.Valid()) {
        Good = false;
        return;
    }
    // Asked once: for a file each question is a system call.
    const int32_t size = Stream.Size();
    const int32_t pos = Stream.Position();
    // A stream at position 30 of 100 bytes gets End 100 and LeftBytes 70. An empty stream, or a
    // position outside it, leaves both at 0 while Good stays true, so the reader fails only once
    // bytes are asked of it.
    if (size > 0 && pos >= 0 && pos <= size) {
        End = size;
        LeftBytes = int64_t(size) - pos;
    }
    File = FileOf(Stream);
}

// Returns false so that callers can fail and return in one statement; zeroing LeftBytes keeps
// Left() from promising bytes after a failure.
bool TReader::Fail() {
    Good = false;
    LeftBytes = 0;
    return false;
}

bool TReader::Read(void* Buffer, size_t Count) {
    if (!Good || Count > uint64_t(LeftBytes)) return Fail();
    auto* out = static_cast<uint8_t*>(Buffer);
    // A stream may hand out fewer bytes than asked before its end (a file that shrank): anything
    // short of Count is a truncated file.
    while (Count > 0) {
        const int32_t chunk = Count > size_t(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(Count);
        const int32_t got = Stream.Read(out, chunk);
        // A count above chunk is refused too: subtracting it could wrap the unsigned Count and
        // send later writes past the buffer.
        if (got <= 0 || got > chunk) return Fail();
        out += got;
        Count -= size_t(got);
        LeftBytes -= got;
    }
    return true;
}

size_t TReader::ReadUpTo(void* Buffer, size_t Count) {
    if (!Good) return 0;
    Count = std::min(Count, size_t(LeftBytes));
    auto* out = static_cast<uint8_t*>(Buffer);
    size_t done = 0;
    while (done < Count) {
        const size_t want = Count - done;
        const int32_t chunk = want > size_t(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(want);
        const int32_t got = Stream.Read(out + done, chunk);
        // Running short ends the loop without Fail, so the reader stays good and the bytes
        // gathered so far are returned.
        if (got <= 0 || got > chunk) break;
        done += size_t(got);
    }
    LeftBytes -= int64_t(done);
    return done;
}

bool TReader::ReadScatter(const TReadSpan* Spans, size_t Count) {
    if (!Good || (Count > 0 && !Spans)) return Fail();
    uint64_t total = 0;
    for (size_t i = 0; i < Count; ++i)
        total += Spans[i].Count;
    // The spans are checked as a total before any is filled, so a request that is too long leaves
    // the buffers untouched.
    if (total > uint64_t(LeftBytes)) return Fail();
    if (File != InvalidFile) {
        if (os::FileReadScatter(File, Spans, Count) != total) return Fail();
        LeftBytes -= int64_t(total);
        return true;
    }
    for (size_t i = 0; i < Count; ++i)
        if (!Read(Spans[i].Buffer, Spans[i].Count)) return false;
    return true;
}

bool TReader::Skip(int64_t Count) {
    if (!Good || Count < 0 || Count > LeftBytes) return Fail();
    if (Count == 0) return true;
    LeftBytes -= Count;
    // With End 100 and 70 left, skipping 20 leaves 50 and seeks to 50. End came from a 32-bit
    // size, so the cast loses nothing.
    Stream.SetPosition(static_cast<int32_t>(End - LeftBytes));
    return true;
}

bool TReader::U8(uint8_t& Value) { return Read(&Value, 1); }

bool TReader::U16(uint16_t& Value) {
    uint8_t b[2];
    if (!Read(b, 2)) return false;
    Value = static_cast<uint16_t>(b[0] | b[1] << 8);
    return true;
}

bool TReader::U32(uint32_t& Value) {
    uint8_t b[4];
    if (!Read(b, 4)) return false;
    // Each byte is widened before its shift, since a byte of 128 or more shifted by 24 would not
    // fit a signed int.
    Value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

bool TReader::I32(int32_t& Value) {
    uint32_t bits = 0;
    if (!U32(bits)) return false;
    Value = static_cast<int32_t>(bits);
    return true;
}

bool TReader::F32(float& Value) {
    uint32_t bits = 0;
    if (!U32(bits)) return false;
    std::memcpy(&Value, &bits, sizeof(Value));
    return true;
}
