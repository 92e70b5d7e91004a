/*
 * Builds the log's CSV rows: each field of a record is wrapped in double quotes, the fields are
 * joined by commas, and the row ends in CR LF; the header row is the column titles put through the
 * same routine.
 */
#include "CsvLog.h"

namespace {

const LogRecord logTitles = {"Date",        "Time",        "Computer",         "IP Address", "MAC Address",
                             "Folder Or Server IP",        "Packet Size",      "# Packets",  "# Streams",
                             "RTT (TWL Server)",           "Write Speed",      "Units",      "Read Speed",
                             "Units",       "Write Time",  "Read Time",        "Status",     "Notes"};

} // namespace

std::string logRecordRow(const LogRecord& record)
{
    std::string row;
    for (std::size_t i = 0; i < record.size(); ++i) {
        // The comma goes before every field but the first, so a row has no trailing comma.
        if (i)
            row += ',';
        row += '"';
        row += record[i];
        row += '"';
    }
    row += "\r\n";
    return row;
}

const std::string& logHeaderRow()
{
    // Built on the first call and then kept, since a function-local static is initialized only
    // once.
    static const std::string header = logRecordRow(logTitles);
    return header;
}
