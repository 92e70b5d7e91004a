// What the log viewer reads and writes: the lines of "TWL Log.csv" in the
// current 18-field layout and the three older ones (15, 16 and 9 fields),
// the viewer's 15 columns, and the lines that the rewrite and the clipboard
// get back from them.
#pragma once

#include "CsvRow.h"

#include <windows.h>

#include <array>
#include <optional>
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
// on, which is not read but must not be lost either. A byte order mark in
// front (a spreadsheet's UTF-8 save) is not part of the first line. Each row
// and kept line also has the number of its line among the file's lines.
struct LogViewerContents {
    std::vector<LogViewerCells> rows;
    std::vector<std::string> kept;
    std::string tail;
    bool byteOrderMark = false;
    std::vector<int> rowLines, keptLines;
};
LogViewerContents logViewerReadFile(std::string_view file);
// The same a part at a time, so that a long log can be shown while it is
// read: the rows read so far may be taken out of contents.rows between the
// parts (their lines stay in contents.rowLines).
struct LogViewerReading {
    std::string_view body;
    std::size_t at = 0;
    int line = 0;
    LogViewerContents contents;
};
LogViewerReading logViewerReadingOf(std::string_view file);
// Reads on until `rows` more rows are read or the file ends; false at its end.
bool logViewerReadMore(LogViewerReading& reading, std::size_t rows);
// The UTF-8 byte order mark; true when the file begins with it, which is then cut off.
bool logViewerCutByteOrderMark(std::string_view& file);

// The 18 fields that a row of the viewer writes back.
LogRecord logViewerRecord(const LogViewerCells& cells);
// The rewritten file: the mark when the file had one, the header line, the
// rows in the given order, the kept lines, then the tail as it stands. The
// cells go back byte for byte, as they were read.
std::string logViewerFileTextOf(const std::vector<const LogViewerCells*>& rows, const std::vector<std::string>& kept,
                              const std::string& tail = {}, bool byteOrderMark = false);
std::string logViewerFileText(const std::vector<LogViewerCells>& rows, const std::vector<std::string>& kept,
                              const std::string& tail = {}, bool byteOrderMark = false);
// What Cut and the two Copy commands put on the clipboard: as the rewrite
// writes the rows, but every control character a blank, as a text that ends
// at its first zero byte cannot hold one.
std::string logViewerClipboardTextOf(const std::vector<const LogViewerCells*>& rows, bool withHeader);
std::string logViewerClipboardText(const std::vector<LogViewerCells>& rows, bool withHeader);

// A row as the viewer holds it: its cells, the number of the line of the
// file that it came from, and whether its cells were changed since.
struct LogViewerRow {
    LogViewerCells cells;
    int line = -1;
    bool changed = false;
};
// The file as the viewer read it: its text and which of its lines were rows
// and which were kept as they stand.
struct LogViewerBase {
    std::string text;
    std::vector<int> rowLines, keptLines;
};
// What Close writes: the viewer's rows, in their order, over the file as it
// is now. Rows that another program appended meanwhile come after them; the
// other program's deletions and changes stay, where the viewer's own edits
// (rows deleted, cells changed, the order) can still be applied exactly to
// the file as it is. Nothing when they cannot: the viewer deleted or changed
// a row that is no longer as it read it, or both reordered the rows, or the
// viewer reordered them and the other program put rows among them.
std::optional<std::string> logViewerRewrite(const LogViewerBase& read, std::string_view now,
                                            const std::vector<LogViewerRow>& rows);

// Puts the text in the file's place without ever leaving it half written: a
// new file beside it ("TWL Log.csv.tmp" for the log) is written and flushed
// first, and only then replaces it; one left there before is replaced, and
// none of its attributes reaches the file. A read-only file is refused
// (ERROR_ACCESS_DENIED), as Windows refuses it. 0, or the system's error code of the step that failed, the file then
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
