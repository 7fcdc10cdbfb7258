#pragma once
// One wave sound held in memory: its format and its samples, read once from a
// RIFF WAVE entry of the packed resources and played from there.
#include <cstddef>
#include <cstdint>

#include "platform/Platform.h"
#include "platform/Stream.h"

constexpr int kMaxSoundName = 24;
// The format record as stored in a "fmt " chunk: tag, channels, rate,
// average bytes per second, block align, bits per sample, extra size.
constexpr uint32_t kWaveFormatBytes = 18;
// How far the tag search slides over bytes that are not the tag.
constexpr int kMaxTagSlides = 100;

class TSound {
public:
    explicit TSound(const char* name);
    ~TSound();
    TSound(const TSound&) = delete;
    TSound& operator=(const TSound&) = delete;

    bool LoadResource(const char* name);

    char Name[kMaxSoundName + 1] = {};
    WaveFormat Format;
    uint32_t DurationMs = 0;
    uint32_t DataSize = 0;
    uint8_t* Data = nullptr;
};

// The outcome of reading a wave file.
enum class WaveStatus {
    Loaded,
    // The file ended before a tag, a length, the format or the samples it
    // announced (a truncated or corrupt entry).
    Truncated,
};

// Reads the format and the samples of the RIFF WAVE file in `stream` into
// `sound` (which must hold no samples yet). The samples are allocated only
// once the stream is known to hold them all.
WaveStatus ReadWave(TStream& stream, TSound& sound);

// Playing time of `dataSize` bytes in `format`; 0 when the format gives no
// byte rate.
uint32_t WaveDurationMs(uint32_t dataSize, const WaveFormat& format);

// A read-only stream over bytes in memory: a module resource, as the "Wave"
// resources are read when the program carries no packed file.
class TResourceStream : public TStream {
public:
    TResourceStream(const uint8_t* data, size_t size);
    void SetSize(int32_t newSize) override;
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int32_t Seek(int32_t offset, uint16_t origin) override;

private:
    const uint8_t* Data;
    int32_t StreamSize;
    int32_t Position = 0;
};
