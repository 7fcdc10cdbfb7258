#pragma once
// The wave-out calls the sound code was written against, kept with their
// names and argument lists and mapped onto the platform's audio device
// (IWaveOut). Each writes its trace line. Without an output device they leave
// the device alone and report success, so the sound manager runs unchanged
// and times its sounds by the clock instead.
#include <cstdint>

#include "platform/Platform.h"

using HWAVEOUT = uintptr_t;
using MMRESULT = uint32_t;

constexpr uint32_t WAVE_MAPPER = 0xFFFFFFFFu;
constexpr uint32_t WAVE_FORMAT_QUERY = 0x0001;
constexpr uint32_t CALLBACK_FUNCTION = 0x00030000;
constexpr uint32_t WOM_OPEN = 0x3BB;
constexpr uint32_t WOM_CLOSE = 0x3BC;
constexpr uint32_t WOM_DONE = 0x3BD;
constexpr MMRESULT MMSYSERR_NOERROR = 0;

// The single buffer header. The platform plays straight from lpData, so
// only the pointer and the length matter; the rest keeps the record's shape.
struct WAVEHDR {
    uint8_t* lpData = nullptr;
    uint32_t dwBufferLength = 0;
    uint32_t dwBytesRecorded = 0;
    uintptr_t dwUser = 0;
    uint32_t dwFlags = 0;
    uint32_t dwLoops = 0;
    WAVEHDR* lpNext = nullptr;
    uintptr_t reserved = 0;
};

// Called on the audio thread (WOM_DONE) and possibly inside MyWaveOutReset.
using WaveOutProc = void (*)(HWAVEOUT handle, uint32_t message, uintptr_t instance, uintptr_t param1,
                             uintptr_t param2);

// With WAVE_FORMAT_QUERY only asks whether `format` can be played; with
// CALLBACK_FUNCTION opens the device and reports finished buffers to `callback`.
MMRESULT MyWaveOutOpen(HWAVEOUT* handle, uint32_t device, const WaveFormat* format, WaveOutProc callback,
                       uintptr_t instance, uint32_t flags);
MMRESULT MyWaveOutPrepareHeader(HWAVEOUT handle, WAVEHDR* header, uint32_t headerSize);
MMRESULT MyWaveOutWrite(HWAVEOUT handle, WAVEHDR* header, uint32_t headerSize);
void MyWaveOutReset(HWAVEOUT handle);
void MyWaveOutUnprepareHeader(HWAVEOUT handle, WAVEHDR* header, uint32_t headerSize);
// The handle becomes 0 whether or not there is a device.
void MyWaveOutClose(HWAVEOUT& handle);

// The device callback: on WOM_DONE records the head request's serial as the
// finished one in TheSoundMgr; nothing else, since it runs on the audio thread.
void WaveDoneCallback(HWAVEOUT handle, uint32_t message, uintptr_t instance, uintptr_t param1, uintptr_t param2);
