// The rows of the CSV log "TWL Log.csv": 18 quoted fields, CR LF.
#pragma once

#include <windows.h>

#include <array>
#include <string>

using LogRecord = std::array<std::string, 18>;

// The header row, CR LF included.
const std::string& logHeaderRow();
// One row: every field between double quotes (a quote inside stays as it is),
// joined by ",", ended by CR LF.
std::string logRecordRow(const LogRecord& record);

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

// Creates the log with its header row when no such file exists; false when
// it cannot be created.
bool logFileEnsure(const std::string& path);
