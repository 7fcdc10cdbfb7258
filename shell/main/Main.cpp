// Entry point of the game: puts the SDL platform under the engine and runs it.
#include "platform/sdl/SdlPlatform.h"
#include "shell/app/Form.h"

int main()
{
    SdlPlatform platform;
    if (!platform.Start()) return 1;
    return RunLilyfling();
}
