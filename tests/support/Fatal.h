#pragma once
// Turns FatalError into a C++ exception inside tests, so a test can check the
// message without the process ending.
#include <stdexcept>
#include <string>

#include "base/Diagnostics.h"

struct FatalErrorThrown : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Installs the throwing handler for the lifetime of the object.
class CatchFatalErrors {
public:
    CatchFatalErrors() : previous_(SetFatalErrorHandler(&Throw)) {}
    ~CatchFatalErrors() { SetFatalErrorHandler(previous_); }

private:
    [[noreturn]] static void Throw(const char* message) { throw FatalErrorThrown(message); }
    FatalErrorHandler previous_;
};

// EXPECT_FATAL(statement, "exact message")
#define EXPECT_FATAL(statement, message)                                          \
    do {                                                                          \
        CatchFatalErrors catcher_;                                                \
        try {                                                                     \
            statement;                                                            \
            ADD_FAILURE() << "expected the fatal error: " << (message);           \
        } catch (const FatalErrorThrown& e) {                                     \
            EXPECT_EQ(std::string(e.what()), std::string(message));               \
        }                                                                         \
    } while (0)

// Collects the debug log in memory for the lifetime of the object.
class CaptureDebugLog {
public:
    CaptureDebugLog() { Current() = this; SetDebugLogSink(&Sink); }
    ~CaptureDebugLog() { SetDebugLogSink(nullptr); Current() = nullptr; }
    std::string text;

private:
    static CaptureDebugLog*& Current() { static CaptureDebugLog* c = nullptr; return c; }
    static void Sink(const char* t) { if (Current()) Current()->text += t; }
};
