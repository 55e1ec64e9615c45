// The bounded reader against a model of it: the input's first byte says how many of the bytes
// after it are operations (read, read up to, skip, the fields, arrays, scattered reads, each with
// a count); the rest is the stream, read both from memory and from a file. Every result, every
// byte read and the bytes left must be what the model says.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/reader.h"
#include "fuzz_support.h"
#include "orvex/sys_main.h"

namespace {

struct Model {
    const uint8_t* Bytes;
    int64_t Size;
    int64_t Pos = 0;
    bool Good = true;

    int64_t Left() const { return Good ? Size - Pos : 0; }
    bool Take(int64_t n, uint8_t* out) {
        if (!Good || n < 0 || n > Size - Pos) {
            Good = false;
            return false;
        }
        if (out && n) std::memcpy(out, Bytes + Pos, size_t(n));
        Pos += n;
        return true;
    }
};

void Check(bool ok) {
    if (!ok) std::abort();
}

void Run(TStream& stream, const uint8_t* ops, size_t opCount, const uint8_t* bytes, size_t size) {
    TReader reader(stream);
    Model model{bytes, int64_t(size)};
    // An empty stream may count as invalid: nothing to read either way.
    if (size == 0) model.Good = reader.Ok();
    Check(reader.Left() == model.Left());
    std::vector<uint8_t> got, want;
    for (size_t i = 0; i + 1 < opCount; i += 2) {
        const uint8_t op = ops[i] % 9;
        // Counts up to 255, or up to 4 KiB past the end for the large ones.
        const int64_t count = ops[i + 1] < 200 ? ops[i + 1] : int64_t(size) + (ops[i + 1] - 200) * 64 - 1600;
        const size_t n = count < 0 ? 0 : size_t(count);
        switch (op) {
        case 0: {
            got.assign(n, 0);
            want.assign(n, 0);
            const bool a = reader.Read(got.data(), n);
            Check(a == model.Take(int64_t(n), want.data()));
            if (a) Check(got == want);
            break;
        }
        case 1: {
            got.assign(n, 0);
            const size_t read = reader.ReadUpTo(got.data(), n);
            const int64_t expected = std::min<int64_t>(int64_t(n), model.Left());
            Check(int64_t(read) == expected);
            want.assign(n, 0);
            if (model.Good) model.Take(expected, want.data());
            Check(read == 0 || std::memcmp(got.data(), want.data(), read) == 0);
            break;
        }
        case 2: Check(reader.Skip(count) == model.Take(count, nullptr)); break;
        case 3: {
            uint8_t v = 0, w = 0;
            Check(reader.U8(v) == model.Take(1, &w));
            if (model.Good) Check(v == w);
            break;
        }
        case 4: {
            uint16_t v = 0;
            uint8_t w[2] = {};
            Check(reader.U16(v) == model.Take(2, w));
            if (model.Good) Check(v == uint16_t(w[0] | w[1] << 8));
            break;
        }
        case 5: {
            uint32_t v = 0;
            uint8_t w[4] = {};
            Check(reader.U32(v) == model.Take(4, w));
            if (model.Good)
                Check(v ==
                      (uint32_t(w[0]) | uint32_t(w[1]) << 8 | uint32_t(w[2]) << 16 | uint32_t(w[3]) << 24));
            break;
        }
        case 6: {
            int32_t v = 0;
            uint8_t w[4] = {};
            Check(reader.I32(v) == model.Take(4, w));
            if (model.Good) Check(std::memcmp(&v, w, 4) == 0);
            break;
        }
        case 7: {
            std::vector<uint32_t> out;
            const bool fits = count >= 0 && count <= model.Left() / 4;
            const bool a = reader.ReadArray(out, count);
            if (fits) {
                want.assign(n * 4, 0);
                Check(a == model.Take(int64_t(n) * 4, want.data()));
                if (a) Check(out.size() == n && (n == 0 || std::memcmp(out.data(), want.data(), n * 4) == 0));
            } else {
                Check(!a);
                model.Good = false;
            }
            break;
        }
        case 8: {
            const size_t first = n / 2, second = n - first;
            got.assign(n, 0);
            want.assign(n, 0);
            const TReadSpan spans[2] = {{got.data(), first}, {got.data() + first, second}};
            const bool a = reader.ReadScatter(spans, 2);
            Check(a == model.Take(int64_t(n), want.data()));
            if (a) Check(got == want);
            break;
        }
        }
        Check(reader.Ok() == model.Good);
        Check(reader.Left() == model.Left());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size == 0) return 0;
    fuzz_support::StartEngine();
    const size_t opCount = std::min<size_t>(Data[0], Size - 1);
    const uint8_t* ops = Data + 1;
    const uint8_t* bytes = Data + 1 + opCount;
    const size_t size = Size - 1 - opCount;
    TMemoryStream memory(size ? bytes : nullptr, int32_t(size));
    Run(memory, ops, opCount, bytes, size);
    fuzz_support::WriteInput("case.bin", bytes, size);
    TFileStream file("case.bin");
    Run(file, ops, opCount, bytes, size);
    return 0;
}
