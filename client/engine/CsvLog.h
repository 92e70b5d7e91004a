// The CSV log "TWL Log.csv" of the shown results: its writers and the Log
// Results box. The rows themselves are CsvRow.h's.
#pragma once

#include "CsvRow.h"

#include <windows.h>

#include <string>

// Appends one row of the shown results to the log, with the given status
// and notes; a log that cannot be opened loses the row.
void logAppendResult(const std::string& status, const std::string& notes);
// The Log button: the shown results with the result kind as their status.
void logCurrentResults();
// The Log Results box: LogFile follows it, and switching on creates the log;
// a log that cannot be created switches LogFile off again, in the file too.
LRESULT logResultsToggle();
// The record of the shown results.
LogRecord logRecordFromFields(const std::string& status, const std::string& notes);
