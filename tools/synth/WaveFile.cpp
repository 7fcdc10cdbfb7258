/*
 * Builds and parses RIFF WAVE files as byte vectors. WaveFileBytes sizes a Writer exactly from the
 * chunk lengths, then fills it field by field in little-endian order, so the size sum must match
 * the fields written. ReadPcmWave loads a whole file and walks its chunks from offset 12. It
 * remembers the last "fmt " chunk it passed and converts the first "data" chunk it meets to
 * floats.
 */
#include "tools/synth/WaveFile.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

namespace synth {

namespace {

// Writes little-endian fields into a buffer sized up front.
class Writer {
public:
    // The buffer starts zero-filled and at_ only moves forward, so the caller must size it for
    // every byte written later.
    explicit Writer(size_t size) : bytes_(size, 0) {}
    void Tag(const char* tag)
    {
        for (int i = 0; i < 4; ++i)
            bytes_[at_++] = static_cast<uint8_t>(tag[i]);
    }
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes_[at_++] = static_cast<uint8_t>(v >> (8 * i));
    }
    void U16(uint16_t v)
    {
        bytes_[at_++] = static_cast<uint8_t>(v);
        bytes_[at_++] = static_cast<uint8_t>(v >> 8);
    }
    void Bytes(const Pcm8& samples)
    {
        for (uint8_t v : samples)
            bytes_[at_++] = v;
    }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
    size_t at_ = 0;
};

uint32_t Get32(const std::vector<uint8_t>& in, size_t at)
{
    // Bytes are least significant first. The top byte is widened to uint32_t before its shift, so
    // bit 31 is set in unsigned arithmetic rather than in the int the byte promotes to.
    return in[at] | in[at + 1] << 8 | in[at + 2] << 16 | static_cast<uint32_t>(in[at + 3]) << 24;
}

uint16_t Get16(const std::vector<uint8_t>& in, size_t at)
{
    return static_cast<uint16_t>(in[at] | in[at + 1] << 8);
}

}  // namespace

std::vector<uint8_t> WaveFileBytes(const Pcm8& samples, const ExtraChunk* extra)
{
    const uint32_t extraBytes = extra ? 12 : 0;
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size());
    const uint32_t padded = dataBytes + dataBytes % 2;  // chunks keep even lengths
    // The RIFF size counts everything after its own 8-byte header: "WAVE" (4), the fmt chunk
    // header and body (8 + 16), the extra chunk (12), the data header (8) and the padded samples.
    // For 3 samples and no extra chunk this is 4 + 24 + 0 + 8 + 4 = 40, and the file is 48 bytes.
    const uint32_t riffBytes = 4 + (8 + 16) + extraBytes + 8 + padded;
    Writer out(8 + riffBytes);
    out.Tag("RIFF");
    out.U32(riffBytes);
    out.Tag("WAVE");
    out.Tag("fmt ");
    out.U32(16);
    out.U16(1);  // PCM
    out.U16(1);  // mono
    out.U32(kOutputRate);
    out.U32(kOutputRate);  // bytes per second
    out.U16(1);            // block align
    out.U16(8);            // bits per sample
    if (extra) {
        out.Tag(extra->id);
        out.U32(4);
        out.U32(extra->value);
    }
    out.Tag("data");
    // The data length is the unpadded count; the pad byte after an odd count is not part of it.
    out.U32(dataBytes);
    out.Bytes(samples);
    std::vector<uint8_t> bytes = out.Take();
    // The pad byte becomes 128, the middle value of unsigned 8-bit samples, instead of the
    // buffer's zero.
    if (dataBytes % 2)
        bytes.back() = 128;
    return bytes;
}

bool ReadPcmWave(const std::string& path, Signal& out, double& rate)
{
    out.clear();
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::vector<uint8_t> in{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (in.size() < 12 || std::memcmp(in.data(), "RIFF", 4) != 0 || std::memcmp(in.data() + 8, "WAVE", 4) != 0)
        return false;
    uint16_t channels = 0, bits = 0;
    bool haveFormat = false;
    // Each chunk is an id, a 4-byte length and a body. The loop stops when fewer than 8 bytes
    // remain for another header.
    for (size_t at = 12; at + 8 <= in.size();) {
        uint32_t length = Get32(in, at + 4);
        size_t body = at + 8;
        // Streaming writers may leave a placeholder length: take what is there.
        size_t available = in.size() - body;
        size_t take = length < available ? length : available;
        if (std::memcmp(&in[at], "fmt ", 4) == 0 && take >= 16) {
            // Only format tag 1 (integer PCM) counts; a later data chunk is refused when the fmt
            // chunk said otherwise.
            haveFormat = Get16(in, body) == 1;
            channels = Get16(in, body + 2);
            rate = Get32(in, body + 4);
            bits = Get16(in, body + 14);
        } else if (std::memcmp(&in[at], "data", 4) == 0) {
            if (!haveFormat || channels != 1 || (bits != 8 && bits != 16) || rate <= 0)
                return false;
            if (bits == 8) {
                // 8-bit samples are unsigned around 128: 0 maps to -1, 128 to 0 and 255 to
                // 127/128.
                for (size_t i = 0; i < take; ++i)
                    out.push_back(static_cast<float>((in[body + i] - 128) / 128.0));
            } else {
                // 16-bit samples are signed little-endian, and a trailing odd byte is dropped.
                for (size_t i = 0; i + 1 < take; i += 2)
                    out.push_back(static_cast<float>(static_cast<int16_t>(Get16(in, body + i)) / 32768.0));
            }
            return !out.empty();
        }
        // A body of odd length is followed by one pad byte, which is skipped here.
        at = body + take + take % 2;
    }
    return false;
}

}  // namespace synth
