#include "web/OpenUrl.h"

#include "platform/net/Process.h"
#include "web/DesktopLaunch.h"

namespace {

bool StartEntry(const char* entryPath, void* context)
{
    const char* url = static_cast<const char*>(context);
    DesktopEntry entry;
    if (!ReadDesktopEntry(entryPath, &entry)) return false;
    ExecCommand command;
    if (!BuildExecCommand(entry.exec, url, &entry, entryPath, &command)) return false;
    return StartDetachedProcess(command.argv);
}

}  // namespace

bool OpenUrl(const char* url)
{
    // An address is never an option of the program that opens it.
    if (!url || !*url || *url == '-') return false;
    const char* argv[] = {"xdg-open", url, nullptr};
    if (StartDetachedProcess(argv)) return true;
    return ForEachWebHandler(&StartEntry, const_cast<char*>(url));
}
