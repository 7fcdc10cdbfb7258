/*
 * Inflates one zlib-wrapped entry on demand through a window lent by its creator. It hands out the
 * window's bytes until they are used up, and only then inflates the next batch into the window's
 * start. The constructor points the inflater at the whole packed input, Read drives inflate, and
 * End releases zlib's state once; the destructor's later call does nothing. Writes and size
 * changes do nothing, and Seek only sets a position that Read neither uses nor advances.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "resources/PackedResources.h"

namespace {

// zlib's allocation hooks: opaque is ignored, and calloc returns zeroed blocks.
voidpf HeapAlloc(voidpf, uInt items, uInt size) { return std::calloc(items, size); }
void HeapFree(voidpf, voidpf block) { std::free(block); }

}  // namespace

TPackedStream::TPackedStream(const uint8_t* input, uint32_t inputLength, uint8_t* window, int32_t windowSize,
                             int32_t unpackedSize)
    : Window(window), WindowSize(windowSize), Consumed(0)
{
    std::memset(&Inflater, 0, sizeof Inflater);
    Inflater.zalloc = HeapAlloc;
    Inflater.zfree = HeapFree;
    Inflater.opaque = Z_NULL;
    // The default 32 KiB history of a zlib-wrapped stream. If this fails, every
    // inflate call reports an error and reads deliver nothing.
    inflateInit_(&Inflater, "1.0", static_cast<int>(sizeof(z_stream)));
    Inflater.next_in = const_cast<Bytef*>(input);
    Inflater.avail_in = inputLength;
    Inflater.next_out = Window;
    Inflater.avail_out = static_cast<uInt>(WindowSize);
    StreamSize = unpackedSize;
    Consumed = 0;
    Position = 0;
}

TPackedStream::~TPackedStream() { End(); }

void TPackedStream::End()
{
    if (Ended) return;
    inflateEnd(&Inflater);
    Ended = true;
}

void TPackedStream::SetSize(int32_t) {}

int32_t TPackedStream::Write(const void*, int32_t) { return 0; }

int32_t TPackedStream::Seek(int32_t offset, uint16_t origin)
{
    int64_t target = offset;
    // origin 1 counts from the current position, 2 from StreamSize, and any other value from the
    // start; the result is clamped to 0..StreamSize.
    if (origin == 1) {
        target += Position;
    } else if (origin == 2) {
        target += StreamSize;
    }
    Position = static_cast<int32_t>(std::clamp<int64_t>(target, 0, StreamSize));
    return Position;
}

int32_t TPackedStream::Read(void* buffer, int32_t count)
{
    auto* out = static_cast<uint8_t*>(buffer);
    int result = Z_OK;
    int32_t remaining = std::max(count, 0);
    const int32_t asked = remaining;
    while (result == Z_OK && remaining > 0) {
        // Bytes produced but not yet handed out are WindowSize - avail_out - Consumed. The window
        // is refilled from its start only when that reaches zero, so bytes not yet read are never
        // overwritten.
        if (WindowSize - static_cast<int32_t>(Inflater.avail_out) - Consumed == 0) {
            Inflater.next_out = Window;
            Inflater.avail_out = static_cast<uInt>(WindowSize);
            // After End, once the window is drained, nothing more is inflated and the read returns
            // what it had copied.
            result = Ended ? Z_STREAM_ERROR : inflate(&Inflater, Z_PARTIAL_FLUSH);
            Consumed = 0;
        }
        const int32_t available = WindowSize - static_cast<int32_t>(Inflater.avail_out) - Consumed;
        // Z_STREAM_END still delivers its last bytes but ends the loop, as any error does; the
        // return then falls short of count.
        if (result == Z_OK || result == Z_STREAM_END) {
            const int32_t n = std::min(available, remaining);
            std::memcpy(out, Window + Consumed, static_cast<size_t>(n));
            out += n;
            Consumed += n;
            remaining -= n;
        }
    }
    // Example: asking for 100 bytes when 40 remain before the stream's end returns 40; a negative
    // count returns 0.
    return asked - remaining;
}
