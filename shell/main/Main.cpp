// Entry point of the game: reads the command line, puts the SDL platform
// under the engine and runs it.
#include <cstdio>
#include <string>

#include "graphics/Fonts.h"
#include "platform/Resources.h"
#include "platform/sdl/Scaling.h"
#include "platform/sdl/SdlPlatform.h"
#include "scenes/Scenes.h"
#include "shell/CommandLine.h"
#include "shell/Recording.h"
#include "shell/app/Form.h"
#include "shell/app/Watch.h"
#include "web/ScoreServerStarter.h"
#include "web/Settings.h"

namespace {

// --scores: the table page of the score server, started first when it is on
// this machine and not running; no window. What went wrong is said on
// standard error as well as in the debug log.
int ShowScoreTable()
{
    CheckWebSettings();
    std::string table = std::string(ScoreServer()) + "/";
    BrowserResult browser;
    ScoreServerOutcome outcome = OpenScorePage(ScoreServer(), table.c_str(), &browser);
    if (outcome == ScoreServerOutcome::OtherAccount) {
        std::fprintf(stderr, "lilyfling: %s (%s)\n", DescribeScoreServerOutcome(outcome), table.c_str());
        return 1;
    }
    if (outcome != ScoreServerOutcome::NotLocal && outcome != ScoreServerOutcome::Answering &&
        outcome != ScoreServerOutcome::Started)
        std::fprintf(stderr, "lilyfling: %s\n", DescribeScoreServerOutcome(outcome));
    if (browser.outcome != BrowserResult::Outcome::Opened) {
        // One line: the address to open by hand, what went wrong, and the
        // last of what the browser said about it.
        char problem[160], words[240];
        DescribeBrowserFailure(browser, problem, sizeof problem);
        LastWordsOf(browser, words, sizeof words);
        std::fprintf(stderr, "lilyfling: no web browser opened %s (%s%s%s)\n", table.c_str(), problem,
                     words[0] ? ": " : "", words);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    CommandLine line = ParseCommandLine(argc, argv);
    if (line.action == CommandLine::Action::Scores) return ShowScoreTable();
    if (line.action != CommandLine::Action::Play && line.action != CommandLine::Action::Replay)
        return AnswerCommandLine(line);
    // A recording that cannot be played is said before a window opens.
    Recording recording;
    if (line.action == CommandLine::Action::Replay) {
        std::string problem;
        if (!ReadRecording(line.replay.c_str(), &recording, &problem)) {
            std::fprintf(stderr, "lilyfling: %s\n", problem.c_str());
            return 2;
        }
    }
    // A setting that cannot be used stops the game before a window opens.
    CheckWebSettings();
    LoadScoreKey();
    // The fonts take about as long to make as the display to open: both at once.
    PrepareStageFonts();
    SdlPlatformOptions options;
    options.fullScreen = line.fullScreen;
    static_assert(kScaleFitValue == kScaleFit && kScaleAutoValue == kScaleAuto);
    options.scale = line.scale;
    // The name and icon of the package's desktop entry (StartupWMClass,
    // the frog icon drawn into the program at build time).
    options.windowClass = "lilyfling";
    EmbeddedResource icon;
    if (FindEmbeddedResource("LILYICON", "WindowIcon", &icon)) {
        options.icon = icon.data;
        options.iconSize = icon.size;
    }
    SdlPlatform platform(options);
    if (!platform.Start()) return 1;
    if (line.action == CommandLine::Action::Replay) return WatchRecording(recording, line.replay);
    return RunLilyfling();
}
