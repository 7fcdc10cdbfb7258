/*
 * Runs OpenUrl in the launch sandbox and checks what it starts: xdg-open when it is on PATH,
 * otherwise the default http handler's desktop entry, trying listed entries in order until one can
 * start. Each launch is read back from the fake programs' recorded arguments, so the tests see the
 * exact argument vector, with the url passed whole as one argument. Other cases cover addresses
 * starting with '-', which are refused, launchers that end with a status or a signal, the
 * BrowserResult and messages reported for them, and the reaping of started children.
 */
#include "web/OpenUrl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "base/Diagnostics.h"
#include "tests/web/LaunchFixture.h"
#include "tests/support/CaseNames.h"

namespace {

using Args = std::vector<std::string>;

// Text the debug-log sink appends to; the sink lambda captures nothing and reaches the text
// through this function.
std::string& CapturedLog()
{
    static std::string text;
    return text;
}

const char* const kScoreUrl =
    "http://scores.lilyfling.example/pages/scores/setscore.cfm?game=lilyheave&score=1250&key1=77&key2=123456"
    "&round=3&roundkey=654321";
// Blanks and everything a shell would act on.
const char* const kNastyUrl = "http://x.example/a b;c|d&e$(touch pwned)`id`'q'\"dq\"\\e%u%%*?<>\n#~";

TEST_F(LaunchTest, XdgOpenGetsTheUrlAsItsOnlyArgument)
{
    WriteFakeProgram("bin/xdg-open", "xdg-open");
    // The handler's program is never written, so a launch through it could not record anything;
    // only xdg-open must run.
    InstallHandler("fake.desktop", root + "/bin/never %u");  // must not be used
    for (const char* url : {kScoreUrl, kNastyUrl}) {
        // Removes the previous launch's marker, so ArgumentsOf waits for this launch.
        std::filesystem::remove(root + "/out/xdg-open.done");
        ASSERT_TRUE(OpenUrl(url));
        EXPECT_EQ(ArgumentsOf("xdg-open"), Args{url});
    }
}

struct FallbackCase {
    const char* exec;    // "@" stands for the fake browser's path
    const char* before;  // arguments before the url, ';'-separated
    const char* after;   // arguments after it
};

void PrintTo(const FallbackCase& c, std::ostream* os) { *os << IdentifierLabel(c.exec); }

class FallbackTest : public LaunchTest, public ::testing::WithParamInterface<FallbackCase> {};

// Splits at each ';' and keeps empty pieces: "a;" gives "a" and "", while an empty list gives
// nothing.
Args Split(const char* list)
{
    Args parts;
    std::string current;
    for (const char* p = list; *p; ++p) {
        if (*p == ';') {
            parts.push_back(current);
            current.clear();
        } else {
            current += *p;
        }
    }
    if (*list) parts.push_back(current);
    return parts;
}

TEST_P(FallbackTest, RunsTheDefaultBrowserEntryWithTheUrlAsOneArgument)
{
    const FallbackCase& c = GetParam();
    WriteFakeProgram("bin/fakebrowser", "browser");
    std::string exec = c.exec;
    // Replaces the first '@' with the fake browser's absolute path, so the quoted case runs it by
    // path instead of through PATH.
    if (size_t at = exec.find('@'); at != std::string::npos) exec.replace(at, 1, root + "/bin/fakebrowser");
    InstallHandler("fake.desktop", exec);
    for (const char* url : {kScoreUrl, kNastyUrl}) {
        std::filesystem::remove(root + "/out/browser.done");
        ASSERT_TRUE(OpenUrl(url)) << exec;
        // The expected vector is the before list, then the url, then the after list; an empty
        // field adds no argument.
        Args expected = Split(c.before);
        expected.push_back(url);
        for (const std::string& a : Split(c.after)) expected.push_back(a);
        EXPECT_EQ(ArgumentsOf("browser"), expected) << exec;
    }
}

// "fakebrowser --private" has no url code, so the url comes last; %c gives the entry's Name, and
// the quotes keep "Fake Browser" as one argument; %d and %m vanish; %% gives one percent.
INSTANTIATE_TEST_SUITE_P(
    ExecLines, FallbackTest,
    ::testing::Values(FallbackCase{"fakebrowser %u", "", ""},
                      FallbackCase{"fakebrowser --new-window %U --x", "--new-window", "--x"},
                      FallbackCase{"fakebrowser --private", "--private", ""},
                      FallbackCase{"\"@\" %f", "", ""},
                      FallbackCase{"fakebrowser --name=\"%c\" %d %m 100%% %u", "--name=Fake Browser;100%", ""}),
    ByPrintedName());

TEST_F(LaunchTest, FallbackSkipsEntriesThatCannotStart)
{
    WriteFakeProgram("bin/fakebrowser", "browser");
    // missing.desktop has no file and broken.desktop names a program that is not on PATH, so only
    // good.desktop can start.
    WriteFile("config/mimeapps.list",
              "[Default Applications]\nx-scheme-handler/http=missing.desktop;broken.desktop;good.desktop\n");
    WriteFile("data/applications/broken.desktop", "[Desktop Entry]\nType=Application\nExec=not-installed %u\n");
    WriteFile("data/applications/good.desktop", "[Desktop Entry]\nType=Application\nExec=fakebrowser %u\n");
    ASSERT_TRUE(OpenUrl(kScoreUrl));
    EXPECT_EQ(ArgumentsOf("browser"), Args{kScoreUrl});
}

TEST_F(LaunchTest, NothingToStartGivesFalse)
{
    EXPECT_FALSE(OpenUrl(kScoreUrl));
    // A handler whose program is missing starts nothing either.
    InstallHandler("fake.desktop", "not-installed %u");
    EXPECT_FALSE(OpenUrl(kScoreUrl));
    // An empty or null url is refused as well.
    EXPECT_FALSE(OpenUrl(""));
    EXPECT_FALSE(OpenUrl(nullptr));
}

// An address that would read as an option reaches neither xdg-open nor a
// browser's command line.
TEST_F(LaunchTest, AnAddressThatReadsAsAnOptionIsRefused)
{
    WriteFakeProgram("bin/xdg-open", "xdg-open");
    WriteFakeProgram("bin/fakebrowser", "browser");
    InstallHandler("fake.desktop", "fakebrowser %u");
    // Both refusals start nothing; the later launch then shows that xdg-open got only the score
    // url and that the browser marker never appears.
    for (const char* url : {"--new-window=x", "-x"}) EXPECT_FALSE(OpenUrl(url)) << url;
    ASSERT_TRUE(OpenUrl(kScoreUrl));
    EXPECT_EQ(ArgumentsOf("xdg-open"), Args{kScoreUrl});
    EXPECT_FALSE(std::filesystem::exists(root + "/out/browser.done"));
}

// A launcher that ends with a failure is a failure: its status and its own
// words go to the caller and the debug log; the browser entries are not
// tried behind it.
TEST_F(LaunchTest, ALauncherThatFailsIsReportedWithItsWords)
{
    // The launcher prints two lines to standard error and exits with 4; the fake browser is
    // installed to show it is not tried afterwards.
    WriteFile("bin/xdg-open", "#!/bin/sh\necho 'first words' >&2\necho 'Running as root is not supported.' >&2\nexit 4\n",
              true);
    WriteFakeProgram("bin/fakebrowser", "browser");
    InstallHandler("fake.desktop", "fakebrowser %u");
    // Lines reaching the debug log are captured only while this sink is set; it is removed before
    // the checks.
    SetDebugLogSink([](const char* text) { CapturedLog() += text; });
    CapturedLog().clear();
    BrowserResult result;
    EXPECT_FALSE(OpenUrl(kScoreUrl, &result));
    SetDebugLogSink(nullptr);
    EXPECT_EQ(result.outcome, BrowserResult::Outcome::Failed);
    EXPECT_STREQ(result.program, "xdg-open");
    EXPECT_TRUE(result.run.ended);
    EXPECT_EQ(result.run.status, 4);
    EXPECT_STREQ(result.run.errorOutput, "first words\nRunning as root is not supported.\n");
    char text[160];
    DescribeBrowserFailure(result, text, sizeof text);
    EXPECT_STREQ(text, "xdg-open ended with 4");
    // LastWordsOf gives the final line of the error output, without its newline.
    LastWordsOf(result, text, sizeof text);
    EXPECT_STREQ(text, "Running as root is not supported.");
    EXPECT_EQ(CapturedLog(), std::string("Browser: xdg-open ended with 4 for ") + kScoreUrl +
                                 ".\n  xdg-open: first words\n  xdg-open: Running as root is not supported.\n");
    EXPECT_FALSE(std::filesystem::exists(root + "/out/browser.done"));
}

// The default browser's entry, when xdg-open is missing, is watched the same way.
TEST_F(LaunchTest, ABrowserEntryThatFailsIsReported)
{
    // The script kills itself with signal 9, so the run ends by a signal and not with a status.
    WriteFile("bin/fakebrowser", "#!/bin/sh\nkill -9 $$\n", true);
    InstallHandler("fake.desktop", "fakebrowser %u");
    BrowserResult result;
    EXPECT_FALSE(OpenUrl(kScoreUrl, &result));
    EXPECT_EQ(result.outcome, BrowserResult::Outcome::Failed);
    EXPECT_STREQ(result.program, "fakebrowser");
    char text[160];
    DescribeBrowserFailure(result, text, sizeof text);
    EXPECT_STREQ(text, "fakebrowser was ended by signal 9");
}

TEST_F(LaunchTest, NothingToStartIsSaidSo)
{
    BrowserResult result;
    // With neither xdg-open nor a handler the outcome is NotFound; an address starting with '-' is
    // Refused instead.
    EXPECT_FALSE(OpenUrl(kScoreUrl, &result));
    EXPECT_EQ(result.outcome, BrowserResult::Outcome::NotFound);
    char text[160];
    DescribeBrowserFailure(result, text, sizeof text);
    EXPECT_STREQ(text, "neither xdg-open nor a default web browser was found");
    EXPECT_FALSE(OpenUrl("-x", &result));
    EXPECT_EQ(result.outcome, BrowserResult::Outcome::Refused);
}

// Once the started program ends it is reaped without anyone waiting for it:
// no child, not even a zombie, stays behind.
TEST_F(LaunchTest, StartedProgramsAreReaped)
{
    WriteFakeProgram("bin/xdg-open", "xdg-open");
    ASSERT_TRUE(OpenUrl(kScoreUrl));
    ASSERT_TRUE(ArgumentsOf("xdg-open"));
    // Waits up to five seconds until ChildProcesses, which also counts ended children not yet
    // reaped, reaches zero.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (ChildProcesses() > 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(ChildProcesses(), 0);
}

}  // namespace
