// What the log viewer reads and writes: the lines of "TWL Log.csv" in the
// current 18-field layout and the three older ones (15, 16 and 9 fields),
// the viewer's 15 columns, and the lines that the rewrite and the clipboard
// get back from them.
#pragma once

#include "CsvRow.h"

#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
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

// The 18 fields of a row from its 15 cells, split where reading joined
// them: how a 9-field row, which has no date and time fields of its own,
// is written in the current layout.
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

// A row as the viewer holds it, in 16 bytes, so that a million of them fit
// a 32-bit program beside the text they come from: where its line lies in
// the text read, the number of that line among the file's lines, and the
// note the user gave it (an index into the viewer's notes), -1 for none.
struct LogViewerRow {
    std::uint32_t at = 0, length = 0;
    std::int32_t line = -1;
    std::int32_t note = -1;
};
// The file as the viewer read it: its text and which of its lines were rows
// and which were kept as they stand.
struct LogViewerBase {
    std::string text;
    std::vector<int> rowLines, keptLines;
};
// The rows of a file, as the viewer holds them, found a part at a time (a
// long log is shown while it is read): each row's place in `text`, which
// must outlive them.
struct LogViewerIndexing {
    std::string_view text, body;
    std::size_t at = 0;
    int line = 0;
    std::vector<LogViewerRow> rows;  // may be taken out between the parts
    std::vector<int> rowLines, keptLines;
};
LogViewerIndexing logViewerIndexingOf(std::string_view text);
// Finds up to `rows` more rows; false at the end of the file.
bool logViewerIndexMore(LogViewerIndexing& indexing, std::size_t rows);
// The line of a row, as read.
std::string_view logViewerRowLine(std::string_view text, const LogViewerRow& row);
// What the list shows of a row, and the 18 fields that a rewrite of it and
// the clipboard get: its fields as read, with the note the user gave it. An
// 18-, 16- or 15-field row keeps its date and time fields as they were.
LogViewerCells logViewerRowCells(std::string_view text, const LogViewerRow& row, const std::vector<std::string>& notes);
std::string logViewerRowCell(std::string_view text, const LogViewerRow& row, const std::vector<std::string>& notes,
                             int column);
LogRecord logViewerRowRecord(std::string_view text, const LogViewerRow& row, const std::vector<std::string>& notes);
// What Cut and the two Copy commands put on the clipboard for these rows.
std::string logViewerRowsClipboardText(std::string_view text, const std::vector<const LogViewerRow*>& rows,
                                       const std::vector<std::string>& notes, bool withHeader);

// What Close writes: the viewer's rows, in their order, over the file as it
// is now. A row the user did not change goes back as its line was read;
// rows that another program appended meanwhile come after them; the other
// program's deletions and changes stay, where the viewer's own edits (rows
// deleted, notes changed, the order) can still be applied exactly to the
// file as it is. Nothing when they cannot: the viewer deleted or changed a
// row that is no longer as it read it, or both reordered the rows, or the
// viewer reordered them and the other program put rows among them.
std::optional<std::string> logViewerRewrite(const LogViewerBase& read, std::string_view now,
                                            const std::vector<LogViewerRow>& rows,
                                            const std::vector<std::string>& notes = {});

// Close's write, all of it while the log is held so that no other program
// can append to it or replace it in between: the log as it is now is read,
// the viewer's edits applied to it, a copy written beside it ("TWL Log.csv.tmp"),
// and then the log itself rewritten in place and the copy removed. A log
// that another program holds is waited for, up to heldWaitMs. `whileHeld`,
// when given, runs once the log is held and read. The log is left as it
// was when a step fails.
struct LogViewerSaved {
    DWORD error = 0;       // the system's error code of the step that failed
    bool changed = false;  // the viewer's edits cannot be applied to the log as it is now
};
LogViewerSaved logViewerSave(const std::string& path, const LogViewerBase& read, const std::vector<LogViewerRow>& rows,
                             const std::vector<std::string>& notes, DWORD heldWaitMs,
                             const std::function<void()>& whileHeld = nullptr);

// Whether a log of that many bytes can be opened, with the address space
// left: the text in a block of its own, and its rows, a sort's keys and
// what Close needs beside them in what is free. (A 32-bit program under
// Wine has some 500 MB free.) Never 4 GB or more, which a row's place cannot reach.
bool logViewerRoomFor(unsigned long long fileBytes, unsigned long long freeBytes, unsigned long long largestFreeBlock);
// The address space left to this program: all of it and its largest free block.
struct LogViewerAddressSpace {
    unsigned long long free = 0, largest = 0;
};
LogViewerAddressSpace logViewerAddressSpace();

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
// Where the Close button goes in a viewer of that outer size, on that edition
// of Windows, its controls scaled by that ratio from 96 DPI.
POINT logViewerCloseOrigin(const std::string& editionText, int width, int height, float scale = 1.0f);
// The places and sizes that a viewer of that outer size gives its controls:
// the list's size, then the places of Close, Cancel, Clear Log and the hint.
// The offsets are in 96-DPI units, scaled by the same ratio as the controls,
// so that at 120 and 144 DPI the viewer is the one of 96 DPI enlarged.
struct LogViewerLayout {
    SIZE list;
    POINT close, cancel, clearLog, hint;
};
LogViewerLayout logViewerLayoutOf(const std::string& editionText, int width, int height, float scale);
// A column's title as the list's header is given it: the header would take
// an "&" for the mark of the letter after it.
std::string logViewerHeaderTitle(const char* title);
