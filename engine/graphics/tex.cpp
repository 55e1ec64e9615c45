// The texture manager on OpenGL 1.1 plus multitexturing and framebuffer objects.
#include "tex.h"

#include <GL/gl.h>

#include "eng.h"
#include "ogl.h"

TTex::~TTex() {
    for (const TTexData& t : Textures) glDeleteTextures(1, &t.ID);
    Textures.clear();
    if (DefaultTex) glDeleteTextures(1, &DefaultTex);
    if (Reg.Tex == this) Reg.Tex = nullptr;
}

void TTex::Print(const std::string& Text) { LogLine("Texture : ", Text); }

bool TTex::Init() {
    if (!MultitextureSupported) {
        Print("Fatal Error \"GL_ARB_multitexture\"");
        return false;
    }
    // A white frame with both diagonals on black: a missing texture is plain to see.
    uint8_t image[16][16];
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            image[r][c] = (r == 0 || r == 15 || c == 0 || c == 15 || r == c || r + c == 15) ? 255 : 0;
    glGenTextures(1, &DefaultTex);
    glBindTexture(GL_TEXTURE_2D, DefaultTex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, 1, 16, 16, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, image);
    return true;
}

// The remaining operations arrive with the image decoders; until then loads yield the default
// texture and nothing is kept in the table.
uint32_t TTex::Create(const char*, int32_t, int32_t, int32_t, int32_t, const void*, bool, bool, int32_t) {
    return DefaultTex;
}
uint32_t TTex::LoadFromFile(const char*, bool, bool, int32_t) { return DefaultTex; }
uint32_t TTex::LoadFromMemory(const char*, const void*, int32_t, bool, bool, int32_t) { return DefaultTex; }
bool TTex::DecodeFile(const char*, int32_t&, int32_t&, int32_t&, void*& Data) {
    Data = nullptr;
    return false;
}
bool TTex::DecodeMemory(const char*, const void*, int32_t, int32_t&, int32_t&, int32_t&, void*& Data) {
    Data = nullptr;
    return false;
}
void TTex::FreeData(void*& Data) { Data = nullptr; }
void TTex::Unload(uint32_t) {}
void TTex::Enable(uint32_t, uint32_t) {}
void TTex::Disable(uint32_t) {}
void TTex::MarkGroup(int32_t) {}
void TTex::UnloadGroup(int32_t) {}
void TTex::Filter(int32_t, int32_t) {}
bool TTex::RenderTargetInit(int32_t) { return false; }
void TTex::CopyToTexture(uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void TTex::RenderTargetAttach(uint32_t, int32_t) {}
void TTex::RenderTargetDetach() {}
