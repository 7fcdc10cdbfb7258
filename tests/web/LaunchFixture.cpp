/*
 * Sets up the sandbox the launch tests run in. Open makes a fresh temporary tree and points PATH,
 * HOME and the XDG variables into it; each change goes through SetEnv, which remembers a
 * variable's first value so Close can restore it before deleting the tree. Fake programs are shell
 * scripts that write their arguments, NUL-separated, to out/<name>.args and then create
 * out/<name>.done; ArgumentsOf waits for that marker before reading them. Two more helpers count
 * this process's children from /proc and turn text into test-name labels.
 */
#include "tests/web/LaunchFixture.h"

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

void LaunchSandbox::Open()
{
    // mkdtemp fills in the XXXXXX in place, so the array must be writable; afterwards it holds the
    // new folder's name.
    char pattern[] = "/tmp/lilyfling-launch-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    fs::create_directories(root + "/bin");
    fs::create_directories(root + "/out");
    // PATH holds only the sandbox's bin, so only programs written there can be found.
    SetEnv("PATH", root + "/bin");
    SetEnv("HOME", root + "/home");
    SetEnv("XDG_CONFIG_HOME", root + "/config");
    SetEnv("XDG_CONFIG_DIRS", root + "/etc-xdg");
    SetEnv("XDG_DATA_HOME", root + "/data");
    SetEnv("XDG_DATA_DIRS", root + "/usr-share");
    // Empty by default; tests that need desktop-specific list files set their own value.
    SetEnv("XDG_CURRENT_DESKTOP", "");
}

void LaunchSandbox::Close()
{
    // Puts each variable back as it was before its first SetEnv, unsetting those that had no
    // value.
    for (auto& [name, value] : saved_) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

void LaunchSandbox::SetEnv(const char* name, const std::string& value)
{
    // Only the first change saves the old value, so a second SetEnv of the same name cannot
    // overwrite it with a sandbox value.
    if (!saved_.count(name)) {
        const char* old = std::getenv(name);
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    setenv(name, value.c_str(), 1);
}

void LaunchSandbox::WriteFile(const std::string& relative, const std::string& text, bool executable)
{
    fs::path path = fs::path(root) / relative;
    fs::create_directories(path.parent_path());
    // The temporary stream is flushed and closed at the end of this statement, before the
    // permissions change.
    std::ofstream(path) << text;
    if (executable) fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

void LaunchSandbox::WriteFakeProgram(const std::string& relative, const std::string& name)
{
    std::string out = root + "/out/" + name;
    WriteFile(relative,
              "#!/bin/sh\n"
              "printf '%s\\0' \"$@\" > '" + out + ".args'\n"
              ": > '" + out + ".done'\n",
              true);
}

std::optional<std::vector<std::string>> LaunchSandbox::ArgumentsOf(const std::string& name)
{
    std::string out = root + "/out/" + name;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Checks for the .done marker every 2 ms for up to five seconds; tests delete the marker
    // before each launch so an old one is not taken.
    while (!fs::exists(out + ".done")) {
        if (std::chrono::steady_clock::now() > end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::ifstream in(out + ".args", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> arguments;
    std::string all = text.str(), current;
    // Each NUL closes an argument, so empty arguments are kept, and any text after the last NUL is
    // dropped.
    for (char c : all) {
        if (c == '\0') {
            arguments.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return arguments;
}

void LaunchSandbox::InstallHandler(const std::string& desktopId, const std::string& exec)
{
    WriteFile("config/mimeapps.list", "[Default Applications]\nx-scheme-handler/http=" + desktopId + ";\n");
    WriteFile("data/applications/" + desktopId,
              "[Desktop Entry]\nType=Application\nName=Fake Browser\nExec=" + exec + "\n");
}

int ChildProcesses()
{
    int count = 0;
    const std::string self = std::to_string(getpid());
    std::error_code error;
    // An unreadable /proc ends the loop with a count of 0. The state and parent id follow the
    // command name's closing parenthesis, which is searched from the right because the name may
    // itself contain ')'.
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        if (!std::getline(in, stat)) continue;
        size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state, parent;
        rest >> state >> parent;
        if (parent == self) ++count;
    }
    return count;
}

std::string IdentifierLabel(const char* text)
{
    std::string label;
    // Each character that is not a letter or digit becomes one '_', so "b %u" gives "b__u"; empty
    // text gets the label "empty".
    for (const char* p = text; *p; ++p) label += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return label.empty() ? "empty" : label;
}
