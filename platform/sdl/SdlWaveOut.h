#pragma once
// The wave-out device on SDL audio: one buffer at a time, played unmixed
// straight from the caller's memory.
//
// The SDL device stays open between sounds and only reopens when the format
// changes: the game opens and closes the wave-out device for every sound, and
// reopening a real device costs tens of milliseconds on the main thread.
// While nothing plays the device outputs silence.
#include <SDL.h>

#include "platform/Platform.h"

class SdlWaveOut final : public IWaveOut {
public:
    SdlWaveOut() = default;
    ~SdlWaveOut() override;
    SdlWaveOut(const SdlWaveOut&) = delete;
    SdlWaveOut& operator=(const SdlWaveOut&) = delete;

    // Brings up SDL's audio subsystem; false (and no device) when it cannot.
    bool Start();
    void Stop();

    bool DevicePresent() override;
    int QueryFormat(const WaveFormat& format) override;
    int Open(const WaveFormat& format, void (*done)(void* context), void* context, uintptr_t* handle) override;
    int Write(uintptr_t handle, const uint8_t* data, uint32_t size) override;
    void Reset(uintptr_t handle) override;
    void Close(uintptr_t handle) override;

private:
    static void Feed(void* self, Uint8* stream, int length);
    void FeedLocked(Uint8* stream, int length);
    bool SameSpec(const WaveFormat& format) const;
    void DropBuffer();  // caller holds the device lock

    bool audioStarted_ = false;
    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec spec_{};
    WaveFormat deviceFormat_{};
    uintptr_t handle_ = 0;       // the open wave-out handle, 0 when closed
    uintptr_t lastHandle_ = 0;   // handles are never reused, so stale ones are caught

    // Shared with SDL's audio thread; touched only under the device lock.
    const uint8_t* data_ = nullptr;
    uint32_t size_ = 0;
    uint32_t position_ = 0;
    bool playing_ = false;
    void (*done_)(void*) = nullptr;
    void* context_ = nullptr;
};
