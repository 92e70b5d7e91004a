// The rows of the CSV log "TWL Log.csv": 18 quoted fields, CR LF.
#pragma once

#include <array>
#include <string>

using LogRecord = std::array<std::string, 18>;

// The header row, CR LF included.
const std::string& logHeaderRow();
// A control character in a cell (a CR would end the row, a byte 26 the
// file for the viewer) is written as a blank; any other as it is.
char logCellCharacter(char c);
// What becomes of the bytes of a cell in a row: every control character a
// blank, or only those that end a row or the file (CR, byte 26), as for
// cells read back from a log, whose other bytes go back as they came.
enum class LogCellBytes { blanked, asRead };
// One row: every field between double quotes (a quote inside is doubled),
// joined by ",", ended by CR LF.
std::string logRecordRow(const LogRecord& record, LogCellBytes bytes = LogCellBytes::blanked);

// Creates the log with its header row when no such file exists; false when
// it cannot be created.
bool logFileEnsure(const std::string& path);
