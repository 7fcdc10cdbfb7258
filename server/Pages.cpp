#include "server/Pages.h"

#include <ctime>

namespace {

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
    ".problem{background:#fde4e1;border-left:4px solid #c0392b;padding:.5rem .7rem}"
    "label{display:block;margin:.8rem 0 .3rem;font-weight:bold}"
    "input[type=text]{font:inherit;width:100%;max-width:20rem;box-sizing:border-box;padding:.45rem;"
    "border:1px solid #8fb383;border-radius:4px}"
    "button{font:inherit;font-weight:bold;margin-top:.8rem;padding:.55rem 1.2rem;border:0;border-radius:4px;"
    "background:#c0392b;color:#fff}"
    "@media (max-width:30rem){main{padding:.5rem}th,td{padding:.35rem .25rem;font-size:.9rem}}";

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

std::string Date(int64_t seconds)
{
    std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    char text[32] = "";
    if (gmtime_r(&time, &parts)) std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

std::string Hidden(const char* name, int64_t value)
{
    return std::string("<input type=\"hidden\" name=\"") + name + "\" value=\"" + HtmlEscape(Number(value)) + "\">\n";
}

// Where a ranked entry stands: "number 3", "below number 1000", or nothing
// when that is not known.
std::string Place(int64_t rank)
{
    if (rank <= 0) return "";
    if (rank > kRankCountCap) return "below number " + Number(kRankCountCap);
    return "number " + Number(rank);
}

const char* const kBackToTable = "<p><a href=\"/\">See the high-score table</a></p>\n";

}  // namespace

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

std::string TablePage(const std::vector<ScoreEntry>& best)
{
    std::string body = "<h1>Lilyfling high scores</h1>\n";
    if (best.empty()) {
        body += "<p>No scores yet. Finish a game and press the big button on the end screen to put yours here.</p>\n";
        return Page("High scores", body);
    }
    body += "<p>The best " + Number(kTableSize) + " games registered here.</p>\n";
    body += "<table>\n<thead><tr><th class=\"num\">Rank</th><th>Name</th><th class=\"num\">Score</th>"
            "<th class=\"num\">Round</th><th>Date</th></tr></thead>\n<tbody>\n";
    int64_t rank = 0;
    for (size_t i = 0; i < best.size(); ++i) {
        const ScoreEntry& entry = best[i];
        if (i == 0 || entry.score != best[i - 1].score) rank = static_cast<int64_t>(i) + 1;
        body += "<tr><td class=\"num\">" + HtmlEscape(Number(rank)) + "</td><td class=\"name\">" +
                HtmlEscape(entry.name) + "</td><td class=\"num\">" + HtmlEscape(Number(entry.score)) +
                "</td><td class=\"num\">" + HtmlEscape(Number(entry.round)) + "</td><td class=\"date\">" +
                HtmlEscape(Date(entry.created)) + "</td></tr>\n";
    }
    body += "</tbody>\n</table>\n";
    return Page("High scores", body);
}

std::string NamePage(const Registration& game, const std::string& problem, const std::string& name)
{
    std::string body = "<h1>Register your score</h1>\n";
    body += "<p>Score <span class=\"big\">" + HtmlEscape(Number(game.score)) + "</span> in round <strong>" +
            HtmlEscape(Number(game.round)) + "</strong>.</p>\n";
    if (!game.ranked) {
        body += "<p class=\"note\">The hidden Santa figure was called up in this game, so its score can be kept "
                "here but does not take part in the ranking.</p>\n";
    }
    if (!problem.empty()) body += "<p class=\"problem\">" + HtmlEscape(problem) + "</p>\n";
    body += std::string("<form method=\"post\" action=\"") + kRegistrationPath + "\">\n";
    body += std::string("<input type=\"hidden\" name=\"game\" value=\"") + HtmlEscape(kGameIdentifier) + "\">\n";
    body += Hidden("score", game.score) + Hidden("key1", game.stamp) + Hidden("key2", game.scoreCheck) +
            Hidden("round", game.round) + Hidden("roundkey", game.roundCheck);
    body += "<label for=\"name\">Your name (1 to " + Number(kMaxNameCharacters) + " characters)</label>\n";
    body += "<input type=\"text\" id=\"name\" name=\"name\" maxlength=\"" + Number(kMaxNameCharacters) +
            "\" required autofocus value=\"" + HtmlEscape(name) + "\">\n";
    body += "<br><button type=\"submit\">Put me on the table</button>\n</form>\n";
    body += kBackToTable;
    return Page("Register your score", body);
}

std::string SavedPage(const ScoreEntry& entry, int64_t rank)
{
    std::string body = "<h1>Score registered</h1>\n<p>";
    body += "<strong>" + HtmlEscape(entry.name) + "</strong>, " + HtmlEscape(Number(entry.score)) + " points in round " +
            HtmlEscape(Number(entry.round)) + ": ";
    std::string place = Place(rank);
    if (!entry.ranked) body += "kept, but not ranked.";
    else body += place.empty() ? "on the table." : HtmlEscape(place) + " on the table.";
    body += "</p>\n";
    body += kBackToTable;
    return Page("Score registered", body);
}

std::string AlreadySavedPage(const ScoreEntry& entry, int64_t rank)
{
    std::string place = Place(rank);
    std::string body = "<h1>Already registered</h1>\n<p>The score of this game (" + HtmlEscape(Number(entry.score)) +
                       " points in round " + HtmlEscape(Number(entry.round)) + ") is on the table already";
    if (!entry.ranked) body += ", but not ranked.";
    else body += place.empty() ? "." : ": " + HtmlEscape(place) + ".";
    body += "</p>\n";
    body += kBackToTable;
    return Page("Already registered", body);
}

std::string ErrorPage(const std::string& title, const std::string& message)
{
    std::string body = "<h1>" + HtmlEscape(title) + "</h1>\n<p>" + HtmlEscape(message) + "</p>\n";
    body += kBackToTable;
    return Page(title, body);
}
