// What the log viewer reads and writes: the lines of "TWL Log.csv" in the
// current 18-field layout and the three older ones (15, 16 and 9 fields),
// the viewer's 15 columns, and the lines that the rewrite and the clipboard
// get back from them.
#pragma once

#include "CsvRow.h"

#include <windows.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kLogViewerColumnCount = 15;
inline constexpr int kLogViewerNotesColumn = 14;
using LogViewerCells = std::array<std::string, kLogViewerColumnCount>;

struct LogViewerColumn {
    const char* title;
    int width;
};
extern const LogViewerColumn logViewerColumns[kLogViewerColumnCount];

// The file's lines: a line ends at CR, and an LF right after it is skipped
// (an LF anywhere else is data); byte 26 or the end ends the file.
std::vector<std::string> logViewerLines(std::string_view file);
// A line's fields: blanks before a field are skipped; a field that then
// begins with a double quote runs to its closing quote (a doubled quote is
// one quote of the text, commas are text) and what follows up to the next
// comma is dropped; any other field runs to the next comma without its
// trailing blanks.
std::vector<std::string> logViewerFields(std::string_view line);

enum class LogViewerLineKind {
    row,     // one of the four layouts
    header,  // a header line of one of them
    empty,
    other,   // no layout: kept as it stands
};
struct LogViewerLine {
    LogViewerLineKind kind = LogViewerLineKind::other;
    LogViewerCells cells;  // for a row
};
LogViewerLine logViewerReadLine(std::string_view line);

// A whole file: its rows in file order, the lines that match no layout
// (neither header nor empty), as they stand, and everything from a byte 26
// on, which is not read but must not be lost either.
struct LogViewerContents {
    std::vector<LogViewerCells> rows;
    std::vector<std::string> kept;
    std::string tail;
};
LogViewerContents logViewerReadFile(std::string_view file);
// What another run added to the file since it read as `before`: the rows and
// kept lines of `now` that `before` did not hold (each line counted as often
// as it occurs), and the tail of `now`.
LogViewerContents logViewerAddedSince(std::string_view before, std::string_view now);

// The 18 fields that a row of the viewer writes back.
LogRecord logViewerRecord(const LogViewerCells& cells);
// The rewritten file: the header line, the rows in the given order, the kept
// lines, then the tail as it stands.
std::string logViewerFileText(const std::vector<LogViewerCells>& rows, const std::vector<std::string>& kept,
                              const std::string& tail = {});
// What Cut and the two Copy commands put on the clipboard.
std::string logViewerClipboardText(const std::vector<LogViewerCells>& rows, bool withHeader);

// Puts the text in the file's place without ever leaving it half written: a
// new file beside it is written and flushed first, and only then replaces
// it. A read-only file is refused (ERROR_ACCESS_DENIED), as Windows refuses
// it. 0, or the system's error code of the step that failed, the file then
// as it was.
DWORD logFileReplace(const std::string& path, const std::string& text);

// The saved placement, from the four settings texts: used only when both the
// width and the height are non-zero; a negative edge counts as 0.
struct LogViewerPlacement {
    bool use = false;
    int width = 0, height = 0, left = 0, top = 0;
};
LogViewerPlacement logViewerPlacementFrom(const std::string& width, const std::string& height,
                                          const std::string& left, const std::string& top);
// The placement moved, where it lies off the area (the screen's work area),
// so that the whole window is on it, or its top-left corner when it is larger.
LogViewerPlacement logViewerPlacementOnto(LogViewerPlacement placement, const RECT& area);
// Where the Close button goes in a viewer of that outer size, on that edition of Windows.
POINT logViewerCloseOrigin(const std::string& editionText, int width, int height);
