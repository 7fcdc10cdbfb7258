/*
 * Proofs are turned between recording text and gzip bytes here, and given their ids. Inflate is
 * the one reading loop: it passes the stream through a 16 KiB buffer and hands each piece to a
 * callback while it enforces both size limits. ReadProof's callback hashes and counts the pieces
 * and keeps only the head. InflateProof's callback keeps every piece. CompressProof deflates in a
 * single call, and ids are the lowercase hexadecimal SHA-256 of the text, the form IsProofId
 * accepts.
 */
#include "score/Proof.h"

#include <sodium.h>
#include <zlib.h>

#include <algorithm>
#include <functional>

namespace {

// Inflates a whole gzip stream, handing each piece of text to `take`, which
// may stop the reading by returning false.
ProofRead Inflate(std::string_view gzip, const std::function<bool(const unsigned char*, size_t)>& take)
{
    // The compressed size is checked first, so an oversized input is TooLarge even when it is not
    // gzip.
    if (gzip.size() > kMaxProofBytes) return ProofRead::TooLarge;
    // 0x1f 0x8b are the two bytes every gzip member starts with.
    if (gzip.size() < 2 || static_cast<unsigned char>(gzip[0]) != 0x1f || static_cast<unsigned char>(gzip[1]) != 0x8b)
        return ProofRead::NotGzip;
    z_stream stream{};
    // 15 + 16: a gzip wrapper and nothing else.
    if (inflateInit2(&stream, 15 + 16) != Z_OK) return ProofRead::Damaged;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
    stream.avail_in = static_cast<uInt>(gzip.size());
    unsigned char buffer[16384];
    size_t total = 0;
    ProofRead result = ProofRead::Ok;
    for (;;) {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        const int code = inflate(&stream, Z_NO_FLUSH);
        const size_t got = sizeof buffer - stream.avail_out;
        total += got;
        // The total is checked before the piece is handed on, so take never receives text beyond
        // kMaxProofTextBytes; a text of exactly that size still reads Ok.
        if (total > kMaxProofTextBytes) {
            result = ProofRead::TooLarge;
            break;
        }
        // Stopping through take ends the loop with the result still Ok.
        if (got > 0 && !take(buffer, got)) break;
        if (code == Z_STREAM_END) {
            // One member, nothing after it: a second member or trailing
            // bytes would be read differently by another reader.
            if (stream.avail_in != 0) result = ProofRead::Damaged;
            break;
        }
        // No output and no input left while the stream has not ended means the stream was cut
        // short.
        if (code != Z_OK || (got == 0 && stream.avail_in == 0)) {
            result = ProofRead::Damaged;
            break;
        }
    }
    // Reached on every path after a successful init, so zlib's state is always freed.
    inflateEnd(&stream);
    return result;
}

std::string Hex(const unsigned char* bytes, size_t size)
{
    // High nibble first, lowercase: byte 0x3c gives "3c".
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

}  // namespace

bool IsProofId(std::string_view text)
{
    return text.size() == kProofIdLength &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string ProofIdOf(std::string_view text)
{
    [[maybe_unused]] int ready = sodium_init();
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return Hex(digest, sizeof digest);
}

bool CompressProof(std::string_view text, std::string* gzip)
{
    gzip->clear();
    z_stream stream{};
    // Level 9, a gzip wrapper (15 + 16), memLevel 9.
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    // The buffer is capped at kMaxProofBytes + 1, so a badly compressing text costs little memory;
    // output that does not fit leaves deflate short of Z_STREAM_END and the call false.
    gzip->resize(std::min<size_t>(deflateBound(&stream, static_cast<uLong>(text.size())), kMaxProofBytes + 1));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(gzip->data());
    stream.avail_out = static_cast<uInt>(gzip->size());
    const int code = deflate(&stream, Z_FINISH);
    const size_t written = gzip->size() - stream.avail_out;
    deflateEnd(&stream);
    gzip->resize(written);
    return code == Z_STREAM_END && written <= kMaxProofBytes;
}

ProofRead ReadProof(std::string_view gzip, std::string* id, std::string* head, size_t* textBytes)
{
    [[maybe_unused]] int ready = sodium_init();
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    head->clear();
    size_t total = 0;
    // Hashing the pieces in order gives the same digest as ProofIdOf on the whole text.
    const ProofRead read = Inflate(gzip, [&](const unsigned char* text, size_t size) {
        crypto_hash_sha256_update(&state, text, size);
        // For example, a first piece of 16384 bytes adds 1024 to the head, and later pieces add
        // nothing.
        if (head->size() < kProofHeadBytes)
            head->append(reinterpret_cast<const char*>(text), std::min(size, kProofHeadBytes - head->size()));
        total += size;
        return true;
    });
    // The digest is always finished, but the id is set only on Ok; textBytes counts what was
    // handed over even when reading failed.
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    *id = read == ProofRead::Ok ? Hex(digest, sizeof digest) : "";
    *textBytes = total;
    return read;
}

ProofRead InflateProof(std::string_view gzip, std::string* text)
{
    text->clear();
    return Inflate(gzip, [text](const unsigned char* piece, size_t size) {
        text->append(reinterpret_cast<const char*>(piece), size);
        return true;
    });
}

const char* DescribeProofRead(ProofRead read)
{
    switch (read) {
    case ProofRead::Ok: return "the proof reads well";
    case ProofRead::NotGzip: return "the proof is not gzip-compressed";
    case ProofRead::Damaged: return "the proof's compressed data is damaged or cut short";
    case ProofRead::TooLarge: return "the proof is larger than a game's recording can be";
    }
    // Reached only for a value outside the enum.
    return "";
}
