// The proof's reading, shared by the game and the server: the id is the
// SHA-256 of the text whatever compressed it, and a stream that is not a
// whole gzip member, or inflates past any game's recording, is refused.
#include "score/Proof.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace {

// A short recording text, used as the input to compress and as the expected inflated text and
// head.
constexpr const char* kText = "lilyfling-recording 1\nseed 1\nscreen 800 600 24\nsound 0\nonline 0\nstart 0\nend 0\n";

std::string Deflated(const std::string& text, int level, int window)
{
    z_stream stream{};
    // A window value of 15 + 16 makes zlib write a gzip wrapper and a plain 15 a zlib wrapper;
    // memory level 8 and the default strategy stay fixed.
    EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, window, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound plus 64 bytes of room lets one Z_FINISH call end the stream, which the
    // Z_STREAM_END check requires.
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(out.size() - stream.avail_out);
    deflateEnd(&stream);
    return out;
}

TEST(Proof, TheIdIsTheTextsSha256HoweverItWasCompressed)
{
    // SHA-256 of "abc", the standard's own example.
    EXPECT_EQ(ProofIdOf("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    std::string gzip;
    ASSERT_TRUE(CompressProof(kText, &gzip));
    // The text is sent as CompressProof writes it and as gzip at levels 1 and 9; the bytes differ,
    // but the id must not.
    for (const std::string& sent : {gzip, Deflated(kText, 1, 15 + 16), Deflated(kText, 9, 15 + 16)}) {
        std::string id, head;
        size_t bytes = 0;
        ASSERT_EQ(ReadProof(sent, &id, &head, &bytes), ProofRead::Ok);
        EXPECT_EQ(id, ProofIdOf(kText));
        EXPECT_EQ(head, kText);
        // bytes is the inflated length, which here is the whole text.
        EXPECT_EQ(bytes, std::string(kText).size());
        std::string text;
        ASSERT_EQ(InflateProof(sent, &text), ProofRead::Ok);
        EXPECT_EQ(text, kText);
    }
    EXPECT_TRUE(IsProofId(ProofIdOf(kText)));
}

TEST(Proof, WhatIsNoWholeGzipMemberOrInflatesTooFarIsRefused)
{
    std::string gzip;
    ASSERT_TRUE(CompressProof(kText, &gzip));
    // Dropping the last 5 bytes cuts into the 8-byte gzip trailer, which holds the CRC and the
    // length.
    std::string cut = gzip.substr(0, gzip.size() - 5);
    std::string flipped = gzip;
    flipped[gzip.size() - 6] ^= 0x55;  // the CRC no longer matches
    // One byte past the text limit; all zeros deflate to a small stream, so only the inflated size
    // can cause the refusal.
    const std::string zeros(kMaxProofTextBytes + 1, '\0');
    struct {
        const char* label;
        std::string sent;
        ProofRead read;
    } cases[] = {
        {"nothing", "", ProofRead::NotGzip},
        {"plain text", kText, ProofRead::NotGzip},
        {"zlib without the gzip wrapper", Deflated(kText, 6, 15), ProofRead::NotGzip},
        {"cut short", cut, ProofRead::Damaged},
        {"a wrong check sum", flipped, ProofRead::Damaged},
        {"two members", gzip + gzip, ProofRead::Damaged},
        {"bytes after the member", gzip + "x", ProofRead::Damaged},
        {"more than 256 KB sent", std::string(kMaxProofBytes + 1, '\x1f'), ProofRead::TooLarge},
        {"a bomb", Deflated(zeros, 9, 15 + 16), ProofRead::TooLarge},
    };
    // Every refused case must also clear id, which starts as "x", and must leave text no longer
    // than kMaxProofTextBytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string id = "x", head, text;
        size_t bytes = 0;
        EXPECT_EQ(ReadProof(c.sent, &id, &head, &bytes), c.read);
        EXPECT_EQ(id, "");
        EXPECT_EQ(InflateProof(c.sent, &text), c.read);
        EXPECT_LE(text.size(), kMaxProofTextBytes);
    }
    // An id must be 64 characters long and made only of lowercase hex digits.
    EXPECT_FALSE(IsProofId(std::string(63, 'a')));
    EXPECT_FALSE(IsProofId(std::string(64, 'A')));
    EXPECT_FALSE(IsProofId(std::string(63, 'a') + "g"));
}

TEST(Proof, ARecordingTooLargeToSendIsNotCompressedForSending)
{
    // Bytes that do not compress: a proof of them would pass 256 KB.
    std::string noise;
    uint32_t state = 1;
    // Each byte is the top 8 bits of the state after one multiply-add step, and bytes are added
    // until the noise is 1024 bytes longer than kMaxProofBytes.
    while (noise.size() < kMaxProofBytes + 1024) {
        state = state * 1664525u + 1013904223u;
        noise += static_cast<char>(state >> 24);
    }
    std::string gzip;
    // CompressProof returns false when its output would exceed kMaxProofBytes; half that much
    // noise still fits within the limit.
    EXPECT_FALSE(CompressProof(noise, &gzip));
    EXPECT_TRUE(CompressProof(noise.substr(0, kMaxProofBytes / 2), &gzip));
    EXPECT_LE(gzip.size(), kMaxProofBytes);
}

}  // namespace
