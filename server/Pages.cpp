/*
 * Builds every HTML page the server sends: the high-score table, the name form, the pages after a
 * registration, and error pages. Each public page function builds a body string and hands it to
 * Page, which wraps it in a full document with the style sheet inline. Page escapes only the
 * title, so each value from a player or the table is escaped with HtmlEscape where the body is
 * built. Row and Standing are shared pieces: Row takes its rank and last cells as ready HTML, and
 * Standing gives the end of a sentence that SavedPage and AlreadySavedPage append.
 */
#include "server/Pages.h"

#include <ctime>

namespace {

// The style sheet copied into every page. The .num, .name and .date rules match the cells Row
// writes, and the .note, .proved and .problem rules style the boxes that TablePage and NamePage
// add.
const char* const kStyle =
    "body{margin:0;background:#e9f3e4;color:#17301f;font:16px/1.45 'Liberation Sans',Arial,sans-serif}"
    "main{max-width:42rem;margin:0 auto;padding:1rem}"
    "h1{font-size:1.6rem;margin:.4rem 0 .8rem;color:#1f5a32}"
    "a{color:#1f5a32}"
    "table{width:100%;border-collapse:collapse;background:#fff}"
    "th,td{padding:.45rem .5rem;text-align:left;border-bottom:1px solid #cfe2c7}"
    "th{background:#1f5a32;color:#fff;font-weight:bold}"
    "tr:nth-child(even) td{background:#f3f9f0}"
    ".num{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}"
    ".name{overflow-wrap:anywhere}"
    ".date{white-space:nowrap}"
    ".big{font-size:2rem;font-weight:bold;color:#1f5a32}"
    ".note{background:#fff6d6;border-left:4px solid #d9a400;padding:.5rem .7rem}"
    ".proved{background:#e1f5dc;border-left:4px solid #2e8b3d;padding:.5rem .7rem}"
    "h2{font-size:1.2rem;margin:1.6rem 0 .5rem;color:#1f5a32}"
    ".problem{background:#fde4e1;border-left:4px solid #c0392b;padding:.5rem .7rem}"
    "label{display:block;margin:.8rem 0 .3rem;font-weight:bold}"
    "input[type=text]{font:inherit;width:100%;max-width:20rem;box-sizing:border-box;padding:.45rem;"
    "border:1px solid #8fb383;border-radius:4px}"
    "button{font:inherit;font-weight:bold;margin-top:.8rem;padding:.55rem 1.2rem;border:0;border-radius:4px;"
    "background:#c0392b;color:#fff}"
    // On a phone the watch link is a sign, so that a name keeps its line.
    "@media (max-width:30rem){main{padding:.5rem}th,td{padding:.35rem .2rem;font-size:.9rem}"
    ".watch span{display:none}.watch::after{content:'\\25B6'}}";

// Wraps a body that is already HTML, so the caller must escape the body. Only the title is escaped
// here, and it gets " - Lilyfling" appended, as in "High scores - Lilyfling".
std::string Page(std::string_view title, const std::string& body)
{
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    page += HtmlEscape(title);
    page += " - Lilyfling</title>\n<style>";
    page += kStyle;
    page += "</style>\n</head>\n<body>\n<main>\n";
    page += body;
    page += "</main>\n</body>\n</html>\n";
    return page;
}

std::string Number(int64_t value)
{
    return std::to_string(value);
}

// Formats seconds since the epoch as a UTC day, so 0 gives 1970-01-01. When gmtime_r fails the
// buffer stays empty and the date cell is left blank.
std::string Date(int64_t seconds)
{
    std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    char text[32] = "";
    if (gmtime_r(&time, &parts)) std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

// A hidden form field that carries a number back to the server unchanged: decimal digits, with a
// leading minus sign for a negative value.
std::string Hidden(const char* name, int64_t value)
{
    return std::string("<input type=\"hidden\" name=\"") + name + "\" value=\"" + HtmlEscape(Number(value)) + "\">\n";
}

// Where a ranked entry stands: "number 3", "below number 1000", or nothing
// when that is not known.
std::string Place(int64_t rank)
{
    // Zero or a negative rank means unknown and gives nothing. A rank past kRankCountCap is only
    // known to be below the cap, because the store's count of better scores stops there.
    if (rank <= 0) return "";
    if (rank > kRankCountCap) return "below number " + Number(kRankCountCap);
    return "number " + Number(rank);
}

const char* const kBackToTable = "<p><a href=\"/\">See the high-score table</a></p>\n";

}  // namespace

// Replaces the five characters that can end text or a quoted attribute value, so the result fits
// in either: Tom & "Jo" becomes Tom &amp; &quot;Jo&quot;. Other bytes, UTF-8 included, pass
// unchanged. The reserve is only a lower bound, since escapes lengthen the text.
std::string HtmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Not escaped here; TablePage escapes the link where it goes into an href.
std::string WatchLink(const std::string& proofId)
{
    return "/proofs/" + proofId + ".rec.gz";
}

namespace {

// One table line. The entry's fields are escaped here, but `rank` and `last` go in as given, so
// callers pass them escaped or built from fixed markup.
std::string Row(const std::string& rank, const ScoreEntry& entry, const std::string& last)
{
    return "<tr><td class=\"num\">" + rank + "</td><td class=\"name\">" + HtmlEscape(entry.name) +
           "</td><td class=\"num\">" + HtmlEscape(Number(entry.score)) + "</td><td class=\"num\">" +
           HtmlEscape(Number(entry.round)) + "</td><td class=\"date\">" + HtmlEscape(Date(entry.created)) +
           "</td><td>" + last + "</td></tr>\n";
}

}  // namespace

std::string TablePage(const std::vector<ScoreEntry>& proved, const std::vector<ScoreEntry>& unproved,
                      int64_t checking)
{
    std::string body = "<h1>Lilyfling high scores</h1>\n";
    if (proved.empty()) {
        body += "<p>No proved scores yet. Finish a game and press the big button on the end screen to put yours "
                "here.</p>\n";
    } else {
        body += "<p>The best " + Number(kTableSize) +
                " games registered here, each proved: the server played its recording again to this score.</p>\n";
        body += "<table>\n<thead><tr><th class=\"num\">Rank</th><th>Name</th><th class=\"num\">Score</th>"
                "<th class=\"num\">Round</th><th>Date</th><th>Game</th></tr></thead>\n<tbody>\n";
        // Equal scores share a rank and the next score takes its position: scores 900, 900, 800
        // get ranks 1, 1, 3. This depends on `proved` arriving sorted by score, highest first,
        // because only neighbours are compared.
        int64_t rank = 0;
        for (size_t i = 0; i < proved.size(); ++i) {
            const ScoreEntry& entry = proved[i];
            if (i == 0 || entry.score != proved[i - 1].score) rank = static_cast<int64_t>(i) + 1;
            const std::string watch =
                "<a class=\"watch\" href=\"" + HtmlEscape(WatchLink(entry.proofId)) + "\"><span>watch</span></a>";
            body += Row(HtmlEscape(Number(rank)), entry, watch);
        }
        body += "</tbody>\n</table>\n";
    }
    // Shown only while some game is being replayed; a count of 1 takes the singular verb.
    if (checking > 0) {
        body += "<p class=\"note\">" + HtmlEscape(Number(checking)) +
                (checking == 1 ? " game is" : " games are") + " being played again to prove their score.</p>\n";
    }
    if (!unproved.empty()) {
        body += "<h2>Not proved</h2>\n<p>These scores came without a recording of their game, or their recording "
                "is still being played again, so they take no place in the ranking.</p>\n";
        body += "<table>\n<thead><tr><th class=\"num\"></th><th>Name</th><th class=\"num\">Score</th>"
                "<th class=\"num\">Round</th><th>Date</th><th></th></tr></thead>\n<tbody>\n";
        // These rows have no rank. A pending entry says so in the last cell; any other entry
        // leaves that cell blank.
        for (const ScoreEntry& entry : unproved)
            body += Row("", entry, entry.proof == ProofState::Pending ? "being checked" : "");
        body += "</tbody>\n</table>\n";
    }
    return Page("High scores", body);
}

std::string NamePage(const Registration& game, const std::string& problem, const std::string& name, ProofNote note,
                     const std::string& detail)
{
    std::string body = "<h1>Register your score</h1>\n";
    body += "<p>Score <span class=\"big\">" + HtmlEscape(Number(game.score)) + "</span> in round <strong>" +
            HtmlEscape(Number(game.round)) + "</strong>.</p>\n";
    if (!game.ranked) {
        body += "<p class=\"note\">The hidden Santa figure was called up in this game, so its score can be kept "
                "here but does not take part in the ranking.</p>\n";
    }
    switch (note) {
    case ProofNote::Proved:
        body += "<p class=\"proved\">Proved: the server played your game again from its recording, and it "
                "reached this very score.</p>\n";
        break;
    case ProofNote::Pending:
        body += "<p class=\"note\">Being checked: the server is playing your game again from its recording. Your "
                "score joins the ranking as soon as the replay reaches it.</p>\n";
        break;
    case ProofNote::NoProof:
        body += "<p class=\"note\">Not proved: the game sent no recording of itself, so this score is kept apart "
                "from the ranking.</p>\n";
        break;
    case ProofNote::OtherRules:
        body += "<p class=\"note\">Not proved: " + HtmlEscape(detail) +
                ". The score is kept apart from the ranking.</p>\n";
        break;
    }
    if (!problem.empty()) body += "<p class=\"problem\">" + HtmlEscape(problem) + "</p>\n";
    // The proof rides in the action's address too, where the server sees it
    // before the form's body comes.
    const std::string action = std::string(kRegistrationPath) + (game.proof.empty() ? "" : "?proof=" + game.proof);
    body += "<form method=\"post\" action=\"" + HtmlEscape(action) + "\">\n";
    body += std::string("<input type=\"hidden\" name=\"game\" value=\"") + HtmlEscape(kGameIdentifier) + "\">\n";
    // The game's numbers and check values go back unchanged, so a second post after a refused name
    // carries the same registration.
    body += Hidden("score", game.score) + Hidden("key1", game.stamp) + Hidden("key2", game.scoreCheck) +
            Hidden("round", game.round) + Hidden("roundkey", game.roundCheck);
    if (!game.proof.empty())
        body += "<input type=\"hidden\" name=\"proof\" value=\"" + HtmlEscape(game.proof) + "\">\n";
    body += "<label for=\"name\">Your name (1 to " + Number(kMaxNameCharacters) + " characters)</label>\n";
    // maxlength repeats the limit named in the label. The name sent before is filled in again,
    // escaped.
    body += "<input type=\"text\" id=\"name\" name=\"name\" maxlength=\"" + Number(kMaxNameCharacters) +
            "\" required autofocus value=\"" + HtmlEscape(name) + "\">\n";
    body += "<br><button type=\"submit\">Put me on the table</button>\n</form>\n";
    body += kBackToTable;
    return Page("Register your score", body);
}

namespace {

// Where a registered entry stands, as a sentence's end.
std::string Standing(const ScoreEntry& entry, int64_t rank, bool already)
{
    // The checks run in order: unranked, pending, unproved, then proved. A proved entry at rank 3
    // gives " number 3 on the table.", or ": number 3." when `already` is set. An unproved entry
    // at rank 2 gives ", apart from the ranking, as it is not proved: number 2 among the scores
    // not proved."
    const std::string place = Place(rank);
    if (!entry.ranked) return ", but not ranked.";
    if (entry.proof == ProofState::Pending)
        return ", being checked: it takes its place in the ranking once its recording replays to it.";
    if (entry.proof == ProofState::Unproved)
        return ", apart from the ranking, as it is not proved" + (place.empty() ? "" : ": " + HtmlEscape(place) +
               " among the scores not proved") + ".";
    if (place.empty()) return already ? "." : " on the table.";
    return already ? ": " + HtmlEscape(place) + "." : " " + HtmlEscape(place) + " on the table.";
}

}  // namespace

std::string SavedPage(const ScoreEntry& entry, int64_t rank)
{
    std::string body = "<h1>Score registered</h1>\n<p>";
    body += "<strong>" + HtmlEscape(entry.name) + "</strong>, " + HtmlEscape(Number(entry.score)) + " points in round " +
            HtmlEscape(Number(entry.round)) + ": ";
    if (!entry.ranked) body += "kept, but not ranked.";
    else if (entry.proof == ProofState::Proved) body += "proved, " + Standing(entry, rank, false).substr(1);
    else body += "kept" + Standing(entry, rank, false);
    body += "</p>\n";
    body += kBackToTable;
    return Page("Score registered", body);
}

std::string AlreadySavedPage(const ScoreEntry& entry, int64_t rank)
{
    // Ends with Standing's text with `already` set. Rank 3 reads "on the table already: number
    // 3."; an unranked entry reads "on the table already, but not ranked."
    std::string body = "<h1>Already registered</h1>\n<p>The score of this game (" + HtmlEscape(Number(entry.score)) +
                       " points in round " + HtmlEscape(Number(entry.round)) + ") is on the table already" +
                       Standing(entry, rank, true) + "</p>\n";
    body += kBackToTable;
    return Page("Already registered", body);
}

std::string ErrorPage(const std::string& title, const std::string& message)
{
    // Both title and message are escaped, so callers may pass any text.
    std::string body = "<h1>" + HtmlEscape(title) + "</h1>\n<p>" + HtmlEscape(message) + "</p>\n";
    body += kBackToTable;
    return Page(title, body);
}
