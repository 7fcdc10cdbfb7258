#include "sound/WaveOut.h"

#include "base/Diagnostics.h"
#include "sound/SoundMgr.h"

namespace {

// The wrappers act on the device only when the manager found one.
IWaveOut* Device()
{
    TSoundMgr* soundMgr = TheSoundMgr.load();
    return soundMgr && soundMgr->DevicePresent ? ThePlatform().waveOut : nullptr;
}

void* AsPointer(HWAVEOUT handle) { return reinterpret_cast<void*>(handle); }

// The platform reports a played buffer as done(context); the sound code
// expects the wave-out callback with its message. One device is open at a
// time, so one target serves.
struct CallbackTarget {
    WaveOutProc Proc = nullptr;
    uintptr_t Instance = 0;
    HWAVEOUT Handle = 0;
};
CallbackTarget gCallbackTarget;

void DeliverDone(void* context)
{
    const auto* target = static_cast<const CallbackTarget*>(context);
    if (target->Proc) target->Proc(target->Handle, WOM_DONE, target->Instance, 0, 0);
}

}  // namespace

MMRESULT MyWaveOutOpen(HWAVEOUT* handle, uint32_t, const WaveFormat* format, WaveOutProc callback,
                       uintptr_t instance, uint32_t flags)
{
    MMRESULT result = MMSYSERR_NOERROR;
    if (IWaveOut* device = Device()) {
        *handle = 0;
        if (flags & WAVE_FORMAT_QUERY) {
            result = MMRESULT(device->QueryFormat(*format));
        } else {
            gCallbackTarget = CallbackTarget{callback, instance, 0};
            result = MMRESULT(device->Open(*format, &DeliverDone, &gCallbackTarget, handle));
            gCallbackTarget.Handle = *handle;
        }
    } else {
        *handle = 1;
    }
    DebugLog("MyWaveOutOpen %p\n", AsPointer(*handle));
    return result;
}

// The platform plays straight from the caller's memory, so a header needs no
// preparing; the call keeps its place and its trace line.
MMRESULT MyWaveOutPrepareHeader(HWAVEOUT handle, WAVEHDR*, uint32_t)
{
    DebugLog("MyWaveOutPrepareHeader %p\n", AsPointer(handle));
    return MMSYSERR_NOERROR;
}

MMRESULT MyWaveOutWrite(HWAVEOUT handle, WAVEHDR* header, uint32_t)
{
    DebugLog("MyWaveOutWrite %p\n", AsPointer(handle));
    if (IWaveOut* device = Device()) return MMRESULT(device->Write(handle, header->lpData, header->dwBufferLength));
    return MMSYSERR_NOERROR;
}

void MyWaveOutReset(HWAVEOUT handle)
{
    DebugLog("MyWaveOutReset %p\n", AsPointer(handle));
    if (IWaveOut* device = Device()) device->Reset(handle);
}

void MyWaveOutUnprepareHeader(HWAVEOUT handle, WAVEHDR*, uint32_t)
{
    DebugLog("MyWaveOutUnprepareHeader %p\n", AsPointer(handle));
}

void MyWaveOutClose(HWAVEOUT& handle)
{
    DebugLog("MyWaveOutClose %p\n", AsPointer(handle));
    if (IWaveOut* device = Device()) device->Close(handle);
    handle = 0;
}

void WaveDoneCallback(HWAVEOUT, uint32_t message, uintptr_t, uintptr_t, uintptr_t)
{
    if (message != WOM_DONE) return;
    TSoundMgr* soundMgr = TheSoundMgr.load();
    if (soundMgr) soundMgr->DoneSerial.store(soundMgr->Queue[0].Serial.load());
}
