#pragma once
// The proof that travels with a registration: before the browser opens the
// registration address, the game sends the recording of its run (score/
// Proof.h) to the score server's "/proofs", which answers with the proof's
// id, and the address gains "&proof=ID". The server replays the recording
// and ranks the score only when the replay reaches it.
#include <string>

// Where the game's proof comes from: the shell keeps the recording in
// memory and sets this at start-up. Until then no proof is taken.
void SetGameProofSource(std::string (*source)());
// The recording so far as a whole file, or "" without a source. On the
// main thread, where the recording is written.
std::string TakeGameProof();

// How long the sending may take in all, retries included.
constexpr int kProofSendMs = 8000;

// Sends `recording` (its text) to `server`/proofs. True with the id the
// server answered; false, with the reason in the debug log, when it was too
// large, nothing answered or the server refused it. Blocks up to
// kProofSendMs: call it off the animation. A full queue's 503 (or a 429)
// with a Retry-After of a few seconds is tried again once.
bool SendProof(const std::string& server, const std::string& recording, std::string* id);

// `page` with "&proof=ID" added.
std::string WithProof(const std::string& page, const std::string& id);
