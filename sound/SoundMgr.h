#pragma once
// The game's one sound channel: a table of loaded sounds by name, one sound
// playing at a time, a priority rule that decides whether a new request cuts
// off the one playing, a queue of requests that wait, and completion callbacks
// run on the main thread once a sound has finished.
#include <atomic>
#include <cstdint>

#include "sound/Sound.h"
#include "sound/WaveOut.h"

class TScene;
class TGraphicSprite;
using SpriteCallback = void (*)(TScene* scene, TGraphicSprite* sprite);

constexpr int kMaxSounds = 100;
constexpr int kMaxSoundRequests = 20;

struct SoundRequest {
    SoundRequest() = default;
    SoundRequest(const SoundRequest& other) { *this = other; }
    SoundRequest& operator=(const SoundRequest& other);

    TScene* Scene = nullptr;  // the scene that asked; null for buttons
    TSound* Sound = nullptr;
    int32_t SoundIndex = -1;
    // Read by the device callback on the audio thread while the request is
    // at the head of the queue.
    std::atomic<int32_t> Serial{0};
    int32_t Priority = 0;
    TGraphicSprite* Sprite = nullptr;
    SpriteCallback Callback = nullptr;
};

struct SoundSlot {
    TSound* Sound = nullptr;  // null: free slot
    bool Keep = false;        // survives ReleaseSounds
};

class TSoundMgr {
public:
    TSoundMgr();
    // The game never destroys its manager; tests do, so close the device and
    // free the table.
    ~TSoundMgr();
    TSoundMgr(const TSoundMgr&) = delete;
    TSoundMgr& operator=(const TSoundMgr&) = delete;

    int RegisterSound(const char* name, bool keep);
    int FindSound(const char* name);
    void SetDefaultHoverSound(const char* name, int priority);
    void SetDefaultClickSound(const char* name, int priority);
    void ReleaseSounds();

    bool PlaySound(TScene* scene, TGraphicSprite* sprite, int index, int priority, SpriteCallback callback);
    bool PlaySoundByName(TScene* scene, TGraphicSprite* sprite, const char* name, int priority,
                         SpriteCallback callback);
    bool QueueSoundByName(TScene* scene, TGraphicSprite* sprite, const char* name, int priority,
                          SpriteCallback callback);
    int CurrentPriority() const;
    void StopCurrentSound();
    void ForgetScene(TScene* scene);
    void PollSound();
    // When PollSound next has work: true with the tick in `due` (`now` when
    // the device has reported a sound's end, the end tick of a sound played
    // without a device), false when it waits on nothing.
    bool NextDue(int32_t now, int32_t* due) const;
    void HandleSoundDone(bool stopped);

    // The device sequences; only the manager itself calls them.
    bool StartPlayingSound(TSound* sound);
    void CleanUpSound();

    // Fields, in the order the design lists them.
    int32_t SoundCount = 0;
    SoundSlot Sounds[kMaxSounds];
    bool Playing = false;
    int32_t SerialCounter = 1;  // 0 never names a request
    int32_t EndTime = 0;        // tick at which the playing sound ends; 0 = none
    bool DevicePresent = false;
    HWAVEOUT WaveHandle = 0;
    WAVEHDR WaveHeader;
    int32_t QueueLength = 0;
    // Written by the device callback on the audio thread.
    std::atomic<int32_t> DoneSerial{0};
    SoundRequest Queue[kMaxSoundRequests];  // entry 0 is playing (or failed to start)
    int32_t DefaultHoverSound = -1;
    int32_t DefaultHoverPriority = 0;
    int32_t DefaultClickSound = -1;
    int32_t DefaultClickPriority = 0;

private:
    bool AppendRequest(TScene* scene, TGraphicSprite* sprite, int index, int priority, SpriteCallback callback);
    void RemoveRequest(int position);
    template <typename Match>
    void DropRequests(Match matches);
};

// The manager the device callback reports to; StartPlayingSound sets it.
// Atomic because the audio thread reads it while the main thread may set it.
extern std::atomic<TSoundMgr*> TheSoundMgr;

// The two sounds every scene's buttons use, loaded once at start-up and kept
// for the whole run: "roll6.wav" as the default hover sound (priority 2) and
// "Click.wav" as the default click sound (priority 8).
void LoadResidentSounds(TSoundMgr& soundMgr);
