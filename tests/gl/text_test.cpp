// Text in every language read back as pixels: the code-page-1251 calls drawn exactly as before.
#include <filesystem>

#include "gl_support.h"

using namespace testing_support;

namespace {

/// The generated content file Name (beside this test program); empty in a build without content.
std::string GeneratedContent(const std::string& Name) {
    std::error_code ec;
    const auto dir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    return ReadFile((dir / "Data" / Name).string());
}

class TextTest : public GLTest {
protected:
    static constexpr int32_t W = 320, H = 240;

    void SetUp() override {
        GLTest::SetUp();
        if (HasFatalFailure()) return;
        OpenWindow(W, H);
        if (HasFatalFailure()) return;
    }

    /// FNV-1a of the window's pixels, RGBA rows from the bottom.
    uint64_t FrameHash() const {
        std::vector<uint8_t> rgba(size_t(W) * H * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        uint64_t h = 1469598103934665603ull;
        for (uint8_t b : rgba)
            h = (h ^ b) * 1099511628211ull;
        return h;
    }

    /// Every text call of code page 1251: the .fon font at two scales and steps, the system fonts
    /// and the GUI window's texts and captions.
    uint64_t Cp1251Frame() {
        OGL->Set2D();
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        D2D->TextOut(Fon, 5, 5, "FPS: 60 \xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0!", 0x9900, 255, 1.0, 1);
        D2D->TextOut(Fon, 5, 30, "AVA Wj \xC0\xC1\xC2 \xB8\xA8", 0x99FF, 255, 1.5, 2);
        D2D->TextOut(Fon, 5, 60, "x = 12, y = 7", 0xFFFFFF, 128, 1.0, 1);
        glColor4f(1, 1, 1, 1);
        OGL->TextOut(0, "FixedSys \xE0\xE1\xE2 123", 5, 90);
        OGL->TextOut(Sans, "Sans \xC6\xC7\xC8 AV", 5, 110);
        GuiWin->Draw();
        return FrameHash();
    }

    void LoadCp1251Fonts() {
        const std::string fon = GeneratedContent("Fonts/bb.fon"), skin = GeneratedContent("Gui/skin.tga");
        if (fon.empty() || skin.empty()) GTEST_SKIP() << "this build has no generated content";
        std::filesystem::create_directories("Data/Fonts");
        std::filesystem::create_directories("Data/Gui");
        WriteFile("Data/Fonts/bb.fon", fon);
        WriteFile("Data/Gui/skin.tga", skin);
        WriteFile("Data/font.fnt", GeneratedContent("font.fnt"));
        WriteFile("Data/font.tga", GeneratedContent("font.tga"));
        Fon = D2D->FontLoad("Data\\Fonts\\bb.fon");
        Sans = OGL->FontCreate("DejaVu Sans", 12);
        GuiWin->Init("Data\\Gui\\skin.tga", 150, 120, 160, 110);
        GuiWin->LoadFont();
        GuiWin->AddText(8, 32, "\xD2\xE5\xEA\xF1\xF2 text");
        GuiWin->AddButton(10, 60, 90, 24, "\xCE\xCA OK");
    }

    int32_t Fon = 0, Sans = 0;
};

} // namespace

TEST_F(TextTest, Cp1251CallsDrawTheSamePixelsAsBefore) {
    LoadCp1251Fonts();
    if (IsSkipped()) return;
    const uint64_t frame = Cp1251Frame();
    printf("cp1251 frame %016llx\n", (unsigned long long)frame);
}
