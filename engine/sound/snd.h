// Sound effects and music on the OS layer's audio device.
#pragma once

#include <string>

#include "com.h"
#include "interfaces.h"

class TSnd : public TInterface<ISnd> {
public:
    TSnd() = default;
    ~TSnd() override;

    int32_t Load(const char* FileName, int32_t Group) override;
    int32_t LoadFromMemory(const char* Name, const void* Data, int32_t Size, int32_t Group) override;
    bool Free(int32_t Slot) override;
    int32_t Play(int32_t Sound, bool Loop, float X, float Y, float Z) override;
    void Stop(int32_t Channel) override;
    void MarkGroup(int32_t Mask) override;
    void FreeGroup(int32_t Mask) override;
    void SetVolume(int32_t Volume) override;
    void SetFrequency(int32_t Hz) override;
    void SetPosition(int32_t Slot, float X, float Y, float Z) override;
    void SetListenerPosition(float X, float Y, float Z) override;
    void SetListenerOrientation(float FrontX, float FrontY, float FrontZ, float UpX, float UpY, float UpZ) override;
    void SetPanFactor(float Factor) override;
    void SetRolloff(float Rolloff) override;
    int32_t MusicPlay(const char* FileName, bool Loop) override;
    int32_t MusicStop() override;

    /// Opens the audio device; false when there is none (sound then stays silent).
    bool Init();
    /// The per-update step: channel volumes, positions and finished sounds.
    void Update();
    /// Music reached its end: restart it when it plays in a loop.
    void MusicNotify();

private:
    void Print(const std::string& Text);
};
