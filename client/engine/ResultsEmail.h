// The e-mail of the shown results.
#pragma once

// Sends what the main window shows through the "Email Settings", with the
// alert subject when emailAlertFlag is set (and clears it first); a failure
// shows a box in the graphical and /D1 modes only.
void emailResults();

// 1 when a results e-mail of this Start could not be sent; cleared by the
// test run at Start, read at its end for an unattended run's exit code.
extern int emailResultsFailed;
// The exit code of an unattended run whose passes completed but whose
// e-mail failed: 69, "Comm error".
inline constexpr int kEmailFailedExitCode = 69;
