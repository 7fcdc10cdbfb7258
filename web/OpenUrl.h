#pragma once
// Shows a web page in the user's browser without waiting for it.

// Starts `xdg-open url`; when xdg-open cannot be started, starts the desktop
// entry registered as the default web browser. The url is always one argument
// of its own and never passes through a shell; one that begins with '-' is
// refused, so it can never read as an option. True when something started.
bool OpenUrl(const char* url);
