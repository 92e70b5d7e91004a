/*
 * Turns 18-cell log records into CSV rows, quoting every cell and blanking control bytes. The
 * header row, built from the fixed titles, is made once and written when logFileEnsure creates a
 * new log. Rows of cells read back from an existing log use the asRead mode, which keeps their
 * other bytes.
 */
#include "CsvRow.h"

#include "inifile.h"

#include <windows.h>

namespace {

const LogRecord logTitles = {"Date",        "Time",        "Computer",         "IP Address", "MAC Address",
                             "Folder Or Server IP",        "Packet Size",      "# Packets",  "# Streams",
                             "RTT (TWL Server)",           "Write Speed",      "Units",      "Read Speed",
                             "Units",       "Write Time",  "Read Time",        "Status",     "Notes"};

} // namespace

char logCellCharacter(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    // Bytes 0 to 31 and DEL (127) count as control characters.
    return byte < 32 || byte == 127 ? ' ' : c;
}

std::string logRecordRow(const LogRecord& record, LogCellBytes bytes)
{
    std::string row;
    for (std::size_t i = 0; i < record.size(); ++i) {
        if (i)
            row += ',';
        row += '"';
        for (char c : record[i]) {
            // A quote is written twice: once here and once by the branch below, which keeps it as
            // it is.
            if (c == '"')
                row += '"';
            // In asRead mode, an LF or a tab stays inside the quoted cell; only CR and byte 26
            // become blanks.
            if (bytes == LogCellBytes::blanked || c == '\r' || c == 26)
                row += logCellCharacter(c);
            else
                row += c;
        }
        row += '"';
    }
    row += "\r\n";
    return row;
}

const std::string& logHeaderRow()
{
    // The header is built on the first call and then reused.
    static const std::string header = logRecordRow(logTitles);
    return header;
}

bool logFileEnsure(const std::string& path)
{
    if (fileExists(path))
        return true;
    // CREATE_NEW fails if the file appeared after the existence check, and false is returned then.
    // A short write also returns false but leaves the file in place.
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    const std::string& header = logHeaderRow();
    DWORD written = 0;
    BOOL ok = WriteFile(f, header.data(), static_cast<DWORD>(header.size()), &written, nullptr);
    CloseHandle(f);
    return ok && written == header.size();
}
