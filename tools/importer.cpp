// Model import, the tool's side: the model is read by Assimp in a confined child process
// (import_sandbox, import_reader), and what comes back is checked field by field (import_wire)
// before anything is made of it. Each texture is read here through the folder rule and kept only
// if the engine's own picture decoders take it: PNG and JPEG are decoded and written as TGA; BMP,
// GIF and TGA files are copied as they are, and a run-length TGA, which the engine does not read,
// is written uncompressed. The files are made under temporary names of their own and renamed at
// the end. Depends on libpng, TurboJPEG, the engine's picture decoders and tools/mesh, tga.
#include "importer.h"

#include <png.h>
#include <turbojpeg.h>

#include <array>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <vector>

#include "graphics/g_tga.h"
#include "import_anim.h"
#include "import_folder.h"
#include "import_reader.h"
#include "import_sandbox.h"
#include "import_wire.h"
#include "mesh.h"
#include "os/os.h"
#include "tga.h"

namespace fs = std::filesystem;

// Each byte outside letters, digits, '-', '_' and '.' becomes '_', so a character of several UTF-8
// bytes becomes several underscores and no path separator survives. A name that fits Max with its
// extension is returned as it is; a longer one is cut and given a hash, so that names sharing a
// long beginning still differ.
std::string EntryName(const std::string& Base, const std::string& Extension, size_t Max) {
    std::string name;
    for (char c : Base) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.';
        name += plain ? c : '_';
    }
    if (name.size() + Extension.size() <= Max) return name + Extension;
    // FNV-1a over the whole name before cutting it.
    uint32_t hash = 2166136261u;
    for (char c : Base)
        hash = (hash ^ uint8_t(c)) * 16777619u;
    char tail[10];
    std::snprintf(tail, sizeof(tail), "~%08x", hash);
    // The tail is '~' and 8 hex digits, 9 characters. With a Max of 64 and ".mxs", 51 characters
    // are kept, and 51 + 9 + 4 is 64 again. Max must be at least the extension's length plus 9, or
    // this wraps.
    const size_t keep = Max - Extension.size() - 9;
    return name.substr(0, keep) + tail + Extension;
}

// Written is filled only for an animated model, so it decides both which path is shown and whether
// nodes, bones and clips are listed.
std::string SummaryLine(const TImportOptions& Options, const TImportSummary& Summary) {
    auto plural = [](uint64_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::string line = "orvex-import: " + Options.Input + " -> " +
                       (Summary.Written.empty() ? Options.Output : Summary.Written) + ": " +
                       plural(Summary.Meshes, "mesh", "meshes") + ", " +
                       plural(Summary.Triangles, "triangle", "triangles") + ", " +
                       plural(Summary.Textures, "texture", "textures");
    if (!Summary.Written.empty()) {
        line += ", " + plural(Summary.Nodes, "node", "nodes") + ", " +
                plural(Summary.Bones, "bone", "bones") + ", " + plural(Summary.Clips.size(), "clip", "clips");
        std::string clips;
        // The clips come out as a list such as 'walk' 1.250 s, 'run' 0.800 s.
        for (const auto& [name, seconds] : Summary.Clips) {
            char duration[32];
            std::snprintf(duration, sizeof(duration), " %.3f s", double(seconds));
            clips += (clips.empty() ? "" : ", ") + ("'" + name + "'") + duration;
        }
        if (!clips.empty()) line += " (" + clips + ")";
    }
    line += std::string("; dropped ") + plural(Summary.DroppedLines, "line", "lines") + ", " +
            plural(Summary.DroppedPoints, "point", "points") + ", " +
            plural(Summary.DroppedTextures, "texture", "textures");
    if (!Summary.Notes.empty()) line += " (" + Summary.Notes + ")";
    return line;
}

namespace {

/// A refusal: one line for stderr.
struct TRefusal {
    std::string Line;
};

/// The files of one model, each made under a temporary name of its own, ".NAME.part", only where
/// nothing has that name (a link planted there is never followed, and the model is refused), and
/// written and flushed to disk as it comes; Commit renames each into place. A refusal, or staging
/// that is never committed, leaves none of them.
class TStaging {
public:
    using TSink = std::function<void(const uint8_t*, size_t)>;

    explicit TStaging(fs::path Folder) : Folder(std::move(Folder)) {}
    // After a Commit that succeeded Made is empty and this deletes nothing; when an exception
    // unwinds past the staging it removes the temporaries.
    ~TStaging() { Discard(); }
    TStaging(const TStaging&) = delete;
    TStaging& operator=(const TStaging&) = delete;

    void Put(const std::string& Name, const TBytes& Bytes) {
        Put(Name, [&Bytes](const TSink& Sink) { Sink(Bytes.data(), Bytes.size()); });
    }
    /// The file Name, of what Write hands its sink.
    void Put(const std::string& Name, const std::function<void(const TSink&)>& Write) {
        std::error_code ec;
        const fs::path target = Folder / Name;
        // symlink_status looks at the name itself, so a link to a folder does not count as a
        // folder here.
        if (fs::is_directory(fs::symlink_status(target, ec))) throw Refuse(target, "a folder has that name");
        // The folder is looked at only before the first file is made. An empty Folder means the
        // current one and needs no creating.
        if (Made.empty() && !Folder.empty() && !fs::is_directory(Folder, ec)) {
            fs::create_directories(Folder, ec);
            if (ec) {
                Discard();
                throw TRefusal{"cannot write into " + Folder.string() + ": " + ec.message()};
            }
        }
        const fs::path temporary = Folder / ("." + Name + ".part");
        // The names are the tool's own: a lookup ignoring case would read the whole folder
        // for each new file, the square of the files for a scene of many meshes.
        const int32_t handle = os::FileCreateNew(temporary.c_str(), true);
        if (handle < 0) {
            // errno is saved at once, because building the message may call functions that change
            // it.
            const int error = errno;
            throw Refuse(target, error == EEXIST ? "something is in the way at " + temporary.string()
                                                 : std::strerror(error));
        }
        // Recorded before the first byte is written, so a write that fails halfway still has its
        // temporary deleted. Made and Names grow together, and Commit pairs them by index.
        Made.push_back(temporary);
        Names.push_back(target);
        bool whole = true;
        int error = 0;
        // The sink may be called many times for one file. After a failed write whole is false and
        // later calls do nothing; the failure is reported once the writer has returned.
        Write([&](const uint8_t* Bytes, size_t Size) {
            size_t done = 0;
            while (whole && done < Size) {
                // FileWrite takes a 32-bit count, so a larger buffer goes in pieces of at most 1
                // GiB; 3 GiB takes at least three calls. A short write is continued from where it
                // stopped.
                const int32_t chunk = int32_t(std::min<size_t>(Size - done, 1u << 30));
                const int32_t n = os::FileWrite(handle, Bytes + done, chunk);
                if (n <= 0) whole = false, error = errno;
                done += size_t(std::max(n, 0));
            }
        });
        os::FileFlush(handle);
        os::FileClose(handle);
        // Tested after the close, so the handle is released on failure too. A write that took
        // nothing and set no error is reported as a full disk.
        if (!whole) throw Refuse(target, std::strerror(error ? error : ENOSPC));
    }

    // The files take their names in the order they were Put. The callers Put the scene or the .mxa
    // last, so the files it refers to are in place before it appears.
    void Commit() {
        for (size_t i = 0; i < Made.size(); ++i)
            if (!os::FileReplace(Made[i].c_str(), Names[i].c_str(), true))
                throw Refuse(Names[i], std::strerror(errno));
        Made.clear();
    }

private:
    void Discard() {
        for (const fs::path& p : Made)
            os::FileDelete(p.c_str());
        Made.clear();
    }
    // Deletes the temporaries and returns the refusal for the caller to throw; it does not throw
    // by itself.
    TRefusal Refuse(const fs::path& Name, const std::string& Why) {
        Discard();
        return TRefusal{"cannot write " + Name.string() + ": " + Why};
    }

    fs::path Folder;
    std::vector<fs::path> Made, Names; ///< each temporary, and the name it is to take
};

/// A mesh instance ready to encode, as the reader gave it: three floats a corner for positions
/// and normals, two for texture coordinates when it is textured.
struct TPart {
    std::string Name;
    std::vector<float> Positions, Normals, Uvs;
    TMaterial Material;
    // Counts in TImport's Textures, not in the reader's list, which may be longer because of
    // dropped textures.
    int Texture = -1; ///< index into the written textures, -1 for none
};

struct TTextureFile {
    std::string Name; ///< file name beside the scene
    TBytes Bytes;
};

// The parameters are 64 bits wide and unsigned so that a negative size, once cast, turns into a
// huge number and is refused.
bool SizeFits(uint64_t Width, uint64_t Height) {
    using namespace import_limits;
    return Width > 0 && Height > 0 && Width <= uint64_t(MaxTextureSide) && Height <= uint64_t(MaxTextureSide);
}

/// A TGA file from rows of red, green, blue and alpha bytes, top row first.
TBytes TgaFromRgba(uint32_t Width, uint32_t Height, const uint8_t* Rgba) {
    TImage image{int(Width), int(Height)};
    std::vector<float> alpha(size_t(Width) * Height);
    for (uint32_t y = 0; y < Height; ++y)
        for (uint32_t x = 0; x < Width; ++x) {
            const size_t i = size_t(y) * Width + x;
            const uint8_t* p = Rgba + i * 4;
            image.At(int(x), int(y)) = Rgb(p[0], p[1], p[2]);
            alpha[i] = float(p[3]) / 255.0f;
        }
    return EncodeTga(image, alpha);
}

// Uses libpng's simplified interface: the first call reads the header, the second converts
// whatever the file holds to 8-bit RGBA. Tga is set only on success, Why only on failure.
bool DecodePng(const TBytes& Bytes, TBytes& Tga, std::string& Why) {
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, Bytes.data(), Bytes.size())) {
        Why = std::string("damaged PNG (") + image.message + ")";
        return false;
    }
    // Checked between header and pixels, so a small file that claims a huge picture is refused
    // before memory is taken for it.
    if (!SizeFits(image.width, image.height)) {
        png_image_free(&image);
        Why = "PNG of " + std::to_string(image.width) + "x" + std::to_string(image.height) + " pixels";
        return false;
    }
    // Must be set before PNG_IMAGE_SIZE, which works out the buffer from it: 2 by 2 pixels take 16
    // bytes.
    image.format = PNG_FORMAT_RGBA;
    TBytes pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        Why = std::string("damaged PNG (") + image.message + ")";
        png_image_free(&image);
        return false;
    }
    Tga = TgaFromRgba(image.width, image.height, pixels.data());
    return true;
}

// Follows the same steps as DecodePng. After the handle is made each path runs on to the single
// tjDestroy, and error texts are copied before it because they are asked of the handle.
bool DecodeJpeg(const TBytes& Bytes, TBytes& Tga, std::string& Why) {
    tjhandle handle = tjInitDecompress();
    if (!handle) {
        Why = "JPEG decoder unavailable";
        return false;
    }
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    bool ok = tjDecompressHeader3(handle, Bytes.data(), (unsigned long)Bytes.size(), &width, &height,
                                  &subsampling, &colorspace) == 0;
    if (!ok) {
        Why = std::string("damaged JPEG (") + tjGetErrorStr2(handle) + ")";
    } else if (!SizeFits(uint64_t(std::max(width, 0)), uint64_t(std::max(height, 0)))) {
        Why = "JPEG of " + std::to_string(width) + "x" + std::to_string(height) + " pixels";
        ok = false;
    } else {
        TBytes pixels(size_t(width) * size_t(height) * 4);
        // A pitch of 0 means rows packed without gaps, the layout TgaFromRgba reads.
        ok = tjDecompress2(handle, Bytes.data(), (unsigned long)Bytes.size(), pixels.data(), width, 0, height,
                           TJPF_RGBA, 0) == 0;
        if (ok)
            Tga = TgaFromRgba(uint32_t(width), uint32_t(height), pixels.data());
        else
            Why = std::string("damaged JPEG (") + tjGetErrorStr2(handle) + ")";
    }
    tjDestroy(handle);
    return ok;
}

enum class TPictureKind { Png, Jpeg, Bmp, Gif, Tga, Other };

// The leading bytes win over the hint, so a PNG named wood.tga is still taken as a PNG. TGA has no
// signature at its start, so it is recognised by hint alone, in two spellings: Assimp's hint has
// no dot, a file extension has one.
TPictureKind KindOf(const TBytes& B, std::string Hint) {
    std::transform(Hint.begin(), Hint.end(), Hint.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (B.size() >= 8 && std::memcmp(B.data(), "\x89PNG\r\n\x1a\n", 8) == 0) return TPictureKind::Png;
    if (B.size() >= 3 && B[0] == 0xFF && B[1] == 0xD8 && B[2] == 0xFF) return TPictureKind::Jpeg;
    if (B.size() >= 2 && B[0] == 'B' && B[1] == 'M') return TPictureKind::Bmp;
    if (B.size() >= 4 && std::memcmp(B.data(), "GIF8", 4) == 0) return TPictureKind::Gif;
    if (Hint == "tga" || Hint == ".tga") return TPictureKind::Tga;
    return TPictureKind::Other;
}

/// The engine's TGA decoder takes the file: uncompressed colour-mapped, true-colour or grey.
bool EngineReadsTga(const TBytes& Bytes) {
    if (Bytes.empty() || Bytes.size() > size_t(INT32_MAX)) return false;
    int32_t w = 0, h = 0, bpp = 0;
    void* data = nullptr;
    const bool ok = TGALoadMemory(Bytes.data(), int32_t(Bytes.size()), w, h, bpp, data);
    // data starts as null, so this is harmless when the decoder allocated nothing.
    std::free(data);
    return ok && SizeFits(uint64_t(w), uint64_t(h));
}

/// The engine's picture decoders take the file (JPEG, BMP, GIF, PNG), at most 8192 pixels a side.
bool EngineReadsPicture(const TBytes& Bytes) {
    int32_t w = 0, h = 0;
    std::vector<uint8_t> bgra;
    return os::DecodePicture(Bytes.data(), Bytes.size(), w, h, bgra) && SizeFits(uint64_t(w), uint64_t(h));
}

/// A run-length TGA (true-colour of 24 or 32 bits, or 8-bit grey) as red, green, blue, alpha rows
/// from the top; false for anything else or damage. Every packet is checked against what is left
/// of the file and of the picture.
bool DecodeRleTga(const TBytes& B, uint32_t& Width, uint32_t& Height, TBytes& Rgba) {
    if (B.size() < 18) return false;
    const uint8_t idLength = B[0], mapType = B[1], type = B[2], bpp = B[16], descriptor = B[17];
    Width = uint32_t(B[12] | B[13] << 8);
    Height = uint32_t(B[14] | B[15] << 8);
    const bool grey = type == 11;
    if ((type != 10 && type != 11) || mapType != 0 || !SizeFits(Width, Height)) return false;
    if (grey ? bpp != 8 : (bpp != 24 && bpp != 32)) return false;
    const size_t pixelBytes = bpp / 8, pixels = size_t(Width) * Height;
    // The pixels start after the 18-byte header and the id field, whose length is the first byte.
    size_t at = 18 + idLength;
    TBytes raw(pixels * 4);
    // Writes pixel i as RGBA. The file stores blue first, hence the swap; grey is spread over
    // three channels, and pixels without alpha are opaque.
    auto put = [&](size_t i, const uint8_t* p) {
        uint8_t* o = &raw[i * 4];
        if (grey) {
            o[0] = o[1] = o[2] = p[0], o[3] = 255;
        } else {
            o[0] = p[2], o[1] = p[1], o[2] = p[0], o[3] = pixelBytes == 4 ? p[3] : 255;
        }
    };
    for (size_t i = 0; i < pixels;) {
        // This test also covers an id field that runs past the end. After it at is at most
        // B.size(), so the subtractions below cannot wrap.
        if (at >= B.size()) return false;
        const uint8_t head = B[at++];
        // The low 7 bits hold the count less one. With 24 bits a pixel, 0x82 is three pixels from
        // 3 bytes, and 0x02 is three pixels from 9.
        const size_t count = size_t(head & 0x7F) + 1;
        // Counted against the whole picture, not the row, so a packet may run across a row's end.
        if (count > pixels - i) return false;
        if (head & 0x80) {
            if (pixelBytes > B.size() - at) return false;
            for (size_t k = 0; k < count; ++k)
                put(i + k, &B[at]);
            at += pixelBytes;
        } else {
            if (count * pixelBytes > B.size() - at) return false;
            for (size_t k = 0; k < count; ++k, at += pixelBytes)
                put(i + k, &B[at]);
        }
        i += count;
    }
    // Bit 5 of the descriptor puts the first row at the top, bit 4 the first column at the right.
    const bool topDown = descriptor & 0x20, rightToLeft = descriptor & 0x10;
    Rgba.resize(raw.size());
    for (uint32_t y = 0; y < Height; ++y)
        for (uint32_t x = 0; x < Width; ++x) {
            // In a file of 4 rows stored bottom up, output row 0 comes from stored row 3.
            const uint32_t sy = topDown ? y : Height - 1 - y, sx = rightToLeft ? Width - 1 - x : x;
            std::memcpy(&Rgba[(size_t(y) * Width + x) * 4], &raw[(size_t(sy) * Width + sx) * 4], 4);
        }
    return true;
}

// Carries one import from start to end: Run checks the options, has the child read the model and
// decodes its answer, then either WriteAnimated finishes it, or Take, an optional Merge and Write
// do. Any step may throw TRefusal. An object serves one Run, since parts, textures and bounds pile
// up in its fields.
class TImport {
public:
    TImport(const TImportOptions& Options, TImportSummary& Summary) : Opt(Options), Sum(Summary) {}

    void Run() {
        using namespace import_limits;
        std::string outName = fs::path(Opt.Output).filename().string();
        std::string lower = outName;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        // The length tests also demand something before the extension, so a file named just ".mxa"
        // is refused.
        const bool animatedName = lower.size() > 4 && lower.substr(lower.size() - 4) == ".mxa";
        if (!animatedName && (lower.size() <= 5 || lower.substr(lower.size() - 5) != ".mxss"))
            throw TRefusal{"the output file must end in .mxss or .mxa: " + Opt.Output};
        if (animatedName && Opt.Static) throw TRefusal{"--static writes an .mxss scene, not " + Opt.Output};
        // The negated comparison refuses NaN along with zero and negative scales; isfinite then
        // refuses infinity.
        if (!(Opt.Scale > 0) || !std::isfinite(Opt.Scale))
            throw TRefusal{"the scale must be a positive number"};
        // The stem keeps the case the user typed and begins the names of the meshes and textures.
        Stem = outName.substr(0, outName.size() - (animatedName ? 4 : 5));
        OutDir = fs::path(Opt.Output).parent_path();
        const fs::path input(Opt.Input);
        std::string extension = input.extension().string();
        if (!extension.empty()) extension.erase(0, 1);
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });

        std::error_code ec;
        if (!fs::is_regular_file(Opt.Input, ec))
            throw TRefusal{"cannot read " + Opt.Input + ": no such file"};
        if (fs::file_size(Opt.Input, ec) > MaxInputBytes)
            throw TRefusal{"cannot read " + Opt.Input + ": larger than the limit of " +
                           std::to_string(MaxInputBytes >> 20) + " MiB"};
        Format = FormatOfExtension(extension);
        if (Format.empty())
            throw TRefusal{"cannot read " + Opt.Input + ": not a format orvex-import reads (" +
                           ReadableExtensions() + ")"};
        // Opened before the child starts, because RunReader serves the child's file requests from
        // it; Texture reads external textures through the same object afterwards.
        Folder = std::make_unique<TModelFolder>(input.parent_path().string());
        if (!Folder->Valid()) throw TRefusal{"cannot read " + Opt.Input + ": its folder cannot be opened"};

        // The mode tells the reader what to do with animation: --static drops it, an .mxa output
        // keeps it, and otherwise the reader decides.
        TReaderJob job{input.filename().string(),
                       extension,
                       Opt.Input,
                       Opt.Scale,
                       Opt.UpZ,
                       Opt.Static     ? TAnimationMode::Drop
                       : animatedName ? TAnimationMode::Keep
                                      : TAnimationMode::Auto};
        TReaderOutcome outcome =
            RunReader(Opt.Limits, *Folder, [&job](int Socket) { return RunModelReader(Socket, job); });
        Sum.ReaderPeakKiB = outcome.PeakKiB;
        using TEnd = TReaderOutcome::TEnd;
        const std::string reader = "refused: the " + Format + " reader ";
        switch (outcome.End) {
        case TEnd::Model: break;
        case TEnd::Refused: throw TRefusal{outcome.Line};
        case TEnd::FileRefused: throw TRefusal{"cannot read " + Opt.Input + ": file " + outcome.Line};
        case TEnd::Crashed: throw TRefusal{reader + "crashed"};
        case TEnd::OutOfTime:
            throw TRefusal{reader + "ran out of time (" + std::to_string(Opt.Limits.TimeSeconds) + " s)"};
        case TEnd::OutOfMemory:
            throw TRefusal{reader + "ran out of memory (" + std::to_string(Opt.Limits.MemoryMiB) + " MiB)"};
        case TEnd::Malformed: throw TRefusal{reader + "returned a malformed result: " + outcome.Line};
        }
        TReadModel model;
        std::string why;
        // The child's bytes are not used before this check. The code below relies on what it
        // proves: texture indices in range, array lengths that match the triangle counts, and
        // finite values.
        if (!DecodeReadModel(outcome.Model.data(), outcome.Model.size(), model, why))
            throw TRefusal{reader + "returned a malformed result: " + why};
        outcome.Model = {};
        // Taken whenever the reader sent an animated model, even for an .mxss output. It returns
        // before Merge, so --single has no effect here.
        if (!model.Animated.empty()) return WriteAnimated(model);
        Take(model);
        if (Parts.empty() || Sum.Triangles == 0)
            throw TRefusal{Opt.Input + " holds no triangles (" + std::to_string(Sum.DroppedLines) +
                           " lines, " + std::to_string(Sum.DroppedPoints) + " points dropped)"};
        if (Opt.Single) Merge();
        Write();
    }

private:
    /// The reader's model as parts to encode, its textures read and checked in the order the
    /// meshes first name them.
    void Take(TReadModel& Model) {
        Sum.DroppedLines = Model.DroppedLines;
        Sum.DroppedPoints = Model.DroppedPoints;
        // Maps the reader's texture indices to ours. If the second of three is dropped this holds
        // 0, -1, 1.
        std::vector<int> written(Model.Textures.size(), -1);
        for (size_t t = 0; t < Model.Textures.size(); ++t)
            written[t] = Texture(Model.Textures[t]);
        for (TReadPart& r : Model.Parts) {
            TPart part;
            part.Name = r.Name;
            part.Material.Ambient = {r.Ambient[0], r.Ambient[1], r.Ambient[2]};
            part.Material.Diffuse = {r.Diffuse[0], r.Diffuse[1], r.Diffuse[2]};
            part.Material.Specular = {r.Specular[0], r.Specular[1], r.Specular[2]};
            part.Material.Shininess = r.Shininess;
            // A part whose texture was dropped gets -1 here, loses its texture coordinates below
            // and is written with its material alone.
            part.Texture = r.Texture >= 0 ? written[size_t(r.Texture)] : -1;
            const size_t corners = r.Positions.size() / 3;
            part.Positions = std::move(r.Positions);
            part.Normals = std::move(r.Normals);
            if (part.Texture >= 0) part.Uvs = std::move(r.Uvs);
            // Resets the reader's part so that what was not moved out, such as unused texture
            // coordinates, is freed before the next one is copied.
            r = {};
            Sum.Triangles += corners / 3;
            Parts.push_back(std::move(part));
        }
    }

    /// An animated model: its textures as for a scene, then the .mxa beside them.
    void WriteAnimated(TReadModel& Model) {
        Sum.DroppedLines = Model.DroppedLines;
        Sum.DroppedPoints = Model.DroppedPoints;
        std::vector<int> written(Model.Textures.size(), -1);
        for (size_t t = 0; t < Model.Textures.size(); ++t)
            written[t] = Texture(Model.Textures[t]);
        // One entry a mesh, in mesh order, and an empty string for a mesh without a texture.
        std::vector<std::string> names;
        std::vector<bool> used(Textures.size(), false);
        for (int32_t t : Model.AnimatedTextures) {
            const int w = t >= 0 ? written[size_t(t)] : -1;
            names.push_back(w >= 0 ? Textures[size_t(w)].Name : std::string());
            if (w >= 0) used[size_t(w)] = true;
        }
        TAnimSummary summary;
        TBytes file;
        std::string why;
        // Done before the staging exists, so a model refused here has touched nothing in the
        // output folder.
        if (!FinishAnimated(Model.Animated, names, file, summary, why))
            throw TRefusal{"refused: the " + Format + " reader returned a malformed result: " + why};
        TStaging staging(OutDir);
        for (size_t t = 0; t < Textures.size(); ++t)
            if (used[t]) staging.Put(Textures[t].Name, Textures[t].Bytes);
        // Built from the stem, so an output given as Hall.mxss or Hall.MXA becomes Hall.mxa;
        // Sum.Written reports the path really used.
        const std::string name = Stem + ".mxa";
        staging.Put(name, file);
        Sum.Meshes = summary.Meshes;
        Sum.Triangles = summary.Triangles;
        Sum.Textures = uint32_t(std::count(used.begin(), used.end(), true));
        Sum.Nodes = summary.Nodes;
        Sum.Bones = summary.Bones;
        Sum.Clips = summary.Clips;
        Sum.Written = (OutDir / name).string();
        staging.Commit();
    }

    /// A texture dropped: counted, and its meshes drawn with their material colour. --strict
    /// refuses the model instead.
    int Drop(const std::string& Why) {
        if (Opt.Strict) throw TRefusal{Opt.Input + ": " + Why + " (--strict)"};
        ++Sum.DroppedTextures;
        if (!Sum.Notes.empty()) Sum.Notes += "; ";
        Sum.Notes += Why;
        return -1;
    }

    /// The index of the written texture for one the reader found, -1 when it is dropped.
    int Texture(const TReadTexture& T) {
        const std::string& reference = T.Reference;
        TBytes bytes;
        std::string hint;
        switch (T.Kind) {
        case TReadTexture::TKind::Texels: {
            // Needs no size check of its own: DecodeReadModel has already refused texels whose
            // byte count does not match their width and height.
            TBytes tga = TgaFromRgba(T.Width, T.Height, T.Bytes.data());
            if (!EngineReadsTga(tga)) return Drop("texture " + reference + " cannot be decoded");
            return AddTexture(".tga", std::move(tga));
        }
        case TReadTexture::TKind::Embedded:
            bytes = T.Bytes;
            hint = T.Hint;
            break;
        case TReadTexture::TKind::External: {
            const TFolderVerdict verdict = Folder->Read(reference, import_limits::MaxTextureBytes, bytes);
            if (verdict == TFolderVerdict::Missing) return Drop("texture " + reference + " not found");
            if (verdict != TFolderVerdict::Read)
                return Drop("texture " + reference + " " +
                            VerdictText(verdict, import_limits::MaxTextureBytes));
            hint = fs::path(reference).extension().string();
            break;
        }
        }

        std::string why;
        TBytes tga;
        const TPictureKind kind = KindOf(bytes, hint);
        const bool picture = kind == TPictureKind::Png || kind == TPictureKind::Jpeg ||
                             kind == TPictureKind::Bmp || kind == TPictureKind::Gif;
        // The engine's decoder is tried first even for PNG and JPEG, which are converted
        // afterwards, so a picture it would not take is dropped in any case.
        if (picture && !EngineReadsPicture(bytes)) return Drop("texture " + reference + " cannot be decoded");
        switch (kind) {
        case TPictureKind::Png:
            if (!DecodePng(bytes, tga, why)) return Drop("texture " + reference + ": " + why);
            break;
        case TPictureKind::Jpeg:
            if (!DecodeJpeg(bytes, tga, why)) return Drop("texture " + reference + ": " + why);
            break;
        case TPictureKind::Bmp: return AddTexture(".bmp", std::move(bytes));
        case TPictureKind::Gif: return AddTexture(".gif", std::move(bytes));
        case TPictureKind::Tga: {
            // An uncompressed file passes and is copied as it is. Failing here is not yet a reason
            // to drop it, since it may be run-length coded.
            if (EngineReadsTga(bytes)) return AddTexture(".tga", std::move(bytes));
            uint32_t w = 0, h = 0;
            TBytes rgba;
            if (!DecodeRleTga(bytes, w, h, rgba)) return Drop("texture " + reference + " cannot be decoded");
            tga = TgaFromRgba(w, h, rgba.data());
            break;
        }
        case TPictureKind::Other: return Drop("texture " + reference + " is in a format left out");
        }
        if (!EngineReadsTga(tga)) return Drop("texture " + reference + " cannot be decoded");
        return AddTexture(".tga", std::move(tga));
    }

    // The number in the name is the count so far, so dropped textures leave no gap: with the stem
    // hall the third one kept is hall_t2.tga.
    int AddTexture(const std::string& Extension, TBytes Bytes) {
        Textures.push_back(
            {EntryName(Stem + "_t" + std::to_string(Textures.size()), Extension), std::move(Bytes)});
        return int(Textures.size() - 1);
    }

    // Joins the parts into one with the first part's material. Only one texture may be in use
    // among them; parts without one are allowed. Needs at least one part, which Run has made sure
    // of.
    void Merge() {
        int texture = -1;
        for (const TPart& p : Parts)
            if (p.Texture >= 0 && p.Texture != texture) {
                if (texture >= 0)
                    throw TRefusal{"--single: " + Opt.Input +
                                   " uses more than one texture; a merged mesh takes one"};
                texture = p.Texture;
            }
        TPart merged;
        merged.Name = Stem;
        merged.Material = Parts.front().Material;
        merged.Texture = texture;
        for (TPart& p : Parts) {
            merged.Positions.insert(merged.Positions.end(), p.Positions.begin(), p.Positions.end());
            merged.Normals.insert(merged.Normals.end(), p.Normals.begin(), p.Normals.end());
            if (texture >= 0) {
                if (p.Texture == texture)
                    merged.Uvs.insert(merged.Uvs.end(), p.Uvs.begin(), p.Uvs.end());
                else
                    merged.Uvs.resize(merged.Positions.size() / 3 * 2);
            }
            // Frees the part once it is copied, so that the whole model is not held twice.
            p = {};
        }
        Parts.clear();
        Parts.push_back(std::move(merged));
    }

    // Builds the scene file in memory while the meshes go to disk: a 4-byte tag, the count in 4
    // little-endian bytes, then for each mesh a textured flag, its file name and its texture's
    // name.
    void Write() {
        TStaging staging(OutDir);
        TBytes scene = {'-', 0, 0, 0};
        const uint32_t count = uint32_t(Parts.size());
        for (int i = 0; i < 4; ++i)
            scene.push_back(uint8_t(count >> (8 * i)));
        // A length byte and then a field of fixed size padded with zeros, so every entry takes the
        // same room. Name must not be longer than SceneNameMax, the size of the field it is copied
        // into.
        auto putName = [&scene](const std::string& Name) {
            scene.push_back(uint8_t(Name.size()));
            TBytes field(SceneNameMax, 0);
            std::memcpy(field.data(), Name.data(), Name.size());
            scene.insert(scene.end(), field.begin(), field.end());
        };
        std::vector<bool> used(Textures.size(), false);
        for (size_t i = 0; i < Parts.size(); ++i) {
            TPart& p = Parts[i];
            // The index keeps meshes that share a name, or have none, apart: the second mesh,
            // called door, in hall gives hall_1_door.
            const std::string base =
                Opt.Single ? Stem : Stem + "_" + std::to_string(i) + (p.Name.empty() ? "" : "_" + p.Name);
            const std::string name = EntryName(base, ".mxs");
            const bool textured = p.Texture >= 0;
            // Written as it is encoded, and given up: no mesh waits in memory for the others.
            staging.Put(name, [&](const TStaging::TSink& Put) {
                EncodeMxs(p.Positions.data(), p.Normals.data(), p.Uvs.data(), p.Positions.size() / 3,
                          textured ? TMeshKind::Textured : TMeshKind::Material, p.Material, Put);
            });
            scene.push_back(textured ? 1 : 0);
            putName(name);
            putName(textured ? Textures[size_t(p.Texture)].Name : std::string());
            if (textured) used[size_t(p.Texture)] = true;
            // Must come before the part is released on the next line, as it reads the positions.
            Bound(p.Positions);
            p = {};
        }
        FinishBounds();
        // A texture whose meshes have no texture coordinates is not written.
        for (size_t t = 0; t < Textures.size(); ++t)
            if (used[t]) staging.Put(Textures[t].Name, Textures[t].Bytes);
        // Put last, so that Commit gives it its name after the meshes and textures it lists.
        staging.Put(fs::path(Opt.Output).filename().string(), scene);
        Sum.Meshes = count;
        Sum.Textures = uint32_t(std::count(used.begin(), used.end(), true));
        staging.Commit();
    }

    /// Adds a written mesh's box and sphere to the scene's, from its positions as the file holds
    /// them (floats) and the engine draws them: a file's (x, y, z) at (x, z, -y).
    void Bound(const std::vector<float>& Positions) {
        if (Positions.size() < 3) return;
        float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
        auto drawn = [&Positions](size_t C) {
            return std::array<float, 3>{Positions[C * 3], Positions[C * 3 + 2], -Positions[C * 3 + 1]};
        };
        const size_t corners = Positions.size() / 3;
        for (size_t c = 0; c < corners; ++c) {
            const std::array<float, 3> d = drawn(c);
            for (int k = 0; k < 3; ++k)
                lo[k] = std::min(lo[k], d[k]), hi[k] = std::max(hi[k], d[k]);
        }
        // The sphere is centred on the box's middle and reaches the farthest corner. It encloses
        // the mesh but need not be the smallest sphere that does.
        std::array<float, 3> centre;
        for (int k = 0; k < 3; ++k)
            centre[k] = (lo[k] + hi[k]) * 0.5f;
        float radius = 0;
        for (size_t c = 0; c < corners; ++c) {
            const std::array<float, 3> d = drawn(c);
            radius = std::max(radius, std::sqrt((d[0] - centre[0]) * (d[0] - centre[0]) +
                                                (d[1] - centre[1]) * (d[1] - centre[1]) +
                                                (d[2] - centre[2]) * (d[2] - centre[2])));
        }
        // Widened by about a millionth so that rounding in the square root does not leave a corner
        // just outside.
        Spheres.push_back({centre[0], centre[1], centre[2], radius * (1 + 1e-6f)});
        for (int k = 0; k < 3; ++k) {
            // The first mesh sets the box and later ones extend it; without the flag the box would
            // always take in whatever the summary began with.
            Sum.BoxMin[k] = Sum.Bounded ? std::min(Sum.BoxMin[k], lo[k]) : lo[k];
            Sum.BoxMax[k] = Sum.Bounded ? std::max(Sum.BoxMax[k], hi[k]) : hi[k];
        }
        Sum.Bounded = true;
    }
    // Runs after the last Bound, since the centre depends on the finished box. Each mesh's sphere
    // counts with its distance plus its own radius: spheres of radius 1 at x = -3 and x = 3 around
    // a centre at 0 give 4. This needs only the kept spheres, as the positions are gone by now.
    void FinishBounds() {
        for (int k = 0; k < 3; ++k)
            Sum.Centre[k] = (Sum.BoxMin[k] + Sum.BoxMax[k]) * 0.5f;
        float radius = 0;
        for (const std::array<float, 4>& s : Spheres)
            radius = std::max(radius, std::sqrt((s[0] - Sum.Centre[0]) * (s[0] - Sum.Centre[0]) +
                                                (s[1] - Sum.Centre[1]) * (s[1] - Sum.Centre[1]) +
                                                (s[2] - Sum.Centre[2]) * (s[2] - Sum.Centre[2])) +
                                          s[3]);
        Sum.Radius = radius * (1 + 1e-6f);
    }

    // Both are references to the caller's objects, which must outlive the import.
    const TImportOptions& Opt;
    TImportSummary& Sum;
    std::vector<std::array<float, 4>> Spheres; ///< each written mesh's centre and radius
    std::string Stem, Format;
    fs::path OutDir;
    std::unique_ptr<TModelFolder> Folder;
    std::vector<TPart> Parts;
    std::vector<TTextureFile> Textures;
};

} // namespace

// Turns each TRefusal and standard exception into a false result with one line in Error. Summary
// is cleared again on failure, because Run fills it in as it goes and may stop halfway.
bool ImportModel(const TImportOptions& Options, TImportSummary& Summary, std::string& Error) {
    Summary = {};
    try {
        TImport(Options, Summary).Run();
        return true;
    } catch (const TRefusal& r) {
        Error = r.Line;
    } catch (const std::bad_alloc&) {
        Error = Options.Input + ": out of memory";
    } catch (const std::exception& e) {
        Error = Options.Input + ": " + e.what();
    }
    Summary = {};
    return false;
}
