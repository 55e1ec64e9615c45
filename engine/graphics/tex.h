// TTex: the texture manager. Named, reference-counted textures with group masks, the default
// texture for anything that cannot load, a bind cache for stages 0..16 and one render target.
#pragma once

#include <string>
#include <vector>

#include "core/com.h"
#include "core/eng.h"
#include "orvex/interfaces.h"

struct TTexData {
    uint32_t ID = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t RefCount = 0;
    int32_t Group = 0;
    bool Marked = false;
    bool MipMap = false;
    int64_t Bytes = 0; ///< decoded pixels counted against the memory budget (loaded pictures only)
    std::string Name;
};

class TTex : public TInterface<ITex> {
public:
    ~TTex() override;

    uint32_t Create(const char* Name, int32_t InternalFormat, int32_t Format, int32_t Width, int32_t Height,
                    const void* Data, bool Clamp, bool MipMap, int32_t Group) override;
    uint32_t LoadFromFile(const char* FileName, bool Clamp, bool MipMap, int32_t Group) override;
    uint32_t LoadFromMemory(const char* Name, const void* Data, int32_t Size, bool Clamp, bool MipMap,
                            int32_t Group) override;
    bool DecodeFile(const char* FileName, int32_t& Width, int32_t& Height, int32_t& BPP,
                    void*& Data) override;
    bool DecodeMemory(const char* Name, const void* Mem, int32_t Size, int32_t& Width, int32_t& Height,
                      int32_t& BPP, void*& Data) override;
    void FreeData(void*& Data) override;
    void Unload(uint32_t ID) override;
    void Enable(uint32_t ID, uint32_t Stage) override;
    void Disable(uint32_t Stage) override;
    void MarkGroup(int32_t Mask) override;
    void UnloadGroup(int32_t Mask) override;
    void Filter(int32_t Mode, int32_t Mask) override;
    bool RenderTargetInit(int32_t Size) override;
    void CopyToTexture(uint32_t ID, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                       int32_t InternalFormat, int32_t Level) override;
    void RenderTargetAttach(uint32_t ID, int32_t Mode) override;
    void RenderTargetDetach() override;
    void SetColorKey(uint32_t Color) override { ColorKey = Color; }
    void SetMemoryBudget(int64_t Bytes) override { MemoryBudget = Bytes > 0 ? Bytes : DefaultMemoryBudget; }

    static constexpr int64_t DefaultMemoryBudget = int64_t(512) << 20;
    int64_t MemoryBudget = DefaultMemoryBudget;
    /// Decoded bytes the loaded pictures hold now.
    int64_t MemoryInUse() const;

    /// Unload without the window guard, for the engine's own objects (a GUI window's skin at
    /// shut-down).
    void UnloadUnguarded(uint32_t ID);

    /// Needs multitexturing; makes the 16 by 16 default texture. False (and a fatal line) without it.
    bool Init();

    uint32_t RTFramebuffer = 0;
    uint32_t RTDepth = 0;
    uint8_t RTAttached = 0;
    std::vector<TTexData> Textures;
    int32_t Bound[17] = {};
    uint32_t DefaultTex = 0;
    uint32_t ColorKey = 0;
    /// The stage glActiveTextureARB last selected, so the creating operations can keep Bound true.
    uint32_t ActiveStage = 0;

private:
    void Print(const std::string& Text);
    /// The failure line of a load or decode, and Why (when known) on the next line.
    void Refused(const std::string& Name, const std::string& Why);
    std::string BudgetText() const;
    bool Ready(const char* Call) { return WindowReady("Texture : ", Call); }
    /// UnloadGroup and RenderTargetInit behind the guard; the destructor calls them directly.
    void DeleteMarked(int32_t Mask);
    bool MakeRenderTarget(int32_t Size);
    uint32_t Find(const std::string& Name);
    uint32_t AddAndUpload(const std::string& Name, const void* Data, int32_t InternalFormat, int32_t Format,
                          int32_t Width, int32_t Height, int32_t Group, bool Clamp, bool MipMap);
    uint32_t Load(const char* Name, const void* Mem, int32_t Size, bool FromMemory, bool Clamp, bool MipMap,
                  int32_t Group);
    /// MaxBytes: what the decoded picture may take of the memory budget, checked from the size a
    /// picture file declares before it is decoded.
    bool Decode(const char* Name, const void* Mem, int32_t Size, bool FromMemory, int64_t MaxBytes,
                int32_t& Width, int32_t& Height, int32_t& BPP, void*& Data);
    void SelectStage(uint32_t Stage);
    void ReapplyStage0();
};
