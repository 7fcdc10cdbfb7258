// The score server's pages over HTTP on loopback, against the table that
// TestTable picks (SQLite here, PostgreSQL under with_postgres.sh).
#include "server/Registration.h"
#include "server/ScoreServer.h"
#include "tests/server/RunningServer.h"
#include "tests/server/TestTable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <future>

namespace {

// Content type of every form post sent by these tests.
constexpr const char* kForm = "application/x-www-form-urlencoded";

// Each test gets the store that TestTable opens, a server running on it and a client on its
// loopback port. Members are destroyed in reverse order, so the client and server go before the
// store they use. The tests expect the table to start empty.
class ScoreServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store_ = table_.Open();
        ASSERT_TRUE(store_) << "cannot open " << table_.Where();
        server_ = std::make_unique<RunningServer>(*store_);
        ASSERT_TRUE(server_->Started());
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
        // Bounds how long a stalled answer can hold up a test.
        client_->set_read_timeout(15, 0);
    }

    httplib::Result Get(const std::string& target) { return client_->Get(target.c_str()); }

    // Posts the fields as a form body to the registration path, the way the form page sends them.
    httplib::Result Register(const FieldList& fields)
    {
        return client_->Post(kRegistrationPath, FormBody(fields), kForm);
    }

    // Appends the player's name after the game fields, so a repeated name field from the caller
    // stays in the list.
    httplib::Result Register(FieldList fields, const std::string& name)
    {
        fields.emplace_back("name", name);
        return Register(fields);
    }

    // GET target carrying the same fields in the query. GET shows the form, and only the POST
    // stores.
    static std::string Address(const FieldList& fields)
    {
        return std::string(kRegistrationPath) + "?" + FormBody(fields);
    }

    // -1 when counting fails, so any comparison with an expected count fails too.
    int64_t Entries()
    {
        int64_t count = -1;
        EXPECT_TRUE(store_->CountAll(&count));
        return count;
    }

    // An empty string when there is no answer, so later finds in it fail instead of reading a
    // missing body.
    std::string Table()
    {
        auto res = Get("/");
        EXPECT_TRUE(res && res->status == 200);
        return res ? res->body : "";
    }

    TestTable table_;
    std::unique_ptr<ScoreStore> store_;
    std::unique_ptr<RunningServer> server_;
    std::unique_ptr<httplib::Client> client_;
};

// Replaces the value of every field with that name, and leaves the list as it is when none has it.
FieldList With(FieldList fields, const std::string& name, const std::string& value)
{
    for (auto& field : fields) {
        if (field.first == name) field.second = value;
    }
    return fields;
}

// Removes all fields with that name.
FieldList Without(FieldList fields, const std::string& name)
{
    std::erase_if(fields, [&](const auto& field) { return field.first == name; });
    return fields;
}

// Appends even when the name is already present, to make repeated fields.
FieldList Plus(FieldList fields, const std::string& name, const std::string& value)
{
    fields.emplace_back(name, value);
    return fields;
}

// A changed address, the status it must get and a piece of text the refusal page must contain.
struct BadAddress {
    const char* label;
    FieldList fields;
    int status;
    const char* says;
};

// The good address is score 1250, round 3, stamp 4711. In it key1 carries the stamp, key2 the
// score's check and roundkey the round's check. A wrong check uses (check + 1) % 1000000, so it
// stays in 0..999999 and passes the range test to reach the 403 comparison; 999999 becomes 0.
// Malformed or out-of-range fields get 400, while well-formed fields whose checks do not match get
// 403.
std::vector<BadAddress> BadAddresses()
{
    const FieldList good = GameFields(1250, 3, 4711);
    const int check = ScoreCheck(1250, 4711, TestKey());
    const int roundCheck = ScoreCheck(3, 4711, TestKey());
    ScoreKey otherKey;
    ParseScoreKey("6c696c79666c696e672d6465762d6b31", &otherKey);
    return {
        {"no game", Without(good, "game"), 400, "names no game"},
        {"another game", With(good, "game", "froggy"), 400, "another game"},
        {"game twice", Plus(good, "game", "lilyheave"), 400, "more than once"},
        {"no score", Without(good, "score"), 400, "no score value"},
        {"no key1", Without(good, "key1"), 400, "no key1 value"},
        {"no key2", Without(good, "key2"), 400, "no key2 value"},
        {"no round", Without(good, "round"), 400, "no round value"},
        {"no roundkey", Without(good, "roundkey"), 400, "no roundkey value"},
        {"score twice", Plus(good, "score", "1250"), 400, "more than once"},
        {"empty score", With(good, "score", ""), 400, "not a whole number"},
        {"letters", With(good, "score", "12x"), 400, "not a whole number"},
        {"negative score", With(good, "score", "-25"), 400, "not a whole number"},
        {"plus sign", With(good, "score", "+1250"), 400, "not a whole number"},
        {"fraction", With(good, "round", "1.5"), 400, "not a whole number"},
        {"exponent", With(good, "round", "1e3"), 400, "not a whole number"},
        {"blank inside", With(good, "key1", "47 11"), 400, "not a whole number"},
        {"hex", With(good, "key1", "0x10"), 400, "not a whole number"},
        {"check of -2", With(good, "key2", "-2"), 400, "not a whole number"},
        {"ten digits", With(good, "score", "1000000000"), 400, "out of range"},
        {"forty digits", With(good, "score", std::string(40, '9')), 400, "out of range"},
        {"stamp 0", With(good, "key1", "0"), 400, "out of range"},
        {"stamp of seven digits", With(good, "key1", "1000000"), 400, "out of range"},
        {"round 0", With(good, "round", "0"), 400, "out of range"},
        {"check of seven digits", With(good, "key2", "1000000"), 400, "out of range"},
        {"round check of seven digits", With(good, "roundkey", "1000000"), 400, "out of range"},
        {"wrong score check", With(good, "key2", std::to_string((check + 1) % 1000000)), 403, "do not belong"},
        {"wrong round check", With(good, "roundkey", std::to_string((roundCheck + 1) % 1000000)), 403,
         "do not belong"},
        {"checks swapped", With(With(good, "key2", std::to_string(roundCheck)), "roundkey", std::to_string(check)),
         403, "do not belong"},
        {"score changed", With(good, "score", "1275"), 403, "do not belong"},
        {"round changed", With(good, "round", "4"), 403, "do not belong"},
        {"stamp changed", With(good, "key1", "4712"), 403, "do not belong"},
        {"checks made with another key", GameFields(1250, 3, 4711, otherKey), 403, "do not belong"},
        {"only the score check unchecked", With(good, "key2", "-1"), 403, "do not belong"},
        {"only the round check unchecked", With(good, "roundkey", "-1"), 403, "do not belong"},
    };
}

// Each bad address is tried as the GET that shows the form and as the POST that registers. Both
// must be refused with the same status and reason, and after all of them nothing is stored.
TEST_F(ScoreServerTest, EveryBadAddressIsRefusedWithAPageAndStoresNothing)
{
    for (const BadAddress& bad : BadAddresses()) {
        SCOPED_TRACE(bad.label);
        auto shown = Get(Address(bad.fields));
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->status, bad.status);
        EXPECT_NE(shown->body.find(bad.says), std::string::npos) << shown->body;
        EXPECT_EQ(shown->get_header_value("Content-Type"), "text/html; charset=utf-8");
        // The form's post is checked the same way, whatever the page showed.
        auto posted = Register(bad.fields, "Mallory");
        ASSERT_TRUE(posted);
        EXPECT_EQ(posted->status, bad.status);
        EXPECT_NE(posted->body.find(bad.says), std::string::npos) << posted->body;
    }
    EXPECT_EQ(Entries(), 0);
}

// The page repeats every game field with its value, so posting the form sends the game back
// unchanged. The name input is limited to 20 characters.
TEST_F(ScoreServerTest, TheGamesAddressShowsTheScoreAndAFormThatCarriesItsFields)
{
    auto res = Get(Address(GameFields(1250, 3, 4711)));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    const std::string& page = res->body;
    EXPECT_NE(page.find("<span class=\"big\">1250</span> in round <strong>3</strong>"), std::string::npos) << page;
    EXPECT_NE(page.find("<form method=\"post\" action=\"/pages/scores/setscore.cfm\">"), std::string::npos);
    for (const auto& [name, value] : GameFields(1250, 3, 4711)) {
        EXPECT_NE(page.find("name=\"" + name + "\" value=\"" + value + "\""), std::string::npos) << name;
    }
    EXPECT_NE(page.find("name=\"name\" maxlength=\"20\""), std::string::npos);
    EXPECT_EQ(page.find("does not take part in the ranking"), std::string::npos);
    EXPECT_EQ(Entries(), 0);  // showing the form stores nothing
}

// The second post is the same game under another name. It is reported as already there, and the
// table keeps the first name. Score 100 in round 1 with the same stamp 4711 is stored apart, so a
// game is told apart by more than its stamp.
TEST_F(ScoreServerTest, AGameIsStoredOnceWhateverTheNameOfTheSecondPost)
{
    auto first = Register(GameFields(1250, 3, 4711), "Ann");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    // Without a proof it is kept apart from the ranking, in a place of its own.
    EXPECT_NE(first->body.find("<strong>Ann</strong>, 1250 points in round 3: kept, apart from the ranking, as it is "
                               "not proved: number 1 among the scores not proved."),
              std::string::npos)
        << first->body;
    auto again = Register(GameFields(1250, 3, 4711), "Bob");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200);
    EXPECT_NE(again->body.find("on the table already"), std::string::npos) << again->body;
    EXPECT_EQ(Entries(), 1);
    std::string table = Table();
    EXPECT_NE(table.find(">Ann<"), std::string::npos);
    EXPECT_EQ(table.find(">Bob<"), std::string::npos);
    // Another game with the same stamp is another entry.
    auto other = Register(GameFields(100, 1, 4711), "Cid");
    ASSERT_TRUE(other);
    EXPECT_NE(other->body.find("number 2 among the scores not proved"), std::string::npos) << other->body;
    EXPECT_EQ(Entries(), 2);
}

// The unchecked game is stored but never listed. The later checked game is number 1 among the
// scores not proved, so the unchecked entry takes no place there either.
TEST_F(ScoreServerTest, AnUncheckedGameIsShownAndKeptButNeverRanked)
{
    auto shown = Get(Address(UncheckedGameFields(99900, 40, 77)));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->status, 200);
    EXPECT_NE(shown->body.find("does not take part in the ranking"), std::string::npos);
    EXPECT_NE(shown->body.find("name=\"key2\" value=\"-1\""), std::string::npos);
    auto kept = Register(UncheckedGameFields(99900, 40, 77), "Santa");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->status, 200);
    EXPECT_NE(kept->body.find("kept, but not ranked"), std::string::npos) << kept->body;
    EXPECT_EQ(Entries(), 1);
    EXPECT_EQ(Table().find("Santa"), std::string::npos);

    auto ranked = Register(GameFields(25, 1, 78), "Elf");
    ASSERT_TRUE(ranked);
    EXPECT_NE(ranked->body.find("number 1 among the scores not proved"), std::string::npos) << ranked->body;
    std::string table = Table();
    EXPECT_NE(table.find(">Elf<"), std::string::npos);
    EXPECT_EQ(table.find("Santa"), std::string::npos);
}

// An unchecked game and a checked one with the same score, round and stamp are two entries. The
// checked one is not refused as a duplicate of the other, and repeating the unchecked one is still
// caught.
TEST_F(ScoreServerTest, AnUnrankedRowNeverKeepsTheRankedGameOut)
{
    auto unranked = Register(UncheckedGameFields(3300, 4, 601), "Santa");
    ASSERT_TRUE(unranked);
    EXPECT_NE(unranked->body.find("kept, but not ranked"), std::string::npos) << unranked->body;
    auto ranked = Register(GameFields(3300, 4, 601), "Real");
    ASSERT_TRUE(ranked);
    EXPECT_NE(ranked->body.find("number 1 among the scores not proved"), std::string::npos) << ranked->body;
    EXPECT_EQ(Entries(), 2);
    EXPECT_NE(Table().find(">Real<"), std::string::npos);
    // Each is stored once all the same.
    auto again = Register(UncheckedGameFields(3300, 4, 601), "Santa again");
    ASSERT_TRUE(again);
    EXPECT_NE(again->body.find("on the table already, but not ranked."), std::string::npos) << again->body;
    EXPECT_EQ(Entries(), 2);
}

// 4000 is below the 5000 registered first, so the stored game is number 2. Its address gives a
// notice instead of a form, so it cannot be posted again from that page.
TEST_F(ScoreServerTest, TheAddressOfAStoredGameSaysSoAtOnceWithItsPlace)
{
    ASSERT_TRUE(Register(GameFields(5000, 6, 901), "First"));
    ASSERT_TRUE(Register(GameFields(4000, 5, 902), "Second"));
    auto page = Get(Address(GameFields(4000, 5, 902)));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("<h1>Already registered</h1>"), std::string::npos) << page->body;
    EXPECT_NE(page->body.find("(4000 points in round 5) is on the table already, apart from the ranking, as it is "
                              "not proved: number 2 among the scores not proved."),
              std::string::npos)
        << page->body;
    EXPECT_EQ(page->body.find("<form"), std::string::npos);
    // The unranked game of the same stamp and score is another game.
    auto unranked = Get(Address(UncheckedGameFields(4000, 5, 902)));
    ASSERT_TRUE(unranked);
    EXPECT_NE(unranked->body.find("<form"), std::string::npos) << unranked->body;
}

// Rebuilds the scores table in a layout without proof columns, with UNIQUE (stamp, score), and
// clears the schema marker: a PostgreSQL table or SQLite's user_version. Reopening through
// TestTable must then make the table over and keep both rows.
TEST_F(ScoreServerTest, ATableMadeByTheEarlierServerIsMadeOverWithItsRows)
{
    OtherConnection earlier(table_.Where());
    ASSERT_TRUE(earlier.Run(table_.IsPostgres()
                                ? "DROP TABLE scores; DROP TABLE lilyfling_schema;"
                                  " CREATE TABLE scores (id BIGSERIAL PRIMARY KEY,"
                                  " stamp INTEGER NOT NULL, score INTEGER NOT NULL, round INTEGER NOT NULL,"
                                  " name TEXT NOT NULL, ranked BOOLEAN NOT NULL, created BIGINT NOT NULL,"
                                  " UNIQUE (stamp, score));"
                                  "INSERT INTO scores (stamp, score, round, name, ranked, created)"
                                  " VALUES (601, 3300, 4, 'Santa', false, 0), (602, 100, 1, 'Old', true, 0)"
                                : "DROP TABLE scores; PRAGMA user_version = 0;"
                                  " CREATE TABLE scores (id INTEGER PRIMARY KEY,"
                                  " stamp INTEGER NOT NULL, score INTEGER NOT NULL, round INTEGER NOT NULL,"
                                  " name TEXT NOT NULL, ranked INTEGER NOT NULL, created INTEGER NOT NULL,"
                                  " UNIQUE (stamp, score));"
                                  "INSERT INTO scores (stamp, score, round, name, ranked, created)"
                                  " VALUES (601, 3300, 4, 'Santa', 0, 0), (602, 100, 1, 'Old', 1, 0)"))
        << earlier.Error();
    std::unique_ptr<ScoreStore> store = table_.Open();
    ASSERT_TRUE(store);
    ScoreEntry entry;
    entry.name = "Real";
    entry.score = 3300;
    entry.round = 4;
    entry.stamp = 601;
    // Santa's old row has stamp 601 and score 3300. The old UNIQUE (stamp, score) would clash with
    // Real, so Added shows the remade table no longer keys on those two alone. The second Add is a
    // duplicate of Real itself.
    EXPECT_EQ(store->Add(&entry), StoreResult::Added);
    EXPECT_EQ(store->Add(&entry), StoreResult::Duplicate);
    int64_t count = 0;
    ASSERT_TRUE(store->CountAll(&count));
    EXPECT_EQ(count, 3);
    // Scores kept before proofs existed are not proved.
    std::vector<ScoreEntry> best;
    // With true nothing comes back, since no row is proved. With false come the two ranked rows,
    // higher score first, and Santa's unranked row is left out.
    ASSERT_TRUE(store->Top(10, true, &best));
    EXPECT_TRUE(best.empty());
    ASSERT_TRUE(store->Top(10, false, &best));
    ASSERT_EQ(best.size(), 2u);
    EXPECT_EQ(best[0].name, "Real");
    EXPECT_EQ(best[1].name, "Old");
}

std::string Repeat(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// A name as posted, whether it must be taken, and the text it must be stored as after trimming.
struct NameCase {
    const char* label;
    std::string sent;
    bool taken;
    std::string stored;
};

// Length is counted in characters, not bytes: 20 two-byte letters (40 bytes) are taken and 21 are
// refused. Names made only of blank, invisible or combining characters are refused, and blanks
// around a name are trimmed.
TEST_F(ScoreServerTest, NamesOfOneToTwentyPrintableCharactersAreTakenAndOthersRefused)
{
    const NameCase cases[] = {
        {"empty", "", false, ""},
        {"blanks only", "   ", false, ""},
        {"21 letters", std::string(21, 'a'), false, ""},
        {"21 two-byte letters", Repeat("\xc3\xa9", 21), false, ""},
        {"a control character", "Ann\x01", false, ""},
        {"a tab", "Ann\tLee", false, ""},
        {"a line feed", "Ann\nLee", false, ""},
        {"NUL", std::string("Ann\0Lee", 7), false, ""},
        {"DEL", "Ann\x7f", false, ""},
        {"a C1 control", "Ann\xc2\x85", false, ""},
        {"a stray byte", "Ann\xff", false, ""},
        {"a cut sequence", "Ann\xc3", false, ""},
        {"an overlong slash", "Ann\xc0\xaf", false, ""},
        {"a surrogate", "Ann\xed\xa0\x80", false, ""},
        {"a right-to-left override", "Ann\xe2\x80\xae", false, ""},
        {"a zero-width space", "Ann\xe2\x80\x8b", false, ""},
        {"the Arabic letter mark", "Ann\xd8\x9c", false, ""},
        {"no-break spaces only", "\xc2\xa0\xc2\xa0", false, ""},
        {"a Hangul filler only", "\xe3\x85\xa4", false, ""},
        {"blank Braille cells only", "\xe2\xa0\x80\xe2\xa0\x80", false, ""},
        {"combining marks only", "\xcc\x81\xcc\x82", false, ""},
        {"wide and thin spaces only", " \xe3\x80\x80\xe2\x80\x8a ", false, ""},
        {"a soft hyphen only", "\xc2\xad", false, ""},
        {"a mark on a letter", "Ann\xcc\x81", true, "Ann\xcc\x81"},
        {"a no-break space between letters", "Ann\xc2\xa0Lee", true, "Ann\xc2\xa0Lee"},
        {"one letter", "A", true, "A"},
        {"20 letters", std::string(20, 'z'), true, std::string(20, 'z')},
        {"20 two-byte letters", Repeat("\xc3\xa9", 20), true, Repeat("\xc3\xa9", 20)},
        {"blanks around", "  Ann Lee  ", true, "Ann Lee"},
        {"four-byte letters", "Frog \xf0\x9f\x90\xb8", true, "Frog \xf0\x9f\x90\xb8"},
        {"signs", "<O'Neil & \"Co\">", true, "<O'Neil & \"Co\">"},
    };
    // Every case registers a new stamp (101, 102, ...), so a taken name never meets an earlier
    // game as a duplicate. stored counts the entries expected so far.
    int stamp = 100;
    int64_t stored = 0;
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.label);
        auto res = Register(GameFields(25, 1, ++stamp), c.sent);
        ASSERT_TRUE(res);
        if (!c.taken) {
            EXPECT_EQ(res->status, 400);
            // The form comes back with the game's fields and a reason.
            EXPECT_NE(res->body.find("class=\"problem\""), std::string::npos) << res->body;
            // The refused form is filled again with the game's own stamp, so the player can
            // correct just the name.
            EXPECT_NE(res->body.find("name=\"key1\" value=\"" + std::to_string(stamp) + "\""), std::string::npos);
        } else {
            EXPECT_EQ(res->status, 200) << res->body;
            ++stored;
            std::vector<ScoreEntry> best;
            ASSERT_TRUE(store_->Top(100, false, &best));
            bool found = false;
            // Matches on stamp and the trimmed name, since the list holds every earlier case too.
            for (const ScoreEntry& entry : best) found = found || (entry.stamp == stamp && entry.name == c.stored);
            EXPECT_TRUE(found) << "not stored as " << c.stored;
        }
        EXPECT_EQ(Entries(), stored);
    }
}

// A post without a name and one with two names are both refused with 400, and neither stores
// anything.
TEST_F(ScoreServerTest, MissingOrRepeatedNamesAreRefused)
{
    auto missing = Register(GameFields(25, 1, 5));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 400);
    EXPECT_NE(missing->body.find("Please enter a name."), std::string::npos);
    auto twice = Register(Plus(Plus(GameFields(25, 1, 5), "name", "Ann"), "name", "Bob"));
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->status, 400);
    EXPECT_EQ(Entries(), 0);
}

// Markup in a name must come out as text in the table, in a refilled field and on the confirmation
// page. The policy header then keeps pages from running script or loading anything from elsewhere.
TEST_F(ScoreServerTest, EveryValueShownIsEscaped)
{
    const std::string evil = "<script>x()</script>";
    ASSERT_TRUE(Register(GameFields(500, 2, 31), evil));
    std::string table = Table();
    EXPECT_EQ(table.find("<script"), std::string::npos);
    EXPECT_NE(table.find("&lt;script&gt;x()&lt;/script&gt;"), std::string::npos) << table;

    // A refused name is shown again in the field, escaped.
    const std::string breakout = "\"><script>alert(1)</script>";
    auto again = Register(GameFields(500, 2, 32), breakout);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 400);
    EXPECT_EQ(again->body.find("<script"), std::string::npos);
    EXPECT_NE(again->body.find("value=\"&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\""), std::string::npos)
        << again->body;

    auto saved = Register(GameFields(500, 2, 33), "a&b'c\"d");
    ASSERT_TRUE(saved);
    EXPECT_NE(saved->body.find("<strong>a&amp;b&#39;c&quot;d</strong>"), std::string::npos) << saved->body;
    // No page runs script or loads anything from elsewhere.
    EXPECT_NE(saved->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
}

TEST_F(ScoreServerTest, TheTableShowsTheBestHundredRankedByScoreWithSharedRanksAndTheDate)
{
    // 105 games, 5 of them tied at the top; each score of the rest once.
    // 105 proved games, and one not proved above them all, which takes no place.
    const std::string proof(64, 'a');
    // Entries go straight into the store. Scores run from 25 to 2500 in steps of 25, the round is
    // 1 + i / 10 (P99 is in round 10) and the stamps are 1000..1099.
    for (int i = 0; i < 100; ++i) {
        ScoreEntry entry{0, "P" + std::to_string(i), 25 * (i + 1), 1 + i / 10, 1000 + i, true, 1700000000 + i,
                         ProofState::Proved, proof};
        ASSERT_EQ(store_->Add(&entry), StoreResult::Added);
    }
    // Five ties at 9000. Their created times fall with i, so Top4 is the earliest and comes first.
    for (int i = 0; i < 5; ++i) {
        ScoreEntry entry{0, "Top" + std::to_string(i), 9000, 9, 2000 + i, true, 1800000000 - i,
                         ProofState::Proved, proof};
        ASSERT_EQ(store_->Add(&entry), StoreResult::Added);
    }
    // Not proved and above every proved score, yet it must not push any proved row off the
    // ranking.
    ScoreEntry unproved{0, "Forger", 999999, 99, 3000, true, 1800000000, ProofState::Unproved, ""};
    ASSERT_EQ(store_->Add(&unproved), StoreResult::Added);
    std::string table = Table();
    // Equal scores share rank 1, the earlier registration first.
    size_t top4 = table.find(">Top4<"), top0 = table.find(">Top0<");
    ASSERT_NE(top4, std::string::npos);
    EXPECT_LT(top4, top0);
    EXPECT_NE(table.find("<tr><td class=\"num\">1</td><td class=\"name\">Top0</td><td class=\"num\">9000</td>"
                         "<td class=\"num\">9</td><td class=\"date\">2027-01-15</td><td><a class=\"watch\" href=\"/proofs/" +
                         proof + ".rec.gz\"><span>watch</span></a></td></tr>"),
              std::string::npos)
        << table;
    // Then P99 (2500 points) is sixth, and the hundredth row is P5.
    EXPECT_NE(table.find("<td class=\"num\">6</td><td class=\"name\">P99</td><td class=\"num\">2500</td>"
                         "<td class=\"num\">10</td><td class=\"date\">2023-11-14</td>"),
              std::string::npos);
    // The five tied rows take rank 1, then P99 is 6th. Ranks 6..100 are the 95 rows from P99 down
    // to P5, so P4 (100 points) is the first left out.
    EXPECT_NE(table.find("<td class=\"num\">100</td><td class=\"name\">P5</td>"), std::string::npos);
    EXPECT_EQ(table.find(">P4<"), std::string::npos);
    size_t rows = 0;
    // Rows are counted only above the Not proved heading, so Forger's row is not among the 100.
    const std::string ranking = table.substr(0, table.find("<h2>Not proved</h2>"));
    for (size_t at = ranking.find("<tr><td"); at != std::string::npos; at = ranking.find("<tr><td", at + 1)) ++rows;
    EXPECT_EQ(rows, 100u);
    // The score not proved is shown apart, without a place.
    ASSERT_NE(table.find("<h2>Not proved</h2>"), std::string::npos);
    EXPECT_NE(table.find("<tr><td class=\"num\"></td><td class=\"name\">Forger</td><td class=\"num\">999999</td>",
                         table.find("<h2>Not proved</h2>")),
              std::string::npos)
        << table;
}

// With no entries, the page shows a hint instead of a ranking, and no Not proved part.
TEST_F(ScoreServerTest, AnEmptyTableSaysHowToGetOnIt)
{
    std::string table = Table();
    EXPECT_NE(table.find("No proved scores yet"), std::string::npos);
    EXPECT_EQ(table.find("Not proved"), std::string::npos);
    EXPECT_NE(table.find("<meta name=\"viewport\""), std::string::npos);
}

// Raw requests go through RawExchange so that headers and lengths the client library would not
// send can be tried. The too-large body repeats 'a' kMaxBodyBytes times in the name alone, so it
// is surely over the limit.
TEST_F(ScoreServerTest, LongRequestLinesAndLargeBodiesAreRefusedWithTheirStatus)
{
    int port = server_->Port();
    std::string host = "127.0.0.1:" + std::to_string(port);
    std::string body = FormBody(GameFields(25, 1, 9)) + "&name=" + std::string(kMaxBodyBytes, 'a');
    struct {
        const char* label;
        std::string request;
        const char* status;
    } cases[] = {
        {"request line of 9000 bytes", "GET /?" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 431 "},
        {"request line of 2 MB", "GET /?" + std::string(2 << 20, 'a') + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 414 "},
        {"declared body over the limit",
         std::string("POST ") + kRegistrationPath + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n" +
             "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(body.size()) +
             "\r\n\r\n" + body,
         "HTTP/1.1 413 "},
        {"declared body of a terabyte",
         std::string("POST ") + kRegistrationPath + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n" +
             "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 1000000000000\r\n\r\nname=",
         "HTTP/1.1 413 "},
        {"chunked body over the limit",
         std::string("POST ") + kRegistrationPath + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n" +
             "Content-Type: application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked\r\n\r\n" +
             [&] { char size[16]; std::snprintf(size, sizeof size, "%zx", body.size()); return std::string(size); }() +
             "\r\n" + body + "\r\n0\r\n\r\n",
         "HTTP/1.1 413 "},
        {"chunked body to another page", "PUT / HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n100000\r\n",
         "HTTP/1.1 405 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string answer = RawExchange(port, c.request);
        EXPECT_TRUE(answer.starts_with(c.status)) << answer.substr(0, 200);
        // A request line too long to hold is answered by the HTTP library with a page of its own.
        if (!answer.starts_with("HTTP/1.1 414 ")) {
            EXPECT_NE(answer.find("<h1>"), std::string::npos);
        }
    }
    // None of the refused requests stored anything.
    EXPECT_EQ(Entries(), 0);
    // Just under the limits everything is fine.
    std::string name = std::string(20, 'n');
    // 11 is the length of "&name=" (6) plus "&pad=" (5). The pad therefore brings the whole body
    // to exactly kMaxBodyBytes, and the extra field does not stop the registration.
    std::string fits = FormBody(GameFields(25, 1, 9)) + "&name=" + name + "&pad=" +
                       std::string(kMaxBodyBytes - FormBody(GameFields(25, 1, 9)).size() - 11 - name.size(), 'p');
    ASSERT_EQ(fits.size(), kMaxBodyBytes);
    auto res = client_->Post(kRegistrationPath, fits, kForm);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
    auto chunked = RawExchange(port, std::string("POST ") + kRegistrationPath +
                                         " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                         [&] {
                                             std::string small = FormBody(GameFields(50, 1, 10)) + "&name=Chunk";
                                             char size[16];
                                             std::snprintf(size, sizeof size, "%zx", small.size());
                                             return std::string(size) + "\r\n" + small + "\r\n0\r\n\r\n";
                                         }());
    EXPECT_TRUE(chunked.starts_with("HTTP/1.1 200 ")) << chunked.substr(0, 200);
    // The padded post (stamp 9) and the chunked one (stamp 10).
    EXPECT_EQ(Entries(), 2);
    // An 8000-character query is still served, while the 9000-byte line above gets 431.
    auto longest = Get("/?" + std::string(8000, 'a'));
    ASSERT_TRUE(longest);
    EXPECT_EQ(longest->status, 200);
}

// A path that differs from the registration path by one character is not found. Wrong methods get
// 405 with an Allow header, and HEAD on the table is served.
TEST_F(ScoreServerTest, OtherPagesAndMethodsGetTheirStatus)
{
    auto missing = Get("/pages/scores/setscoreXcfm?game=lilyheave");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_NE(missing->body.find("Page not found"), std::string::npos);
    auto postTable = client_->Post("/", "x=1", kForm);
    ASSERT_TRUE(postTable);
    EXPECT_EQ(postTable->status, 405);
    EXPECT_EQ(postTable->get_header_value("Allow"), "GET, HEAD");
    auto deleted = client_->Delete(kRegistrationPath);
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->status, 405);
    auto head = client_->Head("/");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
}

// The held write is given the poster's stamp 42 and score 400. The registration must then wait for
// it, while reads are served at once.
TEST_F(ScoreServerTest, PagesAreServedWhileARegistrationWrites)
{
    ASSERT_TRUE(Register(GameFields(300, 2, 41), "Before"));
    OtherConnection writer(table_.Where());
    ASSERT_TRUE(writer.HoldWrite(42, 400)) << writer.Error();

    // A registration now has to wait for the write in progress...
    std::promise<int> done;
    std::future<int> registered = done.get_future();
    // The poster uses its own client and reports through a promise, so the main thread can wait
    // for it with a timeout while the fixture's client makes other requests.
    std::thread poster([&] {
        httplib::Client other("127.0.0.1", server_->Port());
        other.set_read_timeout(30, 0);
        auto res = other.Post(kRegistrationPath, FormBody(Plus(GameFields(400, 2, 42), "name", "During")), kForm);
        done.set_value(res ? res->status : -1);
    });
    // ...while the table and the form still answer at once.
    auto start = std::chrono::steady_clock::now();
    auto table = Get("/");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->status, 200);
    EXPECT_NE(table->body.find(">Before<"), std::string::npos);
    auto form = Get(Address(GameFields(500, 2, 43)));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->status, 200);
    // The table and the form both answered within 3 seconds, and the registration is still pending
    // after a further 200 ms.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(registered.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);

    ASSERT_TRUE(writer.Release()) << writer.Error();
    ASSERT_EQ(registered.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(registered.get(), 200);
    poster.join();
    // "Before" and "During"; the held write leaves no row of its own.
    EXPECT_EQ(Entries(), 2);
}

// A table that cannot be reached: every operation fails.
class UnreachableStore final : public ScoreStore {
public:
    StoreResult Add(ScoreEntry*) override { return StoreResult::Failed; }
    bool Find(int32_t, int32_t, bool, ScoreEntry*, bool*) override { return false; }
    bool Top(int, bool, std::vector<ScoreEntry>*) override { return false; }
    bool CountBetter(int32_t, bool, int64_t*) override { return false; }
    bool CountAll(int64_t*) override { return false; }
    ProofAdd AddProof(const std::string&, const std::string&, const std::string&, ProofStatus, const std::string&,
                      int64_t, int, int) override
    {
        return ProofAdd::Failed;
    }
    bool FindProof(const std::string&, ProofRecord*, bool*) override { return false; }
    bool ProofBody(const std::string&, std::string*, bool*) override { return false; }
    bool TakeProof(int64_t, int64_t, ProofRecord*, std::string*, bool*) override { return false; }
    bool FinishProof(const std::string&, ProofStatus, const std::string&) override { return false; }
    ProofBind BindProof(const std::string&, int32_t, int32_t) override { return ProofBind::Failed; }
    bool EntriesOfProof(const std::string&, std::vector<ScoreEntry>*) override { return false; }
    bool SetEntryProof(int64_t, ProofState) override { return false; }
    bool RemoveEntry(int64_t, bool*) override { return false; }
    bool QueuedProofs(int64_t*) override { return false; }
};

// The table page and the post answer 503, while the form page still answers 200 without touching
// the store.
TEST(ScoreServerWithoutTable, AnswersThatTheTableIsNotAvailable)
{
    UnreachableStore store;
    RunningServer server(store);
    ASSERT_TRUE(server.Started());
    httplib::Client client("127.0.0.1", server.Port());
    auto table = client.Get("/");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->status, 503);
    EXPECT_NE(table->body.find("not available"), std::string::npos);
    auto form = client.Get((std::string(kRegistrationPath) + "?" + FormBody(GameFields(25, 1, 3))).c_str());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->status, 200);  // showing the form needs no table
    auto post = client.Post(kRegistrationPath, FormBody(Plus(GameFields(25, 1, 3), "name", "Ann")), kForm);
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 503);
    EXPECT_NE(post->body.find("could not be stored"), std::string::npos);
}

}  // namespace
