// The window guard: every interface operation that needs the main window or its OpenGL context,
// called before IWnd::Create succeeded or once shut-down has begun, writes one line naming the
// call and returns its failure result, on the headless platform (no window, no context). The
// operations that need neither (recording a mode, reading meshes and scenes, compiling a unit) run
// before the window and are refused only once shut-down has begun.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "core/eng.h"
#include "orvex/orvex.h"
#include "test_support.h"

using namespace testing_support;

namespace {

// Counted references to every subsystem, taken while the globals are set, so the calls can still
// be made once OrvexShutdown has emptied the globals.
struct THeld {
    // SetUp and WithTheWindowReadyTheCallsRunAndLogNoRefusal fill these members by position from a
    // brace list of the globals, so a new subsystem has to go in the same place here and in both
    // lists. A member left off the end of a list gets no error from the language: its reference
    // simply starts out empty.
    Ref<ILog> Log;
    Ref<IEng> Eng;
    Ref<IWnd> Wnd;
    Ref<IInp> Inp;
    Ref<IOGL> OGL;
    Ref<IVBO> VBO;
    Ref<ITex> Tex;
    Ref<IVFP> VFP;
    Ref<ISnd> Snd;
    Ref<IVec> Vec;
    Ref<ID2D> D2D;
    Ref<ID3D> D3D;
    Ref<IASE> ASE;
    Ref<IGuiWin> GuiWin;
    Ref<IMAP> MAP;
};

// A call's result as text.
template <typename T> std::string R(T Value) {
    // std::to_string has no overload for bool and would turn false into "0", while the table
    // spells such results "true" and "false". Integers go through it unchanged, so a failed
    // FontCreate reads "-1".
    if constexpr (std::is_same_v<T, bool>)
        return Value ? "true" : "false";
    else
        return std::to_string(Value);
}

// One row of the table. Tag, Name, the text " refused: " and the reason are joined into the
// expected log line, for example "Window  : IWnd::Width refused: no window yet (IWnd::Create has
// not succeeded)".
struct Call {
    // Compared character for character, so the spaces that pad it before and after the colon
    // belong to the expectation.
    const char* Tag;
    const char* Name;
    // Takes the held references as a parameter instead of using the globals, which are empty by
    // the time the shut-down case makes its calls.
    std::function<std::string(THeld&)> Make; ///< the call; its result as text, "" for none
    // What a refused call returns, in the form R gives it. For a call without a result this is "",
    // and the log line alone tells whether it was refused.
    const char* Result;
    /// For a call that needs no window: its result before the window exists (null: it needs one).
    const char* Early = nullptr;
};

// An array and not a pointer, so that sizeof gives its length; AddFromMemory is passed one less,
// to leave out the terminating null.
const char Shader[] = "[VP main]\nvoid main() { gl_Position = ftransform(); }\n";

// Every operation of the interfaces that draws, loads into OpenGL, or asks the window.
const std::vector<Call>& Calls() {
    // Built on first use and shared by both tests. Calls that return nothing use the comma
    // operator, so the lambda makes the call and then yields "". A fifth value in a row sets
    // Early: IWnd::SetMode is expected to give "true" before the window exists and "false" once
    // shut-down has begun. Where both texts are equal, as with IVBO::Compile and its "-1", only
    // the log tells a refusal from an ordinary failure.
    static const std::vector<Call> calls = {
        {"Window  : ", "IWnd::SetCaption", [](THeld& e) { return e.Wnd->SetCaption("t"), ""; }, ""},
        {"Window  : ", "IWnd::Width", [](THeld& e) { return R(e.Wnd->Width()); }, "0"},
        {"Window  : ", "IWnd::Height", [](THeld& e) { return R(e.Wnd->Height()); }, "0"},
        {"Window  : ", "IWnd::SetMode", [](THeld& e) { return R(e.Wnd->SetMode(false, 640, 480, 32, 60)); },
         "false", "true"},
        {"Window  : ", "IWnd::Minimize", [](THeld& e) { return e.Wnd->Minimize(true), ""; }, ""},

        {"OpenGL  : ", "IOGL::Clear", [](THeld& e) { return e.OGL->Clear(true, true, true), ""; }, ""},
        {"OpenGL  : ", "IOGL::Swap", [](THeld& e) { return e.OGL->Swap(), ""; }, ""},
        {"OpenGL  : ", "IOGL::Set2D", [](THeld& e) { return e.OGL->Set2D(), ""; }, ""},
        {"OpenGL  : ", "IOGL::Set3D", [](THeld& e) { return e.OGL->Set3D(45, 1, 100), ""; }, ""},
        {"OpenGL  : ", "IOGL::LightDefault", [](THeld& e) { return e.OGL->LightDefault(0), ""; }, ""},
        {"OpenGL  : ", "IOGL::LightPosition", [](THeld& e) { return e.OGL->LightPosition(0, 1, 2, 3), ""; },
         ""},
        {"OpenGL  : ", "IOGL::LightColor", [](THeld& e) { return e.OGL->LightColor(0, 1, 1, 1), ""; }, ""},
        {"OpenGL  : ", "IOGL::FontCreate", [](THeld& e) { return R(e.OGL->FontCreate("Sans", 12)); }, "-1"},
        {"OpenGL  : ", "IOGL::FontFree", [](THeld& e) { return e.OGL->FontFree(0), ""; }, ""},
        {"OpenGL  : ", "IOGL::TextOut", [](THeld& e) { return e.OGL->TextOut(0, "text", 1, 1), ""; }, ""},
        {"OpenGL  : ", "IOGL::Blend", [](THeld& e) { return e.OGL->Blend(1), ""; }, ""},
        {"OpenGL  : ", "IOGL::ScreenShot", [](THeld& e) { return R(e.OGL->ScreenShot("shot.bmp")); },
         "false"},
        {"OpenGL  : ", "IOGL::Fog", [](THeld& e) { return e.OGL->Fog(0xFFFFFF, 1, 10), ""; }, ""},
        {"OpenGL  : ", "IOGL::FogDisable", [](THeld& e) { return e.OGL->FogDisable(), ""; }, ""},

        {"Texture : ", "ITex::Create",
         [](THeld& e) {
             // The picture is 1 by 1, so one local value is enough behind the pointer; it lives
             // until Create has returned.
             const uint32_t pixel = 0xFFFFFFFF;
             return R(e.Tex->Create("white", 4, 0x1908, 1, 1, &pixel, false, false, 0));
         },
         "0"},
        {"Texture : ", "ITex::LoadFromFile",
         [](THeld& e) { return R(e.Tex->LoadFromFile("picture.tga", false, true, 0)); }, "0"},
        {"Texture : ", "ITex::LoadFromMemory",
         [](THeld& e) { return R(e.Tex->LoadFromMemory("m.tga", "TGA", 3, false, false, 0)); }, "0"},
        {"Texture : ", "ITex::Unload", [](THeld& e) { return e.Tex->Unload(1), ""; }, ""},
        {"Texture : ", "ITex::Enable", [](THeld& e) { return e.Tex->Enable(1, 0), ""; }, ""},
        {"Texture : ", "ITex::Disable", [](THeld& e) { return e.Tex->Disable(0), ""; }, ""},
        {"Texture : ", "ITex::UnloadGroup", [](THeld& e) { return e.Tex->UnloadGroup(-1), ""; }, ""},
        {"Texture : ", "ITex::Filter", [](THeld& e) { return e.Tex->Filter(1, -1), ""; }, ""},
        {"Texture : ", "ITex::RenderTargetInit", [](THeld& e) { return R(e.Tex->RenderTargetInit(256)); },
         "false"},
        {"Texture : ", "ITex::CopyToTexture",
         [](THeld& e) { return e.Tex->CopyToTexture(1, 0, 0, 8, 8, 0x1908, 0), ""; }, ""},
        {"Texture : ", "ITex::RenderTargetAttach",
         [](THeld& e) { return e.Tex->RenderTargetAttach(1, 1), ""; }, ""},
        {"Texture : ", "ITex::RenderTargetDetach", [](THeld& e) { return e.Tex->RenderTargetDetach(), ""; },
         ""},

        {"VBuffer : ", "IVBO::Compile", [](THeld& e) { return R(e.VBO->Compile()); }, "-1", "-1"},
        {"VBuffer : ", "IVBO::Free", [](THeld& e) { return e.VBO->Free(0), ""; }, ""},
        {"VBuffer : ", "IVBO::Render", [](THeld& e) { return e.VBO->Render(0, 4, 0), ""; }, ""},
        {"VBuffer : ", "IVBO::LoadMesh", [](THeld& e) { return R(e.VBO->LoadMesh("mesh.mxs")); }, "0", "0"},

        {"Shader  : ", "IVFP::Reset", [](THeld& e) { return e.VFP->Reset(), ""; }, ""},
        {"Shader  : ", "IVFP::AddFromFile", [](THeld& e) { return R(e.VFP->AddFromFile("s.txt", nullptr)); },
         "false"},
        {"Shader  : ", "IVFP::AddFromMemory",
         [](THeld& e) { return R(e.VFP->AddFromMemory(Shader, sizeof(Shader) - 1, nullptr)); }, "false"},
        {"Shader  : ", "IVFP::Compile", [](THeld& e) { return R(e.VFP->Compile()); }, "0"},
        {"Shader  : ", "IVFP::Free", [](THeld& e) { return e.VFP->Free(1), ""; }, ""},
        {"Shader  : ", "IVFP::GetAttrib", [](THeld& e) { return R(e.VFP->GetAttrib(1, "a")); }, "-1"},
        {"Shader  : ", "IVFP::GetUniform", [](THeld& e) { return R(e.VFP->GetUniform(1, "u")); }, "-1"},
        {"Shader  : ", "IVFP::Attrib1f", [](THeld& e) { return e.VFP->Attrib1f(1, 0), ""; }, ""},
        {"Shader  : ", "IVFP::Attrib2f", [](THeld& e) { return e.VFP->Attrib2f(1, 0, 0), ""; }, ""},
        {"Shader  : ", "IVFP::Attrib3f", [](THeld& e) { return e.VFP->Attrib3f(1, 0, 0, 0), ""; }, ""},
        {"Shader  : ", "IVFP::Uniform1f", [](THeld& e) { return e.VFP->Uniform1f(1, 0), ""; }, ""},
        {"Shader  : ", "IVFP::Uniform2f", [](THeld& e) { return e.VFP->Uniform2f(1, 0, 0), ""; }, ""},
        {"Shader  : ", "IVFP::Uniform3f", [](THeld& e) { return e.VFP->Uniform3f(1, 0, 0, 0), ""; }, ""},
        {"Shader  : ", "IVFP::Uniform1i", [](THeld& e) { return e.VFP->Uniform1i(1, 0), ""; }, ""},
        {"Shader  : ", "IVFP::Enable", [](THeld& e) { return e.VFP->Enable(1), ""; }, ""},
        {"Shader  : ", "IVFP::Disable", [](THeld& e) { return e.VFP->Disable(), ""; }, ""},

        {"Draw2D  : ", "ID2D::Point", [](THeld& e) { return e.D2D->Point(1, 1, 0xFFFFFF, 255), ""; }, ""},
        {"Draw2D  : ", "ID2D::Line",
         [](THeld& e) { return e.D2D->Line(1, 1, 9, 9, 0xFFFFFF, 255, 1, false), ""; }, ""},
        {"Draw2D  : ", "ID2D::Quad",
         [](THeld& e) { return e.D2D->Quad(1, 1, 9, 9, 0xFFFFFF, 255, true, false), ""; }, ""},
        {"Draw2D  : ", "ID2D::GradientQuad",
         [](THeld& e) { return e.D2D->GradientQuad(1, 1, 9, 9, 1, 2, 3, 4, 255), ""; }, ""},
        {"Draw2D  : ", "ID2D::Circle",
         [](THeld& e) { return e.D2D->Circle(5, 5, 4, 4, 12, 0xFFFFFF, 255), ""; }, ""},
        {"Draw2D  : ", "ID2D::TranslucentQuad",
         [](THeld& e) { return e.D2D->TranslucentQuad(1, 1, 9, 9), ""; }, ""},
        {"Draw2D  : ", "ID2D::FontLoad", [](THeld& e) { return R(e.D2D->FontLoad("font.fon")); }, "0"},
        {"Draw2D  : ", "ID2D::TextOut",
         [](THeld& e) { return e.D2D->TextOut(0, 1, 1, "text", 0xFFFFFF, 255, 1.0, 0), ""; }, ""},

        {"Draw3D  : ", "ID3D::FlyCamera", [](THeld& e) { return e.D3D->FlyCamera(), ""; }, ""},
        {"Draw3D  : ", "ID3D::SkyLoad", [](THeld& e) { return e.D3D->SkyLoad("sky_"), ""; }, ""},
        {"Draw3D  : ", "ID3D::SkyRender", [](THeld& e) { return e.D3D->SkyRender(), ""; }, ""},
        {"Draw3D  : ", "ID3D::Box", [](THeld& e) { return e.D3D->Box(0, 0, 0, 1, 1, 1), ""; }, ""},

        {"Scene   : ", "IASE::LoadScene", [](THeld& e) { return R(e.ASE->LoadScene("s.mxss")); }, "0", "0"},
        {"Scene   : ", "IASE::RenderScene", [](THeld& e) { return e.ASE->RenderScene(0), ""; }, ""},
        {"Scene   : ", "IASE::LoadMesh", [](THeld& e) { return R(e.ASE->LoadMesh("m.mxs", false)); }, "0",
         "0"},
        {"Scene   : ", "IASE::RenderMesh", [](THeld& e) { return e.ASE->RenderMesh(0, true), ""; }, ""},

        {"GuiWin  : ", "IGuiWin::Init",
         [](THeld& e) { return e.GuiWin->Init("skin.tga", 0, 0, 200, 100), ""; }, ""},
        {"GuiWin  : ", "IGuiWin::Draw", [](THeld& e) { return e.GuiWin->Draw(), ""; }, ""},
        {"GuiWin  : ", "IGuiWin::LoadFont", [](THeld& e) { return e.GuiWin->LoadFont(), ""; }, ""},
        {"GuiWin  : ", "IGuiWin::DrawCursor", [](THeld& e) { return e.GuiWin->DrawCursor(), ""; }, ""},

        {"MAP     : ", "IMAP::Draw", [](THeld& e) { return e.MAP->Draw(), ""; }, ""},
    };
    return calls;
}

// The moments at which the whole table is run. The first two share one refusal reason and honour
// Early; ShuttingDown has its own reason and expects every row to be refused.
enum class When { NeverCreated, CreateFailed, ShuttingDown };
// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// When. It makes a failing case show the name of its moment instead of a raw value.
void PrintTo(When w, std::ostream* out) {
    *out << (w == When::NeverCreated   ? "NeverCreated"
             : w == When::CreateFailed ? "CreateFailed"
                                       : "ShuttingDown");
}

class WindowGuardTest : public testing::TestWithParam<When> {
protected:
    void SetUp() override {
        UseHeadlessPlatform();
        OrvexStartup();
        // Copied only after OrvexStartup, when the globals are set. These references keep the
        // subsystems callable after the globals have been emptied.
        held = {Log, Eng, Wnd, Inp, OGL, VBO, Tex, VFP, Snd, Vec, D2D, D3D, ASE, GuiWin, MAP};
    }
    void TearDown() override {
        // In the ShuttingDown case the test body has already shut the engine down, so this is a
        // second call and OrvexShutdown has to accept being repeated.
        OrvexShutdown();
        held = {};
    }
    // Reads the whole log again at each call, so a line must have reached the file by the time the
    // call that wrote it returns. The stamps are removed to let lines be compared as exact text.
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : ReadLogLines(dir.Path() + "/XLOG.txt"))
            lines.push_back(Unstamped(line));
        return lines;
    }

    // Declared before held, so it is destroyed after it: the folder with the log outlasts any
    // reference still held.
    TempDir dir;
    THeld held;
};

TEST_P(WindowGuardTest, EveryCallThatNeedsTheWindowLogsOneLineAndFails) {
    // Holds for both moments before a window exists; only the shut-down case replaces it.
    std::string why = "no window yet (IWnd::Create has not succeeded)";
    switch (GetParam()) {
    case When::NeverCreated: break;
    case When::CreateFailed:
        // The headless platform makes no window.
        testing::internal::CaptureStderr();
        ASSERT_FALSE(Wnd->Create("guarded", false));
        // Ends the capture begun above; the text is dropped, since only the result of Create
        // matters here.
        testing::internal::GetCapturedStderr();
        break;
    case When::ShuttingDown:
        // Ready as after a successful IWnd::Create, then the engine shuts down while the game
        // still holds every subsystem.
        StandInForTheWindow();
        // Comes after the window has been made to look ready, so that the refusals below can only
        // be due to the shut-down and not to a window that was never there.
        OrvexShutdown();
        // Shows that the globals really are empty, which is why the calls below go through held.
        ASSERT_EQ(Tex.Get(), nullptr);
        why = "the engine is shutting down";
        break;
    }
    const bool early = GetParam() != When::ShuttingDown;
    for (const Call& call : Calls()) {
        SCOPED_TRACE(call.Name);
        // The log keeps growing from row to row, so each row is judged by what it adds to this
        // count.
        const size_t before = LogLines().size();
        if (early && call.Early) {
            // Runs as it would with the window (the files it names do not exist).
            EXPECT_EQ(call.Make(held), call.Early);
            const std::vector<std::string> lines = LogLines();
            // Only the lines this call added are searched. It may log other things, such as a file
            // it could not open, but not a refusal.
            for (size_t i = before; i < lines.size(); ++i)
                EXPECT_EQ(lines[i].find(" refused: "), std::string::npos) << lines[i];
            continue;
        }
        EXPECT_EQ(call.Make(held), call.Result);
        const std::vector<std::string> lines = LogLines();
        // Exactly one new line: a refused operation that still went on into another guarded one
        // would add a second. This is an ASSERT because the next check reads lines.back(), which
        // needs a line to exist.
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_EQ(lines.back(), std::string(call.Tag) + call.Name + " refused: " + why);
    }
}

// Each moment gets a fixture of its own, and with it a new folder and a fresh start-up, so the
// shut-down of one case does not reach the others.
INSTANTIATE_TEST_SUITE_P(Moments, WindowGuardTest,
                         testing::Values(When::NeverCreated, When::CreateFailed, When::ShuttingDown));

// The counterpart to the table test: it would catch a guard that refuses even when the window is
// ready. Results are not compared, only the absence of refusals in the log.
TEST(WindowGuardReadyTest, WithTheWindowReadyTheCallsRunAndLogNoRefusal) {
    TempDir dir;
    UseHeadlessPlatform();
    OrvexStartup();
    StandInForTheWindow();
    THeld held{Log, Eng, Wnd, Inp, OGL, VBO, Tex, VFP, Snd, Vec, D2D, D3D, ASE, GuiWin, MAP};
    // FontCreate would render a system font through fontconfig, whose process-wide cache the leak
    // checker of the sanitizer build reports at exit; the refusal is all this test is about.
    for (const Call& call : Calls())
        if (std::string(call.Name) != "IOGL::FontCreate") call.Make(held);
    // Released before the shut-down here, unlike in the fixture, because no call is made
    // afterwards.
    held = {};
    OrvexShutdown();
    // Read after the shut-down, so refusals logged while the engine closes would be found too. The
    // relative name depends on the working folder being the one the log was written to.
    for (const std::string& line : ReadLogLines("XLOG.txt"))
        EXPECT_EQ(line.find(" refused: "), std::string::npos) << line;
}

} // namespace
