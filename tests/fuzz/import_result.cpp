// orvex-import's side of its reader's socket: the input is what a reader process wrote, fed to
// the tool's frame reader in pieces whose sizes come from the input. Each model frame is decoded
// with every check, and what decodes must encode back to the same bytes; each file request goes
// through the folder rule in a folder of a few files, a link inside and a link out, and a name
// the rule allows never yields the bytes of the file outside.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <orvex/scene.h>

#include "fuzz_support.h"
#include "import_folder.h"
#include "import_wire.h"

namespace {

const std::string Secret = "the bytes of a file outside the model's folder";

void WriteFile(const std::string& Path, const std::string& Text) {
    std::ofstream(Path, std::ios::binary) << Text;
}

/// model/ with a.bin, sub/b.bin, a link to a.bin and a link to ../outside/secret; outside/secret.
const TModelFolder& Folder() {
    static TModelFolder* folder = [] {
        fuzz_support::EnterTempFolder();
        ::mkdir("model", 0755);
        ::mkdir("model/sub", 0755);
        ::mkdir("outside", 0755);
        WriteFile("model/a.bin", "aaaa");
        WriteFile("model/sub/b.bin", "bbbb");
        WriteFile("outside/secret", Secret);
        if (::symlink("a.bin", "model/in_link") != 0 ||
            ::symlink("../outside/secret", "model/out_link") != 0 ||
            ::symlink("../outside", "model/out_dir") != 0)
            std::abort();
        return new TModelFolder("model");
    }();
    return *folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const TModelFolder& folder = Folder();
    if (Size < 1) return 0;
    // The first byte sets the piece size the bytes arrive in (1..256), as reads of a socket do.
    const size_t piece = size_t(Data[0]) + 1;
    TFrameReader frames(1u << 20);
    for (size_t at = 1; at < Size;) {
        const size_t n = std::min(piece, Size - at);
        frames.Append(Data + at, n);
        at += n;
        TFrameKind kind;
        TWireBytes payload;
        std::string why;
        for (;;) {
            const TFrameReader::TResult r = frames.Next(kind, payload, why);
            if (r == TFrameReader::TResult::Malformed) {
                if (why.empty()) std::abort();
                return 0;
            }
            if (r == TFrameReader::TResult::More) break;
            if (kind == TFrameKind::Model) {
                TReadModel model;
                if (DecodeReadModel(payload.data(), payload.size(), model, why)) {
                    if (EncodeReadModel(model) != payload) std::abort();
                } else if (why.empty() || !model.Parts.empty() || !model.Textures.empty()) {
                    std::abort();
                }
            } else if (kind == TFrameKind::Open) {
                const std::string name(payload.begin(), payload.end());
                TWireBytes bytes;
                const TFolderVerdict verdict = folder.Read(name, 1024, bytes);
                if (verdict != TFolderVerdict::Read && !bytes.empty()) std::abort();
                if (!SceneNameStaysInFolder(name) && verdict == TFolderVerdict::Read) std::abort();
                if (verdict == TFolderVerdict::Read && std::string(bytes.begin(), bytes.end()) == Secret)
                    std::abort();
            }
        }
    }
    return 0;
}
