// Sound effects and music on the OS layer's audio device.
#include "snd.h"

#include "eng.h"

TSnd::~TSnd() {
    if (Reg.Snd == this) Reg.Snd = nullptr;
}
void TSnd::Print(const std::string& Text) { LogLine("Sound   : ", Text); }

// Filled in by the work on this subsystem; every operation is a no-op that reports failure.
int32_t TSnd::Load(const char*, int32_t) { return -1; }
int32_t TSnd::LoadFromMemory(const char*, const void*, int32_t, int32_t) { return -1; }
bool TSnd::Free(int32_t) { return false; }
int32_t TSnd::Play(int32_t, bool, float, float, float) { return -1; }
void TSnd::Stop(int32_t) { }
void TSnd::MarkGroup(int32_t) { }
void TSnd::FreeGroup(int32_t) { }
void TSnd::SetVolume(int32_t) { }
void TSnd::SetFrequency(int32_t) { }
void TSnd::SetPosition(int32_t, float, float, float) { }
void TSnd::SetListenerPosition(float, float, float) { }
void TSnd::SetListenerOrientation(float, float, float, float, float, float) { }
void TSnd::SetPanFactor(float) { }
void TSnd::SetRolloff(float) { }
int32_t TSnd::MusicPlay(const char*, bool) { return -1; }
int32_t TSnd::MusicStop() { return -1; }
bool TSnd::Init() { return false; }
void TSnd::Update() {}
void TSnd::MusicNotify() {}
