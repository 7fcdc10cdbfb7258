#include "sound/Sound.h"

#include <algorithm>
#include <cstring>

#include "platform/Resources.h"
#include "resources/PackedResources.h"
#include "base/Diagnostics.h"
#include "base/StringHelpers.h"

namespace {

// The multimedia four-character codes, as mmioStringToFOURCC makes them from
// "fmt" (padded with a blank) and "data".
constexpr uint32_t FourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}
constexpr uint32_t kFormatTag = FourCC('f', 'm', 't', ' ');
constexpr uint32_t kDataTag = FourCC('d', 'a', 't', 'a');

uint16_t Little16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Little32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Reads from the stream while counting what is left, so that no length read
// from the file can make the loader allocate or read past the entry's end.
class WaveInput {
public:
    explicit WaveInput(TStream& stream) : Stream(stream), Left(uint32_t(std::max<int32_t>(stream.Size(), 0))) {}

    uint32_t Remaining() const { return Left; }

    // True when all `count` bytes arrived.
    bool Read(void* buffer, uint32_t count)
    {
        if (count > Left) return false;
        auto* out = static_cast<uint8_t*>(buffer);
        while (count > 0) {
            const int32_t piece = int32_t(std::min<uint32_t>(count, 0x40000000u));
            const int32_t got = Stream.Read(out, piece);
            if (got != piece) return false;
            out += piece;
            count -= uint32_t(piece);
            Left -= uint32_t(piece);
        }
        return true;
    }

    bool Skip(uint32_t count)
    {
        if (count > Left) return false;
        uint8_t scratch[256];
        while (count > 0) {
            const uint32_t piece = std::min<uint32_t>(count, sizeof scratch);
            if (!Read(scratch, piece)) return false;
            count -= piece;
        }
        return true;
    }

    bool Read32(uint32_t& value)
    {
        uint8_t bytes[4];
        if (!Read(bytes, 4)) return false;
        value = Little32(bytes);
        return true;
    }

    // Slides a four-byte window over the file until it holds `tag`. After
    // kMaxTagSlides slides it gives up and lets the caller go on from where
    // the reading stands; only the end of the file makes it fail.
    bool FindTag(uint32_t tag)
    {
        uint32_t window;
        if (!Read32(window)) return false;
        for (int slides = 0; window != tag && slides < kMaxTagSlides; ++slides) {
            uint8_t next;
            if (!Read(&next, 1)) return false;
            window = window >> 8 | uint32_t(next) << 24;
        }
        return true;
    }

private:
    TStream& Stream;
    uint32_t Left;
};

WaveFormat DecodeFormat(const uint8_t* raw)
{
    WaveFormat format;
    format.formatTag = Little16(raw + 0);
    format.channels = Little16(raw + 2);
    format.samplesPerSec = Little32(raw + 4);
    format.avgBytesPerSec = Little32(raw + 8);
    format.blockAlign = Little16(raw + 12);
    format.bitsPerSample = Little16(raw + 14);
    format.extraSize = Little16(raw + 16);
    return format;
}

}  // namespace

WaveStatus ReadWave(TStream& stream, TSound& sound)
{
    WaveInput in(stream);

    uint32_t formatLength;
    if (!in.FindTag(kFormatTag) || !in.Read32(formatLength)) return WaveStatus::Truncated;
    // Fields the chunk does not cover stay 0. A longer chunk (an extensible
    // format) keeps its first 18 bytes; the rest is passed over.
    uint8_t raw[kWaveFormatBytes] = {};
    const uint32_t kept = std::min(formatLength, kWaveFormatBytes);
    if (!in.Read(raw, kept) || !in.Skip(formatLength - kept)) return WaveStatus::Truncated;
    sound.Format = DecodeFormat(raw);

    uint32_t dataSize;
    if (!in.FindTag(kDataTag) || !in.Read32(dataSize)) return WaveStatus::Truncated;
    if (dataSize > in.Remaining()) return WaveStatus::Truncated;
    auto* data = static_cast<uint8_t*>(TrackedAlloc(dataSize, "TSound::LoadResource"));
    if (!in.Read(data, dataSize)) {
        TrackedFree(data);
        return WaveStatus::Truncated;
    }
    sound.Data = data;
    sound.DataSize = dataSize;
    return WaveStatus::Loaded;
}

uint32_t WaveDurationMs(uint32_t dataSize, const WaveFormat& format)
{
    if (format.avgBytesPerSec == 0) return 0;
    return uint32_t(uint64_t(dataSize) * 1000 / format.avgBytesPerSec);
}

TSound::TSound(const char* name)
{
    BoundedCopy(Name, name, kMaxSoundName);
    LoadResource(name);
    DurationMs = WaveDurationMs(DataSize, Format);
}

TSound::~TSound() { TrackedFree(Data); }

bool TSound::LoadResource(const char* name)
{
    WaveStatus status;
    if (ThePackedResources) {
        TPackedEntryGuard entry(ThePackedResources, ThePackedResources->OpenEntry(name));
        status = ReadWave(*entry.Get(), *this);
    } else {
        // Without a packed file the waves are resources of their own.
        EmbeddedResource resource;
        if (!FindEmbeddedResource("Wave", name, &resource)) return false;
        TResourceStream stream(resource.data, resource.size);
        status = ReadWave(stream, *this);
    }
    if (status != WaveStatus::Loaded) FatalError("Error reading sound ", name);
    return true;
}

TResourceStream::TResourceStream(const uint8_t* data, size_t size)
    : Data(data), StreamSize(int32_t(std::min<size_t>(size, INT32_MAX)))
{
}

void TResourceStream::SetSize(int32_t) {}

int32_t TResourceStream::Read(void* buffer, int32_t count)
{
    const int32_t n = std::clamp(count, 0, StreamSize - Position);
    if (n > 0) std::memcpy(buffer, Data + Position, size_t(n));
    Position += n;
    return n;
}

int32_t TResourceStream::Write(const void*, int32_t) { return 0; }

int32_t TResourceStream::Seek(int32_t offset, uint16_t origin)
{
    int64_t target = offset;
    if (origin == 1) target += Position;
    if (origin == 2) target += StreamSize;
    Position = int32_t(std::clamp<int64_t>(target, 0, StreamSize));
    return Position;
}
