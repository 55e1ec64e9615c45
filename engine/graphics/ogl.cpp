// The OpenGL context object. Context creation and the swap go through the OS layer; the
// extension entry points are fetched here once, and everything newer than OpenGL 1.1 is
// called through them.
#include "graphics/ogl.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/codepage.h"
#include "core/eng.h"
#include "os/os.h"
#include "orvex/sys_main.h"
#include "gpu/gpu.h"
#include "graphics/tex.h"
#include "platform/wnd.h"
#include "scene/camera.h"
#include "scene/d3d.h"

// Brings up the OpenGL context, keeps the render state and draws text. Init creates the context,
// fills the flags and entry points through ReadExtensions, sets the default state and starts the
// texture manager; most drawing calls then pass the Allowed guard first. A font moves through
// stages: FontCreate only reserves a texture and list names, Rasterize makes pixels and advances
// on first use, and TextOut compiles the lists and uploads the pixels. SwapFrame ends each frame
// and counts it, and ScreenShot reads the framebuffer back into a TGA or BMP file.
bool SwapControlSupported = false;
bool MultitextureSupported = false;
bool FramebufferSupported = false;
bool ShadingLanguageSupported = false;
bool VertexBufferSupported = false;
int32_t MaxAnisotropy = 0;

namespace ext {
decltype(&::glActiveTextureARB) glActiveTextureARB = nullptr;
decltype(&::glClientActiveTextureARB) glClientActiveTextureARB = nullptr;
decltype(&::glGenRenderbuffersEXT) glGenRenderbuffersEXT = nullptr;
decltype(&::glDeleteRenderbuffersEXT) glDeleteRenderbuffersEXT = nullptr;
decltype(&::glBindRenderbufferEXT) glBindRenderbufferEXT = nullptr;
decltype(&::glRenderbufferStorageEXT) glRenderbufferStorageEXT = nullptr;
decltype(&::glGenFramebuffersEXT) glGenFramebuffersEXT = nullptr;
decltype(&::glDeleteFramebuffersEXT) glDeleteFramebuffersEXT = nullptr;
decltype(&::glBindFramebufferEXT) glBindFramebufferEXT = nullptr;
decltype(&::glFramebufferTexture2DEXT) glFramebufferTexture2DEXT = nullptr;
decltype(&::glFramebufferRenderbufferEXT) glFramebufferRenderbufferEXT = nullptr;
decltype(&::glCheckFramebufferStatusEXT) glCheckFramebufferStatusEXT = nullptr;
decltype(&::glDeleteObjectARB) glDeleteObjectARB = nullptr;
decltype(&::glCreateProgramObjectARB) glCreateProgramObjectARB = nullptr;
decltype(&::glCreateShaderObjectARB) glCreateShaderObjectARB = nullptr;
decltype(&::glShaderSourceARB) glShaderSourceARB = nullptr;
decltype(&::glAttachObjectARB) glAttachObjectARB = nullptr;
decltype(&::glLinkProgramARB) glLinkProgramARB = nullptr;
decltype(&::glUseProgramObjectARB) glUseProgramObjectARB = nullptr;
decltype(&::glCompileShaderARB) glCompileShaderARB = nullptr;
decltype(&::glGetObjectParameterivARB) glGetObjectParameterivARB = nullptr;
decltype(&::glGetAttribLocationARB) glGetAttribLocationARB = nullptr;
decltype(&::glGetUniformLocationARB) glGetUniformLocationARB = nullptr;
decltype(&::glVertexAttrib1fARB) glVertexAttrib1fARB = nullptr;
decltype(&::glVertexAttrib2fARB) glVertexAttrib2fARB = nullptr;
decltype(&::glVertexAttrib3fARB) glVertexAttrib3fARB = nullptr;
decltype(&::glUniform1fARB) glUniform1fARB = nullptr;
decltype(&::glUniform2fARB) glUniform2fARB = nullptr;
decltype(&::glUniform3fARB) glUniform3fARB = nullptr;
decltype(&::glUniform1iARB) glUniform1iARB = nullptr;
decltype(&::glBindBufferARB) glBindBufferARB = nullptr;
decltype(&::glDeleteBuffersARB) glDeleteBuffersARB = nullptr;
decltype(&::glGenBuffersARB) glGenBuffersARB = nullptr;
decltype(&::glBufferDataARB) glBufferDataARB = nullptr;
decltype(&::glBufferSubDataARB) glBufferSubDataARB = nullptr;
decltype(&::glGetBufferSubDataARB) glGetBufferSubDataARB = nullptr;
} // namespace ext

namespace {

template <typename F> void Fetch(F& entry, const char* name) {
    entry = reinterpret_cast<F>(gpu::ProcAddress(name));
}

// Present only when the driver lists the extension AND the probe entry point resolves: with
// GLX a non-null address alone proves nothing.
template <typename F> bool Probe(F& entry, const char* extension, const char* name) {
    if (!gpu::ExtensionNamed(extension)) return false;
    F found = reinterpret_cast<F>(gpu::ProcAddress(name));
    if (!found) return false;
    entry = found;
    return true;
}

// Subtracts as unsigned, where wrapping is defined, and reads the result as signed: now =
// -2147483600 and then = 2147483600 give 96, not an overflow. The sign is right while the two
// times are less than 2^31 ms apart.
int32_t Since(int32_t now, int32_t then) {
    return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(then));
}

// One glyph's quad, its left edge at Pen: the quad of its cell. A glyph's quad and its texture
// window stay inside its 32 by 32 cell, where the rasteriser has cut it off: a larger face shows the
// part of each glyph that fits, never a neighbour's.
void GlyphQuad(const TFont& Font, int C, float Pen) {
    const float cy = static_cast<float>(std::clamp(Font.LineHeight, 0, 32));
    const float u = static_cast<float>(C % 16) / 16.0f, v = static_cast<float>(C / 16) / 16.0f;
    const float cx = static_cast<float>(std::clamp(Font.Advances[C], 0, 32));
    glTexCoord2f(u, 1 - v);
    glVertex2f(Pen, 0);
    glTexCoord2f(u + cx / 512, 1 - v);
    glVertex2f(Pen + cx, 0);
    glTexCoord2f(u + cx / 512, 1 - v - cy / 512);
    glVertex2f(Pen + cx, cy);
    glTexCoord2f(u, 1 - v - cy / 512);
    glVertex2f(Pen, cy);
}

// One glyph as its display list holds it: its quad, then the pen moved by its whole advance.
void GlyphCommands(const TFont& Font, int C) {
    glBegin(GL_QUADS);
    GlyphQuad(Font, C, 0);
    glEnd();
    glTranslatef(static_cast<float>(Font.Advances[C]), 0, 0);
}

// Fills the font's reserved list names.
void CompileGlyphs(TFont& Font) {
    // List ListBase + c holds the glyph of byte c, so glCallLists can turn text bytes straight
    // into lists. The advances are baked in here, so Rasterize must have run; ListBase must not be
    // 0 and no other list may be open.
    for (int c = 0; c < 256; ++c) {
        glNewList(Font.ListBase + static_cast<GLuint>(c), GL_COMPILE);
        GlyphCommands(Font, c);
        glEndList();
    }
    Font.ListsCompiled = true;
}

// glGetString returns null when it fails, for example without a current context, and building a
// std::string from null is undefined; an empty string is logged instead.
const char* GLText(GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
}

} // namespace

TOGL::TOGL() { Print("Initial"); }

TOGL::~TOGL() {
    // The texture manager has already deleted the font textures: only the lists go here.
    for (auto& font : Fonts)
        if (font && font->ListBase) glDeleteLists(font->ListBase, 256);
    Fonts.clear();
    if (HasContext) {
        gpu::Stop();
        os::Sys().GLDeleteContext();
    }
    HasContext = false;
    Ready = false;
    if (Reg.OGL == this) Reg.OGL = nullptr;
}

void TOGL::Print(const std::string& Text) { LogLine("OpenGL  : ", Text); }

// Ignored once the window has been created, because the multisampled surface is looked for before
// that.
void TOGL::SetAASamples(int32_t Samples) {
    if (Reg.Wnd && Reg.Wnd->Created) return;
    AASamples = Samples;
}

// Replaces the requested sample count with the one the platform found, so GetAASamples then
// reports what was obtained. If the platform cannot be queried, the request stands unchanged.
void TOGL::ProbeAA() {
    if (AASamples <= 0) return;
    bool queryAvailable = false;
    int32_t found = os::Sys().ProbeMultisample(AASamples, queryAvailable);
    if (!queryAvailable) return;
    AASamples = found;
    PixelFormat = found;
}

bool TOGL::Init() {
    Print("init graphics core");
    switch (os::Sys().GLCreateContext()) {
    case os::GLResult::Ok: break;
    case os::GLResult::NoSurface: Print("Fatal Error \"GetDC\""); return false;
    case os::GLResult::NoPixelFormat: Print("Fatal Error \"ChoosePixelFormat\""); return false;
    case os::GLResult::SetPixelFormatFailed: Print("Fatal Error \"SetPixelFormat\""); return false;
    case os::GLResult::NoContext: Print("Fatal Error \"wglCreateContext\""); return false;
    }
    // A context the GPU layer's backend cannot draw with counts as no context.
    if (!gpu::Start()) {
        os::Sys().GLDeleteContext();
        Print("Fatal Error \"wglCreateContext\"");
        return false;
    }
    HasContext = true;
    ReadExtensions();

    glDepthFunc(GL_LESS);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glClearColor(0, 0, 0, 0);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_ALPHA_TEST);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_CULL_FACE);
    glAlphaFunc(GL_GREATER, 0.0f);
    if (Reg.Wnd) glViewport(0, 0, Reg.Wnd->FWidth, Reg.Wnd->FHeight);

    if (!Reg.Tex || !Reg.Tex->Init()) return false;
    Ready = true;
    DefaultFont = FontCreate("FixedSys", 8);
    return true;
}

void TOGL::ReadExtensions() {
    GLint value = 0;
    Print(std::string("GL_VENDOR   : ") + GLText(GL_VENDOR));
    Print(std::string("GL_RENDERER : ") + GLText(GL_RENDERER));
    Print(std::string("GL_VERSION  : ") + GLText(GL_VERSION));
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &value);
    Print("MAX_TEX_UNITS  : " + IntToStr(value));
    value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    Print("MAX_TEX_SIZE   : " + IntToStr(value));
    // 0 when the driver has no anisotropic filtering: the texture filters then leave it out.
    GLint anisotropy = 0;
    if (gpu::ExtensionNamed("GL_EXT_texture_filter_anisotropic"))
        glGetIntegerv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
    MaxAnisotropy = anisotropy;
    Print("MAX_ANISOTROPY : " + IntToStr(MaxAnisotropy));
    Print("USE_AA_SAMPLES : " + IntToStr(AASamples));
    Print("Reading extensions");

    auto report = [this](bool present, const char* line) {
        Print(std::string(line) + (present ? "Ok" : "Fail"));
    };

    // Each context is probed afresh: a flag left from an earlier context would claim what this
    // one may not have.
    SwapControlSupported = os::Sys().SwapControlAvailable();
    report(os::Sys().SwapControlAvailable(), "- WGL_EXT_swap_control\t\t: ");

    bool present = Probe(ext::glActiveTextureARB, "GL_ARB_multitexture", "glActiveTextureARB");
    report(present, "- GL_ARB_multitexture\t\t: ");
    MultitextureSupported = present;
    if (present) {
        Fetch(ext::glClientActiveTextureARB, "glClientActiveTextureARB");
    }

    present = Probe(ext::glGenRenderbuffersEXT, "GL_EXT_framebuffer_object", "glGenRenderbuffersEXT");
    report(present, "- GL_EXT_framebuffer_object\t\t: ");
    FramebufferSupported = present;
    if (present) {
        Fetch(ext::glDeleteRenderbuffersEXT, "glDeleteRenderbuffersEXT");
        Fetch(ext::glBindRenderbufferEXT, "glBindRenderbufferEXT");
        Fetch(ext::glRenderbufferStorageEXT, "glRenderbufferStorageEXT");
        Fetch(ext::glGenFramebuffersEXT, "glGenFramebuffersEXT");
        Fetch(ext::glDeleteFramebuffersEXT, "glDeleteFramebuffersEXT");
        Fetch(ext::glBindFramebufferEXT, "glBindFramebufferEXT");
        Fetch(ext::glFramebufferTexture2DEXT, "glFramebufferTexture2DEXT");
        Fetch(ext::glFramebufferRenderbufferEXT, "glFramebufferRenderbufferEXT");
        Fetch(ext::glCheckFramebufferStatusEXT, "glCheckFramebufferStatusEXT");
    }

    present = Probe(ext::glDeleteObjectARB, "GL_ARB_shader_objects", "glDeleteObjectARB");
    report(present, "- GL_ARB_shading_language\t\t: ");
    ShadingLanguageSupported = present;
    if (present) {
        Fetch(ext::glCreateProgramObjectARB, "glCreateProgramObjectARB");
        Fetch(ext::glCreateShaderObjectARB, "glCreateShaderObjectARB");
        Fetch(ext::glShaderSourceARB, "glShaderSourceARB");
        Fetch(ext::glAttachObjectARB, "glAttachObjectARB");
        Fetch(ext::glLinkProgramARB, "glLinkProgramARB");
        Fetch(ext::glUseProgramObjectARB, "glUseProgramObjectARB");
        Fetch(ext::glCompileShaderARB, "glCompileShaderARB");
        Fetch(ext::glGetObjectParameterivARB, "glGetObjectParameterivARB");
        Fetch(ext::glGetAttribLocationARB, "glGetAttribLocationARB");
        Fetch(ext::glGetUniformLocationARB, "glGetUniformLocationARB");
        Fetch(ext::glVertexAttrib1fARB, "glVertexAttrib1fARB");
        Fetch(ext::glVertexAttrib2fARB, "glVertexAttrib2fARB");
        Fetch(ext::glVertexAttrib3fARB, "glVertexAttrib3fARB");
        Fetch(ext::glUniform1fARB, "glUniform1fARB");
        Fetch(ext::glUniform2fARB, "glUniform2fARB");
        Fetch(ext::glUniform3fARB, "glUniform3fARB");
        Fetch(ext::glUniform1iARB, "glUniform1iARB");
    }

    present = Probe(ext::glBindBufferARB, "GL_ARB_vertex_buffer_object", "glBindBufferARB");
    report(present, "- GL_ARB_vertex_buffer_object\t: ");
    VertexBufferSupported = present;
    if (present) {
        Fetch(ext::glDeleteBuffersARB, "glDeleteBuffersARB");
        Fetch(ext::glGenBuffersARB, "glGenBuffersARB");
        Fetch(ext::glBufferDataARB, "glBufferDataARB");
        Fetch(ext::glBufferSubDataARB, "glBufferSubDataARB");
        Fetch(ext::glGetBufferSubDataARB, "glGetBufferSubDataARB");
    }
}

// Clears only the buffers asked for; with all three false the mask is 0 and nothing changes.
// glClear obeys the write masks, so depth is not cleared while depth writes are off.
void TOGL::Clear(bool Color, bool Depth, bool Stencil) {
    if (!Allowed("IOGL::Clear")) return;
    GLbitfield mask = 0;
    if (Color) mask |= GL_COLOR_BUFFER_BIT;
    if (Depth) mask |= GL_DEPTH_BUFFER_BIT;
    if (Stencil) mask |= GL_STENCIL_BUFFER_BIT;
    glClear(mask);
}

void TOGL::Swap() {
    if (Allowed("IOGL::Swap")) SwapFrame();
}

void TOGL::SwapFrame() {
    os::Platform& sys = os::Sys();
    // A test's picture of one frame: read before the swap, while the back buffer holds it. The
    // loop ends whether it could be saved or not; the log says which.
    const os::ShotRequest& shot = os::TestShot();
    if (shot.Frame > 0 && Frames + 1 == uint64_t(shot.Frame)) {
        if (ScreenShot(shot.File.c_str()))
            Print("Frame " + std::to_string(shot.Frame) + " saved to " + shot.File);
        if (Reg.Eng) Reg.Eng->Quit();
    }
    if (SwapControlSupported && sys.GetSwapInterval() != static_cast<int32_t>(VSync))
        sys.SetSwapInterval(static_cast<int32_t>(VSync));
    glFlush();
    sys.GLSwap();
    ++Frames;

    // Windows of at least 1000 ms; the swap that opens a window counts in it. Compared by
    // difference so the 32-bit clock may wrap.
    int32_t now = GetTime();
    if (!Counting || Since(now, NextSecond) >= 0) {
        Counting = true;
        NextSecond = static_cast<int32_t>(static_cast<uint32_t>(GetTime()) + 1000u);
        FPSValue = FrameCount;
        FrameCount = 0;
    }
    ++FrameCount;
}

// Sets one unit per window pixel with the origin at the top left and y growing downwards, the
// direction in which glyph quads are built. The depth test is left as it was.
void TOGL::Set2D() {
    if (!Allowed("IOGL::Set2D")) return;
    int32_t w = Reg.Wnd ? Reg.Wnd->Width() : 0;
    int32_t h = Reg.Wnd ? Reg.Wnd->Height() : 0;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, h, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void TOGL::Set3D(float FOV, float ZNear, float ZFar) {
    if (!Allowed("IOGL::Set3D")) return;
    double w = Reg.Wnd ? Reg.Wnd->FWidth : 640, h = Reg.Wnd ? Reg.Wnd->FHeight : 480;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(FOV, w / h, ZNear, ZFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    // The camera state's lens follows, so projecting points and rays sees what is drawn.
    if (Reg.D3D) {
        TCamera camera = Reg.D3D->Camera;
        camera.FOV = FOV, camera.ZNear = ZNear, camera.ZFar = ZFar;
        if (CameraValid(camera)) Reg.D3D->SetCamera(camera);
    }
}

void TOGL::LightDefault(uint32_t Light) {
    if (!Allowed("IOGL::LightDefault")) return;
    // A fourth component of 0 makes this a direction, a light infinitely far away. GL transforms
    // it by the modelview matrix current at the call, so the matrix set beforehand affects where
    // the light comes from.
    static const GLfloat position[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    static const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glLightfv(Light, GL_POSITION, position);
    glLightfv(Light, GL_DIFFUSE, white);
    glLightfv(Light, GL_SPECULAR, white);
}

void TOGL::LightPosition(uint32_t Light, float X, float Y, float Z) {
    if (!Allowed("IOGL::LightPosition")) return;
    // A fourth component of 1 makes this a point in space. It too is transformed by the current
    // modelview matrix, so a light fixed in the world is set again after the camera's matrix
    // changes.
    const GLfloat position[4] = {X, Y, Z, 1.0f};
    glLightfv(Light, GL_POSITION, position);
}

// Sets the diffuse and specular colours together; the ambient part of the light is not touched.
void TOGL::LightColor(uint32_t Light, float R, float G, float B) {
    if (!Allowed("IOGL::LightColor")) return;
    const GLfloat color[4] = {R, G, B, 1.0f};
    glLightfv(Light, GL_DIFFUSE, color);
    glLightfv(Light, GL_SPECULAR, color);
}

// Mode 0 turns blending off, 1 mixes by source alpha, 2 adds the source scaled by its alpha, and 3
// multiplies what is already drawn by the source colour. Any other value turns blending on with
// the factors last set.
void TOGL::Blend(int32_t Mode) {
    if (!Allowed("IOGL::Blend")) return;
    if (Mode == 0) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    switch (Mode) {
    case 1: glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
    case 2: glBlendFunc(GL_SRC_ALPHA, GL_ONE); break;
    case 3: glBlendFunc(GL_ZERO, GL_SRC_COLOR); break;
    default: break;
    }
}

void TOGL::Fog(uint32_t Color, float FogStart, float FogEnd) {
    if (!Allowed("IOGL::Fog")) return;
    // Red is in the lowest byte: 0x00FF8000 gives red 0, green 128 / 255, about 0.5, and blue 1.
    // The top byte is ignored.
    const GLfloat color[4] = {(Color & 0xFF) / 255.0f, ((Color >> 8) & 0xFF) / 255.0f,
                              ((Color >> 16) & 0xFF) / 255.0f, 1.0f};
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glHint(GL_FOG_HINT, GL_NICEST);
    glFogf(GL_FOG_START, FogStart);
    glFogf(GL_FOG_END, FogEnd);
    glFogfv(GL_FOG_COLOR, color);
}

void TOGL::FogDisable() {
    if (Allowed("IOGL::FogDisable")) glDisable(GL_FOG);
}

// Returns the index the other font calls take, or -1 when the window guard refuses. The lowest
// freed slot is reused before the list grows, so live fonts keep their indexes, while an index
// kept after FontFree may come to mean another font.
int32_t TOGL::FontCreate(const char* Face, int32_t Size) {
    if (!Allowed("IOGL::FontCreate")) return -1;
    size_t index = 0;
    while (index < Fonts.size() && Fonts[index])
        ++index;
    if (index == Fonts.size()) Fonts.emplace_back();
    Fonts[index] = std::make_unique<TFont>();
    TFont& font = *Fonts[index];
    font.Face = Face ? Face : "";
    // Size is in points at 96 pixels per inch, rounded as the classic MulDiv does.
    font.PixelHeight = static_cast<int32_t>((static_cast<int64_t>(Size) * 96 + 36) / 72);

    // The slot index in the name keeps two live fonts of the same face apart in the texture
    // manager.
    const std::string name = "*Font_" + font.Face + "_" + IntToStr(int32_t(index)) + "*";
    if (Reg.Tex)
        font.TexID = Reg.Tex->Create(name.c_str(), 2, GL_LUMINANCE_ALPHA, 512, 512, nullptr, true, false, 0);
    // Only names are reserved here. If GL has none to give, ListBase is 0 and TextOut draws each
    // glyph directly.
    font.ListBase = glGenLists(256);
    return static_cast<int32_t>(index);
}

void TOGL::Rasterize(TFont& Font) {
    if (Font.Rasterized) return;
    // Set before the attempt, so a missing face is looked for and logged once, not at each call.
    Font.Rasterized = true;
    os::FontAtlas atlas;
    if (!os::RasterizeFont(Font.Face.c_str(), Font.PixelHeight, Cp1251CodePoints(), atlas)) {
        // No face at all: the font still exists, blank, so callers' indexes stay valid.
        atlas.Coverage.assign(512 * 512, 0);
        Print("Font not found: " + Font.Face);
    }
    // Luminance white, alpha the coverage; the first texture row is the bottom of the atlas,
    // so a cell's top edge sits at t = 1 - v.
    Font.Pending.resize(512 * 512 * 2);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            // Turns the rows over, because GL takes the first row as the bottom of the texture.
            // Atlas row 128, the top of the cells for codes 64 to 79, goes to texture row 383,
            // whose upper edge is at 384 / 512 = 0.75, the 1 - v used by GlyphCommands.
            uint8_t* p = &Font.Pending[(static_cast<size_t>(511 - y) * 512 + x) * 2];
            p[0] = 255;
            p[1] = atlas.Coverage[static_cast<size_t>(y) * 512 + x];
        }
    Font.LineHeight = atlas.LineHeight;
    for (int c = 0; c < 256; ++c) {
        Font.Advances[c] = atlas.Advances[c];
        Font.Widths[c] = static_cast<uint8_t>(atlas.Advances[c] & 0xFF);
    }
}

// The negative test comes before the cast to size_t. A freed slot holds a null pointer, so it
// gives null just as a bad index does.
TFont* TOGL::FindFont(int32_t Font) {
    if (Font < 0 || static_cast<size_t>(Font) >= Fonts.size()) return nullptr;
    return Fonts[static_cast<size_t>(Font)].get();
}

void TOGL::FontFree(int32_t Font) {
    if (!Allowed("IOGL::FontFree")) return;
    TFont* font = FindFont(Font);
    if (!font) return;
    if (Reg.Tex) Reg.Tex->Unload(font->TexID);
    glDeleteLists(font->ListBase, 256);
    // The slot is emptied but not erased, since erasing would shift the indexes of the fonts after
    // it.
    Fonts[static_cast<size_t>(Font)].reset();
}

void TOGL::TextOut(int32_t Font, const char* Text, float X, float Y) {
    if (!Allowed("IOGL::TextOut")) return;
    TFont* font = FindFont(Font);
    if (!font) return;
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GEQUAL, 0.1f);
    Blend(1);
    glListBase(font->ListBase);
    Rasterize(*font);
    // While another list is being compiled GL allows no list to be made, and the pixels' upload
    // would only be recorded: the glyphs' commands and the upload go into that list instead, and
    // are made for real at the next TextOut outside one.
    GLint building = 0;
    glGetIntegerv(GL_LIST_INDEX, &building);
    if (!font->ListsCompiled && !building && font->ListBase) CompileGlyphs(*font);
    if (Reg.Tex) Reg.Tex->Enable(font->TexID, 0);
    if (!font->Pending.empty() && font->TexID) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 512, 512, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE,
                        font->Pending.data());
        if (!building) font->Pending = {};
    }
    glPushMatrix();
    glTranslatef(X, Y, 0);
    // The line's glyphs in one primitive, each quad where its list would put it (the pen's whole
    // pixels add up exactly either way): a software driver pays for every draw it is handed, and
    // a list call per glyph is a draw per glyph.
    if (Text && *Text) {
        glBegin(GL_QUADS);
        float pen = 0;
        for (const char* p = Text; *p; ++p) {
            const uint8_t c = static_cast<uint8_t>(*p);
            GlyphQuad(*font, c, pen);
            pen += static_cast<float>(font->Advances[c]);
        }
        glEnd();
    }
    glPopMatrix();
    glPopAttrib();
}

// Has no window guard because measuring makes no GL calls: rasterising only fills memory, and the
// pixels wait for the first TextOut. Null text or an unknown font measures 0.
int32_t TOGL::TextWidth(int32_t Font, const char* Text) {
    TFont* font = FindFont(Font);
    if (!font || !Text) return 0;
    Rasterize(*font);
    int32_t width = 0;
    for (const char* p = Text; *p; ++p)
        width += static_cast<int8_t>(font->Widths[static_cast<uint8_t>(*p)]);
    return width;
}

// Returns true only when the finished file stands under its own name. Failures after the window
// guard are logged with the system's error text.
bool TOGL::ScreenShot(const char* FileName) {
    if (!Allowed("IOGL::ScreenShot")) return false;
    const int32_t width = Reg.Wnd ? std::max(Reg.Wnd->Width(), 0) : 0;
    const int32_t height = Reg.Wnd ? std::max(Reg.Wnd->Height(), 0) : 0;
    const std::string name = FileName ? FileName : "";
    // The test is case-sensitive and looks at the last three characters only; any other ending
    // gives a BMP.
    const bool tga = name.size() >= 3 && name.compare(name.size() - 3, 3, "tga") == 0;
    // TGA rows are packed; BMP rows are padded to 4 bytes as the format requires, so a width
    // whose row is not a multiple of 4 bytes still makes a well-formed file.
    const int32_t stride = tga ? width * 3 : (width * 3 + 3) & ~3;
    const int32_t imageSize = stride * height;
    std::vector<uint8_t> pixels(static_cast<size_t>(imageSize));

    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    // GL must pad rows exactly as stride assumes, or the rows would slant and the buffer size
    // would not match. The caller's alignment is put back afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, tga ? 1 : 4);
    // GL returns the bottom row first, and both headers below declare that order, so no flip is
    // needed. Blue, green, red is the byte order of both formats.
    if (imageSize > 0) glReadPixels(0, 0, width, height, GL_BGR, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);

    // The picture is written beside its name and then put in its place, so a failed write leaves
    // no partial file (and an earlier file of the name intact), and a link of that name is
    // replaced rather than followed.
    const std::string part = name + ".part";
    TFileHandle file = name.empty() ? InvalidFile : os::FileCreateNew(part.c_str());
    // A temporary file left by an earlier run makes the exclusive create fail with EEXIST; it is
    // deleted and the create tried once more. Any other error is reported at once.
    if (!FileValid(file) && errno == EEXIST && os::FileDelete(part.c_str()))
        file = os::FileCreateNew(part.c_str());
    if (!FileValid(file)) {
        Print("Can't save screenshot \"" + name + "\": " + std::strerror(errno));
        return false;
    }
    bool written = true;
    const auto write = [&](const void* Bytes, int32_t Count) {
        // The first short write clears the flag and later writes are skipped, so one test at the
        // end covers them all.
        if (written && FileWrite(file, Bytes, Count) != Count) written = false;
    };
    // Both formats store numbers low byte first. Writing byte by byte gives that on any machine:
    // 640 is 0x0280 and becomes 80 02.
    auto put16 = [](uint8_t* p, uint32_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); };
    auto put32 = [](uint8_t* p, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            p[i] = uint8_t(v >> (8 * i));
    };
    if (tga) {
        uint8_t header[18] = {};
        // Type 2 is uncompressed true colour. The descriptor byte stays 0, meaning bottom row
        // first and left to right, as glReadPixels delivers.
        header[2] = 2;
        put16(header + 12, uint32_t(width));
        put16(header + 14, uint32_t(height));
        header[16] = 24;
        write(header, sizeof(header));
    } else {
        uint8_t header[54] = {};
        header[0] = 'B';
        header[1] = 'M';
        // The 54 bytes are a 14-byte file header and a 40-byte info header, with the pixels right
        // after. A 640 by 480 picture has 921600 bytes of pixels and a file size of 921654.
        put32(header + 2, uint32_t(imageSize + 54));
        put32(header + 10, 54);
        put32(header + 14, 40);
        put32(header + 18, uint32_t(width));
        // A positive height tells readers that the bottom row comes first.
        put32(header + 22, uint32_t(height));
        put16(header + 26, 1);
        put16(header + 28, 24);
        put32(header + 34, uint32_t(imageSize));
        write(header, sizeof(header));
    }
    if (imageSize > 0) write(pixels.data(), imageSize);
    // Kept now because closing the file may change errno before the message is made.
    const int error = errno;
    FileClose(file);
    // The file is closed before it is moved into place. If the writes succeeded and the move
    // failed, errno belongs to the move; otherwise the saved value is reported.
    if (written && os::FileReplace(part.c_str(), name.c_str())) return true;
    Print("Can't save screenshot \"" + name + "\": " + std::strerror(written ? errno : error));
    os::FileDelete(part.c_str());
    return false;
}
