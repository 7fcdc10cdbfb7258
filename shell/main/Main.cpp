// Entry point of the game: puts the SDL platform under the engine and runs it.
#include "graphics/Fonts.h"
#include "platform/sdl/SdlPlatform.h"
#include "shell/app/Form.h"

int main()
{
    // The fonts take about as long to make as the display to open: both at once.
    PrepareStageFonts();
    SdlPlatform platform;
    if (!platform.Start()) return 1;
    return RunLilyfling();
}
