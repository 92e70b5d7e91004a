// The CSV log "TWL Log.csv" of the shown results: its writers and the Log
// Results box. The rows themselves are CsvRow.h's.
#pragma once

#include "CsvRow.h"

#include <windows.h>

#include <string>

// How long a row waits for a log that another program holds.
inline constexpr DWORD kLogHeldWaitMs = 10000;
// The error number of the last row that could not be written since the test
// run's Start: set by logAppendResult, cleared and read by the test run.
extern int logFailedNumber;

// Appends one row of the shown results to the log, whole or not at all, with
// the given status and notes; a row that cannot be written is told in the
// status line and in logFailedNumber.
void logAppendResult(const std::string& status, const std::string& notes);
// The Log button: the shown results with the result kind as their status.
void logCurrentResults();
// The Log Results box: LogFile follows it, and switching on creates the log;
// a log that cannot be created switches LogFile off again, in the file too.
LRESULT logResultsToggle();
// The record of the shown results.
LogRecord logRecordFromFields(const std::string& status, const std::string& notes);
