#pragma once
// The freedesktop way of finding and starting the user's web browser: the
// default handler for web pages from the mimeapps.list files, and the command
// line of its desktop entry. No shell is ever involved: the url travels as one
// argument of its own.
#include <cstddef>

constexpr int kMaxExecArguments = 64;
constexpr int kExecTextSize = 8192;

// A command line split into arguments; argv ends with a null pointer.
struct ExecCommand {
    char text[kExecTextSize];
    const char* argv[kMaxExecArguments + 1];
    int argc;
};

// The keys of a desktop entry that starting it needs.
struct DesktopEntry {
    char exec[2048];
    char icon[256];
    char name[256];
    bool hidden;
};

// Reads the [Desktop Entry] group of a .desktop file. False when the file
// cannot be read, is not an application or has no Exec line.
bool ReadDesktopEntry(const char* path, DesktopEntry* entry);

// Turns an Exec value into arguments by the Desktop Entry rules: string
// escapes, then double-quote quoting, then field codes. The first %u, %U, %f
// or %F becomes `url` (appended as the last argument when there is none), %%
// is a literal '%', %i, %c and %k give the icon, name and `entryPath`, and
// every other code is dropped. False when the value is malformed or too long.
bool BuildExecCommand(const char* exec, const char* url, const DesktopEntry* entry, const char* entryPath,
                      ExecCommand* out);

// Calls `visit` with the path of each desktop entry registered as the default
// handler for http addresses (then for HTML files), in the order the
// mimeapps.list files give them, until `visit` returns true. Returns whether
// it did.
bool ForEachWebHandler(bool (*visit)(const char* entryPath, void* context), void* context);
