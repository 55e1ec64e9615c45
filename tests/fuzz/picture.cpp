// The picture decoder (BMP, GIF, JPEG, PNG through the OS layer) from memory and from a file: the
// same result both ways, a whole buffer of the size decoded, the declared size kept to. Built
// once per format: PICTURE_SIGNATURE is written over the input's first bytes, so that the
// fuzzer's mutations stay inside that format's decoder.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "graphics/g_bjg.h"
#include "os/os.h"

namespace {
#if defined(PICTURE_FORMAT_BMP)
const char Signature[] = "BM";
#elif defined(PICTURE_FORMAT_GIF)
const char Signature[] = "GIF8";
#elif defined(PICTURE_FORMAT_JPEG)
const char Signature[] = "\xFF\xD8\xFF";
#elif defined(PICTURE_FORMAT_PNG)
const char Signature[] = "\x89PNG\r\n\x1A\n";
#else
#error "PICTURE_FORMAT_BMP, _GIF, _JPEG or _PNG must be defined"
#endif
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    fuzz_support::StartEngine();
    constexpr size_t signatureSize = sizeof(Signature) - 1;
    std::vector<uint8_t> bytes(Signature, Signature + signatureSize);
    if (Size > signatureSize) bytes.insert(bytes.end(), Data + signatureSize, Data + Size);
    fuzz_support::WriteInput("case.pic", bytes.data(), bytes.size());
    int32_t w1 = 0, h1 = 0, bpp1 = 0, w2 = 0, h2 = 0, bpp2 = 0;
    void* fromMemory = nullptr;
    void* fromFile = nullptr;
    const bool ok1 =
        PictureLoadMemory(bytes.data(), int32_t(bytes.size()), 0xFF00FF, w1, h1, bpp1, fromMemory);
    const bool ok2 = PictureLoadFile("case.pic", 0xFF00FF, w2, h2, bpp2, fromFile);
    if (ok1 != ok2) std::abort();
    if (ok1) {
        if (w1 != w2 || h1 != h2 || bpp1 != 32 || bpp2 != 32 || w1 <= 0 || h1 <= 0) std::abort();
        // The size checked before decoding is the size decoded.
        int32_t declaredW = 0, declaredH = 0;
        const bool declared = os::PictureDeclaredSize(bytes.data(), bytes.size(), declaredW, declaredH);
        // JPEG is the exception: its header walk may stop at another frame marker than the one
        // libjpeg decodes, whose size the decoder then checks itself against the limits.
        if (bytes[0] != 0xFF && (!declared || declaredW != w1 || declaredH != h1)) std::abort();
        if (std::memcmp(fromMemory, fromFile, size_t(w1) * size_t(h1) * 4) != 0) std::abort();
    } else if (fromMemory || fromFile) {
        std::abort();
    }
    std::free(fromMemory);
    std::free(fromFile);
    return 0;
}
