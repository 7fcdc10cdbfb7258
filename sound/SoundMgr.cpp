/*
 * Keeps a table of loaded sounds and a queue of play requests, and drives the wave-out wrappers so
 * that only the head request plays. Requests enter through PlaySound, which cuts off the head when
 * the new priority is at least the playing one, or through QueueSoundByName, which waits in line.
 * The end of a sound comes from the audio thread as DoneSerial, or from the clock when there is no
 * device. PollSound, run on the main thread, then removes the head, starts the next request and
 * runs the callback.
 */
#include "sound/SoundMgr.h"

#include "graphics/Geometry.h"
#include "base/Diagnostics.h"
#include "base/StringHelpers.h"
#include "sprites/Sprite.h"
#include "stage/Stage.h"

std::atomic<TSoundMgr*> TheSoundMgr{nullptr};

// Serial is atomic and cannot be copied directly, so it goes through load and store.
// RemoveRequest's shifting and the copy constructor both depend on this.
SoundRequest& SoundRequest::operator=(const SoundRequest& other)
{
    Scene = other.Scene;
    Sound = other.Sound;
    SoundIndex = other.SoundIndex;
    Serial.store(other.Serial.load());
    Priority = other.Priority;
    Sprite = other.Sprite;
    Callback = other.Callback;
    return *this;
}

TSoundMgr::TSoundMgr()
{
    IWaveOut* waveOut = ThePlatform().waveOut;
    // Decided once; every later wrapper call checks this flag through TheSoundMgr.
    DevicePresent = waveOut && waveOut->DevicePresent();
}

TSoundMgr::~TSoundMgr()
{
    CleanUpSound();
    for (SoundSlot& slot : Sounds) delete slot.Sound;
    TSoundMgr* self = this;
    // Clears the global only if it still points at this manager, so one registered later is left
    // alone.
    TheSoundMgr.compare_exchange_strong(self, nullptr);
}

// A name that is already loaded returns its index, and keep can only turn on. Otherwise the first
// free slot is reused, or the table grows, and -1 comes back once all 100 slots are taken.
int TSoundMgr::RegisterSound(const char* name, bool keep)
{
    int freeSlot = -1;
    for (int i = 0; i < SoundCount; ++i) {
        if (!Sounds[i].Sound) {
            if (freeSlot < 0) freeSlot = i;
        } else if (SameName(Sounds[i].Sound->Name, name)) {
            Sounds[i].Keep = Sounds[i].Keep || keep;
            return i;
        }
    }
    if (freeSlot < 0) {
        if (SoundCount >= kMaxSounds) return -1;
        freeSlot = SoundCount++;
    }
    // Loading happens here, and a bad entry ends the program in TSound::LoadResource.
    Sounds[freeSlot].Sound = new TSound(name);
    Sounds[freeSlot].Keep = keep;
    return freeSlot;
}

int TSoundMgr::FindSound(const char* name)
{
    for (int i = 0; i < SoundCount; ++i) {
        if (Sounds[i].Sound && SameName(Sounds[i].Sound->Name, name)) return i;
    }
    FatalError("Could not find sound ", name);
}

void TSoundMgr::SetDefaultHoverSound(const char* name, int priority)
{
    DefaultHoverSound = FindSound(name);
    DefaultHoverPriority = priority;
}

void TSoundMgr::SetDefaultClickSound(const char* name, int priority)
{
    DefaultClickSound = FindSound(name);
    DefaultClickPriority = priority;
}

void TSoundMgr::ReleaseSounds()
{
    for (int i = 0; i < SoundCount; ++i) {
        if (!Sounds[i].Sound || Sounds[i].Keep) continue;
        // A request may still name the sound (buttons ask without a scene, so
        // ForgetScene leaves theirs); the device must not go on reading freed samples.
        const TSound* sound = Sounds[i].Sound;
        DropRequests([sound](const SoundRequest& request) { return request.Sound == sound; });
        delete Sounds[i].Sound;
        Sounds[i] = SoundSlot{};
    }
    while (SoundCount > 0 && !Sounds[SoundCount - 1].Sound) --SoundCount;
}

bool TSoundMgr::PlaySound(TScene* scene, TGraphicSprite* sprite, int index, int priority, SpriteCallback callback)
{
    // An equal priority still cuts off the playing sound. For example, a hover at priority 2
    // replaces another hover at 2, but not a click playing at 8. With nothing playing,
    // CurrentPriority is -1, so every priority from 0 up passes.
    if (index < 0 || index >= SoundCount || priority < CurrentPriority()) return false;
    StopCurrentSound();
    return AppendRequest(scene, sprite, index, priority, callback);
}

bool TSoundMgr::PlaySoundByName(TScene* scene, TGraphicSprite* sprite, const char* name, int priority,
                                SpriteCallback callback)
{
    return PlaySound(scene, sprite, FindSound(name), priority, callback);
}

bool TSoundMgr::QueueSoundByName(TScene* scene, TGraphicSprite* sprite, const char* name, int priority,
                                 SpriteCallback callback)
{
    return AppendRequest(scene, sprite, FindSound(name), priority, callback);
}

int TSoundMgr::CurrentPriority() const { return Playing ? Queue[0].Priority : -1; }

void TSoundMgr::StopCurrentSound()
{
    while (QueueLength > 1) RemoveRequest(QueueLength - 1);
    if (Playing) HandleSoundDone(true);
    while (QueueLength > 0) RemoveRequest(QueueLength - 1);
}

void TSoundMgr::ForgetScene(TScene* scene)
{
    DropRequests([scene](const SoundRequest& request) { return request.Scene == scene; });
}

void TSoundMgr::PollSound()
{
    const int32_t now = TickDeadline(0);
    // Without a device nothing reports the end of a buffer: the clock does.
    if (!DevicePresent && EndTime != 0 && TickReached(now, EndTime)) {
        DoneSerial.store(Queue[0].Serial.load());
        EndTime = 0;
    }
    if (DoneSerial.load() != 0) HandleSoundDone(false);
}

bool TSoundMgr::NextDue(int32_t now, int32_t* due) const
{
    if (DoneSerial.load() != 0) {
        *due = now;
        return true;
    }
    if (!DevicePresent && EndTime != 0) {
        *due = EndTime;
        return true;
    }
    return false;
}

void TSoundMgr::HandleSoundDone(bool stopped)
{
    if (QueueLength == 0) {
        CleanUpSound();
        return;
    }
    DebugLog("%d: HandleSoundDone for %s\n", TickDeadline(0), Queue[0].Sound->Name);
    // Finished sounds skip the device reset in CleanUpSound, because DoneSerial is already set.
    CleanUpSound();

    SpriteCallback callback = nullptr;
    TGraphicSprite* sprite = nullptr;
    TScene* scene = nullptr;
    if (!stopped) {
        // Copied out before RemoveRequest clears the head entry. The scene comes from the sprite's
        // stage at this moment, not from the request, and stays null without a sprite.
        callback = Queue[0].Callback;
        sprite = Queue[0].Sprite;
        if (sprite && sprite->Stage) scene = sprite->Stage->CurrentScene;
    }
    RemoveRequest(0);
    if (!stopped && QueueLength > 0) StartPlayingSound(Queue[0].Sound);
    // Last, so that the callback finds the next sound already playing and may
    // ask for sounds itself.
    if (callback) callback(scene, sprite);
}

bool TSoundMgr::StartPlayingSound(TSound* sound)
{
    // Must come before MyWaveOutOpen. Device() reads DevicePresent through this pointer, and
    // WaveDoneCallback reports to it.
    TheSoundMgr.store(this);
    CleanUpSound();

    bool started = false;
    // Asks whether the format can be played before opening. Without a device, both calls and the
    // write succeed, so Playing is set and EndTime alone ends the sound.
    if (MyWaveOutOpen(&WaveHandle, WAVE_MAPPER, &sound->Format, nullptr, 0, WAVE_FORMAT_QUERY) == 0 &&
        MyWaveOutOpen(&WaveHandle, WAVE_MAPPER, &sound->Format, &WaveDoneCallback, 0, CALLBACK_FUNCTION) == 0) {
        WaveHeader = WAVEHDR{};
        WaveHeader.lpData = sound->Data;
        WaveHeader.dwBufferLength = sound->DataSize;
        if (MyWaveOutPrepareHeader(WaveHandle, &WaveHeader, sizeof WaveHeader) == 0 &&
            MyWaveOutWrite(WaveHandle, &WaveHeader, sizeof WaveHeader) == 0) {
            Playing = true;
            // Measured from the start, in milliseconds derived from the data size and the byte
            // rate.
            EndTime = TickDeadline(int32_t(sound->DurationMs));
            started = true;
        } else {
            // Nothing will play, and CleanUpSound only closes a playing
            // device, so close it here rather than leave it open.
            MyWaveOutUnprepareHeader(WaveHandle, &WaveHeader, sizeof WaveHeader);
            MyWaveOutClose(WaveHandle);
        }
    }
    DebugLog("%d: StartPlayingSound for %s = %d\n", TickDeadline(0), sound->Name, started ? 1 : 0);
    return started;
}

void TSoundMgr::CleanUpSound()
{
    if (Playing) {
        if (DoneSerial.load() == 0) {
            DebugLog("---- CleanUpSound ----\n");
            MyWaveOutReset(WaveHandle);
        }
        MyWaveOutUnprepareHeader(WaveHandle, &WaveHeader, sizeof WaveHeader);
        MyWaveOutClose(WaveHandle);
    }
    Playing = false;
    // A report the reset itself caused is discarded here.
    DoneSerial.store(0);
    EndTime = 0;
}

bool TSoundMgr::AppendRequest(TScene* scene, TGraphicSprite* sprite, int index, int priority,
                              SpriteCallback callback)
{
    if (index < 0 || index >= SoundCount || !Sounds[index].Sound || QueueLength >= kMaxSoundRequests) return false;
    SoundRequest& request = Queue[QueueLength++];
    request.Scene = scene;
    request.Sound = Sounds[index].Sound;
    request.SoundIndex = index;
    // Serials climb from 1. This lets WaveDoneCallback's copy of the head's serial mark which
    // request ended.
    request.Serial.store(SerialCounter++);
    request.Priority = priority;
    request.Sprite = sprite;
    request.Callback = callback;
    // The device starts only when this request became the head. A request that joins behind others
    // just waits and returns true.
    if (QueueLength == 1) return StartPlayingSound(request.Sound);
    return true;
}

// The vacated entry is cleared, so that an empty queue's head carries serial
// 0, which names no request.
void TSoundMgr::RemoveRequest(int position)
{
    // Shifts the later requests down one place, which keeps their order.
    for (int i = position; i + 1 < QueueLength; ++i) Queue[i] = Queue[i + 1];
    --QueueLength;
    Queue[QueueLength] = SoundRequest{};
}

// A matching head that plays is stopped without its callback; the request
// that then leads is not started.
template <typename Match>
void TSoundMgr::DropRequests(Match matches)
{
    if (QueueLength > 0 && Playing && matches(Queue[0])) HandleSoundDone(true);
    // Walking from the back keeps indices still to be checked from moving when an entry is
    // removed.
    for (int i = QueueLength - 1; i >= 0; --i) {
        if (matches(Queue[i])) RemoveRequest(i);
    }
}

void LoadResidentSounds(TSoundMgr& soundMgr)
{
    // Registered with keep set, so ReleaseSounds never frees them. This has to happen before the
    // defaults are set, because FindSound only finds loaded sounds.
    soundMgr.RegisterSound("roll6.wav", true);
    soundMgr.RegisterSound("Click.wav", true);
    soundMgr.SetDefaultHoverSound("roll6.wav", 2);
    soundMgr.SetDefaultClickSound("Click.wav", 8);
}
