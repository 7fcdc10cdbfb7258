/*
 * Finds the user's default web browser the freedesktop way and turns its desktop entry into an
 * argument vector, using only fixed-size buffers. ForEachWebHandler builds two directory lists
 * from the XDG variables and reads each mimeapps.list candidate with ForEachKeyInGroup.
 * VisitDefaultKey resolves the desktop ids it finds through FindDesktopFile and hands each path
 * found to the caller's visitor until that visitor accepts one. ReadDesktopEntry collects Exec,
 * Icon and Name with VisitEntryKey. BuildExecCommand unescapes Exec, splits it with SplitArguments
 * and expands field codes into an ExecCommand through an ArgumentWriter.
 */
#include "web/DesktopLaunch.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kPathSize = 4096;
constexpr int kMaxDirectories = 16;
constexpr int kMaxDesktops = 8;
constexpr size_t kLineSize = 4096;

// The directories of one search, most important first.
struct DirectoryList {
    // Sixteen paths of 4096 bytes make a list of about 64 KB, which is why ForEachWebHandler keeps
    // its lists in static storage.
    char path[kMaxDirectories][kPathSize];
    int count = 0;
};

void AddDirectory(DirectoryList& list, const char* base, const char* suffix)
{
    // Relative entries are not allowed in these variables and are skipped.
    if (!base || base[0] != '/' || list.count == kMaxDirectories) return;
    // A path that snprintf had to cut is written into the slot but not counted, so the next
    // AddDirectory overwrites it.
    int length = std::snprintf(list.path[list.count], kPathSize, "%s%s", base, suffix);
    if (length > 0 && size_t(length) < kPathSize) ++list.count;
}

// `variable` when set and not empty, else `home` + `homeSuffix`.
void AddHomeDirectory(DirectoryList& list, const char* variable, const char* homeSuffix, const char* suffix)
{
    const char* value = std::getenv(variable);
    // A set, non-empty variable wins even when AddDirectory then skips it as relative. HOME is
    // used only when the variable is unset or empty: with HOME=/home/u and XDG_DATA_HOME unset the
    // result is /home/u/.local/share/applications.
    if (value && *value) {
        AddDirectory(list, value, suffix);
        return;
    }
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return;
    char base[kPathSize];
    int length = std::snprintf(base, sizeof base, "%s%s", home, homeSuffix);
    if (length > 0 && size_t(length) < sizeof base) AddDirectory(list, base, suffix);
}

// Each entry of the ':'-separated `variable` (or of `fallback`).
void AddDirectoryList(DirectoryList& list, const char* variable, const char* fallback, const char* suffix)
{
    const char* value = std::getenv(variable);
    if (!value || !*value) value = fallback;
    // Empty entries, as in "a::b", and entries of 4096 bytes or more are stepped over. The
    // fallback "/usr/share/" with "/applications" gives "/usr/share//applications", which still
    // names the same folder.
    while (*value) {
        const char* end = std::strchr(value, ':');
        size_t length = end ? size_t(end - value) : std::strlen(value);
        if (length > 0 && length < kPathSize) {
            char entry[kPathSize];
            std::memcpy(entry, value, length);
            entry[length] = '\0';
            AddDirectory(list, entry, suffix);
        }
        value += length;
        if (*value == ':') ++value;
    }
}

void ApplicationDirectories(DirectoryList& list)
{
    AddHomeDirectory(list, "XDG_DATA_HOME", "/.local/share", "/applications");
    AddDirectoryList(list, "XDG_DATA_DIRS", "/usr/local/share/:/usr/share/", "/applications");
}

// Where mimeapps.list files are looked for, in order of precedence.
void MimeAppsDirectories(DirectoryList& list)
{
    // Config folders come first, then the same applications folders that desktop files are
    // searched in.
    AddHomeDirectory(list, "XDG_CONFIG_HOME", "/.config", "");
    AddDirectoryList(list, "XDG_CONFIG_DIRS", "/etc/xdg", "");
    ApplicationDirectories(list);
}

// The names in XDG_CURRENT_DESKTOP, lower case, for <desktop>-mimeapps.list.
int CurrentDesktops(char names[kMaxDesktops][64])
{
    const char* value = std::getenv("XDG_CURRENT_DESKTOP");
    int count = 0;
    // For XDG_CURRENT_DESKTOP=KDE:GNOME the names are "kde" then "gnome". At most eight are kept,
    // a name of 64 characters or more is skipped, and a name with '/' is written but not counted,
    // so the next one overwrites it.
    while (value && *value && count < kMaxDesktops) {
        const char* end = std::strchr(value, ':');
        size_t length = end ? size_t(end - value) : std::strlen(value);
        if (length > 0 && length < 64) {
            for (size_t i = 0; i < length; ++i)
                names[count][i] = static_cast<char>(std::tolower(static_cast<unsigned char>(value[i])));
            names[count][length] = '\0';
            // Only plain names make file names.
            if (!std::strchr(names[count], '/')) ++count;
        }
        value += length;
        if (*value == ':') ++value;
    }
    return count;
}

// Works in place: leading blanks are stepped over and trailing blanks and line endings are
// overwritten with terminators. The returned pointer lies inside `text`.
char* Trim(char* text)
{
    while (*text == ' ' || *text == '\t') ++text;
    size_t length = std::strlen(text);
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t' || text[length - 1] == '\r' ||
                          text[length - 1] == '\n'))
        text[--length] = '\0';
    return text;
}

using KeyVisitor = bool (*)(const char* key, const char* value, void* context);

// Calls `visit` for each key of `group` in a key file until it returns true.
// Lines too long for the buffer are skipped whole. False when unreadable.
bool ForEachKeyInGroup(const char* path, const char* group, KeyVisitor visit, void* context)
{
    FILE* file = std::fopen(path, "r");
    if (!file) return false;
    char line[kLineSize];
    bool inGroup = false, skipping = false;
    while (std::fgets(line, sizeof line, file)) {
        // A line is complete when fgets reached its newline or the file ended without one.
        bool complete = std::strchr(line, '\n') || std::feof(file);
        // A long line arrives in fragments. The first fragment lacks a newline and sets skipping,
        // and every following fragment is dropped, up to and including the one that ends the line.
        if (skipping || !complete) {
            skipping = !complete;
            continue;
        }
        char* text = Trim(line);
        if (*text == '#' || *text == '\0') continue;
        if (*text == '[') {
            // Headers are compared whole, brackets included, so `group` must be given as "[Desktop
            // Entry]"; any later header of another name leaves the group.
            inGroup = std::strcmp(text, group) == 0;
            continue;
        }
        char* equals = std::strchr(text, '=');
        if (!inGroup || !equals) continue;
        *equals = '\0';
        // Only the text before the first '=' is the key, so values may contain '='. A true from
        // the visitor ends the file early, yet the function still returns true.
        if (visit(Trim(text), Trim(equals + 1), context)) break;
    }
    std::fclose(file);
    return true;
}

bool Readable(const char* path)
{
    FILE* file = std::fopen(path, "r");
    if (!file) return false;
    std::fclose(file);
    return true;
}

// A desktop id names a file under applications/, '-' standing for '/' in
// subfolders: "kde4-browser.desktop" may be kde4/browser.desktop.
bool FindDesktopFile(const char* id, const DirectoryList& directories, char* out)
{
    size_t length = std::strlen(id);
    const char* suffix = ".desktop";
    // Only names that end in ".desktop", are longer than that suffix and shorter than 256, do not
    // start with '.' and have no '/' are looked up. This keeps each lookup inside the listed
    // folders.
    if (length <= std::strlen(suffix) || length >= 256 || id[0] == '.' || std::strchr(id, '/') ||
        std::strcmp(id + length - std::strlen(suffix), suffix) != 0)
        return false;
    for (int d = 0; d < directories.count; ++d) {
        char relative[256];
        std::memcpy(relative, id, length + 1);
        // Dashes become slashes one at a time from the left, each try keeping the earlier ones.
        // "a-b-c.desktop" is tried as a-b-c.desktop, a/b-c.desktop, then a/b/c.desktop, in one
        // folder before the next. `out` must hold kPathSize bytes and keeps the path found.
        for (char* dash = relative;;) {
            int written = std::snprintf(out, kPathSize, "%s/%s", directories.path[d], relative);
            if (written > 0 && size_t(written) < kPathSize && Readable(out)) return true;
            dash = std::strchr(dash, '-');
            if (!dash) break;
            *dash++ = '/';
        }
    }
    return false;
}

struct HandlerSearch {
    const char* key;
    const DirectoryList* applications;
    bool (*visit)(const char*, void*);
    void* context;
    // Set once the caller's visitor accepts a handler; it stops the id loop here and the file loop
    // in ForEachWebHandler.
    bool done;
};

bool VisitDefaultKey(const char* key, const char* value, void* context)
{
    auto& search = *static_cast<HandlerSearch*>(context);
    // Returning false moves on to the file's next key.
    if (std::strcmp(key, search.key) != 0) return false;
    // A ';'-separated list of desktop ids, the preferred one first.
    char ids[kLineSize];
    // The value is copied because ids are cut apart in place. A value longer than the buffer is
    // truncated.
    std::snprintf(ids, sizeof ids, "%s", value);
    for (char* id = ids; id && *id && !search.done;) {
        char* next = std::strchr(id, ';');
        if (next) *next++ = '\0';
        char path[kPathSize];
        char* trimmed = Trim(id);
        // Ids without a readable desktop file are passed over silently.
        if (*trimmed && FindDesktopFile(trimmed, *search.applications, path))
            search.done = search.visit(path, search.context);
        id = next;
    }
    return true;  // the first line with the key is the one that counts
}

// Undoes the escapes of a key file string: \s \n \t \r \\. Other backslashes
// stay for the next layer (the Exec quoting). False when it does not fit.
bool UnescapeString(const char* in, char* out, size_t size)
{
    size_t n = 0;
    for (const char* p = in; *p; ++p) {
        char c = *p;
        // Checking p[1] first keeps strchr from being asked for '\0', which it would find at the
        // end of `from`. An unknown escape such as "\$" leaves both characters in place, and a
        // trailing lone backslash is copied.
        if (c == '\\' && p[1]) {
            const char* from = "sntr\\";
            const char* to = " \n\t\r\\";
            if (const char* hit = std::strchr(from, p[1])) {
                c = to[hit - from];
                ++p;
            }
        }
        // One byte is always kept for the terminator. When false is returned, `out` may hold
        // partial text.
        if (n + 1 >= size) return false;
        out[n++] = c;
    }
    out[n] = '\0';
    return true;
}

bool VisitEntryKey(const char* key, const char* value, void* context)
{
    auto& entry = *static_cast<DesktopEntry*>(context);
    // The first Exec, Icon and Name win; localised keys such as "Name[fr]" do not match and are
    // ignored. Exec is stored still escaped, because BuildExecCommand unescapes it.
    if (std::strcmp(key, "Exec") == 0 && !entry.exec[0]) {
        std::snprintf(entry.exec, sizeof entry.exec, "%s", value);
        // An Exec line cut short would start the wrong command.
        if (std::strlen(value) >= sizeof entry.exec) entry.hidden = true;
    } else if (std::strcmp(key, "Icon") == 0 && !entry.icon[0]) {
        if (!UnescapeString(value, entry.icon, sizeof entry.icon)) entry.icon[0] = '\0';
    } else if (std::strcmp(key, "Name") == 0 && !entry.name[0]) {
        if (!UnescapeString(value, entry.name, sizeof entry.name)) entry.name[0] = '\0';
    } else if (std::strcmp(key, "Hidden") == 0 && std::strcmp(value, "true") == 0) {
        entry.hidden = true;
    } else if (std::strcmp(key, "Type") == 0 && std::strcmp(value, "Application") != 0) {
        entry.hidden = true;
    }
    // Always false, so the whole group is read before the entry is judged.
    return false;
}

// Output arena of an ExecCommand.
struct ArgumentWriter {
    ExecCommand* out;
    size_t used = 0;
    size_t start = 0;
    bool overflow = false;

    void Put(char c)
    {
        // Once the text is full, used stops moving, so every later Put also fails and overflow
        // stays set.
        if (used + 1 >= sizeof out->text) {
            overflow = true;
            return;
        }
        out->text[used++] = c;
    }
    void Put(const char* text)
    {
        for (; text && *text; ++text) Put(*text);
    }
    void Begin() { start = used; }
    bool Empty() const { return used == start; }
    void Discard() { used = start; }
    void End()
    {
        Put('\0');
        if (overflow) return;
        // argc is capped at kMaxExecArguments so that argv keeps its last slot for the null
        // pointer BuildExecCommand writes.
        if (out->argc == kMaxExecArguments) {
            overflow = true;
            return;
        }
        out->argv[out->argc++] = out->text + start;
    }
    void Add(const char* text)
    {
        Begin();
        Put(text);
        End();
    }
};

// Splits unescaped Exec text at blanks outside double quotes. Inside quotes a
// backslash escapes '"', '`', '$' and '\'; outside, any character.
int SplitArguments(const char* text, char* arena, const char* tokens[kMaxExecArguments])
{
    int count = 0;
    size_t used = 0;
    bool inToken = false, quoted = false;
    for (const char* p = text;; ++p) {
        char c = *p;
        // An unclosed quote, or more than kMaxExecArguments tokens, makes the whole line malformed
        // (-1).
        if (c == '\0' && quoted) return -1;
        if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\0')) {
            if (inToken) arena[used++] = '\0';
            inToken = false;
            if (c == '\0') break;
            continue;
        }
        if (!inToken) {
            if (count == kMaxExecArguments) return -1;
            tokens[count++] = arena + used;
            inToken = true;
        }
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (c == '\\' && p[1] && (!quoted || std::strchr("\"`$\\", p[1]))) c = *++p;
        arena[used++] = c;
    }
    return count;
}

}  // namespace

bool ReadDesktopEntry(const char* path, DesktopEntry* entry)
{
    if (!path || !entry) return false;
    *entry = DesktopEntry{};
    if (!ForEachKeyInGroup(path, "[Desktop Entry]", &VisitEntryKey, entry)) return false;
    return entry->exec[0] && !entry->hidden;
}

bool BuildExecCommand(const char* exec, const char* url, const DesktopEntry* entry, const char* entryPath,
                      ExecCommand* out)
{
    if (!exec || !url || !out) return false;
    out->argc = 0;
    char unescaped[2048];
    if (!UnescapeString(exec, unescaped, sizeof unescaped)) return false;
    // Every character lands once in the arena, plus one terminator per argument.
    char arena[sizeof unescaped + kMaxExecArguments];
    const char* tokens[kMaxExecArguments];
    int count = SplitArguments(unescaped, arena, tokens);
    // Zero tokens, from a blank Exec, is rejected like a malformed line.
    if (count <= 0) return false;

    const char* icon = entry ? entry->icon : "";
    const char* name = entry ? entry->name : "";
    ArgumentWriter writer{out};
    bool urlPlaced = false;
    for (int i = 0; i < count && !writer.overflow; ++i) {
        const char* token = tokens[i];
        // A %i standing alone becomes the two arguments --icon and the icon, or nothing when there
        // is no icon.
        if (std::strcmp(token, "%i") == 0) {
            if (*icon) {
                writer.Add("--icon");
                writer.Add(icon);
            }
            continue;
        }
        writer.Begin();
        // An empty token, from "", starts with onlyCodes false and so survives as an empty
        // argument.
        bool onlyCodes = *token != '\0';
        for (const char* p = token; *p; ++p) {
            if (*p != '%' || !p[1]) {
                writer.Put(*p);
                onlyCodes = false;
                continue;
            }
            switch (*++p) {
            case '%':
                writer.Put('%');
                onlyCodes = false;
                break;
            case 'u':
            case 'U':
            case 'f':
            case 'F':
                // Only the first file or url code expands. Later ones give nothing, so with "%U
                // %F" the url appears once and the second token is dropped.
                if (!urlPlaced) writer.Put(url);
                urlPlaced = true;
                break;
            case 'i': writer.Put(icon); break;
            case 'c': writer.Put(name); break;
            case 'k': writer.Put(entryPath ? entryPath : ""); break;
            default: break;  // deprecated or unknown codes expand to nothing
            }
        }
        // An argument made only of codes that expanded to nothing disappears.
        if (onlyCodes && writer.Empty())
            writer.Discard();
        else
            writer.End();
    }
    // Without any file or url code, the url becomes the last argument.
    if (!urlPlaced) writer.Add(url);
    if (writer.overflow || out->argc == 0) {
        out->argc = 0;
        return false;
    }
    // argc is at most kMaxExecArguments here, so this slot exists.
    out->argv[out->argc] = nullptr;
    return true;
}

bool ForEachWebHandler(bool (*visit)(const char* entryPath, void* context), void* context)
{
    if (!visit) return false;
    // The static lists are shared by every call, so calls must not overlap; each call resets both
    // counts before filling them.
    static DirectoryList lists[2];  // kept off the stack: each is 64 KB
    DirectoryList& mimeApps = lists[0];
    DirectoryList& applications = lists[1];
    mimeApps.count = 0;
    applications.count = 0;
    MimeAppsDirectories(mimeApps);
    ApplicationDirectories(applications);
    char desktops[kMaxDesktops][64];
    int desktopCount = CurrentDesktops(desktops);

    // Every mimeapps.list is searched for the http key before any is searched for text/html.
    const char* keys[] = {"x-scheme-handler/http", "text/html"};
    for (const char* key : keys) {
        HandlerSearch search{key, &applications, visit, context, false};
        for (int d = 0; d < mimeApps.count; ++d) {
            // Desktop-specific lists come before the general one of the same folder.
            for (int k = 0; k <= desktopCount; ++k) {
                char path[kPathSize];
                // With XDG_CURRENT_DESKTOP=GNOME and ~/.config first, the order begins
                // ~/.config/gnome-mimeapps.list, then ~/.config/mimeapps.list.
                int written = k < desktopCount
                                  ? std::snprintf(path, sizeof path, "%s/%s-mimeapps.list", mimeApps.path[d], desktops[k])
                                  : std::snprintf(path, sizeof path, "%s/mimeapps.list", mimeApps.path[d]);
                if (written <= 0 || size_t(written) >= sizeof path) continue;
                // Missing or unreadable files are simply passed over.
                ForEachKeyInGroup(path, "[Default Applications]", &VisitDefaultKey, &search);
                if (search.done) return true;
            }
        }
    }
    return false;
}
