// Entry point of the game: reads the command line, puts the SDL platform
// under the engine and runs it.
#include "graphics/Fonts.h"
#include "platform/sdl/Scaling.h"
#include "platform/sdl/SdlPlatform.h"
#include "shell/CommandLine.h"
#include "shell/app/Form.h"

int main(int argc, char** argv)
{
    CommandLine line = ParseCommandLine(argc, argv);
    if (line.action != CommandLine::Action::Play) return AnswerCommandLine(line);
    // The fonts take about as long to make as the display to open: both at once.
    PrepareStageFonts();
    SdlPlatformOptions options;
    options.fullScreen = line.fullScreen;
    static_assert(kScaleFitValue == kScaleFit && kScaleAutoValue == kScaleAuto);
    options.scale = line.scale;
    SdlPlatform platform(options);
    if (!platform.Start()) return 1;
    return RunLilyfling();
}
