// The test run: one Start, with the repeats of continuous mode.
#pragma once

#include <windows.h>

// The TestStatus of the last pass of this run that failed; when every pass
// completed, 0, or kEmailFailedExitCode when a results e-mail could not be
// sent. Written by testRun, read by an unattended run for its exit code.
extern int testRunFailedStatus;
// True while testRun runs; read by the main window's close handling.
extern bool testRunning;
// True from the write phase of a pass to the end of its read phase, while the
// stream timing is being written (user-interface thread only).
extern bool testPhasesRunning;
// Set when the main window was asked to close during a test; testRun closes it at its end.
extern bool testRunCloseRequested;

LRESULT testRun(HWND form);
