// orvex-sky: the six sky box pictures, named as ID3D::SkyLoad looks for them, either painted by
// the content generator's sky or taken from six JPEG or PNG pictures of one square size.
#include <array>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "sky.h"
#include "tool_args.h"

namespace {

constexpr int JpegQuality = 90; // as the game's own sky
// Both modes keep to these limits: a painted side is parsed against them, and a supplied picture
// must fit between them.
constexpr int MinSide = 16, MaxSide = 4096, DefaultSide = 512;
// 256 shifted left by 20 is 268435456 bytes, the limit handed to the reader for each input
// picture.
constexpr size_t MaxFileBytes = size_t(256) << 20;

const char* const Usage =
    "usage: orvex-sky [--prefix PREFIX] [--size PIXELS] TEXTURES_DIR\n"
    "       orvex-sky [--prefix PREFIX] --faces BACK FRONT DOWN UP LEFT RIGHT TEXTURES_DIR\n"
    "Writes the sky box's six faces as TEXTURES_DIR/PREFIX{back,front,down,up,left,rigth}.jpg\n"
    "(PREFIX defaults to 1_; ID3D::SkyLoad(PREFIX) reads them from Data/Textures). Without --faces\n"
    "it paints the built-in sky at PIXELS a side (16..4096, default 512); with --faces it takes six\n"
    "JPEG or PNG pictures, all square and of one size (16..4096): JPEG files are copied unchanged,\n"
    "PNG files are encoded as JPEG.\n";

// The prefix becomes part of a file name in the textures folder, nothing more.
void CheckPrefix(const std::string& Prefix) {
    // Both separators are refused because the prefix is pasted straight between the folder and the
    // face's name. An empty prefix passes and gives plain names such as back.jpg.
    if (Prefix.size() > 64 || Prefix.find_first_of("/\\") != std::string::npos)
        throw std::runtime_error("bad prefix \"" + Prefix +
                                 "\" (at most 64 characters, no folder separator)");
}

// Files, bytes, pictures and SkyFaceNames share one index, so the order of the command line alone
// decides which picture becomes which face.
void WriteFromPictures(const std::array<std::string, SkyFaceCount>& Files, const std::string& Folder,
                       const std::string& Prefix) {
    // Everything is read and checked before the first file is written.
    std::array<TBytes, SkyFaceCount> bytes;
    // Decoded pixels are needed for encoding a PNG; for a JPEG they serve only to check that it
    // decodes and has the right size.
    std::array<TImage, SkyFaceCount> pictures;
    for (int face = 0; face < SkyFaceCount; ++face) {
        const std::string& file = Files[size_t(face)];
        bytes[size_t(face)] = ReadFileBytes(file, MaxFileBytes);
        // The decoder sees only bytes, so its message gets the file's name here.
        try {
            pictures[size_t(face)] = DecodePicture(bytes[size_t(face)], MaxSide);
        } catch (const std::exception& e) {
            throw std::runtime_error("\"" + file + "\": " + e.what());
        }
        const TImage& p = pictures[size_t(face)];
        // Squareness is settled first, so comparing widths is enough below. The upper limit went
        // to the decoder as MaxSide.
        if (p.Width() != p.Height() || p.Width() < MinSide)
            throw std::runtime_error("\"" + file + "\" is " + std::to_string(p.Width()) + " by " +
                                     std::to_string(p.Height()) + " pixels; sky faces are square, at least " +
                                     std::to_string(MinSide) + " a side");
        // Face 0 sets the size and passes against itself; after a 512 pixel first face, a 256
        // pixel one is refused.
        if (p.Width() != pictures[0].Width())
            throw std::runtime_error("\"" + file + "\" is " + std::to_string(p.Width()) +
                                     " pixels a side, \"" + Files[0] + "\" " +
                                     std::to_string(pictures[0].Width()) + "; all six faces need one size");
    }
    for (int face = 0; face < SkyFaceCount; ++face) {
        const std::string target = Folder + "/" + Prefix + SkyFaceNames[size_t(face)];
        // Copying a JPEG's own bytes spares it a second lossy compression.
        WriteIfChanged(target, IsJpeg(bytes[size_t(face)]) ? bytes[size_t(face)]
                                                           : EncodeJpeg(pictures[size_t(face)], JpegQuality));
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (AskedForHelp(args, Usage)) return 0;
    // The size stays text until the whole line is parsed, so empty can mean that none was given.
    std::string prefix = "1_", sizeText, folder;
    std::vector<std::string> faces;
    bool fromPictures = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--prefix" && i + 1 < args.size()) {
            prefix = args[++i];
        } else if (args[i] == "--size" && i + 1 < args.size()) {
            sizeText = args[++i];
        } else if (args[i] == "--faces" && !fromPictures && i + SkyFaceCount < args.size()) {
            fromPictures = true;
            // With --faces at index 0 the pictures are arguments 1 to 6, and the condition above
            // guarantees that they exist. A folder may still be missing, which is caught after the
            // loop.
            faces.assign(args.begin() + std::ptrdiff_t(i + 1),
                         args.begin() + std::ptrdiff_t(i + 1 + SkyFaceCount));
            // Skips the six names; the loop's own increment then moves to the argument after them.
            i += SkyFaceCount;
        } else if (folder.empty() && args[i].rfind("--", 0) != 0) {
            folder = args[i];
        } else {
            // Reached by a second folder, an unknown option, a repeated --faces or an option short
            // of its values.
            return BadCommandLine(Usage);
        }
    }
    // Supplied pictures bring their own size, so --size beside --faces is a contradiction.
    if (folder.empty() || (fromPictures && !sizeText.empty())) {
        return BadCommandLine(Usage);
    }
    try {
        CheckPrefix(prefix);
        if (fromPictures) {
            std::array<std::string, SkyFaceCount> files;
            for (int face = 0; face < SkyFaceCount; ++face)
                files[size_t(face)] = faces[size_t(face)];
            WriteFromPictures(files, folder, prefix);
        } else {
            // Parsed inside the try block, so an exception over a bad size is reported like other
            // failures.
            const int side = sizeText.empty() ? DefaultSide : ParseCount(sizeText, MinSide, MaxSide, "size");
            WriteSkyFaces(folder, prefix, MakeSkyFaces(side), JpegQuality);
        }
        return 0;
    } catch (const std::exception& e) {
        return Refuse("orvex-sky", e.what());
    }
}
