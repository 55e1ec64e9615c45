// TOGL: the OpenGL context and render state: capability log and extension table, default
// state, buffer swap with frame counting, projections, lights, blending, fog, system fonts
// and screenshots. The extension flags and entry points below are shared with the texture
// manager, vertex buffers and shaders.
#pragma once

#include "orvex/gl.h"

#include <memory>
#include <string>
#include <vector>

#include "core/com.h"
#include "core/eng.h"
#include "orvex/interfaces.h"

/// Set once by TOGL::ReadExtensions; an extension is present when the driver names it and its
/// entry point resolves.
extern bool SwapControlSupported;
extern bool MultitextureSupported;
extern bool FramebufferSupported;
extern bool ShadingLanguageSupported;
extern bool VertexBufferSupported;
extern int32_t MaxAnisotropy;

/// Entry points of the extensions, named like the functions they point to.
namespace ext {
extern decltype(&::glActiveTextureARB) glActiveTextureARB;
extern decltype(&::glClientActiveTextureARB) glClientActiveTextureARB;
extern decltype(&::glGenRenderbuffersEXT) glGenRenderbuffersEXT;
extern decltype(&::glDeleteRenderbuffersEXT) glDeleteRenderbuffersEXT;
extern decltype(&::glBindRenderbufferEXT) glBindRenderbufferEXT;
extern decltype(&::glRenderbufferStorageEXT) glRenderbufferStorageEXT;
extern decltype(&::glGenFramebuffersEXT) glGenFramebuffersEXT;
extern decltype(&::glDeleteFramebuffersEXT) glDeleteFramebuffersEXT;
extern decltype(&::glBindFramebufferEXT) glBindFramebufferEXT;
extern decltype(&::glFramebufferTexture2DEXT) glFramebufferTexture2DEXT;
extern decltype(&::glFramebufferRenderbufferEXT) glFramebufferRenderbufferEXT;
extern decltype(&::glCheckFramebufferStatusEXT) glCheckFramebufferStatusEXT;
extern decltype(&::glDeleteObjectARB) glDeleteObjectARB;
extern decltype(&::glCreateProgramObjectARB) glCreateProgramObjectARB;
extern decltype(&::glCreateShaderObjectARB) glCreateShaderObjectARB;
extern decltype(&::glShaderSourceARB) glShaderSourceARB;
extern decltype(&::glAttachObjectARB) glAttachObjectARB;
extern decltype(&::glLinkProgramARB) glLinkProgramARB;
extern decltype(&::glUseProgramObjectARB) glUseProgramObjectARB;
extern decltype(&::glCompileShaderARB) glCompileShaderARB;
extern decltype(&::glGetObjectParameterivARB) glGetObjectParameterivARB;
extern decltype(&::glGetAttribLocationARB) glGetAttribLocationARB;
extern decltype(&::glGetUniformLocationARB) glGetUniformLocationARB;
extern decltype(&::glVertexAttrib1fARB) glVertexAttrib1fARB;
extern decltype(&::glVertexAttrib2fARB) glVertexAttrib2fARB;
extern decltype(&::glVertexAttrib3fARB) glVertexAttrib3fARB;
extern decltype(&::glUniform1fARB) glUniform1fARB;
extern decltype(&::glUniform2fARB) glUniform2fARB;
extern decltype(&::glUniform3fARB) glUniform3fARB;
extern decltype(&::glUniform1iARB) glUniform1iARB;
extern decltype(&::glBindBufferARB) glBindBufferARB;
extern decltype(&::glDeleteBuffersARB) glDeleteBuffersARB;
extern decltype(&::glGenBuffersARB) glGenBuffersARB;
extern decltype(&::glBufferDataARB) glBufferDataARB;
extern decltype(&::glBufferSubDataARB) glBufferSubDataARB;
extern decltype(&::glGetBufferSubDataARB) glGetBufferSubDataARB;
} // namespace ext

/// One system font: 256 glyphs in a 512 by 512 luminance-alpha texture, one display list each.
/// The face is rasterised at the font's first TextOut or TextWidth, its pixels go to the texture
/// and its lists are compiled at its first TextOut: a font nobody writes with costs neither the
/// rasteriser nor the driver more than its names.
struct TFont {
    uint32_t TexID = 0;
    uint32_t ListBase = 0;
    std::string Face;
    int32_t PixelHeight = 0;
    bool Rasterized = false;
    bool ListsCompiled = false;
    std::vector<uint8_t> Pending; ///< rasterised pixels not yet in the texture
    int32_t LineHeight = 0;       ///< of the rasterised face, in pixels
    int32_t Advances[256] = {};   ///< of each code, in pixels
    uint8_t Widths[256] = {};     ///< advance of each code, read back as a signed byte
};

class TOGL : public TInterface<IOGL> {
public:
    TOGL();
    ~TOGL() override;

    int32_t FPS() override { return FPSValue; }
    void SetVSync(bool On) override { VSync = On; }
    bool GetVSync() override { return VSync; }
    void Clear(bool Color, bool Depth, bool Stencil) override;
    void Swap() override;
    void SetAASamples(int32_t Samples) override;
    int32_t GetAASamples() override { return AASamples; }
    void Set2D() override;
    void Set3D(float FOV, float ZNear, float ZFar) override;
    void LightDefault(uint32_t Light) override;
    void LightPosition(uint32_t Light, float X, float Y, float Z) override;
    void LightColor(uint32_t Light, float R, float G, float B) override;
    int32_t FontCreate(const char* Face, int32_t Size) override;
    void FontFree(int32_t Font) override;
    void TextOut(int32_t Font, const char* Text, float X, float Y) override;
    int32_t TextWidth(int32_t Font, const char* Text) override;
    void Blend(int32_t Mode) override;
    bool ScreenShot(const char* FileName) override;
    void Fog(uint32_t Color, float FogStart, float FogEnd) override;
    void FogDisable() override;

    /// Swap without the window guard: the main loop's render step (a loop may run without a window).
    void SwapFrame();
    /// Looks for a multisampled surface before the main window exists (only when AASamples > 0).
    void ProbeAA();
    /// Creates the context on the main window, logs capabilities, sets the default state.
    bool Init();
    /// Logs the driver's identity and limits and fills the extension table.
    void ReadExtensions();

    bool HasContext = false;
    /// The context and the texture manager are up: the operations that need the window may run
    /// (see WindowReady). Cleared when the context goes.
    bool Ready = false;
    int32_t DefaultFont = 0;
    int32_t AASamples = 0;
    int32_t PixelFormat = 0; ///< > 0 once the probe found a multisampled surface
    int32_t NextSecond = 0;
    int32_t FrameCount = 0;
    uint64_t Frames = 0; ///< buffer swaps so far: tells one frame's counts from the next
    int32_t FPSValue = 0;
    bool VSync = false;
    bool Counting = false; ///< the first frame-counting window has been opened
    std::vector<std::unique_ptr<TFont>> Fonts;

private:
    void Print(const std::string& Text);
    /// The window guard with this subsystem's log tag.
    bool Allowed(const char* Call) { return WindowReady("OpenGL  : ", Call); }
    /// The font at index Font, or null when the index is out of range or free.
    TFont* FindFont(int32_t Font);
    /// Rasterises the font's face once: its advances, and the pixels its first TextOut uploads.
    void Rasterize(TFont& Font);
};
