// orvex-import: converts a model file (glTF 2.0, OBJ, 3DS, Collada, PLY, STL, FBX, X, B3D, MS3D,
// SMD, MD5, IQM, BVH) into an .mxss scene, its .mxs meshes and textures, or an animated .mxa. The command line and the program's allocator live here;
// the conversion in importer.cpp.
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "importer.h"

// Some of Assimp's readers size their arrays from counts in the file before reading it, so a
// hostile count asks for terabytes and the reader then fills them for hours. No single
// allocation of this program may exceed MaxAllocation: such a request throws std::bad_alloc,
// which Assimp turns into a failed import. Every form of operator new and delete is replaced so
// that they stay pairs. In the reader's process the blocks held at once are bounded too (its
// budget): past it, or when the system has no memory left for a block, the reader ends at once
// with ReaderOutOfMemory, which the tool reports as such.
namespace {
constexpr std::size_t MaxAllocation = import_limits::MaxAllocation;
// One thread allocates in the reader; plain counters do.
int64_t Budget = 0, Held = 0;

void* Allocate(std::size_t Size, std::size_t Alignment) {
    if (Size > MaxAllocation) return nullptr;
    if (Size == 0) Size = 1;
    void* p = Alignment <= alignof(std::max_align_t)
                  ? std::malloc(Size)
                  : std::aligned_alloc(Alignment, (Size + Alignment - 1) / Alignment * Alignment);
    if (Budget > 0) {
        if (!p) ::_exit(ReaderOutOfMemory);
        Held += int64_t(malloc_usable_size(p));
        if (Held > Budget) ::_exit(ReaderOutOfMemory);
    }
    return p;
}
void Release(void* P) {
    if (Budget > 0 && P) Held -= int64_t(malloc_usable_size(P));
    std::free(P);
}
void* AllocateOrThrow(std::size_t Size, std::size_t Alignment) {
    void* p = Allocate(Size, Alignment);
    if (!p) throw std::bad_alloc();
    return p;
}
} // namespace

void SetReaderMemoryBudget(uint64_t Bytes) {
    Budget = int64_t(Bytes);
    Held = 0;
}

void* operator new(std::size_t Size) { return AllocateOrThrow(Size, 0); }
void* operator new[](std::size_t Size) { return AllocateOrThrow(Size, 0); }
void* operator new(std::size_t Size, std::align_val_t Alignment) {
    return AllocateOrThrow(Size, std::size_t(Alignment));
}
void* operator new[](std::size_t Size, std::align_val_t Alignment) {
    return AllocateOrThrow(Size, std::size_t(Alignment));
}
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept { return Allocate(Size, 0); }
void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept { return Allocate(Size, 0); }
void* operator new(std::size_t Size, std::align_val_t Alignment, const std::nothrow_t&) noexcept {
    return Allocate(Size, std::size_t(Alignment));
}
void* operator new[](std::size_t Size, std::align_val_t Alignment, const std::nothrow_t&) noexcept {
    return Allocate(Size, std::size_t(Alignment));
}
void operator delete(void* P) noexcept { Release(P); }
void operator delete[](void* P) noexcept { Release(P); }
void operator delete(void* P, std::size_t) noexcept { Release(P); }
void operator delete[](void* P, std::size_t) noexcept { Release(P); }
void operator delete(void* P, std::align_val_t) noexcept { Release(P); }
void operator delete[](void* P, std::align_val_t) noexcept { Release(P); }
void operator delete(void* P, std::size_t, std::align_val_t) noexcept { Release(P); }
void operator delete[](void* P, std::size_t, std::align_val_t) noexcept { Release(P); }
void operator delete(void* P, const std::nothrow_t&) noexcept { Release(P); }
void operator delete[](void* P, const std::nothrow_t&) noexcept { Release(P); }

namespace {

const char Usage[] =
    "usage: orvex-import [options] INPUT OUTPUT.mxss|OUTPUT.mxa\n"
    "Converts a model file (glTF 2.0 .gltf/.glb, OBJ .obj, 3DS .3ds, Collada .dae/.zae, PLY .ply,\n"
    "STL .stl, FBX .fbx, DirectX .x, B3D .b3d, MS3D .ms3d, SMD .smd, MD5 .md5mesh, IQM .iqm,\n"
    "BVH .bvh) into an Orvex scene: OUTPUT.mxss, one .mxs mesh per mesh instance and the diffuse\n"
    "textures as TGA files, all in OUTPUT's folder. A model with a skeleton or animation clips\n"
    "(and any model when OUTPUT ends in .mxa) becomes an animated model, OUTPUT.mxa, instead:\n"
    "its nodes, skinned meshes and clips, and the summary lists its bones and clips.\n"
    "\n"
    "options:\n"
    "  --scale S     multiply every position by S (a positive number; default 1)\n"
    "  --up y|z      the model's up axis (default y: turned so it stands upright in the engine)\n"
    "  --single      merge every mesh into one .mxs (the model may use at most one texture)\n"
    "  --strict      refuse the model for a texture that would be dropped\n"
    "  --static      write the static scene (the rest pose) even for an animated model\n"
    "  --time-limit S    CPU seconds the model's reader may take (default 20; 3 S of wall time)\n"
    "  --memory-limit M  MiB of memory the reader may hold (default 1024)\n"
    "  --output-limit M  MiB the reader may hand back (default 512)\n"
    "  --quiet       print nothing on success\n"
    "  --memory-report   print the most memory the tool and the reader each held resident\n"
    "  --help        print this text\n"
    "\n"
    "Lines and points are dropped and counted, and so is a texture that is missing, leaves the\n"
    "model's folder or cannot be decoded. Morph targets, cameras and lights are left out; a vertex\n"
    "keeps its four heaviest bone weights.\n"
    "The model is read in a process of its own that can open no file outside the model's folder.\n"
    "A damaged or hostile model, a file it names outside its folder, a reader that crashes or\n"
    "runs out of time or memory, or a model over the limits (256 MiB file, 4000000 triangles,\n"
    "65536 meshes, 8192-pixel textures, 8192-corner faces; for animated models 4096 nodes, 256\n"
    "bones a mesh, 1024 clips, 4000000 key frames, clips of an hour) is refused with one line on stderr and\n"
    "exit code 1, and nothing is written.\n";

/// Names from the model file may hold anything; the output stays one line of printable bytes.
std::string OneLine(std::string Text) {
    for (char& c : Text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return Text;
}

int Fail(const std::string& Line, int Code) {
    std::fprintf(stderr, "orvex-import: %s\n", OneLine(Line).c_str());
    return Code;
}

} // namespace

int main(int argc, char** argv) {
    TImportOptions options;
    bool quiet = false, memoryReport = false;
    std::string files[2];
    int fileCount = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        } else if (a == "--quiet" || a == "-q") {
            quiet = true;
        } else if (a == "--memory-report") {
            memoryReport = true;
        } else if (a == "--single") {
            options.Single = true;
        } else if (a == "--strict") {
            options.Strict = true;
        } else if (a == "--static") {
            options.Static = true;
        } else if ((a == "--time-limit" || a == "--memory-limit" || a == "--output-limit") && i + 1 < argc) {
            char* end = nullptr;
            const unsigned long value = std::strtoul(argv[++i], &end, 10);
            if (!end || *end || end == argv[i] || argv[i][0] == '-' || value == 0 ||
                value > import_limits::MaxLimitValue)
                return Fail(a + " wants a whole number from 1 to " +
                                std::to_string(import_limits::MaxLimitValue) + ", not '" + argv[i] + "'",
                            2);
            uint32_t& limit = a == "--time-limit"     ? options.Limits.TimeSeconds
                              : a == "--memory-limit" ? options.Limits.MemoryMiB
                                                      : options.Limits.OutputMiB;
            limit = uint32_t(value);
        } else if (a == "--scale" && i + 1 < argc) {
            char* end = nullptr;
            options.Scale = std::strtod(argv[++i], &end);
            if (!end || *end || end == argv[i] || !(options.Scale > 0) || options.Scale > 1e9)
                return Fail(std::string("--scale wants a positive number, not '") + argv[i] + "'", 2);
        } else if (a == "--up" && i + 1 < argc) {
            const std::string up = argv[++i];
            if (up != "y" && up != "z" && up != "Y" && up != "Z")
                return Fail("--up wants y or z, not '" + up + "'", 2);
            options.UpZ = up == "z" || up == "Z";
        } else if (a.size() > 1 && a[0] == '-') {
            return Fail("unknown option '" + a + "' (orvex-import --help lists them)", 2);
        } else if (fileCount < 2) {
            files[fileCount++] = a;
        } else {
            return Fail("too many arguments (orvex-import --help)", 2);
        }
    }
    if (fileCount != 2)
        return Fail("usage: orvex-import [options] INPUT OUTPUT.mxss|OUTPUT.mxa (--help for more)", 2);
    options.Input = files[0];
    options.Output = files[1];

    TImportSummary summary;
    std::string error;
    if (!ImportModel(options, summary, error)) return Fail(error, 1);
    if (!quiet) {
        std::printf("%s\n", OneLine(SummaryLine(options, summary)).c_str());
        // Where the model lies as the engine draws it: what a game places and frames it by.
        if (summary.Bounded)
            std::printf("orvex-import: bounds: box (%g, %g, %g) to (%g, %g, %g), sphere at (%g, %g, %g) "
                        "radius %g\n",
                        double(summary.BoxMin[0]), double(summary.BoxMin[1]), double(summary.BoxMin[2]),
                        double(summary.BoxMax[0]), double(summary.BoxMax[1]), double(summary.BoxMax[2]),
                        double(summary.Centre[0]), double(summary.Centre[1]), double(summary.Centre[2]),
                        double(summary.Radius));
    }
    if (memoryReport) {
        // Each process's own peak, as the system counts it: their sum bounds what both held at once.
        rusage self{};
        getrusage(RUSAGE_SELF, &self);
        std::printf("orvex-import: peak resident memory: tool %ld KiB, reader %lld KiB\n", self.ru_maxrss,
                    static_cast<long long>(summary.ReaderPeakKiB));
    }
    return 0;
}
