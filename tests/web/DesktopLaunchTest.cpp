/*
 * Checks three things: how a desktop entry's Exec line is split into an argument vector, which
 * field codes it expands and which lines it refuses; how http handlers are gathered from the
 * mimeapps.list files and in what order; and which entries ReadDesktopEntry accepts. The
 * parameterised cases pass the fixed url "URL" and an entry with a known icon and name, so each
 * expected vector can be read straight off the Exec text. The handler tests run in the LaunchTest
 * sandbox, where every XDG lookup points into a temporary tree.
 */
#include "web/DesktopLaunch.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/web/LaunchFixture.h"

namespace {

using Args = std::vector<std::string>;

struct ExecCase {
    const char* exec;  // as written in the file
    Args expected;     // empty: rejected
};

// Prints the case under its identifier label, so a failure message names the case the same way the
// test name does.
void PrintTo(const ExecCase& c, std::ostream* os) { *os << IdentifierLabel(c.exec); }

class ExecLineTest : public ::testing::TestWithParam<ExecCase> {};

TEST_P(ExecLineTest, SplitsByTheDesktopEntryRules)
{
    const ExecCase& c = GetParam();
    // The entry supplies what %i and %c expand to, "--icon web-browser" and "Browser"; the path
    // passed after the url is what %k gives.
    DesktopEntry entry{};
    std::snprintf(entry.icon, sizeof entry.icon, "web-browser");
    std::snprintf(entry.name, sizeof entry.name, "Browser");
    ExecCommand command;
    bool built = BuildExecCommand(c.exec, "URL", &entry, "/apps/b.desktop", &command);
    // Building must fail exactly when the case lists no arguments.
    ASSERT_EQ(built, !c.expected.empty()) << c.exec;
    if (!built) return;
    Args got(command.argv, command.argv + command.argc);
    EXPECT_EQ(got, c.expected) << c.exec;
    // The vector must end with a null pointer just past argc, as exec-style calls need.
    EXPECT_EQ(command.argv[command.argc], nullptr);
}

// Worked cases: a line with no url code gets the url appended last, so "  b   -a  " gives b, -a,
// URL; a repeated %u expands once; %% gives one percent; %d, %D, %n, %N, %v and %m vanish; %U, %F
// and %f also take the url.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExecLineTest,
    ::testing::Values(
        ExecCase{"b %u", {"b", "URL"}},
        ExecCase{"b %U --x", {"b", "URL", "--x"}},
        ExecCase{"b", {"b", "URL"}},
        ExecCase{"  b   -a  ", {"b", "-a", "URL"}},
        ExecCase{"\"/opt/my app/b\" %F", {"/opt/my app/b", "URL"}},
        ExecCase{"b --app=%u", {"b", "--app=URL"}},
        ExecCase{"b %u %u", {"b", "URL"}},
        ExecCase{"b 100%% %u", {"b", "100%", "URL"}},
        ExecCase{"b %d %D %n %N %v %m %u", {"b", "URL"}},
        ExecCase{"b %i %c %k %u", {"b", "--icon", "web-browser", "Browser", "/apps/b.desktop", "URL"}},
        ExecCase{"b \"\" %u", {"b", "", "URL"}},
        // String escapes come first, then the quoting: \\" in the file is a
        // quote inside the argument, \\\\ a backslash.
        ExecCase{"b \"a \\\\\"q\\\\\" \\\\$x \\\\\\\\ y\" %u", {"b", "a \"q\" $x \\ y", "URL"}},
        ExecCase{"b\\s-x %u", {"b", "-x", "URL"}},
        ExecCase{"b \"unterminated %u", {}},
        ExecCase{"", {}},
        ExecCase{"   ", {}}),
    // Every character its own, so that lines differing only in spacing
    // keep names of their own.
    [](const ::testing::TestParamInfo<ExecCase>& line) { return IdentifierLabel(line.param.exec); });

// The program name plus kMaxExecArguments arguments already goes over the limit before the url is
// added, so building must fail.
TEST(ExecLine, RejectsMoreArgumentsThanFit)
{
    std::string exec = "b";
    for (int i = 0; i < kMaxExecArguments; ++i) exec += " a";
    ExecCommand command;
    EXPECT_FALSE(BuildExecCommand(exec.c_str(), "URL", nullptr, nullptr, &command));
}

// Records each visited path and returns false; every handler below is visited and the walk then
// returns false.
bool Record(const char* path, void* context)
{
    static_cast<Args*>(context)->push_back(path);
    return false;
}

TEST_F(LaunchTest, HandlersComeInTheOrderOfTheListFiles)
{
    // The desktops Fancy and GNOME make fancy-mimeapps.list come before gnome-mimeapps.list, and
    // the relative entry of XDG_DATA_DIRS is ignored.
    SetEnv("XDG_CURRENT_DESKTOP", "Fancy:GNOME");
    SetEnv("XDG_DATA_DIRS", root + "/usr-share:relative/ignored");
    for (const char* id : {"a.desktop", "b.desktop", "c.desktop", "d.desktop", "e.desktop", "f.desktop"})
        WriteFile(std::string("usr-share/applications/") + id, "[Desktop Entry]\nExec=x\n");
    WriteFile("usr-share/applications/kde4/g.desktop", "[Desktop Entry]\nExec=x\n");
    WriteFile("config/gnome-mimeapps.list", "[Default Applications]\nx-scheme-handler/http=b.desktop\n");
    // Only Default Applications count, so f.desktop under Added Associations is never visited;
    // blanks around '=' and ';' are trimmed, missing.desktop has no file, and ../a.desktop is not
    // visited.
    WriteFile("config/fancy-mimeapps.list",
              "[Added Associations]\nx-scheme-handler/http=f.desktop\n"
              "[Default Applications]\nx-scheme-handler/http = a.desktop ; missing.desktop;../a.desktop\n");
    WriteFile("config/mimeapps.list", "[Default Applications]\ntext/html=e.desktop\nx-scheme-handler/http=c.desktop\n");
    // The id kde4-g.desktop is found as the file kde4/g.desktop.
    WriteFile("etc-xdg/mimeapps.list", "[Default Applications]\nx-scheme-handler/http=kde4-g.desktop\n");
    WriteFile("usr-share/applications/mimeapps.list", "[Default Applications]\nx-scheme-handler/http=d.desktop\n");

    Args visited;
    EXPECT_FALSE(ForEachWebHandler(&Record, &visited));
    const std::string apps = root + "/usr-share/applications/";
    // After the desktop-specific lists come the config home's list, then the config dirs, then the
    // data dirs; e.desktop, registered only for text/html, comes after every http handler.
    EXPECT_EQ(visited, (Args{apps + "a.desktop", apps + "b.desktop", apps + "c.desktop", apps + "kde4/g.desktop",
                             apps + "d.desktop", apps + "e.desktop"}));
}

TEST_F(LaunchTest, DesktopEntryKeysAndHiddenEntries)
{
    // Only keys of the Desktop Entry group count: Name[de] and the action's Exec are ignored, and
    // \s in a value becomes a blank.
    WriteFile("e/ok.desktop",
              "# comment\n[Desktop Entry]\nName=Web\\sBrowser\nName[de]=Netz\nIcon=web\nExec=b %u\n"
              "[Desktop Action New]\nExec=b --new %u\n");
    WriteFile("e/hidden.desktop", "[Desktop Entry]\nHidden=true\nExec=b %u\n");
    WriteFile("e/link.desktop", "[Desktop Entry]\nType=Link\nURL=http://x\nExec=b\n");
    WriteFile("e/noexec.desktop", "[Desktop Entry]\nName=B\n");
    DesktopEntry entry;
    ASSERT_TRUE(ReadDesktopEntry((root + "/e/ok.desktop").c_str(), &entry));
    EXPECT_STREQ(entry.exec, "b %u");
    EXPECT_STREQ(entry.name, "Web Browser");
    EXPECT_STREQ(entry.icon, "web");
    // Hidden=true, Type=Link, a missing Exec key and a missing file each make the read fail.
    for (const char* name : {"hidden", "link", "noexec", "absent"})
        EXPECT_FALSE(ReadDesktopEntry((root + "/e/" + name + ".desktop").c_str(), &entry)) << name;
}

}  // namespace
