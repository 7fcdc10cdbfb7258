// Proofs: the recordings of tests/replays sent as proofs to a server on
// loopback whose workers replay them with the real checker, against the
// table that TestTable picks (SQLite here, PostgreSQL under
// with_postgres.sh). What is ranked is what a replay reaches; the rest is
// kept apart, refused, or waits its turn.
#include "score/Proof.h"
#include "server/ProofCheck.h"
#include "server/Proofs.h"
#include "server/ScoreServer.h"
#include "tests/server/RunningServer.h"
#include "tests/server/TestTable.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace {

// Drives a score server on loopback through its HTTP routes to show how proof uploads, the name
// form and the public table fit together, and also tests the store's proof queue and the replay
// sandbox directly. Each ProofServerTest opens a table, starts a RunningServer over it with
// ProofSettings, and talks to it with an httplib client. Helpers build claim fields from recorded
// games, upload gzip bodies, poll the store until a proof has a verdict, and scrape ranked names
// from the table HTML. A claim naming a proof id must follow that proof's upload, and verdicts are
// read only after Replayed or RankedWithin has waited for the workers. To edit a proof, recording
// text is unfolded into events at absolute moments, one throw is moved, and the events are folded
// back into gaps.
constexpr const char* kForm = "application/x-www-form-urlencoded";

// Reads the whole file in binary so the gzip bytes reach the server unchanged; a file that cannot
// be opened gives an empty string rather than an error.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A recorded game of tests/replays, as the game sends it.
std::string Recorded(const std::string& name)
{
    // The directory comes from the build, so the path is that directory, the name, and .rec.gz, as
    // in three-rounds.rec.gz.
    return ReadBytes(std::string(LILY_REPLAYS_DIR) + "/" + name + ".rec.gz");
}

// A failed inflate is recorded as a test failure, but the text InflateProof left is still returned
// so the caller goes on.
std::string TextOf(const std::string& gzip)
{
    std::string text;
    EXPECT_EQ(InflateProof(gzip, &text), ProofRead::Ok);
    return text;
}

// The bytes may differ from the game's own compression while the text stays the same, which is why
// the first test expects the same proof id back.
std::string Gzip(const std::string& text)
{
    std::string gzip;
    EXPECT_TRUE(CompressProof(text, &gzip));
    return gzip;
}

// The games of tests/replays that reached their end screen.
struct RecordedGame {
    const char* recording;
    int score, round, stamp;
    bool ranked;
};
constexpr RecordedGame kLostInRoundOne{"lost-in-round-1", 125, 1, 779259, true};
constexpr RecordedGame kThreeRounds{"three-rounds", 2050, 4, 457838, true};
// This entry and the next share one recording, whose run holds two games; either claim is proved
// by that one proof id.
constexpr RecordedGame kFirstOfTwo{"about-and-crew", 100, 1, 693499, true};
constexpr RecordedGame kSecondOfTwo{"about-and-crew", 25, 1, 806458, true};
// Ranked is false: this recording's game is proved only as the unranked game, as the hidden
// figures test checks.
constexpr RecordedGame kSanta{"santa-strikes-a-bird", 1100, 2, 515938, false};

FieldList Claim(int score, int round, int stamp, bool ranked, const std::string& proof)
{
    // An empty proof adds no proof field at all, so such a claim reaches the server as one sent
    // without a recording.
    FieldList fields = ranked ? GameFields(score, round, stamp) : UncheckedGameFields(score, round, stamp);
    if (!proof.empty()) fields.emplace_back("proof", proof);
    return fields;
}

// Works on a copy and replaces the value of every field with that name; a name not in the list is
// not added, so the list comes back unchanged.
FieldList With(FieldList fields, const std::string& name, const std::string& value)
{
    for (auto& field : fields) {
        if (field.first == name) field.second = value;
    }
    return fields;
}

FieldList Claim(const RecordedGame& game, const std::string& proof)
{
    // Claims a recorded game with its own numbers, ranked or not as the game says.
    return Claim(game.score, game.round, game.stamp, game.ranked, proof);
}

// The checker binary path comes from the build. Passing 0 workers gives a server whose proofs stay
// queued, which the queue test relies on.
ProofSettings Replaying(int workers = 2)
{
    ProofSettings settings;
    settings.checker = LILY_PROOF_CHECKER;
    settings.workers = workers;
    settings.logRefusals = false;
    return settings;
}

// Holds one table, the store opened on it, the server over that store, and a client. Each test
// starts with two replay workers unless it resets the server and calls Start with other settings.
class ProofServerTest : public ::testing::Test {
protected:
    // The default triesPerMinute is far above what any test sends, so only the test that passes 2
    // runs out of tries. An ASSERT here returns from Start only, and the test then goes on with
    // whatever was set up.
    void Start(const ProofSettings& settings, int triesPerMinute = 100000)
    {
        // Opening again replaces the store, so a caller that restarts must reset server_ first;
        // the running server is built on this store.
        store_ = table_.Open();
        ASSERT_TRUE(store_) << "cannot open " << table_.Where();
        server_ = std::make_unique<RunningServer>(*store_, triesPerMinute, HttpLimits(), &settings);
        ASSERT_TRUE(server_->Started());
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
        // The server may take a while to answer while a replay runs, so each request may wait up
        // to 30 seconds.
        client_->set_read_timeout(30, 0);
    }

    void SetUp() override { Start(Replaying()); }

    httplib::Result Upload(const std::string& body)
    {
        // The result is empty when the connection fails; callers check it before reading status or
        // body.
        return client_->Post(kProofsPath, body, "application/gzip");
    }

    // Sends a proof and returns its id (empty when refused).
    std::string Sent(const std::string& body)
    {
        // Any status other than 201 is a test failure and gives an empty id, so later claims built
        // from it carry no proof field.
        auto res = Upload(body);
        EXPECT_TRUE(res);
        if (!res) return "";
        EXPECT_EQ(res->status, 201) << res->body;
        return res->status == 201 ? res->body : "";
    }

    httplib::Result Form(const FieldList& fields)
    {
        // The claim goes as a query string on a GET, the way the name form is opened.
        return client_->Get((std::string(kRegistrationPath) + "?" + FormBody(fields)).c_str());
    }

    // As the name form sends it: the proof in its action's address too.
    httplib::Result Register(FieldList fields, const std::string& name)
    {
        // Without a proof field the target stays the bare registration path; with one, proof= and
        // the id are appended to it, and the field also stays in the body.
        std::string target = kRegistrationPath;
        for (const auto& [field, value] : fields) {
            if (field == "proof") target += "?proof=" + value;
        }
        fields.emplace_back("name", name);
        return client_->Post(target.c_str(), FormBody(fields), kForm);
    }

    std::string Table()
    {
        // The table page is served at the root path.
        auto res = client_->Get("/");
        EXPECT_TRUE(res && res->status == 200);
        return res ? res->body : "";
    }

    // The names in the ranking, above the scores not proved.
    std::vector<std::string> Ranked()
    {
        // If the Not proved heading is absent, find gives npos and substr keeps the whole page, so
        // every name on it counts as ranked.
        const std::string table = Table();
        const std::string ranking = table.substr(0, table.find("<h2>Not proved</h2>"));
        std::vector<std::string> names;
        // Each match is the opening name cell; 17 is the length of <td class="name">, so a name
        // runs from just after it up to the next '<'.
        for (size_t at = ranking.find("<td class=\"name\">"); at != std::string::npos;
             at = ranking.find("<td class=\"name\">", at + 1)) {
            const size_t from = at + 17;
            names.push_back(ranking.substr(from, ranking.find('<', from) - from));
        }
        return names;
    }

    bool RankedWithin(const std::string& name, std::chrono::seconds limit)
    {
        // Polls every 20 ms until the name is ranked or the limit has passed; the do-while looks
        // at least once even with a zero limit.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        do {
            const std::vector<std::string> names = Ranked();
            if (std::find(names.begin(), names.end(), name) != names.end()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    // Waits until the proof has a verdict.
    ProofRecord Replayed(const std::string& id)
    {
        // Polls the store every 20 ms for up to 60 seconds until the proof is found with a status
        // past Queued and Replaying. On timeout it returns the last record read, so a test that
        // asserts Replayed fails rather than waits forever.
        ProofRecord proof;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            bool found = false;
            if (store_->FindProof(id, &proof, &found) && found && proof.status != ProofStatus::Queued &&
                proof.status != ProofStatus::Replaying) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return proof;
    }

    int64_t Entries()
    {
        // The count stays -1 when CountAll fails, so a 0 means the store answered and holds
        // nothing.
        int64_t count = -1;
        EXPECT_TRUE(store_->CountAll(&count));
        return count;
    }

    TestTable table_;
    std::unique_ptr<ScoreStore> store_;
    std::unique_ptr<RunningServer> server_;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(ProofServerTest, AProofIsKnownByItsTextAndTheGameItReplaysToIsRankedAsProvedWithItsRecording)
{
    // Checks that the id comes from the inflated text, that a second upload of the same text
    // returns the same id with 201, and that the watch download returns exactly the gzip bytes
    // uploaded.
    const std::string gzip = Recorded(kLostInRoundOne.recording);
    auto sent = Upload(gzip);
    ASSERT_TRUE(sent);
    ASSERT_EQ(sent->status, 201) << sent->body;
    const std::string id = sent->body;
    EXPECT_EQ(id, ProofIdOf(TextOf(gzip)));
    EXPECT_EQ(sent->get_header_value("Location"), WatchLink(id));
    // The same text compressed otherwise is the same proof.
    EXPECT_EQ(Sent(Gzip(TextOf(gzip))), id);

    // The form is read only after the replay has ended, so it shows the proved state and not a
    // pending one.
    ASSERT_EQ(Replayed(id).status, ProofStatus::Replayed);
    auto form = Form(Claim(kLostInRoundOne, id));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->status, 200) << form->body;
    EXPECT_NE(form->body.find("Proved: the server played your game again"), std::string::npos) << form->body;
    // The form carries the proof on, in its address and its fields.
    EXPECT_NE(form->body.find("action=\"/pages/scores/setscore.cfm?proof=" + id + "\""), std::string::npos);
    EXPECT_NE(form->body.find("name=\"proof\" value=\"" + id + "\""), std::string::npos);
    auto saved = Register(Claim(kLostInRoundOne, id), "Ann");
    ASSERT_TRUE(saved);
    EXPECT_NE(saved->body.find("<strong>Ann</strong>, 125 points in round 1: proved, number 1 on the table."),
              std::string::npos)
        << saved->body;
    // Ranked returns only names above the Not proved heading, so this also checks that the name
    // was not put apart.
    EXPECT_EQ(Ranked(), std::vector<std::string>{"Ann"});
    const std::string table = Table();
    EXPECT_NE(table.find("<a class=\"watch\" href=\"" + WatchLink(id) + "\"><span>watch</span></a>"),
              std::string::npos)
        << table;
    // The watch link gives the recording as it was sent, to keep.
    auto watched = client_->Get(WatchLink(id).c_str());
    ASSERT_TRUE(watched);
    EXPECT_EQ(watched->status, 200);
    EXPECT_EQ(watched->body, gzip);
    EXPECT_EQ(watched->get_header_value("Content-Type"), "application/gzip");
    EXPECT_NE(watched->get_header_value("Content-Disposition").find("attachment"), std::string::npos);
}

TEST_F(ProofServerTest, AGameRegisteredWhileItsProofReplaysIsProvedWhenTheReplayEnds)
{
    // The name is given at once, before the replay can have ended.
    const std::string id = Sent(Recorded(kThreeRounds.recording));
    // There is no wait for Replayed here: the registration arrives while the proof is queued or
    // replaying, and the name has up to 30 seconds to reach the ranking.
    ASSERT_FALSE(id.empty());
    auto saved = Register(Claim(kThreeRounds, id), "Quick");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->status, 200) << saved->body;
    EXPECT_TRUE(RankedWithin("Quick", std::chrono::seconds(30))) << Table();
}

TEST_F(ProofServerTest, AScoreWithoutProofIsKeptApartAndNeverRanked)
{
    // Check values made with the key (here the test's: anyone with the
    // program has its built-in one), for a score no game reached.
    auto form = Form(Claim(999999, 99, 424242, true, ""));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->status, 200);
    EXPECT_NE(form->body.find("Not proved: the game sent no recording of itself"), std::string::npos);
    auto saved = Register(Claim(999999, 99, 424242, true, ""), "Forger");
    ASSERT_TRUE(saved);
    EXPECT_NE(saved->body.find("apart from the ranking, as it is not proved"), std::string::npos) << saved->body;
    // Nothing is ranked, and the name appears after the Not proved heading.
    EXPECT_TRUE(Ranked().empty());
    const std::string table = Table();
    EXPECT_NE(table.find("<h2>Not proved</h2>"), std::string::npos);
    EXPECT_NE(table.find(">Forger<", table.find("<h2>Not proved</h2>")), std::string::npos) << table;
}

TEST_F(ProofServerTest, AScoreWithTheProofOfAnotherGameIsRefusedAndNothingStored)
{
    const std::string id = Sent(Recorded(kThreeRounds.recording));
    ASSERT_EQ(Replayed(id).status, ProofStatus::Replayed);
    // Four claims against one replayed proof: made-up numbers, another recording's game, the right
    // game with 25 more points, and the right numbers sent unranked. Each is refused at both the
    // form and the posted registration.
    for (const FieldList& claim : {Claim(999999, 99, 424242, true, id), Claim(kLostInRoundOne, id),
                                   Claim(kThreeRounds.score + 25, kThreeRounds.round, kThreeRounds.stamp, true, id),
                                   Claim(kThreeRounds.score, kThreeRounds.round, kThreeRounds.stamp, false, id)}) {
        auto form = Form(claim);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->status, 403);
        EXPECT_NE(form->body.find("The proof does not prove this score: its recording replays to"),
                  std::string::npos)
            << form->body;
        auto posted = Register(claim, "Mallory");
        ASSERT_TRUE(posted);
        EXPECT_EQ(posted->status, 403);
    }
    // The refused claims left no entry at all, not even apart from the ranking.
    EXPECT_EQ(Entries(), 0);
    // A proof that is not here proves nothing either.
    auto unknown = Form(Claim(kThreeRounds, std::string(64, 'f')));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 403);
    EXPECT_NE(unknown->body.find("not on this server"), std::string::npos);
}

TEST_F(ProofServerTest, OneProofBacksOneRegistrationEvenWhenItsRunHoldsMoreGames)
{
    const std::string id = Sent(Recorded(kFirstOfTwo.recording));
    ASSERT_EQ(Replayed(id).status, ProofStatus::Replayed);
    // Either game of the run is proved by it, but only one may use it.
    auto second = Form(Claim(kSecondOfTwo, id));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, 200);
    auto first = Register(Claim(kFirstOfTwo, id), "First");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200) << first->body;
    // After that, both the form and the registration for the second game are answered 403.
    httplib::Result refusals[] = {Form(Claim(kSecondOfTwo, id)), Register(Claim(kSecondOfTwo, id), "Second")};
    for (const httplib::Result& res : refusals) {
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 403);
        EXPECT_NE(res->body.find("proves another game"), std::string::npos) << res->body;
    }
    // The registered game's own address still says where it stands.
    auto again = Form(Claim(kFirstOfTwo, id));
    ASSERT_TRUE(again);
    EXPECT_NE(again->body.find("Already registered"), std::string::npos) << again->body;
    EXPECT_EQ(Ranked(), std::vector<std::string>{"First"});
}

TEST_F(ProofServerTest, TheHiddenFiguresGameIsProvedAsTheUnrankedGameOnly)
{
    const std::string id = Sent(Recorded(kSanta.recording));
    ASSERT_EQ(Replayed(id).status, ProofStatus::Replayed);
    // The same score, round and stamp are refused when sent as ranked, but are kept without a rank
    // when sent unranked.
    auto ranked = Form(Claim(kSanta.score, kSanta.round, kSanta.stamp, true, id));
    ASSERT_TRUE(ranked);
    EXPECT_EQ(ranked->status, 403);
    EXPECT_NE(ranked->body.find("with the hidden figure"), std::string::npos) << ranked->body;
    auto kept = Register(Claim(kSanta, id), "Santa");
    ASSERT_TRUE(kept);
    EXPECT_NE(kept->body.find("kept, but not ranked"), std::string::npos) << kept->body;
    EXPECT_TRUE(Ranked().empty());
}

// The recording's events with their moments in milliseconds since start,
// steps one a line: the header lines, then (tick, line without its gap).
struct EventLines {
    std::vector<std::string> header;
    // Each pair holds an absolute tick and the event line without its gap, for example keydown 32
    // 0; a counted step line becomes one "step" entry per step.
    std::vector<std::pair<uint32_t, std::string>> events;
};

// Lines before the first step line are header, and the start line sets the first tick from the
// number after "start ". Every later line is a name, a gap and the rest: the gap is added to the
// running tick. Example: start 100, then "step 16 3", gives steps at 116, 132 and 148; a later
// "keydown 5 32 0" gives (153, "keydown 32 0").
EventLines Unfold(const std::string& text)
{
    EventLines out;
    std::istringstream lines(text);
    uint32_t tick = 0;
    bool inEvents = false;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name;
        uint32_t gap = 0, count = 1;
        words >> name;
        if (!inEvents && name != "step") {
            out.header.push_back(line);
            // The six characters of "start " are skipped to reach the number.
            if (name == "start") tick = static_cast<uint32_t>(std::stoul(line.substr(6)));
            continue;
        }
        inEvents = true;
        words >> gap;
        std::string rest;
        std::getline(words, rest);
        if (name == "step") {
            // A bare step line counts once; a number after its gap is the count.
            if (!rest.empty()) count = static_cast<uint32_t>(std::stoul(rest));
            for (uint32_t k = 0; k < count; ++k) out.events.emplace_back(tick += gap, "step");
            continue;
        }
        tick += gap;
        out.events.emplace_back(tick, name + rest);
    }
    return out;
}

// Writes the header back, then turns each absolute tick into the gap since the previous event,
// beginning at the start tick. Example: start 100 with steps at 116, 132 and 148 folds to three
// lines of "step 16", so the text changes but no moment does.
std::string Fold(const EventLines& lines)
{
    std::string text;
    uint32_t last = 0;
    for (const std::string& line : lines.header) {
        text += line + "\n";
        if (line.rfind("start ", 0) == 0) last = static_cast<uint32_t>(std::stoul(line.substr(6)));
    }
    for (const auto& [tick, line] : lines.events) {
        const size_t space = line.find(' ');
        // The gap goes after the event's name and before its arguments, so (153, "keydown 32 0")
        // after 148 becomes "keydown 5 32 0".
        text += line.substr(0, space) + " " + std::to_string(tick - last) +
                (space == std::string::npos ? "" : line.substr(space)) + "\n";
        last = tick;
    }
    return text;
}

// The recording with its `which`th throw (a Space pressed in play) moved
// by `ms` milliseconds, everything else where it was.
std::string MoveThrow(const std::string& text, int which, int ms)
{
    EventLines lines = Unfold(text);
    int seen = 0;
    for (size_t i = 0; i < lines.events.size(); ++i) {
        // Only "keydown 32 0" events are counted, starting at zero, so a which of 1 moves the
        // second throw.
        if (lines.events[i].second != "keydown 32 0" || seen++ != which) continue;
        auto moved = lines.events[i];
        moved.first += static_cast<uint32_t>(ms);
        lines.events.erase(lines.events.begin() + static_cast<long>(i));
        // upper_bound puts the moved event after every event at or before its new tick, so the
        // ticks stay in order and each folded gap is the difference of two ordered ticks.
        auto at = std::upper_bound(lines.events.begin(), lines.events.end(), moved,
                                   [](const auto& a, const auto& b) { return a.first < b.first; });
        lines.events.insert(at, moved);
        break;
    }
    return Fold(lines);
}

std::vector<ProvedGame> CheckerSays(const std::string& gzip)
{
    // Runs the checker directly, with no server, under default limits; any status other than
    // Replayed fails the test, and the games listed in the verdict are returned.
    const ProofCheckResult result = RunProofCheck(LILY_PROOF_CHECKER, gzip, ProofCheckLimits{});
    EXPECT_EQ(result.status, ProofStatus::Replayed) << result.verdict;
    return VerdictGames(result.verdict);
}

TEST_F(ProofServerTest, AProofEditedByHandIsRefusedUnlessItReplaysToTheClaim)
{
    const std::string original = TextOf(Recorded(kLostInRoundOne.recording));
    // Unfolding and folding again changes nothing the replay sees.
    const std::vector<ProvedGame> before = CheckerSays(Gzip(MoveThrow(original, 99, 0)));
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].score, kLostInRoundOne.score);
    // One throw's moment moved, until the game comes out another way and
    // still ends on its end screen (two bull's-eyes would go on to round 2).
    std::string edited;
    std::vector<ProvedGame> after;
    bool changed = false;
    // Tries throws 1 to 9, each moved later by 60, 120 and 240 ms, and stops at the first edit
    // that still replays to exactly one game with a different score.
    for (int throwIndex = 1; throwIndex < 10 && !changed; ++throwIndex) {
        for (int ms : {60, 120, 240}) {
            edited = Gzip(MoveThrow(original, throwIndex, ms));
            after = CheckerSays(edited);
            changed = after.size() == 1 && after[0].score != before[0].score;
            if (changed) break;
        }
    }
    ASSERT_TRUE(changed) << "no move of a throw changed the game";
    // The stamp matches the original's, so the refusal below comes from the score and round and
    // not from the stamp.
    EXPECT_EQ(after[0].stamp, kLostInRoundOne.stamp);

    const std::string id = Sent(edited);
    ASSERT_EQ(Replayed(id).status, ProofStatus::Replayed);
    // The score the original reached is refused with the edited recording...
    auto refused = Register(Claim(kLostInRoundOne, id), "Edited");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
    // The refusal names the score the edited recording replays to.
    EXPECT_NE(refused->body.find("replays to " + std::to_string(after[0].score) + " in round"), std::string::npos)
        << refused->body;
    // ...and what the edited one reaches is proved: it is a game of its own.
    auto proved = Register(Claim(after[0].score, after[0].round, after[0].stamp, true, id), "Edited");
    ASSERT_TRUE(proved);
    EXPECT_NE(proved->body.find("proved, number 1 on the table."), std::string::npos) << proved->body;
}

TEST_F(ProofServerTest, BadUploadsGetAClearRefusalAndNothingIsStored)
{
    const std::string text = TextOf(Recorded(kLostInRoundOne.recording));
    std::string damaged = Recorded(kLostInRoundOne.recording);
    // Half of the gzip bytes: the stream ends early.
    damaged.resize(damaged.size() / 2);
    // A whole stream followed by extra bytes, which the server answers like a damaged one.
    std::string trailing = Recorded(kLostInRoundOne.recording) + "more";
    // A stream that inflates to more than any game's recording.
    std::string bomb;
    {
        // A gzip stream of zeros; windowBits 15 + 16 asks zlib for a gzip wrapper. There are
        // (kMaxProofTextBytes >> 20) + 2 passes of 1 MiB each, so the inflated size passes
        // kMaxProofTextBytes while the compressed bytes fit the kMaxProofBytes buffer.
        z_stream stream{};
        ASSERT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
        const std::string zeros(1 << 20, '\0');
        bomb.resize(kMaxProofBytes);
        stream.next_out = reinterpret_cast<Bytef*>(bomb.data());
        stream.avail_out = static_cast<uInt>(bomb.size());
        for (size_t i = 0; i < (kMaxProofTextBytes >> 20) + 2; ++i) {
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
            stream.avail_in = static_cast<uInt>(zeros.size());
            ASSERT_EQ(deflate(&stream, Z_NO_FLUSH), Z_OK);
        }
        ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
        // Trims the buffer to the bytes deflate actually wrote.
        bomb.resize(bomb.size() - stream.avail_out);
        deflateEnd(&stream);
    }
    // Each bad body comes with the status and the text expected in the answer. The 413 case
    // expects an empty string, which find matches at position 0 in any body, so only its status is
    // checked.
    struct {
        const char* label;
        std::string body;
        int status;
        const char* says;
    } cases[] = {
        {"plain text", text, 400, "not gzip-compressed"},
        {"cut short", damaged, 400, "damaged or cut short"},
        {"bytes after the stream", trailing, 400, "damaged or cut short"},
        {"not a recording", Gzip("GET / HTTP/1.1\n"), 400, "no recording of a Lilyfling game"},
        {"a bomb", bomb, 400, "larger than a game's recording can be"},
        {"over 256 KB", std::string(kMaxProofBytes + 1, 'x'), 413, ""},
        {"empty", "", 400, "not gzip-compressed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto res = Upload(c.body);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status) << res->body;
        EXPECT_NE(res->body.find(c.says), std::string::npos) << res->body;
    }
    ProofRecord proof;
    bool found = true;
    // The plain-text case would have had this id if it had been taken; the store must not hold it.
    ASSERT_TRUE(store_->FindProof(ProofIdOf(text), &proof, &found));
    EXPECT_FALSE(found);
    // The largest proof is taken: near 256 KB of comments that do not
    // compress, in a recording of a game.
    std::string padded = text;
    std::string padding;
    // Puts comment lines just before the first step line, 200 more each pass, each a ProofIdOf of
    // a distinct number, until the gzip comes within 16384 bytes of kMaxProofBytes. The EXPECT_LE
    // below checks that the last pass did not go over.
    for (int i = 0; Gzip(padded).size() < kMaxProofBytes - 16384; ++i) {
        for (int line = 0; line < 200; ++line) padding += "# " + ProofIdOf(std::to_string(i * 200 + line)) + "\n";
        padded = text.substr(0, text.find("step")) + padding + text.substr(text.find("step"));
    }
    const std::string largest = Gzip(padded);
    EXPECT_LE(largest.size(), kMaxProofBytes);
    auto taken = Upload(largest);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->status, 201) << taken->body;
}

TEST_F(ProofServerTest, AProofOfAnotherVersionIsTakenButSaysItCannotBeReplayed)
{
    std::string text = TextOf(Recorded(kLostInRoundOne.recording));
    // (The recorded games were made before recordings named their rules.)
    ASSERT_EQ(text.find("rules "), std::string::npos);
    // Inserts a rules line right after the start line. Sent still expects 201, so the proof is
    // taken even though the form then says it cannot be replayed and the claim is put apart.
    text.insert(text.find("\n", text.find("start ")) + 1, "rules 0.9.7\n");
    const std::string id = Sent(Gzip(text));
    ASSERT_FALSE(id.empty());
    auto form = Form(Claim(kLostInRoundOne, id));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->status, 200);
    EXPECT_NE(form->body.find("played by version 0.9.7 of Lilyfling, and this server plays version"),
              std::string::npos)
        << form->body;
    auto saved = Register(Claim(kLostInRoundOne, id), "Old");
    ASSERT_TRUE(saved);
    EXPECT_NE(saved->body.find("apart from the ranking"), std::string::npos) << saved->body;
    EXPECT_TRUE(Ranked().empty());
}

TEST_F(ProofServerTest, WhereProofsAreRequiredAScoreWithoutOneIsRefused)
{
    // The running server goes first, because Start replaces the store it was built on.
    server_.reset();
    ProofSettings settings = Replaying();
    settings.requireProof = true;
    Start(settings);
    httplib::Result refusals[] = {Form(Claim(999999, 99, 424242, true, "")),
                                  Register(Claim(999999, 99, 424242, true, ""), "X")};
    for (const httplib::Result& res : refusals) {
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 403);
        EXPECT_NE(res->body.find("ranks only scores that the game proves"), std::string::npos) << res->body;
    }
    EXPECT_EQ(Entries(), 0);
    // No Not proved section appears at all, since nothing unproved was stored.
    EXPECT_EQ(Table().find("Not proved"), std::string::npos);
    // A proved one goes on as ever.
    const std::string id = Sent(Recorded(kLostInRoundOne.recording));
    // Registered without waiting for the replay; the name must reach the ranking once the replay
    // ends.
    auto saved = Register(Claim(kLostInRoundOne, id), "Proved");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->status, 200) << saved->body;
    EXPECT_TRUE(RankedWithin("Proved", std::chrono::seconds(30)));
}

TEST_F(ProofServerTest, AnAddressOutOfTriesStillRegistersTheGameItsProofProves)
{
    server_.reset();
    // Two tries per minute for the address.
    Start(Replaying(), 2);
    const std::string id = Sent(Recorded(kLostInRoundOne.recording));
    ASSERT_EQ(Replayed(id).status, ProofStatus::Replayed);
    // Its neighbours behind one address guessed: the address has no try left.
    for (int i = 0; i < 2; ++i) {
        // key2 set to 7 makes the check values wrong; the two refusals use up both tries.
        auto wrong = Form(With(GameFields(1000 + i, 1, 5), "key2", "7"));
        ASSERT_TRUE(wrong);
        EXPECT_EQ(wrong->status, 403);
    }
    // With no try left, a claim without proof is answered 429, and so is a claim whose proof
    // replays to another game; only the game the proof proves passes the form and registers.
    auto unproved = Form(Claim(25, 1, 6, true, ""));
    ASSERT_TRUE(unproved);
    EXPECT_EQ(unproved->status, 429);
    // Another game's claim with the proof is no way round it either.
    auto other = Form(Claim(kThreeRounds, id));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 429);
    auto form = Form(Claim(kLostInRoundOne, id));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->status, 200) << form->body;
    auto saved = Register(Claim(kLostInRoundOne, id), "Proved Anyway");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->status, 200) << saved->body;
    EXPECT_EQ(Ranked(), std::vector<std::string>{"Proved Anyway"});
}

TEST_F(ProofServerTest, QueuedProofsWaitTheirTurnAndOneSenderHasItsShare)
{
    server_.reset();
    Start(Replaying(0));  // nothing replays: the proofs stay queued
    const std::string text = TextOf(Recorded(kLostInRoundOne.recording));
    std::vector<std::string> ids;
    // kProofsPerClient uploads, each made distinct by a trailing comment line so each gets its own
    // id. The next upload is answered 429 with a Retry-After of 5.
    for (int i = 0; i < kProofsPerClient; ++i) ids.push_back(Sent(Gzip(text + "# " + std::to_string(i) + "\n")));
    auto more = Upload(Gzip(text + "# one too many\n"));
    ASSERT_TRUE(more);
    EXPECT_EQ(more->status, 429);
    EXPECT_EQ(more->get_header_value("Retry-After"), "5");
    // The form says the game is being checked, and its registration waits.
    auto form = Form(Claim(kLostInRoundOne, ids[0]));
    ASSERT_TRUE(form);
    EXPECT_NE(form->body.find("Being checked"), std::string::npos) << form->body;
    auto saved = Register(Claim(kLostInRoundOne, ids[0]), "Waiting");
    ASSERT_TRUE(saved);
    EXPECT_NE(saved->body.find("being checked"), std::string::npos) << saved->body;
    EXPECT_TRUE(Ranked().empty());
    const std::string table = Table();
    // The table counts the queued proofs and shows the waiting registration as being checked.
    EXPECT_NE(table.find(std::to_string(kProofsPerClient) + " games are being played again"), std::string::npos);
    EXPECT_NE(table.find("being checked"), std::string::npos) << table;
    // The recording of a game not proved is nobody's to fetch.
    auto hidden = client_->Get(WatchLink(ids[0]).c_str());
    ASSERT_TRUE(hidden);
    EXPECT_EQ(hidden->status, 404);
}

TEST(ProofStore, TheQueueHoldsItsLimitsInAllAndForEachSender)
{
    TestTable table;
    std::unique_ptr<ScoreStore> store = table.Open();
    ASSERT_TRUE(store);
    const auto add = [&](int n, const char* client) {
        // The outcomes below show the 4 as the queue's total limit and the 2 as each sender's
        // limit.
        return store->AddProof(ProofIdOf(std::to_string(n)), "body", client, ProofStatus::Queued, "", 1000 + n, 4, 2);
    };
    EXPECT_EQ(add(1, "a"), ProofAdd::Added);
    // The same id from another sender is Known and takes no new place.
    EXPECT_EQ(add(1, "b"), ProofAdd::Known);
    EXPECT_EQ(add(2, "a"), ProofAdd::Added);
    EXPECT_EQ(add(3, "a"), ProofAdd::ClientFull);
    EXPECT_EQ(add(4, "b"), ProofAdd::Added);
    EXPECT_EQ(add(5, "c"), ProofAdd::Added);
    EXPECT_EQ(add(6, "d"), ProofAdd::QueueFull);
    // A proof that will not be replayed takes no place in the queue.
    EXPECT_EQ(store->AddProof(ProofIdOf("other"), "body", "d", ProofStatus::OtherRules, "why", 2000, 4, 2),
              ProofAdd::Added);
    int64_t queued = 0;
    ASSERT_TRUE(store->QueuedProofs(&queued));
    // Queued are a's two, b's and c's; the OtherRules proof is not counted.
    EXPECT_EQ(queued, 4);
    // Turns: each sender's first before anyone's second.
    std::vector<std::string> order;
    for (;;) {
        ProofRecord proof;
        std::string body;
        bool taken = false;
        ASSERT_TRUE(store->TakeProof(5000, 0, &proof, &body, &taken));
        if (!taken) break;
        EXPECT_EQ(body, "body");
        order.push_back(proof.client);
    }
    // a's second proof comes last, although it was added before b's and c's.
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "a"}));
}

TEST(ProofStore, EveryServerOnOneTableTakesEachProofOnce)
{
    TestTable table;
    // Two stores on one table, as two servers would be.
    std::unique_ptr<ScoreStore> first = table.Open(), second = table.Open();
    ASSERT_TRUE(first && second);
    constexpr int kProofs = 60;
    // 60 proofs spread over 7 senders, with limits high enough that each is Added.
    for (int i = 0; i < kProofs; ++i) {
        ASSERT_EQ(first->AddProof(ProofIdOf(std::to_string(i)), "body", "client " + std::to_string(i % 7),
                                  ProofStatus::Queued, "", 1000 + i, 1000, 1000),
                  ProofAdd::Added);
    }
    std::vector<std::string> taken[2];
    std::thread takers[2];
    for (int t = 0; t < 2; ++t) {
        takers[t] = std::thread([&, t] {
            ScoreStore& store = t == 0 ? *first : *second;
            for (;;) {
                ProofRecord proof;
                std::string body;
                bool got = false;
                if (!store.TakeProof(5000, 0, &proof, &body, &got) || !got) break;
                taken[t].push_back(proof.id);
            }
        });
    }
    for (std::thread& taker : takers) taker.join();
    // 60 distinct ids and 60 takes in all mean that no proof was taken twice and none was missed.
    std::set<std::string> all(taken[0].begin(), taken[0].end());
    all.insert(taken[1].begin(), taken[1].end());
    EXPECT_EQ(all.size(), static_cast<size_t>(kProofs));
    EXPECT_EQ(taken[0].size() + taken[1].size(), static_cast<size_t>(kProofs));
    // A proof its server stopped replaying long ago is taken again.
    ProofRecord proof;
    std::string body;
    bool got = false;
    // Every proof is already taken at this point, yet with these arguments one is handed out
    // again.
    ASSERT_TRUE(first->TakeProof(900000, 6000, &proof, &body, &got));
    EXPECT_TRUE(got);
}

// The sandbox: what a replay may not do, tried by a stand-in checker.
struct SandboxCase {
    // The body passed to the probe program, naming what it tries.
    const char* trial;
    ProofStatus status;
    const char* says;  // in the verdict
};

TEST(ProofSandbox, AReplayHasNoNetworkNoFilesNoDescriptorsAndBoundedTimeAndMemory)
{
    // 1 CPU second, 3 seconds of wall time and 512 MiB of memory for each trial.
    ProofCheckLimits limits;
    limits.cpuSeconds = 1;
    limits.wallSeconds = 3;
    limits.memoryBytes = 512ull << 20;
    // The first two trials run to the end and report what was denied them; the others are refused.
    // The memory case's empty text matches any verdict, so only its status is checked.
    const SandboxCase cases[] = {
        {"socket", ProofStatus::Replayed, "socket 2: Permission denied\nsocket 10: Permission denied\n"
                                          "socket 1: Permission denied"},
        {"descriptors", ProofStatus::Replayed, "descriptors beyond the standard three: 0"},
        {"file", ProofStatus::Refused, "signal 25"},
        {"memory", ProofStatus::Refused, ""},
        {"spin", ProofStatus::Refused, "ran past its budget of 1 CPU seconds"},
        {"sleep", ProofStatus::Refused, "ran past its 3 seconds"},
    };
    for (const SandboxCase& c : cases) {
        SCOPED_TRACE(c.trial);
        const auto start = std::chrono::steady_clock::now();
        const ProofCheckResult result = RunProofCheck(LILY_SANDBOX_PROBE, c.trial, limits);
        EXPECT_EQ(result.status, c.status) << result.verdict;
        EXPECT_NE(result.verdict.find(c.says), std::string::npos) << result.verdict;
        // Each trial must end within the wall limit plus 2 seconds, so a run that hangs fails the
        // test.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(limits.wallSeconds + 2));
    }
}

TEST(ProofBudget, AProofThatWouldRunPastItsBudgetIsRefusedNotWaitedOn)
{
    const std::string header = "lilyfling-recording 1\nseed 1\nscreen 1024 768 24\nsound 0\nonline 0\nstart 0\n";
    std::string steps;
    // 20 step lines of 1000000 steps each, 20000000 steps in all.
    for (int i = 0; i < 20; ++i) steps += "step 1 1000000\n";
    const std::string longGame = Gzip(header + steps + "end 0\n");
    // Its steps say at once that it would take too long...
    ProofCheckLimits limits;
    limits.maxSteps = 1000000;
    auto start = std::chrono::steady_clock::now();
    // The count alone refuses it, before any replay, so the answer must come within 5 seconds.
    ProofCheckResult result = RunProofCheck(LILY_PROOF_CHECKER, longGame, limits);
    EXPECT_EQ(result.status, ProofStatus::Refused);
    EXPECT_NE(result.verdict.find("holds 20000000 steps; at most 1000000 are replayed"), std::string::npos)
        << result.verdict;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // ...and one that gets past that count is stopped at its CPU budget.
    limits.maxSteps = 100000000;
    limits.cpuSeconds = 1;
    start = std::chrono::steady_clock::now();
    result = RunProofCheck(LILY_PROOF_CHECKER, longGame, limits);
    EXPECT_EQ(result.status, ProofStatus::Refused);
    EXPECT_NE(result.verdict.find("ran past its budget of 1 CPU seconds"), std::string::npos) << result.verdict;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
