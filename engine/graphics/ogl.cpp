// The OpenGL context object. Context creation and the swap go through the OS layer; the
// extension entry points are fetched here once, and everything newer than OpenGL 1.1 is
// called through them.
#include "ogl.h"

#include <GL/glu.h>

#include "eng.h"
#include "os.h"
#include "sys_main.h"
#include "tex.h"
#include "wnd.h"

bool SwapControlSupported = false;
bool MultitextureSupported = false;
bool FramebufferSupported = false;
bool ShadingLanguageSupported = false;
bool VertexBufferSupported = false;
int32_t MaxAnisotropy = 0;

namespace ext {
PFNGLACTIVETEXTUREARBPROC glActiveTextureARB = nullptr;
PFNGLCLIENTACTIVETEXTUREARBPROC glClientActiveTextureARB = nullptr;
PFNGLGENRENDERBUFFERSEXTPROC glGenRenderbuffersEXT = nullptr;
PFNGLDELETERENDERBUFFERSEXTPROC glDeleteRenderbuffersEXT = nullptr;
PFNGLBINDRENDERBUFFEREXTPROC glBindRenderbufferEXT = nullptr;
PFNGLRENDERBUFFERSTORAGEEXTPROC glRenderbufferStorageEXT = nullptr;
PFNGLGENFRAMEBUFFERSEXTPROC glGenFramebuffersEXT = nullptr;
PFNGLDELETEFRAMEBUFFERSEXTPROC glDeleteFramebuffersEXT = nullptr;
PFNGLBINDFRAMEBUFFEREXTPROC glBindFramebufferEXT = nullptr;
PFNGLFRAMEBUFFERTEXTURE2DEXTPROC glFramebufferTexture2DEXT = nullptr;
PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC glFramebufferRenderbufferEXT = nullptr;
PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC glCheckFramebufferStatusEXT = nullptr;
PFNGLDELETEOBJECTARBPROC glDeleteObjectARB = nullptr;
PFNGLCREATEPROGRAMOBJECTARBPROC glCreateProgramObjectARB = nullptr;
PFNGLCREATESHADEROBJECTARBPROC glCreateShaderObjectARB = nullptr;
PFNGLSHADERSOURCEARBPROC glShaderSourceARB = nullptr;
PFNGLATTACHOBJECTARBPROC glAttachObjectARB = nullptr;
PFNGLLINKPROGRAMARBPROC glLinkProgramARB = nullptr;
PFNGLUSEPROGRAMOBJECTARBPROC glUseProgramObjectARB = nullptr;
PFNGLCOMPILESHADERARBPROC glCompileShaderARB = nullptr;
PFNGLGETOBJECTPARAMETERIVARBPROC glGetObjectParameterivARB = nullptr;
PFNGLGETATTRIBLOCATIONARBPROC glGetAttribLocationARB = nullptr;
PFNGLGETUNIFORMLOCATIONARBPROC glGetUniformLocationARB = nullptr;
PFNGLVERTEXATTRIB1FARBPROC glVertexAttrib1fARB = nullptr;
PFNGLVERTEXATTRIB2FARBPROC glVertexAttrib2fARB = nullptr;
PFNGLVERTEXATTRIB3FARBPROC glVertexAttrib3fARB = nullptr;
PFNGLUNIFORM1FARBPROC glUniform1fARB = nullptr;
PFNGLUNIFORM2FARBPROC glUniform2fARB = nullptr;
PFNGLUNIFORM3FARBPROC glUniform3fARB = nullptr;
PFNGLUNIFORM1IARBPROC glUniform1iARB = nullptr;
PFNGLBINDBUFFERARBPROC glBindBufferARB = nullptr;
PFNGLDELETEBUFFERSARBPROC glDeleteBuffersARB = nullptr;
PFNGLGENBUFFERSARBPROC glGenBuffersARB = nullptr;
PFNGLBUFFERDATAARBPROC glBufferDataARB = nullptr;
PFNGLBUFFERSUBDATAARBPROC glBufferSubDataARB = nullptr;
} // namespace ext

namespace {

template <typename F> void Fetch(F& entry, const char* name) {
    entry = reinterpret_cast<F>(os::Sys().GLProcAddress(name));
}

// Present only when the driver lists the extension AND the probe entry point resolves: with
// GLX a non-null address alone proves nothing.
template <typename F> bool Probe(F& entry, const char* extension, const char* name) {
    if (!os::Sys().GLExtensionNamed(extension)) return false;
    F found = reinterpret_cast<F>(os::Sys().GLProcAddress(name));
    if (!found) return false;
    entry = found;
    return true;
}

int32_t Since(int32_t now, int32_t then) {
    return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(then));
}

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
    if (HasContext) os::Sys().GLDeleteContext();
    HasContext = false;
    if (Reg.OGL == this) Reg.OGL = nullptr;
}

void TOGL::Print(const std::string& Text) { LogLine("OpenGL  : ", Text); }

void TOGL::SetAASamples(int32_t Samples) {
    if (Reg.Wnd && Reg.Wnd->Created) return;
    AASamples = Samples;
}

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
    GLint anisotropy = 0;
    glGetIntegerv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
    MaxAnisotropy = anisotropy;
    Print("MAX_ANISOTROPY : " + IntToStr(MaxAnisotropy));
    Print("USE_AA_SAMPLES : " + IntToStr(AASamples));
    Print("Reading extensions");

    auto report = [this](bool present, const char* line) { Print(std::string(line) + (present ? "Ok" : "Fail")); };

    if (os::Sys().SwapControlAvailable()) SwapControlSupported = true;
    report(os::Sys().SwapControlAvailable(), "- WGL_EXT_swap_control\t\t: ");

    bool present = Probe(ext::glActiveTextureARB, "GL_ARB_multitexture", "glActiveTextureARB");
    report(present, "- GL_ARB_multitexture\t\t: ");
    if (present) {
        MultitextureSupported = true;
        Fetch(ext::glClientActiveTextureARB, "glClientActiveTextureARB");
    }

    present = Probe(ext::glGenRenderbuffersEXT, "GL_EXT_framebuffer_object", "glGenRenderbuffersEXT");
    report(present, "- GL_EXT_framebuffer_object\t\t: ");
    if (present) {
        FramebufferSupported = true;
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
    if (present) {
        ShadingLanguageSupported = true;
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
    if (present) {
        VertexBufferSupported = true;
        Fetch(ext::glDeleteBuffersARB, "glDeleteBuffersARB");
        Fetch(ext::glGenBuffersARB, "glGenBuffersARB");
        Fetch(ext::glBufferDataARB, "glBufferDataARB");
        Fetch(ext::glBufferSubDataARB, "glBufferSubDataARB");
    }
}

void TOGL::Clear(bool Color, bool Depth, bool Stencil) {
    GLbitfield mask = 0;
    if (Color) mask |= GL_COLOR_BUFFER_BIT;
    if (Depth) mask |= GL_DEPTH_BUFFER_BIT;
    if (Stencil) mask |= GL_STENCIL_BUFFER_BIT;
    glClear(mask);
}

void TOGL::Swap() {
    os::Platform& sys = os::Sys();
    if (SwapControlSupported && sys.GetSwapInterval() != static_cast<int32_t>(VSync))
        sys.SetSwapInterval(static_cast<int32_t>(VSync));
    glFlush();
    sys.GLSwap();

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

void TOGL::Set2D() {
    int32_t w = Reg.Wnd ? Reg.Wnd->Width() : 0;
    int32_t h = Reg.Wnd ? Reg.Wnd->Height() : 0;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, h, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void TOGL::Set3D(float FOV, float ZNear, float ZFar) {
    double w = Reg.Wnd ? Reg.Wnd->FWidth : 640, h = Reg.Wnd ? Reg.Wnd->FHeight : 480;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(FOV, w / h, ZNear, ZFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
}

void TOGL::LightDefault(uint32_t Light) {
    static const GLfloat position[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    static const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glLightfv(Light, GL_POSITION, position);
    glLightfv(Light, GL_DIFFUSE, white);
    glLightfv(Light, GL_SPECULAR, white);
}

void TOGL::LightPosition(uint32_t Light, float X, float Y, float Z) {
    const GLfloat position[4] = {X, Y, Z, 1.0f};
    glLightfv(Light, GL_POSITION, position);
}

void TOGL::LightColor(uint32_t Light, float R, float G, float B) {
    const GLfloat color[4] = {R, G, B, 1.0f};
    glLightfv(Light, GL_DIFFUSE, color);
    glLightfv(Light, GL_SPECULAR, color);
}

void TOGL::Blend(int32_t Mode) {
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
    const GLfloat color[4] = {(Color & 0xFF) / 255.0f, ((Color >> 8) & 0xFF) / 255.0f,
                              ((Color >> 16) & 0xFF) / 255.0f, 1.0f};
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glHint(GL_FOG_HINT, GL_NICEST);
    glFogf(GL_FOG_START, FogStart);
    glFogf(GL_FOG_END, FogEnd);
    glFogfv(GL_FOG_COLOR, color);
}

// System fonts and screenshots are filled in with the texture work; until then font creation
// yields no font and screenshots write nothing.
int32_t TOGL::FontCreate(const char*, int32_t) { return -1; }
void TOGL::FontFree(int32_t) {}
void TOGL::TextOut(int32_t, const char*, float, float) {}
int32_t TOGL::TextWidth(int32_t, const char*) { return 0; }
bool TOGL::ScreenShot(const char*) { return false; }
