#pragma once
// Starting another program (a browser, its launcher) without a shell and
// without waiting for it.

// Starts argv[0] (searched on PATH when it holds no '/') with the arguments of
// the null-terminated `argv`, each passed exactly as given. Returns at once:
// true when the program was started, false when it could not be (missing, not
// executable). The child is reaped when it ends, without the caller waiting.
bool StartDetachedProcess(const char* const argv[]);
