#include "platform/sdl/SdlWaveOut.h"

#include <cstring>

namespace {

// The wave-out result codes the game may see.
constexpr int kNoError = 0;
constexpr int kError = 1;          // MMSYSERR_ERROR
constexpr int kInvalidHandle = 5;  // MMSYSERR_INVALHANDLE
constexpr int kNoDriver = 6;       // MMSYSERR_NODRIVER
constexpr int kBadFormat = 32;     // WAVERR_BADFORMAT
constexpr int kStillPlaying = 33;  // WAVERR_STILLPLAYING

uint32_t FrameBytes(const WaveFormat& f) { return uint32_t(f.channels) * (f.bitsPerSample / 8); }

// About 20 ms of samples per callback, as a power of two: short enough that a
// sound starts promptly, long enough not to underrun on a busy machine.
Uint16 CallbackFrames(uint32_t rate)
{
    Uint16 frames = 64;
    while (frames < 4096 && frames * 50u < rate) frames *= 2;
    return frames;
}

}  // namespace

SdlWaveOut::~SdlWaveOut() { Stop(); }

bool SdlWaveOut::Start()
{
    if (!audioStarted_) audioStarted_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    return audioStarted_;
}

void SdlWaveOut::Stop()
{
    if (device_) SDL_CloseAudioDevice(device_);
    device_ = 0;
    handle_ = 0;
    data_ = nullptr;
    playing_ = false;
    done_ = nullptr;
    if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioStarted_ = false;
}

bool SdlWaveOut::DevicePresent()
{
    if (!audioStarted_) return false;
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!driver) return false;
    // The disk and dummy drivers have no device list but play all the same;
    // tests use the disk driver to hear what was played.
    if (std::strcmp(driver, "disk") == 0 || std::strcmp(driver, "dummy") == 0) return true;
    // A negative count means the driver cannot list its devices; its default
    // device may still work.
    return SDL_GetNumAudioDevices(0) != 0;
}

int SdlWaveOut::QueryFormat(const WaveFormat& f)
{
    if (!audioStarted_) return kNoDriver;
    if (f.formatTag != WAVE_FORMAT_PCM) return kBadFormat;
    if (f.channels != 1 && f.channels != 2) return kBadFormat;
    if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return kBadFormat;
    if (f.samplesPerSec < 1000 || f.samplesPerSec > 192000) return kBadFormat;
    return kNoError;
}

bool SdlWaveOut::SameSpec(const WaveFormat& f) const
{
    return device_ && deviceFormat_.channels == f.channels && deviceFormat_.bitsPerSample == f.bitsPerSample &&
           deviceFormat_.samplesPerSec == f.samplesPerSec;
}

int SdlWaveOut::Open(const WaveFormat& format, void (*done)(void*), void* context, uintptr_t* handle)
{
    *handle = 0;
    if (int result = QueryFormat(format)) return result;
    if (handle_) return kError;  // one open at a time, like the game uses it
    if (!SameSpec(format)) {
        if (device_) SDL_CloseAudioDevice(device_);
        device_ = 0;
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(format.samplesPerSec);
        want.format = format.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
        want.channels = static_cast<Uint8>(format.channels);
        want.samples = CallbackFrames(format.samplesPerSec);
        want.callback = &SdlWaveOut::Feed;
        want.userdata = this;
        // No allowed changes: SDL converts to whatever the hardware wants, so
        // the callback always sees the wave's own format.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &spec_, 0);
        if (!device_) return kError;
        deviceFormat_ = format;
        SDL_PauseAudioDevice(device_, 0);
    }
    SDL_LockAudioDevice(device_);
    DropBuffer();
    done_ = done;
    context_ = context;
    SDL_UnlockAudioDevice(device_);
    handle_ = ++lastHandle_;
    *handle = handle_;
    return kNoError;
}

int SdlWaveOut::Write(uintptr_t handle, const uint8_t* data, uint32_t size)
{
    if (!handle_ || handle != handle_) return kInvalidHandle;
    SDL_LockAudioDevice(device_);
    int result = kNoError;
    if (playing_) {
        result = kStillPlaying;  // one buffer at a time
    } else {
        data_ = data;
        // A trailing part frame would shift every later sample of the device.
        size_ = size - size % FrameBytes(deviceFormat_);
        position_ = 0;
        playing_ = true;
    }
    SDL_UnlockAudioDevice(device_);
    return result;
}

void SdlWaveOut::Reset(uintptr_t handle)
{
    if (!handle_ || handle != handle_) return;
    // Once the lock is ours the audio thread is outside the callback, and
    // from then on it only hands out silence.
    SDL_LockAudioDevice(device_);
    DropBuffer();
    SDL_UnlockAudioDevice(device_);
}

void SdlWaveOut::Close(uintptr_t handle)
{
    if (!handle_ || handle != handle_) return;
    SDL_LockAudioDevice(device_);
    DropBuffer();
    done_ = nullptr;
    context_ = nullptr;
    SDL_UnlockAudioDevice(device_);
    handle_ = 0;
}

void SdlWaveOut::DropBuffer()
{
    data_ = nullptr;
    size_ = 0;
    position_ = 0;
    playing_ = false;
}

void SdlWaveOut::Feed(void* self, Uint8* stream, int length)
{
    // SDL holds the device lock around its callback.
    static_cast<SdlWaveOut*>(self)->FeedLocked(stream, length);
}

void SdlWaveOut::FeedLocked(Uint8* stream, int length)
{
    uint32_t filled = 0;
    if (playing_) {
        uint32_t take = size_ - position_;
        if (take > static_cast<uint32_t>(length)) take = static_cast<uint32_t>(length);
        if (take) std::memcpy(stream, data_ + position_, take);
        position_ += take;
        filled = take;
        if (position_ == size_) {
            // The last byte is on its way: report the buffer done, once.
            playing_ = false;
            data_ = nullptr;
            if (done_) done_(context_);
        }
    }
    if (filled < static_cast<uint32_t>(length)) std::memset(stream + filled, spec_.silence, length - filled);
}
