#pragma once
// A private folder tree and environment for the browser-launch tests: PATH
// and the XDG variables point into it, fake programs record their arguments.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

class LaunchSandbox {
public:
    // Makes the tree and points the environment into it; Close undoes both.
    void Open();
    void Close();

    // Writes `text` to root/relative, making folders; executable on request.
    void WriteFile(const std::string& relative, const std::string& text, bool executable = false);
    // A program that records its arguments under `name` and exits.
    void WriteFakeProgram(const std::string& relative, const std::string& name);
    // The arguments the fake program `name` received, waiting for them with a
    // deadline; nothing when it never ran.
    std::optional<std::vector<std::string>> ArgumentsOf(const std::string& name);
    // Registers `desktopId` as the http handler and writes its entry.
    void InstallHandler(const std::string& desktopId, const std::string& exec);
    void SetEnv(const char* name, const std::string& value);

    std::string root;

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

class LaunchTest : public ::testing::Test, public LaunchSandbox {
protected:
    void SetUp() override { Open(); }
    void TearDown() override { Close(); }
};

// `text` reduced to letters, digits and '_', for parameterised test names.
std::string IdentifierLabel(const char* text);

// Child processes of this one, running or ended and not yet reaped.
int ChildProcesses();
