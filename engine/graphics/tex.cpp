// The texture manager on OpenGL 1.1 plus multitexturing and framebuffer objects. Images come
// from the TGA decoder (extension "tga") or the picture decoder (everything else).
//
// Bind cache: every bind this object makes updates Bound for the active stage, and deleting a
// texture clears the stages that held it (the driver unbinds it), so Bound always tells the truth
// and ITex::Enable never skips a bind it needs.
#include "graphics/tex.h"

#include "orvex/gl.h"

#include <cstdlib>
#include <limits>
#include <new>

#include "core/eng.h"
#include "graphics/g_bjg.h"
#include "graphics/g_tga.h"
#include "graphics/ogl.h"
#include "orvex/sys_main.h"

namespace {
constexpr uint32_t StageCount = 17;

// A mask of -1 takes every group, even group 0, which shares no bit with other masks. Otherwise
// one common bit is enough: group 6 matches mask 2, group 4 does not.
bool GroupMatches(int32_t group, int32_t mask) { return mask == -1 || (group & mask) > 0; }
} // namespace

// Uses the unguarded helpers, so the textures go even when the window guard would refuse. Marking
// every group first zeroes the reference counts, so DeleteMarked removes each entry however many
// users it had. MakeRenderTarget(0) deletes the framebuffer and depth buffer and makes no new
// ones.
TTex::~TTex() {
    if (DefaultTex) glDeleteTextures(1, &DefaultTex);
    MarkGroup(-1);
    DeleteMarked(-1);
    MakeRenderTarget(0);
    if (Reg.Tex == this) Reg.Tex = nullptr;
}

void TTex::Print(const std::string& Text) { LogLine("Texture : ", Text); }

void TTex::Refused(const std::string& Name, const std::string& Why) {
    Print("Error Loading \"" + Name + "\"");
    // The reason on a line of its own, so that the failure line stays the same for every cause.
    if (!Why.empty()) Print("\"" + Name + "\": " + Why);
}

std::string TTex::BudgetText() const {
    return "over the memory budget of " + std::to_string(MemoryBudget) + " bytes";
}

void TTex::SelectStage(uint32_t Stage) {
    if (ext::glActiveTextureARB) ext::glActiveTextureARB(GL_TEXTURE0_ARB + Stage);
    ActiveStage = Stage;
}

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
    // The default texture gets no entry in Textures, so Find, Filter and the group operations
    // never meet it and the destructor deletes it separately.
    glGenTextures(1, &DefaultTex);
    glBindTexture(GL_TEXTURE_2D, DefaultTex);
    Bound[ActiveStage] = static_cast<int32_t>(DefaultTex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, 1, 16, 16, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, image);
    return true;
}

// A hit counts as a new reference and takes the mark away. That lets a caller mark a group, load
// again what is still needed, and have UnloadGroup delete just the rest. Returns 0 when no entry
// has exactly this name.
uint32_t TTex::Find(const std::string& Name) {
    for (TTexData& t : Textures) {
        if (t.Name == Name) {
            t.Marked = false;
            ++t.RefCount;
            return t.ID;
        }
    }
    return 0;
}

// Leaves the new texture bound on the active stage and its entry last in Textures. Duplicates are
// not checked here, so the caller looks the name up first.
uint32_t TTex::AddAndUpload(const std::string& Name, const void* Data, int32_t InternalFormat, int32_t Format,
                            int32_t Width, int32_t Height, int32_t Group, bool Clamp, bool MipMap) {
    TTexData entry;
    entry.RefCount = 1;
    entry.Name = Name;
    entry.Width = Width;
    entry.Height = Height;
    entry.MipMap = MipMap;
    entry.Group = Group;
    glGenTextures(1, &entry.ID);
    glBindTexture(GL_TEXTURE_2D, entry.ID);
    Bound[ActiveStage] = static_cast<int32_t>(entry.ID);
    // Rows are tightly packed. A 24-bit picture 5 pixels wide has rows of 15 bytes, and the
    // default alignment of 4 would make GL step 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    GLint wrap = Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, MipMap ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (MipMap && !Data) {
        // No pixels: the caller draws into it later (a render target). Every level is allocated
        // empty, as the mipmap builder needs pixels to scale.
        for (int32_t level = 0, w = Width, h = Height; w > 0 && h > 0; ++level) {
            glTexImage2D(GL_TEXTURE_2D, level, InternalFormat, w, h, 0, Format, GL_UNSIGNED_BYTE, nullptr);
            if (w == 1 && h == 1) break;
            // A side that reaches 1 stays there while the other goes on halving: 8 by 2 gives 8x2,
            // 4x1, 2x1 and 1x1, levels 0 to 3.
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
        }
    } else if (MipMap)
        gluBuild2DMipmaps(GL_TEXTURE_2D, InternalFormat, Width, Height, Format, GL_UNSIGNED_BYTE, Data);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, InternalFormat, Width, Height, 0, Format, GL_UNSIGNED_BYTE, Data);
    Textures.push_back(std::move(entry));
    return Textures.back().ID;
}

uint32_t TTex::Create(const char* Name, int32_t InternalFormat, int32_t Format, int32_t Width, int32_t Height,
                      const void* Data, bool Clamp, bool MipMap, int32_t Group) {
    if (!Ready("ITex::Create")) return 0;
    std::string name = Name ? Name : "";
    // An existing name wins: its texture comes back with one more reference, and the size, format,
    // pixels and group passed in are ignored. A null name counts as the empty name.
    if (uint32_t id = Find(name)) return id;
    uint32_t id = AddAndUpload(name, Data, InternalFormat, Format, Width, Height, Group, Clamp, MipMap);
    Print("Create #" + IntToStr(static_cast<int32_t>(id)) + "\t" + name);
    return id;
}

// Gives the texture's id on success, the default texture when the picture cannot be decoded or
// exceeds the budget, and 0 when something throws. A name refused by the decoder or the budget is
// not entered in the table, so the next load of it tries again.
uint32_t TTex::Load(const char* Name, const void* Mem, int32_t Size, bool FromMemory, bool Clamp, bool MipMap,
                    int32_t Group) {
    std::string name = Name ? Name : "";
    if (uint32_t id = Find(name)) return id;
    uint32_t result = DefaultTex;
    void* data = nullptr;
    try {
        int32_t width = 0, height = 0, bpp = 0;
        if (!Decode(Name, Mem, Size, FromMemory, MemoryBudget - MemoryInUse(), width, height, bpp, data))
            return result;
        // Widened before multiplying: 32768 by 32768 at 4 bytes a pixel is 4294967296, more than
        // 32 bits hold.
        const int64_t bytes = int64_t(width) * height * (bpp / 8);
        // Checked again on the real size, because Decode passes the limit to the picture decoder
        // only and a TGA arrives here unmeasured. A picture that exactly fills the remaining
        // budget is accepted.
        if (bytes > MemoryBudget - MemoryInUse()) {
            FreeData(data);
            Refused(name, BudgetText());
            return result;
        }
        bool rgb = bpp == 24;
        result = AddAndUpload(name, data, rgb ? GL_RGB8 : GL_RGBA8, rgb ? GL_BGR : GL_BGRA, width, height,
                              Group, Clamp, MipMap);
        // Must follow AddAndUpload directly, while the new entry is still the last one.
        Textures.back().Bytes = bytes;
        FreeData(data);
        Print("Loaded #" + IntToStr(static_cast<int32_t>(result)) + "\t" + name);
        return result;
    } catch (const std::exception&) {
        FreeData(data);
        Print("Error Loading \"" + name + "\"");
        return 0;
    }
}

int64_t TTex::MemoryInUse() const {
    // Summed from the table on each call, so removing an entry returns its share of the budget
    // with no counter to keep in step.
    int64_t total = 0;
    for (const TTexData& t : Textures)
        total += t.Bytes;
    return total;
}

uint32_t TTex::LoadFromFile(const char* FileName, bool Clamp, bool MipMap, int32_t Group) {
    if (!Ready("ITex::LoadFromFile")) return 0;
    return Load(FileName, nullptr, 0, false, Clamp, MipMap, Group);
}

uint32_t TTex::LoadFromMemory(const char* Name, const void* Data, int32_t Size, bool Clamp, bool MipMap,
                              int32_t Group) {
    if (!Ready("ITex::LoadFromMemory")) return 0;
    return Load(Name, Data, Size, true, Clamp, MipMap, Group);
}

bool TTex::Decode(const char* Name, const void* Mem, int32_t Size, bool FromMemory, int64_t MaxBytes,
                  int32_t& Width, int32_t& Height, int32_t& BPP, void*& Data) {
    std::string name = Name ? Name : "";
    Data = nullptr;
    bool ok;
    std::string why;
    // Only ASCII letters are lowered here: the extension test is about "tga" alone.
    std::string extension = FileExt(name);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    // The name picks the decoder even for a picture in memory: "sky.TGA" is lowered to "tga" and
    // goes to the TGA decoder, while any other extension, or none, goes to the picture decoder.
    if (extension == "tga")
        ok = FromMemory ? TGALoadMemory(Mem, Size, Width, Height, BPP, Data)
                        : TGALoadFile(name.c_str(), Width, Height, BPP, Data);
    else {
        TPictureLimit limit;
        limit.MaxBytes = MaxBytes;
        ok = FromMemory ? PictureLoadMemory(Mem, Size, ColorKey, limit, Width, Height, BPP, Data)
                        : PictureLoadFile(name.c_str(), ColorKey, limit, Width, Height, BPP, Data);
        if (!ok && limit.OverBudget) limit.Why = BudgetText();
        why = limit.Why;
    }
    if (!ok) {
        Data = nullptr;
        Refused(name, why);
    }
    return ok;
}

bool TTex::DecodeFile(const char* FileName, int32_t& Width, int32_t& Height, int32_t& BPP, void*& Data) {
    // No limit and no window guard: the pixels go to the caller, are not entered in Textures and
    // never count against the budget.
    return Decode(FileName, nullptr, 0, false, std::numeric_limits<int64_t>::max(), Width, Height, BPP, Data);
}

bool TTex::DecodeMemory(const char* Name, const void* Mem, int32_t Size, int32_t& Width, int32_t& Height,
                        int32_t& BPP, void*& Data) {
    return Decode(Name, Mem, Size, true, std::numeric_limits<int64_t>::max(), Width, Height, BPP, Data);
}

void TTex::FreeData(void*& Data) {
    if (!Data) return;
    // Pairs with malloc, so every decoder must allocate its pixels that way.
    std::free(Data);
    Data = nullptr;
}

void TTex::Unload(uint32_t ID) {
    if (Ready("ITex::Unload")) UnloadUnguarded(ID);
}

// Gives back one reference and deletes the texture once none is left. A GL texture that is not in
// the table has no count and is deleted at once.
void TTex::UnloadUnguarded(uint32_t ID) {
    if (ID == DefaultTex || !glIsTexture(ID)) return;
    std::string name;
    for (size_t i = 0; i < Textures.size(); ++i) {
        if (Textures[i].ID != ID) continue;
        // A count of 2 drops to 1 and the texture stays. From 1, or from the 0 that MarkGroup
        // leaves, it falls to 0 or below and the deletion goes ahead.
        if (--Textures[i].RefCount > 0) return;
        name = Textures[i].Name;
        Textures[i] = std::move(Textures.back());
        Textures.pop_back();
        break;
    }
    Print("Unload #" + IntToStr(static_cast<int32_t>(ID)) + "\t" + name);
    glDeleteTextures(1, &ID);
    // GL may hand the same id out again; a slot still holding it would make Enable skip the bind
    // of the new texture.
    for (int32_t& bound : Bound)
        if (bound == static_cast<int32_t>(ID)) bound = 0;
}

void TTex::Enable(uint32_t ID, uint32_t Stage) {
    if (!Ready("ITex::Enable")) return;
    if (Stage >= StageCount) return;
    SelectStage(Stage);
    glEnable(GL_TEXTURE_2D);
    if (ID == 0 || !glIsTexture(ID)) ID = DefaultTex;
    if (static_cast<int32_t>(ID) != Bound[Stage]) {
        glBindTexture(GL_TEXTURE_2D, ID);
        Bound[Stage] = static_cast<int32_t>(ID);
    }
}

void TTex::Disable(uint32_t Stage) {
    if (!Ready("ITex::Disable")) return;
    if (Stage >= StageCount) return;
    SelectStage(Stage);
    // Bound ends on the default texture, which TVBO::RenderUnit takes as no texture, so it
    // normally leaves out that stage's coordinates.
    glBindTexture(GL_TEXTURE_2D, DefaultTex);
    Bound[Stage] = static_cast<int32_t>(DefaultTex);
    glDisable(GL_TEXTURE_2D);
}

void TTex::MarkGroup(int32_t Mask) {
    for (TTexData& t : Textures) {
        if (!GroupMatches(t.Group, Mask)) continue;
        t.RefCount = 0;
        t.Marked = true;
    }
}

void TTex::UnloadGroup(int32_t Mask) {
    if (Ready("ITex::UnloadGroup")) DeleteMarked(Mask);
}

void TTex::DeleteMarked(int32_t Mask) {
    size_t i = 0;
    while (i < Textures.size()) {
        const TTexData& t = Textures[i];
        if (GroupMatches(t.Group, Mask) && t.Marked) {
            size_t before = Textures.size();
            uint32_t id = t.ID;
            // Removal moves the last entry into slot i, so t no longer describes this texture and
            // i is not advanced: the newcomer must be examined too.
            UnloadUnguarded(id);
            // An entry whose id is no texture any more is not removed by Unload: drop it here
            // so the walk always moves on and nothing stale stays in the table.
            if (Textures.size() == before) {
                Textures[i] = std::move(Textures.back());
                Textures.pop_back();
            }
        } else {
            ++i;
        }
    }
}

// Works from what stage 0 holds now: with the default texture or none, texturing is turned off
// there, otherwise the texture is left bound and enabled. Stage 0 is the active stage afterwards.
void TTex::ReapplyStage0() {
    if (Bound[0] == static_cast<int32_t>(DefaultTex) || Bound[0] == 0)
        Disable(0);
    else
        Enable(static_cast<uint32_t>(Bound[0]), 0);
}

void TTex::Filter(int32_t Mode, int32_t Mask) {
    if (!Ready("ITex::Filter")) return;
    for (size_t i = 0; i < Textures.size(); ++i) {
        const TTexData& t = Textures[i];
        if (!GroupMatches(t.Group, Mask)) continue;
        Enable(t.ID, 0);
        if (Mode < 0 || Mode > 3) continue;
        // Mode 0 is nearest, 1 is linear within the nearest level, 2 blends two levels, and 3 adds
        // anisotropy. The lower modes write an anisotropy of 1, which undoes an earlier mode 3.
        if (t.MipMap) {
            static const GLenum minFilters[4] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
                                                 GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR};
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLfloat>(minFilters[Mode]));
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, Mode == 0 ? GL_NEAREST : GL_LINEAR);
            // Without anisotropic filtering (no maximum was found) the parameter is an error.
            if (MaxAnisotropy >= 1)
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, Mode == 3 ? MaxAnisotropy : 1);
        } else {
            GLfloat filter = Mode == 0 ? GL_NEAREST : GL_LINEAR;
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        }
    }
    ReapplyStage0();
}

void TTex::CopyToTexture(uint32_t ID, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                         int32_t InternalFormat, int32_t Level) {
    if (!Ready("ITex::CopyToTexture")) return;
    Enable(ID, 0);
    glCopyTexImage2D(GL_TEXTURE_2D, Level, static_cast<GLenum>(InternalFormat), X, Y, Width, Height, 0);
    ReapplyStage0();
}

bool TTex::RenderTargetInit(int32_t Size) {
    return Ready("ITex::RenderTargetInit") && MakeRenderTarget(Size);
}

bool TTex::MakeRenderTarget(int32_t Size) {
    if (!FramebufferSupported) return false;
    // The old target goes first, so a second call replaces it. A size of 0 or less stops after
    // this and returns false, which is how the destructor releases the target.
    if (RTFramebuffer) ext::glDeleteFramebuffersEXT(1, &RTFramebuffer);
    if (RTDepth) ext::glDeleteRenderbuffersEXT(1, &RTDepth);
    // Deleting the framebuffer detached everything from it (and unbound it, when bound).
    RTFramebuffer = RTDepth = 0;
    RTAttached = 0;
    if (Size <= 0) return false;
    ext::glGenFramebuffersEXT(1, &RTFramebuffer);
    ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, RTFramebuffer);
    ext::glGenRenderbuffersEXT(1, &RTDepth);
    ext::glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, RTDepth);
    // The depth buffer is Size by Size, and this framebuffer extension wants all attachments
    // equally large, so an attached texture has to be that size as well.
    ext::glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, Size, Size);
    ext::glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                      RTDepth);
    ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    return true;
}

void TTex::RenderTargetAttach(uint32_t ID, int32_t Mode) {
    if (!Ready("ITex::RenderTargetAttach")) return;
    // Only after RenderTargetInit succeeded: without it there is no framebuffer to attach to.
    if (!RTFramebuffer) return;
    ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, RTFramebuffer);
    if (Mode == 1)
        ext::glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, ID, 0);
    else if (Mode == 2)
        ext::glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, ID, 0);
    // One bit per attachment: mode 1 followed by mode 2 leaves 3, and RenderTargetDetach then
    // takes both off.
    RTAttached = static_cast<uint8_t>(RTAttached | Mode);
    if (ext::glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) != GL_FRAMEBUFFER_COMPLETE_EXT) {
        RTAttached = 0;
        ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    }
}

void TTex::RenderTargetDetach() {
    if (!Ready("ITex::RenderTargetDetach")) return;
    // The framebuffer must still be bound here, as detaching acts on the bound one; hence it is
    // unbound last.
    if (RTAttached & 1)
        ext::glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
    if (RTAttached & 2)
        ext::glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, 0, 0);
    if (RTAttached) ext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    RTAttached = 0;
}
