// The log viewer's lines: reading the four layouts, writing rows back for
// the rewrite and the clipboard, the rewrite over what another program
// changed meanwhile, replacing the log file, and the placement and layout
// numbers.
#include "LogViewerText.h"

#include "test_files.h"

#include "inifile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Each case reads a whole file and checks where its lines end. A CR ends a line, and one LF right
// after it is swallowed, while any other LF stays in the line as data. A 0x1A byte ends the file,
// so the text after it gives no line. A trailing CR adds no empty last line, and an empty file
// gives no lines at all rather than one empty line.
TEST(LogViewerText, LinesEndAtCrAndTheFileAtCtrlZ)
{
    const struct {
        const char* name;
        std::string file;
        Lines lines;
    } cases[] = {
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"CR alone", "a\rb\r", {"a", "b"}},
        {"an LF alone is data", "a\nb\r\nc", {"a\nb", "c"}},
        {"LF LF after CR", "a\r\n\nb", {"a", "\nb"}},
        {"empty lines", "a\r\n\r\n\rb", {"a", "", "", "b"}},
        {"Ctrl+Z", std::string("a\r\nb\x1A\r\nc\r\n"), {"a", "b"}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(logViewerLines(c.file), c.lines);
    }
}

// The splitter's rules, case by case: quotes may hold commas, and a doubled quote inside them is
// one quote; text after a closing quote is skipped up to the next comma; blanks before a field are
// skipped and a plain field loses its trailing blanks; a comma at the end adds an empty field; a
// quote that never closes runs to the end of the line; an empty line is one empty field; four
// quotes in a row read as a single quote.
TEST(LogViewerText, FieldsQuotedOrNot)
{
    const struct {
        const char* line;
        Lines fields;
    } cases[] = {
        {"\"a\",\"b, c\",\"\"", {"a", "b, c", ""}},
        {"\"say \"\"hi\"\", ok\",x", {"say \"hi\", ok", "x"}},    // a doubled quote is one
        {"\"a\"junk,b", {"a", "b"}},                               // after the closing quote, up to the comma
        {"   \"a\" ,  b  ,c", {"a", "b", "c"}},                    // blanks before; trailing blanks of plain fields
        {"a b ,", {"a b", ""}},
        {"\"open, to the end", {"open, to the end"}},
        {"", {""}},
        {"\"\"\"\"", {"\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(logViewerFields(c.line), c.fields);
    }
}

// Wraps each field in quotes and joins them with commas, without doubling any quote inside a
// field. A case that needs a quote in its data therefore passes it already doubled. No fields give
// an empty line.
std::string quoted(const Lines& fields)
{
    std::string line;
    for (const std::string& f : fields)
        line += (line.empty() ? "\"" : ",\"") + f + "\"";
    return line;
}

// Copies the values into the first columns of a fresh LogViewerCells. Columns past the values keep
// what a fresh LogViewerCells holds, which a short case such as the Date row relies on.
LogViewerCells cells(const Lines& values)
{
    LogViewerCells c;
    for (std::size_t i = 0; i < values.size(); ++i)
        c[i] = values[i];
    return c;
}

// Each layout is told by its count of fields. Eighteen fields give fifteen columns by joining date
// and time, and each speed with its unit, with one blank between them: the pair 94.2 and Mbps
// becomes one cell. Sixteen fields also leave the two columns after the speeds empty. Fifteen
// fields also leave the column just before the speeds empty. Nine fields already hold a joined
// stamp and joined speeds, but their packet field is split into size and count. Commas inside
// numbers and a leading blank inside quotes stay as they are.
TEST(LogViewerText, TheFourLayoutsFillTheFifteenColumns)
{
    const struct {
        const char* name;
        Lines fields;
        Lines columns;
    } cases[] = {
        {"18 fields",
         {"2024-05-17", "10:11:12", "PC", "127.0.0.5", "00-11", "C:\\d", "1,000", "10", "", "1.5 ms", "94.2", "Mbps",
          "100.5", "Mbps", "0.8", "0.7", " (Average)", "note"},
         {"2024-05-17 10:11:12", "PC", "127.0.0.5", "00-11", "C:\\d", "1,000", "10", "", "1.5 ms", "94.2 Mbps",
          "100.5 Mbps", "0.8", "0.7", " (Average)", "note"}},
        {"16 fields",
         {"2014-01-02", "03:04:05", "PC", "ip", "mac", "srv:4456", "1,000", "", "4", "2 ms", "5", "KBps", "6", "KBps",
          "(Maximum)", "n16"},
         {"2014-01-02 03:04:05", "PC", "ip", "mac", "srv:4456", "1,000", "", "4", "2 ms", "5 KBps", "6 KBps", "", "",
          "(Maximum)", "n16"}},
        {"15 fields",
         {"2012-03-04", "05:06:07", "PC", "ip", "mac", "D:\\x", "1000", "5", "", "12.5", "Kbps", "13.5", "Kbps",
          "(Minimum)", "n15"},
         {"2012-03-04 05:06:07", "PC", "ip", "mac", "D:\\x", "1000", "5", "", "", "12.5 Kbps", "13.5 Kbps", "", "",
          "(Minimum)", "n15"}},
        {"9 fields",
         {"2010-05-17 10:11:12", "PC", "ip", "mac", "E:\\", "1000000 \xD7 10", "3.1 Mbps", "4.2 Mbps", "n9"},
         {"2010-05-17 10:11:12", "PC", "ip", "mac", "E:\\", "1000000", "10", "", "", "3.1 Mbps", "4.2 Mbps", "", "",
          "", "n9"}},
        {"9 fields, field 1 Date", {"Date", "", "", "", "", "", "", "", ""}, {"Date"}},
    };
    // The last case shows that a first field of just Date does not make a nine-field line a
    // header.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // quoted() builds the line, so every field here comes in quotes; unquoted lines are tested
        // further down.
        LogViewerLine read = logViewerReadLine(quoted(c.fields));
        EXPECT_EQ(read.kind, LogViewerLineKind::row);
        EXPECT_EQ(read.cells, cells(c.columns));
    }
}

// A line is a header when its first field names the stamp column. The written header row, a
// fifteen-field line starting with Date and a nine-field line starting with Date & Time all count.
// An empty line is its own kind. A single blank, and a line of twelve fields that matches none of
// the four layouts, are other lines.
TEST(LogViewerText, HeadersEmptyAndOtherLines)
{
    // logHeaderRow() serves elsewhere as the start of whole files, so its last two characters are
    // dropped here to read it as a single line.
    EXPECT_EQ(logViewerReadLine(logHeaderRow().substr(0, logHeaderRow().size() - 2)).kind, LogViewerLineKind::header);
    EXPECT_EQ(logViewerReadLine(quoted({"Date", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n"}))
                  .kind,
              LogViewerLineKind::header);
    EXPECT_EQ(logViewerReadLine(quoted({"Date & Time", "a", "b", "c", "d", "e", "f", "g", "h"})).kind,
              LogViewerLineKind::header);
    EXPECT_EQ(logViewerReadLine("").kind, LogViewerLineKind::empty);
    EXPECT_EQ(logViewerReadLine(quoted(Lines(12, "x"))).kind, LogViewerLineKind::other);
    EXPECT_EQ(logViewerReadLine(" ").kind, LogViewerLineKind::other);
    // A quote that the old writer did not double leaves one field too many.
    EXPECT_EQ(logViewerReadLine(quoted(Lines(17, "x")) + ",\"a\", b\"").kind, LogViewerLineKind::other);
}

// The packet field of a nine-field row is split at a blank, the sign and a blank. The part before
// goes to size and the next part to count, so any third part is dropped. Without the blanks the
// whole field is the size, and a field holding only the separator gives two empty cells.
TEST(LogViewerText, PacketSizeAndCountOfNineFieldRows)
{
    const struct {
        const char* field;
        const char* size;
        const char* count;
    } cases[] = {
        {"1000 \xD7 5", "1000", "5"},
        {"1000", "1000", ""},
        {"a \xD7 b \xD7 c", "a", "b"},
        {"1000\xD7" "5", "1000\xD7" "5", ""},  // the sign needs its blanks
        {" \xD7 ", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // The first field is d rather than Date so the line reads as a row, and the packet field
        // sits sixth, where the nine-field layout has it.
        LogViewerLine read = logViewerReadLine(quoted({"d", "", "", "", "", c.field, "", "", ""}));
        EXPECT_EQ(read.cells[5], c.size);
        EXPECT_EQ(read.cells[6], c.count);
    }
}

// Writing goes the other way, from fifteen cells to eighteen fields: the stamp splits at its blank
// into date and time, and each speed splits into value and unit. The note keeps its trailing
// blank. A stamp without a blank, such as 2024, is written into both the date and the time field.
// A stamp ending in a blank gives an empty time.
TEST(LogViewerText, RowsWriteBackAsEighteenFields)
{
    const struct {
        const char* name;
        Lines columns;
        Lines fields;
    } cases[] = {
        {"a whole row",
         {"2024-05-17 10:11:12", "PC", "ip", "mac", "C:\\d", "1,000", "10", "", "1.5 ms", "94.2 Mbps", "100.5 Mbps",
          "0.8", "0.7", " (Average)", "note "},
         {"2024-05-17", "10:11:12", "PC", "ip", "mac", "C:\\d", "1,000", "10", "", "1.5 ms", "94.2", "Mbps", "100.5",
          "Mbps", "0.8", "0.7", " (Average)", "note "}},
        // Cells split at the blank that reading put between their fields; a
        // speed cell without one is all unit when it is short.
        {"empty speeds and stamp",
         {" ", "", "", "", "", "", "", "", "", " Mbps", "Mbps", "", "", "", ""},
         {"", "", "", "", "", "", "", "", "", "", "", "Mbps", "", "Mbps", "", "", "", ""}},
        {"short cells",
         {"2024", "", "", "", "", "", "", "", "", " ", "x", "", "", "", ""},
         {"2024", "2024", "", "", "", "", "", "", "", "", "", "", "", "x", "", "", "", ""}},
        {"odd units and a short stamp",
         {"2024-05-17 ", "", "", "", "", "", "", "", "", "1.5 Mb", " x", "", "", "", ""},
         {"2024-05-17", "", "", "", "", "", "", "", "", "", "1.5", "Mb", "", "x", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // LogRecord holds the eighteen written fields, and its size drives the copy, so each case
        // must list exactly that many.
        LogRecord expected;
        for (std::size_t i = 0; i < expected.size(); ++i)
            expected[i] = c.fields[i];
        EXPECT_EQ(logViewerRecord(cells(c.columns)), expected);
    }
}

// Reads a file that mixes a fifteen-field row, an odd line, a second header and a nine-field row,
// then checks what each writer produces. The second header is neither a row nor kept, so a rewrite
// holds one header. The odd line is kept and written after all rows. Rows are written as eighteen
// fields in the order given, with their quotes doubled again. The clipboard adds the header only
// when asked, so an empty selection gives the header or nothing.
TEST(LogViewerText, WhatTheRewriteAndTheClipboardGet)
{
    // A folder name of over 300 characters checks that a long cell passes whole through reading
    // and writing.
    const std::string longFolder = "\\\\server\\" + std::string(300, 'f');
    const std::string file = logHeaderRow() + "\"2012-03-04\",\"05:06:07\",\"OLD\",\"ip\",\"mac\",\"" + longFolder +
                             "\",\"1000\",\"5\",\"\",\"12.5\",\"Kbps\",\"13.5\",\"Kbps\",\"(Minimum)\",\"a \"\"b\"\", c\"\r\n" +
                             "an odd line, kept\r\n" + logHeaderRow() + "\r\n" +
                             "\"2010-05-17 10:11:12\",\"PC\",\"ip\",\"mac\",\"E:\\\",\"1000 \xD7 10\",\"3.1 Mbps\",\"4.2 Mbps\",\"n9\"\r\n";
    LogViewerContents read = logViewerReadFile(file);
    ASSERT_EQ(read.rows.size(), 2u);
    EXPECT_EQ(read.kept, Lines{"an odd line, kept"});
    // Column 4 of the fifteen holds the folder, which was the sixth field of the fifteen-field
    // line.
    EXPECT_EQ(read.rows[0][4], longFolder);

    // The fifteen-field row as written: one empty field before the speeds and two after them fill
    // it out to eighteen.
    const std::string row15 = "\"2012-03-04\",\"05:06:07\",\"OLD\",\"ip\",\"mac\",\"" + longFolder +
                              "\",\"1000\",\"5\",\"\",\"\",\"12.5\",\"Kbps\",\"13.5\",\"Kbps\",\"\",\"\",\"(Minimum)\","
                              "\"a \"\"b\"\", c\"\r\n";
    const std::string row9 = "\"2010-05-17\",\"10:11:12\",\"PC\",\"ip\",\"mac\",\"E:\\\",\"1000\",\"10\",\"\",\"\","
                             "\"3.1\",\"Mbps\",\"4.2\",\"Mbps\",\"\",\"\",\"\",\"n9\"\r\n";
    EXPECT_EQ(logViewerFileText(read.rows, read.kept), logHeaderRow() + row15 + row9 + "an odd line, kept\r\n");
    // The rows' order comes only from the vector passed in, and an empty kept list adds no lines
    // after them.
    EXPECT_EQ(logViewerFileText({read.rows[1], read.rows[0]}, {}), logHeaderRow() + row9 + row15);
    EXPECT_EQ(logViewerClipboardText({read.rows[1]}, true), logHeaderRow() + row9);
    EXPECT_EQ(logViewerClipboardText({read.rows[1]}, false), row9);
    EXPECT_EQ(logViewerClipboardText({}, true), logHeaderRow());
    EXPECT_EQ(logViewerClipboardText({}, false), "");

    // What was written reads back the same: the quote, the comma and the long folder included.
    LogViewerContents again = logViewerReadFile(logViewerFileText(read.rows, read.kept));
    EXPECT_EQ(again.rows, read.rows);
    EXPECT_EQ(again.kept, read.kept);
}

// Each line here has cells that a read and a write may reshape: an empty stamp, a date without a
// time, units without values, blanks inside the date and time, or a unit that holds a blank. After
// the first rewrite, a second one must give the same text byte for byte.
TEST(LogViewerText, ARewriteOfARewriteIsTheSame)
{
    const Lines lines[] = {
        {"", "", "PC", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""},
        {"2024-05-17", "", "PC", "", "", "", "", "", "", "", "x", "", "", "x", "", "", "", ""},
        {"2024", "10:11:12", "", "", "", "", "", "", "", "", "1", "Mb", "2", "GBps", "", "", "", ""},
        {"a b", "c d", "", "", "", "", "", "", "", "", "", "M bps", "", "", "", "", "", "n"},
    };
    for (const Lines& fields : lines) {
        const std::string file = logHeaderRow() + quoted(fields) + "\r\n";
        SCOPED_TRACE(file);
        const std::string once = logViewerFileText(logViewerReadFile(file).rows, {});
        const std::string twice = logViewerFileText(logViewerReadFile(once).rows, {});
        EXPECT_EQ(twice, once);
    }
}

// A 0x1A byte stops the reading of rows, but nothing after it is lost. The byte and every line
// after it, rows and junk alike, are held as the tail.
TEST(LogViewerText, AByte26AndControlCharactersLoseNothing)
{
    const std::string row1 = quoted(Lines(18, "a")) + "\r\n", row2 = quoted(Lines(18, "b")) + "\r\n";
    const std::string tail = std::string("\x1A") + row2 + "junk\r\n";
    LogViewerContents read = logViewerReadFile(logHeaderRow() + row1 + "odd\r\n" + tail);
    ASSERT_EQ(read.rows.size(), 1u);  // the rows before the byte
    EXPECT_EQ(read.tail, tail);
    // Passing the tail writes it after the kept line, so this file comes back exactly as it was
    // read.
    EXPECT_EQ(logViewerFileText(read.rows, read.kept, read.tail), logHeaderRow() + row1 + "odd\r\n" + tail);

    // No cell is written with a control character: it would end the row or the file.
    LogRecord record;
    record.fill("x");
    // The Notes field holds a 0x1A, CR, LF, tab and DEL, and each is written as one blank. A byte
    // above 0x7F, such as the packet sign, is kept.
    record[17] = std::string("a\x1A" "b\rc\nd\te\x7F" "f\xD7");
    EXPECT_EQ(logRecordRow(record), quoted(Lines(17, "x")) + ",\"a b c d e f\xD7\"\r\n");
}

// The viewer's rows as read from a file, by the first field of each (a note for one of them).
struct Edit {
    std::vector<std::string> order;  // the rows left, by their first field, in the viewer's order
    std::string noted;               // the row whose note the viewer changed
};

// Indexes the whole text before returning: the empty loop calls logViewerIndexMore with SIZE_MAX
// until it returns false.
LogViewerIndexing indexed(const std::string& text)
{
    LogViewerIndexing x = logViewerIndexingOf(text);
    while (logViewerIndexMore(x, SIZE_MAX)) {
    }
    return x;
}

// The notes list given to the rewrite; a row whose note is 0 takes its Notes cell from this first
// entry.
const std::vector<std::string> kNewNote = {"new note"};

// Builds the viewer's row list from the indexed text, in edit.order. A row is picked when its
// first cell reads the name twice, since every field holds the name and the cell joins date and
// time with a blank. A name left out of the order models a deleted row, and a name that matches
// several rows adds all of them. Each row is a copy, so setting its note leaves read untouched.
std::vector<LogViewerRow> viewerRows(const std::string& text, const Edit& edit)
{
    std::vector<LogViewerRow> rows;
    const LogViewerIndexing read = indexed(text);
    for (const std::string& name : edit.order)
        for (LogViewerRow r : read.rows)
            if (logViewerRowCell(text, r, {}, 0) == name + " " + name) {
                if (name == edit.noted)
                    r.note = 0;
                rows.push_back(r);
            }
    return rows;
}

// The viewer read before, and another program then left the file as now. The rewrite merges the
// viewer's rows into now, or gives no text when the two cannot be joined. Rows appended after the
// viewer's read go after its rows, text from a 0x1A byte on stays last, and kept lines follow the
// rows. A delete, note or sort by either side survives when the other side left those rows alone.
// There is no result when a note or delete meets the other's change to the same row, when both
// sides sorted, when a row was inserted among sorted ones, or when the file was cleared.
TEST(LogViewerText, ARewriteKeepsWhatAnotherProgramChanged)
{
    const auto row = [](const std::string& name) { return quoted(Lines(18, name)) + "\r\n"; };
    const auto noted = [&](const std::string& name) {
        Lines fields(18, name);
        fields[17] = "new note";
        return quoted(fields) + "\r\n";
    };
    const std::string header = logHeaderRow();
    const std::string before = header + row("a") + "odd\r\n" + row("b") + row("c") + row("d");
    const std::string afterByte26 = std::string(1, '\x1A') + row("z");
    const struct {
        const char* name;
        std::string now;  // the file as another program left it
        Edit edit;        // the viewer's
        std::optional<std::string> written;
    } cases[] = {
        {"unchanged: the viewer's rows", before, {{"d", "a", "c"}, "c"},
         header + row("d") + row("a") + noted("c") + "odd\r\n"},
        {"rows appended", before + row("e") + "more\r\n" + row("a"), {{"a", "c", "d"}, ""},
         header + row("a") + row("c") + row("d") + row("e") + row("a") + "odd\r\n" + "more\r\n"},
        {"rows appended, the viewer's sorted", before + row("e"), {{"d", "c", "b", "a"}, ""},
         header + row("d") + row("c") + row("b") + row("a") + row("e") + "odd\r\n"},
        {"a row appended after a byte 26", before + afterByte26, {{"a", "b"}, ""},
         header + row("a") + row("b") + "odd\r\n" + afterByte26},
        // Another viewer deleted b: the viewer's note on a does not bring it back.
        {"another's delete, the viewer's note", header + row("a") + "odd\r\n" + row("c") + row("d"),
         {{"a", "b", "c", "d"}, "a"}, header + noted("a") + row("c") + row("d") + "odd\r\n"},
        {"another's delete, the viewer's sort", header + row("a") + "odd\r\n" + row("c") + row("d"),
         {{"d", "c", "b"}, ""}, header + row("d") + row("c") + "odd\r\n"},
        {"another's note among the rows, the viewer's delete",
         header + row("a") + "odd\r\n" + noted("b") + row("c") + row("d"), {{"a", "b", "d"}, ""},
         header + row("a") + noted("b") + row("d") + "odd\r\n"},
        {"another's sort, the viewer's delete", header + row("d") + row("c") + row("b") + row("a") + "odd\r\n",
         {{"a", "b", "d"}, ""}, header + row("d") + row("b") + row("a") + "odd\r\n"},
        {"the viewer's note on a row another deleted", header + row("a") + row("c") + row("d"),
         {{"a", "b", "c", "d"}, "b"}, std::nullopt},
        {"the viewer's delete of a row another changed", header + row("a") + noted("b") + row("c") + row("d"),
         {{"a", "c", "d"}, ""}, std::nullopt},
        {"both sorted", header + row("d") + row("c") + row("b") + row("a"), {{"b", "a", "c", "d"}, ""}, std::nullopt},
        {"another's row among the sorted ones", header + row("a") + row("x") + row("b") + row("c") + row("d"),
         {{"d", "c", "b", "a"}, ""}, std::nullopt},
        {"cleared by another", header, {{"a", "c"}, ""}, std::nullopt},
        {"cleared and a new row", header + row("e"), {{"a", "b", "c"}, ""}, std::nullopt},
    };
    // The base is the text the viewer read, with its row and kept line numbers; every case is
    // merged against it.
    const LogViewerIndexing read = indexed(before);
    const LogViewerBase base{before, read.rowLines, read.keptLines};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(logViewerRewrite(base, c.now, viewerRows(before, c.edit), kNewNote), c.written);
    }
}

TEST(LogViewerText, BytesThatOtherToolsWrite)
{
    // A spreadsheet's UTF-8 save: the mark before the header, which is still the header.
    const std::string mark = "\xEF\xBB\xBF";
    const std::string row1 = quoted(Lines(18, "a")) + "\r\n";
    LogViewerContents read = logViewerReadFile(mark + logHeaderRow() + row1);
    // The mark is recorded and the line after it is still taken as the header, so it is not kept
    // as an odd line.
    EXPECT_TRUE(read.byteOrderMark);
    ASSERT_EQ(read.rows.size(), 1u);
    EXPECT_EQ(read.kept, Lines{});
    // Writing with the flag puts the mark back first, so the file comes back as it was read.
    EXPECT_EQ(logViewerFileText(read.rows, read.kept, read.tail, read.byteOrderMark), mark + logHeaderRow() + row1);
    const LogViewerBase base{mark + logHeaderRow() + row1, read.rowLines, read.keptLines};
    // A rewrite over an unchanged file with every row in place returns the base text, mark
    // included; the notes argument is left out here.
    EXPECT_EQ(logViewerRewrite(base, base.text, indexed(base.text).rows), base.text);
    EXPECT_FALSE(logViewerReadFile(logHeaderRow() + row1).byteOrderMark);

    // A zero byte and other control characters inside a cell go back as they came;
    // the clipboard gets blanks for them.
    Lines fields(18, "x");
    // The length argument keeps the zero byte and what follows it, which a plain literal would cut
    // off.
    fields[17] = std::string("a\0b\tc\nd", 7);
    const std::string row2 = quoted(fields) + "\r\n";
    read = logViewerReadFile(logHeaderRow() + row2);
    ASSERT_EQ(read.rows.size(), 1u);
    EXPECT_EQ(read.rows[0][kLogViewerNotesColumn], fields[17]);
    // Cells read from the file are written back with their control bytes, the zero byte included,
    // just as they came; only the clipboard text turns each of them into a blank.
    EXPECT_EQ(logViewerFileText(read.rows, read.kept), logHeaderRow() + row2);
    EXPECT_EQ(logViewerClipboardText(read.rows, false), quoted(Lines(17, "x")) + ",\"a b c d\"\r\n");
}

// Rows are held as places in the text, and their cells are read from it on demand. These checks
// compare that indexed form with the full read of the same file. The file holds an odd line and a
// row ended by a bare CR.
TEST(LogViewerText, RowsAreHeldAsPlacesInTheText)
{
    // A million rows of 18 fields must fit a 32-bit program beside the 190 MB of their text.
    EXPECT_LE(sizeof(LogViewerRow), 16u);
    const std::string file = logHeaderRow() + quoted(Lines(18, "a")) + "\r\nodd\r\n" +
                             quoted({"2012-03-04", "05:06:07", "OLD", "ip", "mac", "C:\\d", "1000", "5", "", "12.5",
                                     "Kbps", "13.5", "Kbps", "(Minimum)", "a \"\"b\"\", c"}) +
                             "\r" + quoted({"2010-05-17 10:11:12", "PC", "ip", "mac", "E:\\", "1000 \xD7 10",
                                            "3.1 Mbps", "4.2 Mbps", "n9"}) + "\r\n";
    const LogViewerContents cells = logViewerReadFile(file);
    const LogViewerIndexing read = indexed(file);
    ASSERT_EQ(read.rows.size(), cells.rows.size());
    EXPECT_EQ(read.rowLines, cells.rowLines);
    EXPECT_EQ(read.keptLines, cells.keptLines);
    const std::vector<std::string> notes = {"first", "second"};
    for (std::size_t i = 0; i < read.rows.size(); ++i) {
        SCOPED_TRACE(i);
        const LogViewerRow& row = read.rows[i];
        // A row fresh from indexing has note -1, meaning no note was given in the viewer.
        EXPECT_EQ(row.note, -1);
        // row.line counts every line of the file, header and odd lines included, just as
        // logViewerLines splits them.
        EXPECT_EQ(logViewerRowLine(file, row), logViewerLines(file)[static_cast<std::size_t>(row.line)]);
        // Reading all cells at once and reading one cell at a time must both agree with the full
        // read.
        EXPECT_EQ(logViewerRowCells(file, row, notes), cells.rows[i]);
        for (int c = 0; c < kLogViewerColumnCount; ++c)
            EXPECT_EQ(logViewerRowCell(file, row, notes, c), cells.rows[i][static_cast<std::size_t>(c)]);
        // A note given in the viewer is the row's Notes cell, and nothing else changes.
        LogViewerRow noted = row;
        // Note 1 selects the second entry of notes.
        noted.note = 1;
        LogViewerCells expected = cells.rows[i];
        expected[kLogViewerNotesColumn] = "second";
        EXPECT_EQ(logViewerRowCells(file, noted, notes), expected);
    }
}

// A spreadsheet that saved the log retyped its times and dropped the quotes.
TEST(LogViewerText, UntouchedRowsGoBackAsTheyWereRead)
{
    // The spreadsheet's time carries AM; otherwise the row is laid out as eighteen quoted fields.
    Lines retyped = {"2024-12-05", "12:43:23 AM", "PC", "127.0.0.1", "", "C:\\t", "1,000", "1", "", "", "1",
                     "Mbps", "2", "Mbps", "1", "1", " (Average)", "n"};
    const std::string row18 = quoted(retyped) + "\r\n";
    // An unquoted row with plain commas between fields; the blank before (Average) is skipped when
    // it is read.
    const std::string bare = "2024-12-06,1:02:03 PM,PC,127.0.0.1,,C:\\t,1000,1,,,1,Mbps,2,Mbps,1,1, (Average),bare\r\n";
    const std::string row16 = quoted({"2014-01-02", "3:04:05 AM", "OLD", "ip", "", "srv", "524,288", "", "4", "2 ms",
                                      "5", "KBps", "6", "KBps", "(Maximum)", "b"}) + "\r\n";
    const std::string row9 = quoted({"5/17/2010 10:11:12 AM", "NINE", "ip", "mac", "E:\\", "1000 \xD7 10",
                                     "3.1 Mbps", "4.2 Mbps", "d"}) + "\r\n";
    // The first eighteen-field row appears again at the end, and only that last copy is deleted
    // below.
    const std::string file = logHeaderRow() + row18 + bare + row16 + row9 + row18;
    const LogViewerIndexing read = indexed(file);
    ASSERT_EQ(read.rows.size(), 5u);
    // The stamp cell joins date and time with one blank even when the time holds its own blank and
    // AM.
    EXPECT_EQ(logViewerRowCell(file, read.rows[0], {}, 0), "2024-12-05 12:43:23 AM");

    // The last row deleted, a note on the second 18-field one: each field as it was read.
    std::vector<LogViewerRow> rows(read.rows.begin(), read.rows.end() - 1);
    rows[1].note = 0;
    Lines bareNoted = {"2024-12-06", "1:02:03 PM", "PC", "127.0.0.1", "", "C:\\t", "1000", "1", "", "", "1", "Mbps",
                       "2", "Mbps", "1", "1", "(Average)", "noted"};  // blanks before a field are not read
    const std::string converted16 = quoted({"2014-01-02", "3:04:05 AM", "OLD", "ip", "", "srv", "524,288", "", "4",
                                            "2 ms", "5", "KBps", "6", "KBps", "", "", "(Maximum)", "b"}) + "\r\n";
    // The nine-field stamp is split at its first blank into the date and the time with its AM.
    const std::string converted9 = quoted({"5/17/2010", "10:11:12 AM", "NINE", "ip", "mac", "E:\\", "1000", "10", "",
                                           "", "3.1", "Mbps", "4.2", "Mbps", "", "", "", "d"}) + "\r\n";
    const LogViewerBase base{file, read.rowLines, read.keptLines};
    // The untouched eighteen-field row is written byte for byte as read. The noted row is written
    // quoted from its fields as read, so 1000 stays without a comma and (Average) has lost its
    // leading blank. The sixteen- and nine-field rows are not edited but still come back as
    // eighteen fields.
    EXPECT_EQ(logViewerRewrite(base, file, rows, {"noted"}),
              logHeaderRow() + row18 + quoted(bareNoted) + "\r\n" + converted16 + converted9);

    // The clipboard's rows are 18 fields whatever they were: the time as it was.
    EXPECT_EQ(logViewerRowsClipboardText(file, {&rows[0], &rows[3]}, {"noted"}, false), row18 + converted9);
}

// logViewerRoomFor takes the file's size, the free address space and its largest free block, all
// in bytes. A log opens when the largest block can hold its text and enough is free beside it. 207
// MB opens with 498 MB largest, but 760 MB fails with only 700 MB largest, and 189 MB fails with
// 150 MB largest. 300 MB fails with 500 MB free in all. A file of 4096 MB is refused however much
// room there is.
TEST(LogViewerText, ALogThatWouldNotFitIsRefused)
{
    constexpr unsigned long long kMb = 1ULL << 20;
    const struct {
        const char* name;
        unsigned long long file, free, largest;
        bool opens;
    } cases[] = {
        // What a 32-bit program has free under Wine.
        {"a million rows in a 32-bit program", 207 * kMb, 500 * kMb, 498 * kMb, true},
        {"a small log", 1 * kMb, 200 * kMb, 100 * kMb, true},
        {"four million rows", 760 * kMb, 1500 * kMb, 700 * kMb, false},
        {"no block large enough for the text", 189 * kMb, 1500 * kMb, 150 * kMb, false},
        {"too little left beside the text", 300 * kMb, 500 * kMb, 498 * kMb, false},
        {"past what a row's place reaches", 4096 * kMb, 1ULL << 40, 1ULL << 39, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(logViewerRoomFor(c.file, c.free, c.largest), c.opens) << c.name;
    // The address-space query looks at this very process, so only its shape is checked: a free
    // block exists, and the free total is at least the largest block.
    const LogViewerAddressSpace space = logViewerAddressSpace();
    EXPECT_GT(space.largest, 0u);
    EXPECT_GE(space.free, space.largest);
}

// Close holds the log from its read to its write: a run that appends
// meanwhile, or a second viewer's Close, waits, and then finds its place.
TEST(LogViewerText, CloseHoldsTheLogUntilItIsWritten)
{
    const auto row = [](const std::string& name) { return quoted(Lines(18, name)) + "\r\n"; };
    const std::string folder = testTempFolder("tw_logsave");
    const std::string log = folder + "TWL Log.csv";
    const std::string file = logHeaderRow() + row("a") + row("b") + row("c");
    const LogViewerIndexing read = indexed(file);
    const LogViewerBase base{file, read.rowLines, read.keptLines};
    // The viewer's rows with b deleted, and with c deleted; both lists are places in the same base
    // text.
    const std::vector<LogViewerRow> withoutB = {read.rows[0], read.rows[2]}, withoutC = {read.rows[0], read.rows[1]};

    // Runs one case's other program on its own thread. run itself returns 0 and leaves the other's
    // error code in result, to be checked after the thread ends.
    struct Other {
        std::function<DWORD()> write;
        DWORD result = 0;
        static DWORD WINAPI run(LPVOID self)
        {
            auto* other = static_cast<Other*>(self);
            other->result = other->write();
            return 0;
        }
    };
    // In the first case this save deletes b and the run then appends x, which gives a, c, x. In
    // the second, another viewer's save from the same base runs after this one has written, so
    // both deletes hold and only a is left.
    const struct {
        const char* name;
        std::function<DWORD()> other;  // what another program does while this Close holds the log
        std::string after;
    } cases[] = {
        {"a run appends", [&] { return fileAppendWholeTo(log, row("x"), 10000); },
         logHeaderRow() + row("a") + row("c") + row("x")},
        {"another viewer deletes another row",
         [&] { return logViewerSave(log, base, withoutC, {}, 10000).error; }, logHeaderRow() + row("a")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same three rows.
        writeFile(log, file);
        Other other{c.other};
        HANDLE thread = nullptr;
        // The last argument is called while this save holds the log. It starts the other thread,
        // which must still be blocked one second later although its own wait is ten seconds.
        const LogViewerSaved saved = logViewerSave(log, base, withoutB, {}, 10000, [&] {
            thread = CreateThread(nullptr, 0, Other::run, &other, 0, nullptr);
            // It waits while the log is held, however long it is given.
            EXPECT_EQ(WaitForSingleObject(thread, 1000), static_cast<DWORD>(WAIT_TIMEOUT));
        });
        EXPECT_EQ(saved.error, 0u);
        EXPECT_FALSE(saved.changed);
        ASSERT_NE(thread, nullptr);
        // Once the save returns, the other finishes within its wait and reports success.
        EXPECT_EQ(WaitForSingleObject(thread, 30000), static_cast<DWORD>(WAIT_OBJECT_0));
        CloseHandle(thread);
        EXPECT_EQ(other.result, 0u);
        EXPECT_EQ(readFile(log), c.after);
        // No temporary file is left beside the log.
        EXPECT_FALSE(fileExists(log + ".tmp"));
    }

    // Held by another past the wait: nothing written.
    writeFile(log, file);
    // Share mode 0 keeps every other open out, so the save's 300 ms wait runs out with a sharing
    // violation and the file keeps its text.
    HANDLE held = CreateFileA(log.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(logViewerSave(log, base, withoutB, {}, 300).error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(held);
    EXPECT_EQ(readFile(log), file);
    DeleteFileA(log.c_str());
    RemoveDirectoryA(folder.c_str());
}

// logFileReplace returns 0 on success and a Windows error code otherwise. The log must end up with
// either its old text or the new, and no temporary file is left.
TEST(LogViewerText, TheLogIsReplacedWholeOrNotAtAll)
{
    const std::string folder = testTempFolder("tw_logreplace");
    const std::string log = folder + "TWL Log.csv";
    writeFile(log, "old");
    EXPECT_EQ(logFileReplace(log, "new rows\r\n"), 0u);
    EXPECT_EQ(readFile(log), "new rows\r\n");
    WIN32_FIND_DATAA found;
    // Any file ending in .tmp left in the folder fails the check and is named in the message.
    HANDLE h = FindFirstFileA((folder + "*.tmp").c_str(), &found);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE) << "a new file was left beside the log: " << found.cFileName;
    if (h != INVALID_HANDLE_VALUE)
        FindClose(h);

    // A folder that does not exist gives ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(logFileReplace(folder + "missing\\TWL Log.csv", "x"), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    // A log that another program holds open without sharing stays as it was.
    HANDLE held = CreateFileA(log.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_NE(logFileReplace(log, "lost"), 0u);
    CloseHandle(held);
    EXPECT_EQ(readFile(log), "new rows\r\n");

    // A read-only log is refused and left read-only.
    ASSERT_TRUE(SetFileAttributesA(log.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(logFileReplace(log, "lost"), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(readFile(log), "new rows\r\n");
    EXPECT_NE(GetFileAttributesA(log.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    SetFileAttributesA(log.c_str(), FILE_ATTRIBUTE_NORMAL);

    // A read-only new file left from before is replaced, and the log stays writable.
    const std::string temp = log + ".tmp";
    writeFile(temp, "stale");
    ASSERT_TRUE(SetFileAttributesA(temp.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(logFileReplace(log, "newer rows\r\n"), 0u);
    EXPECT_EQ(readFile(log), "newer rows\r\n");
    EXPECT_EQ(GetFileAttributesA(log.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    // The temporary file is gone after the replace; the cleanup below matters only if it is not.
    EXPECT_EQ(GetFileAttributesA(temp.c_str()), INVALID_FILE_ATTRIBUTES);
    SetFileAttributesA(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(temp.c_str());
    DeleteFileA(log.c_str());
    RemoveDirectoryA(folder.c_str());
}

// Reads the saved size and position from strings. A width of 0, an empty width or one that is not
// a number turns the placement off. Empty or unreadable values read as 0, and a negative left or
// top is raised to 0.
TEST(LogViewerText, PlacementAndButtonPlaces)
{
    const struct {
        const char *width, *height, *left, *top;
        LogViewerPlacement expected;
    } placements[] = {
        {"700", "500", "20", "30", {true, 700, 500, 20, 30}},
        {"700", "500", "-20", "-1", {true, 700, 500, 0, 0}},
        {"0", "500", "20", "30", {false, 0, 500, 20, 30}},
        {"", "", "", "", {false, 0, 0, 0, 0}},
        {"abc", "500", "", "", {false, 0, 500, 0, 0}},
    };
    for (const auto& p : placements) {
        LogViewerPlacement got = logViewerPlacementFrom(p.width, p.height, p.left, p.top);
        EXPECT_EQ(got.use, p.expected.use) << p.width << " " << p.height;
        // When use is false only that flag matters, so the other values are not compared.
        if (got.use) {
            EXPECT_EQ((std::vector<int>{got.width, got.height, got.left, got.top}),
                      (std::vector<int>{p.expected.width, p.expected.height, p.expected.left, p.expected.top}));
        }
    }
    // Moves a placement onto a 1024 by 768 screen. A window past the right edge is pulled back to
    // 1024 - 610 = 414, and one below the bottom goes up to 768 - 430 = 338. A negative left
    // becomes 0, a window that fits stays put, and one larger than the screen goes to the top left
    // corner.
    const RECT screen{0, 0, 1024, 768};
    const struct {
        int left, top, width, height;
        int onLeft, onTop;
    } onto[] = {
        {3000, 20, 610, 430, 414, 20},
        {-10, 3000, 610, 430, 0, 338},
        {100, 100, 610, 430, 100, 100},
        {100, 100, 2000, 1000, 0, 0},
    };
    for (const auto& o : onto) {
        const LogViewerPlacement got = logViewerPlacementOnto({true, o.width, o.height, o.left, o.top}, screen);
        EXPECT_EQ((std::vector<int>{got.left, got.top}), (std::vector<int>{o.onLeft, o.onTop})) << o.left << "," << o.top;
    }
    // The Close button's origin depends on the edition string. In a 610 by 430 window, the 7 and 8
    // strings put it at 526, 365, while Vista, XP and an empty string put it at 528, 370.
    const struct {
        const char* edition;
        POINT close;
    } editions[] = {
        {"Microsoft Windows 7, Service Pack 1", {526, 365}},
        {"Microsoft Windows 8, ", {526, 365}},
        {"Microsoft Windows Vista, ", {528, 370}},
        {"Microsoft Windows XP ", {528, 370}},
        {"", {528, 370}},
    };
    for (const auto& e : editions) {
        POINT got = logViewerCloseOrigin(e.edition, 610, 430);
        EXPECT_EQ(got.x, e.close.x) << e.edition;
        EXPECT_EQ(got.y, e.close.y) << e.edition;
    }

    // At 120 and 144 DPI the window, its controls and their places are those of 96 DPI enlarged.
    for (const char* edition : {"Microsoft Windows XP ", "Microsoft Windows 7, Service Pack 1"}) {
        // At 96 DPI the list is 570 by 349, and the hint sits at 16, 362. Cancel is 72 units left
        // of Close and Clear Log 144 units left, each step a 64-unit button plus an 8-unit gap.
        const LogViewerLayout at96 = logViewerLayoutOf(edition, 610, 430, 1.0f);
        EXPECT_EQ((std::vector<LONG>{at96.list.cx, at96.list.cy, at96.cancel.x, at96.clearLog.x, at96.hint.x, at96.hint.y}),
                  (std::vector<LONG>{570, 349, at96.close.x - 72, at96.close.x - 144, 16, 362}))
            << edition;
        for (float scale : {1.25f, 1.5f}) {
            SCOPED_TRACE(std::string(edition) + " " + std::to_string(scale));
            // Rounds to the nearest unit. At 1.25, 610 becomes 762.5 and so 763, and 64 becomes
            // 80; at 1.5, 64 becomes 96.
            const auto scaled = [&](LONG v) { return static_cast<LONG>(std::lround(static_cast<double>(v) * scale)); };
            const LogViewerLayout got = logViewerLayoutOf(edition, scaled(610), scaled(430), scale);
            const std::vector<std::pair<LONG, LONG>> pairs = {
                {got.list.cx, scaled(at96.list.cx)}, {got.list.cy, scaled(at96.list.cy)},
                {got.close.x, scaled(at96.close.x)}, {got.close.y, scaled(at96.close.y)},
                {got.cancel.x, scaled(at96.cancel.x)}, {got.clearLog.x, scaled(at96.clearLog.x)},
                {got.hint.x, scaled(at96.hint.x)}, {got.hint.y, scaled(at96.hint.y)}};
            // Each value may differ by one unit from the rounded 96 DPI value times the scale.
            for (const auto& [value, enlarged] : pairs)
                EXPECT_LE(std::abs(value - enlarged), 1) << value << " against " << enlarged;
            // Buttons of 64 units side by side, 8 apart, and Close clear of the right edge.
            const LONG button = scaled(64);
            EXPECT_GE(got.cancel.x - got.clearLog.x, button);
            EXPECT_GE(got.close.x - got.cancel.x, button);
            // At 1.5, Close must end by 915 - 15 = 900; at 1.25, by 763 - 13 = 750.
            EXPECT_LE(got.close.x + button, scaled(610) - scaled(10));
        }
    }
}

} // namespace
