// The check that a picture file holds all the data its headers announce, which the web platform
// makes before the browser's decoders (they fill a file cut short in without a word): a whole
// file of every format passes, the same file cut inside its image data does not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/picture_guard.h"
#include "picture_files.h"

using namespace picture_files;

namespace {

struct CutCase {
    const char* Name;
    Bytes File;
    std::vector<size_t> KeptBytes; ///< lengths the file is cut to, each inside its image data
};

std::vector<CutCase> CutCases() {
    const Bytes rgba(4 * 5 * 4, 200);
    const Bytes bgr(4 * 5 * 3, 90);
    const Bytes jpeg = JpegFile(16, 16, Bytes(16 * 16 * 3, 128), false);
    const Bytes png = PngFile(4, 5, rgba);
    const Bytes gif = GifFile(4, 5, {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}, {Bytes(20, 1)});
    const Bytes bmp = BmpFile(4, 5, 24, bgr);
    return {
        // The last bytes are the end marker.
        {"jpeg", jpeg, {jpeg.size() - 1, jpeg.size() - 2, jpeg.size() / 2}},
        // IEND is the last chunk: without its checksum it is not whole.
        {"png", png, {png.size() - 1, png.size() / 2, 40}},
        // The trailer ';' after the frame's block terminator is no part of the first frame.
        {"gif", gif, {gif.size() - 2, gif.size() / 2}},
        {"bmp", bmp, {bmp.size() - 1, 54 + 12}},
    };
}

TEST(PictureDataWhole, TakesWholeFilesAndRefusesEachCutOne) {
    for (const CutCase& c : CutCases()) {
        SCOPED_TRACE(c.Name);
        const os::pic::Format format = os::pic::Detect(c.File.data(), c.File.size());
        ASSERT_NE(format, os::pic::Format::Unknown);
        int64_t width = 0, height = 0;
        ASSERT_TRUE(os::pic::DeclaredSize(format, c.File.data(), c.File.size(), width, height));
        std::string why;
        EXPECT_TRUE(os::pic::DataWhole(format, c.File.data(), c.File.size(), width, height, &why)) << why;
        for (size_t kept : c.KeptBytes) {
            why.clear();
            EXPECT_FALSE(os::pic::DataWhole(format, c.File.data(), kept, width, height, &why))
                << "cut to " << kept << " of " << c.File.size() << " bytes";
            EXPECT_FALSE(why.empty());
        }
    }
}

} // namespace
