#pragma once
// The proof of a score: the recording of the game that reached it (the
// whole run since start-up, shell/Recording.h), gzip-compressed as the game
// sends it to the score server. The server knows a proof by a hash of its
// text (not of the compressed bytes, which another compressor makes
// differently), so one recording is one proof however it was sent. Shared
// by the game and the server; needs libsodium and zlib.
#include <cstddef>
#include <string>
#include <string_view>

// The largest proof the game sends and the server takes, compressed.
constexpr size_t kMaxProofBytes = 256 * 1024;
// The most text a proof may inflate to: far more than any game's recording
// of that size holds (recordings compress about six to one), and still a
// bound for a stream made to inflate without end.
constexpr size_t kMaxProofTextBytes = 16u << 20;
// A proof's id: the SHA-256 of its text in lowercase hexadecimal.
constexpr size_t kProofIdLength = 64;
// The first bytes of the text a reader keeps to look at the header.
constexpr size_t kProofHeadBytes = 1024;
// The most animation steps a proof is replayed for unless the server says
// otherwise: a bound on its cost known before it is played (about two hours
// of play at the Game scene's 67 steps a second).
constexpr unsigned long long kDefaultProofSteps = 500000;

// True for 64 lowercase hexadecimal digits.
bool IsProofId(std::string_view text);

// The id of a recording's text.
std::string ProofIdOf(std::string_view text);

// Compresses a recording's text as gzip. False when the result is larger
// than kMaxProofBytes (or zlib fails): such a proof is not sent.
bool CompressProof(std::string_view text, std::string* gzip);

enum class ProofRead {
    Ok,
    NotGzip,    // not a gzip stream
    Damaged,    // the stream is damaged, cut short, or has bytes after its end
    TooLarge,   // more than kMaxProofBytes compressed or kMaxProofTextBytes of text
};

// Reads a proof as the server receives it: inflates it without keeping the
// text, and gives its id, the first kProofHeadBytes of its text and the
// text's size. Memory stays small whatever the stream holds.
ProofRead ReadProof(std::string_view gzip, std::string* id, std::string* head, size_t* textBytes);

// The same, keeping the whole text (for the replay; at most kMaxProofTextBytes).
ProofRead InflateProof(std::string_view gzip, std::string* text);

// One sentence for a reading that failed.
const char* DescribeProofRead(ProofRead read);
