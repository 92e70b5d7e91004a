#include "LogViewerText.h"

#include "cwindow.h"
#include "fw_base.h"
#include "inifile.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

const LogViewerColumn logViewerColumns[kLogViewerColumnCount] = {
    {"Date & Time", 140},      {"Computer", 95},     {"IP Address", 100},      {"MAC Address", 110},
    {"Folder or Server IP", 200}, {"Packet Length", 125}, {"Packets", 85},     {"Streams", 85},
    {"RTT (TWL Server)", 110}, {"Write Speed", 110}, {"Read Speed", 110},      {"Write Time", 90},
    {"Read Time", 90},         {"Status", 125},      {"Notes", 360},
};

namespace {

// The packet size and count of a 9-field row: " x " with the multiplication sign of code page 1252.
constexpr std::string_view kTimesSeparator = "\x20\xD7\x20";
constexpr char kEndOfFile = 26;

std::string joined(const std::string& a, const std::string& b) { return a + " " + b; }

std::string lastCharacters(const std::string& text, std::size_t n)
{
    return text.size() <= n ? text : text.substr(text.size() - n);
}

std::string withoutLastCharacters(const std::string& text, std::size_t n)
{
    return text.size() <= n ? std::string() : text.substr(0, text.size() - n);
}

// A speed cell is the speed, one blank and its unit; a cell without a blank
// is the speed but for its last five characters, and its last four the unit.
std::string speedPart(const std::string& cell)
{
    const std::size_t blank = cell.rfind(' ');
    return blank == std::string::npos ? withoutLastCharacters(cell, 5) : cell.substr(0, blank);
}

std::string unitPart(const std::string& cell)
{
    const std::size_t blank = cell.rfind(' ');
    return blank == std::string::npos ? lastCharacters(cell, 4) : cell.substr(blank + 1);
}

// The two parts of the packet size and count field of a 9-field row.
std::string sizeOrCount(const std::string& sizeAndCount, bool count)
{
    const std::size_t cut = sizeAndCount.find(kTimesSeparator);
    if (!count)
        return sizeAndCount.substr(0, cut);
    if (cut == std::string::npos)
        return {};
    const std::size_t from = cut + kTimesSeparator.size();
    const std::size_t next = sizeAndCount.find(kTimesSeparator, from);
    return sizeAndCount.substr(from, next == std::string::npos ? std::string::npos : next - from);
}

// One of the 15 cells of a row of a layout of `count` fields, from its
// fields f(n) counted from 1.
template <typename Field>
std::string cellFrom(std::size_t count, const Field& f, int column)
{
    if (count == 9) {
        switch (column) {
        case 0: case 1: case 2: case 3: case 4:
            return f(static_cast<std::size_t>(column) + 1);
        case 5:
        case 6:
            return sizeOrCount(f(6), column == 6);
        case 9:
            return f(7);
        case 10:
            return f(8);
        case 14:
            return f(9);
        default:
            return {};
        }
    }
    if (count != 15 && count != 16 && count != 18)
        return {};
    // 16 and 18 fields share their first 14; 15 fields lack the RTT.
    const std::size_t rtt = count == 15 ? 0 : 1;
    switch (column) {
    case 0:
        return joined(f(1), f(2));
    case 1: case 2: case 3: case 4: case 5: case 6: case 7:
        return f(static_cast<std::size_t>(column) + 2);
    case 8:
        return rtt ? f(10) : std::string();
    case 9:
        return joined(f(10 + rtt), f(11 + rtt));
    case 10:
        return joined(f(12 + rtt), f(13 + rtt));
    case 11:
    case 12:
        return count == 18 ? f(static_cast<std::size_t>(column) + 4) : std::string();
    case 13:
    case 14:
        return f(count - static_cast<std::size_t>(14 - column));
    default:
        return {};
    }
}

template <typename Field>
LogViewerCells cellsFrom(std::size_t count, const Field& f)
{
    LogViewerCells c;
    for (int column = 0; column < kLogViewerColumnCount; ++column)
        c[static_cast<std::size_t>(column)] = cellFrom(count, f, column);
    return c;
}

LogViewerCells cellsOf(const std::vector<std::string>& fields)
{
    return cellsFrom(fields.size(),
                     [&](std::size_t n) { return n >= 1 && n <= fields.size() ? fields[n - 1] : std::string(); });
}

} // namespace

namespace {

// The part of the file before a byte 26.
std::string_view bodyOf(std::string_view file)
{
    const std::size_t end = file.find(kEndOfFile);
    return end == std::string_view::npos ? file : file.substr(0, end);
}

// The line that begins at `at`, and `at` moved past its end; false past the last.
bool nextLine(std::string_view body, std::size_t& at, std::string_view& line)
{
    if (at >= body.size())
        return false;
    const std::size_t cr = body.find('\r', at);
    if (cr == std::string_view::npos) {
        line = body.substr(at);
        at = body.size();
        return true;
    }
    line = body.substr(at, cr - at);
    at = cr + 1;
    if (at < body.size() && body[at] == '\n')
        ++at;
    return true;
}

std::vector<std::string_view> lineViews(std::string_view body)
{
    std::vector<std::string_view> lines;
    std::string_view line;
    for (std::size_t at = 0; nextLine(body, at, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

namespace {

// Calls back with each field of a line as it stands in the line (between
// its quotes, a doubled quote still doubled) and whether it holds a doubled
// quote; returns the number of fields.
template <typename Each>
std::size_t forEachField(std::string_view line, Each each)
{
    std::size_t count = 0;
    for (std::size_t at = 0;;) {
        while (at < line.size() && line[at] == ' ')
            ++at;
        std::size_t comma;
        ++count;
        if (at < line.size() && line[at] == '"') {
            const std::size_t from = at + 1;
            std::size_t i = from;
            bool doubled = false;
            for (;;) {
                const std::size_t quote = line.find('"', i);
                if (quote == std::string_view::npos) {
                    i = line.size();
                    each(line.substr(from), doubled);
                    break;
                }
                if (quote + 1 < line.size() && line[quote + 1] == '"') {
                    doubled = true;
                    i = quote + 2;
                    continue;
                }
                each(line.substr(from, quote - from), doubled);
                i = quote + 1;
                break;
            }
            comma = line.find(',', i);
        } else {
            comma = line.find(',', at);
            std::string_view field = line.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
            while (!field.empty() && field.back() == ' ')
                field.remove_suffix(1);
            each(field, false);
        }
        if (comma == std::string_view::npos)
            return count;
        at = comma + 1;
    }
}

std::string fieldText(std::string_view raw, bool doubled)
{
    if (!doubled)
        return std::string(raw);
    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        text += raw[i];
        if (raw[i] == '"' && i + 1 < raw.size() && raw[i + 1] == '"')
            ++i;
    }
    return text;
}

// The first fields of a line, up to the 18 of the longest layout, and how many it has.
struct FieldViews {
    std::size_t count = 0;
    std::array<std::string_view, 18> raw;
    std::array<bool, 18> doubled{};
    std::string operator()(std::size_t n) const  // counted from 1; past the last, empty
    {
        return n >= 1 && n <= count && n <= raw.size() ? fieldText(raw[n - 1], doubled[n - 1]) : std::string();
    }
};

FieldViews fieldViewsOf(std::string_view line)
{
    FieldViews f;
    std::size_t n = 0;
    f.count = forEachField(line, [&](std::string_view raw, bool doubled) {
        if (n < f.raw.size()) {
            f.raw[n] = raw;
            f.doubled[n] = doubled;
        }
        ++n;
    });
    return f;
}

bool isLayout(std::size_t n) { return n == 15 || n == 16 || n == 18 || n == 9; }

LogViewerLineKind kindOf(std::string_view line, const FieldViews& f)
{
    if (line.empty())
        return LogViewerLineKind::empty;
    if (!isLayout(f.count))
        return LogViewerLineKind::other;
    return f.raw[0] == (f.count == 9 ? "Date & Time" : "Date") && !f.doubled[0] ? LogViewerLineKind::header
                                                                               : LogViewerLineKind::row;
}

} // namespace

std::vector<std::string> logViewerLines(std::string_view file)
{
    std::vector<std::string> lines;
    for (std::string_view line : lineViews(bodyOf(file)))
        lines.emplace_back(line);
    return lines;
}

std::vector<std::string> logViewerFields(std::string_view line)
{
    std::vector<std::string> fields;
    forEachField(line, [&](std::string_view raw, bool doubled) { fields.push_back(fieldText(raw, doubled)); });
    return fields;
}

LogViewerLine logViewerReadLine(std::string_view line)
{
    LogViewerLine read;
    if (line.empty()) {
        read.kind = LogViewerLineKind::empty;
        return read;
    }
    const std::vector<std::string> fields = logViewerFields(line);
    const std::size_t n = fields.size();
    if (n == 15 || n == 16 || n == 18 || n == 9) {
        const bool header = fields[0] == (n == 9 ? "Date & Time" : "Date");
        read.kind = header ? LogViewerLineKind::header : LogViewerLineKind::row;
        if (!header)
            read.cells = cellsOf(fields);
    }
    return read;
}

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string tailOf(std::string_view file)
{
    const std::size_t end = file.find(kEndOfFile);
    return end == std::string_view::npos ? std::string() : std::string(file.substr(end));
}

} // namespace

bool logViewerCutByteOrderMark(std::string_view& file)
{
    if (file.substr(0, kByteOrderMark.size()) != kByteOrderMark)
        return false;
    file.remove_prefix(kByteOrderMark.size());
    return true;
}

LogViewerReading logViewerReadingOf(std::string_view file)
{
    LogViewerReading r;
    r.contents.byteOrderMark = logViewerCutByteOrderMark(file);
    r.body = bodyOf(file);
    r.contents.tail = tailOf(file);
    return r;
}

bool logViewerReadMore(LogViewerReading& r, std::size_t rows)
{
    LogViewerContents& c = r.contents;
    std::string_view line;
    for (std::size_t read = 0; read < rows && nextLine(r.body, r.at, line); ++r.line) {
        LogViewerLine l = logViewerReadLine(line);
        if (l.kind == LogViewerLineKind::row) {
            c.rows.push_back(std::move(l.cells));
            c.rowLines.push_back(r.line);
            ++read;
        } else if (l.kind == LogViewerLineKind::other) {
            c.kept.emplace_back(line);
            c.keptLines.push_back(r.line);
        }
    }
    return r.at < r.body.size();
}

LogViewerContents logViewerReadFile(std::string_view file)
{
    LogViewerReading r = logViewerReadingOf(file);
    while (logViewerReadMore(r, SIZE_MAX)) {
    }
    return std::move(r.contents);
}

LogRecord logViewerRecord(const LogViewerCells& c)
{
    // The cells split where reading joined them, so that what is written
    // reads back and writes again the same.
    const std::string& stamp = c[0];
    std::string date = stamp.substr(0, 10), time = lastCharacters(stamp, 8);
    // A stamp retyped by a spreadsheet ("2024-12-05 12:43:23 AM") splits at its blank too.
    const std::size_t blank = stamp.find(' ');
    if (blank != std::string::npos) {
        date = stamp.substr(0, blank);
        time = stamp.substr(blank + 1);
    }
    return {date,
            time,
            c[1],
            c[2],
            c[3],
            c[4],
            c[5],
            c[6],
            c[7],
            c[8],
            speedPart(c[9]),
            unitPart(c[9]),
            speedPart(c[10]),
            unitPart(c[10]),
            c[11],
            c[12],
            c[13],
            c[14]};
}

namespace {

std::string rowsText(const std::vector<const LogViewerCells*>& rows, bool withHeader, LogCellBytes bytes)
{
    std::string text = withHeader ? logHeaderRow() : std::string();
    for (const LogViewerCells* row : rows)
        text += logRecordRow(logViewerRecord(*row), bytes);
    return text;
}

std::vector<const LogViewerCells*> pointersTo(const std::vector<LogViewerCells>& rows)
{
    std::vector<const LogViewerCells*> pointers;
    pointers.reserve(rows.size());
    for (const LogViewerCells& row : rows)
        pointers.push_back(&row);
    return pointers;
}

} // namespace

std::string logViewerClipboardTextOf(const std::vector<const LogViewerCells*>& rows, bool withHeader)
{
    return rowsText(rows, withHeader, LogCellBytes::blanked);
}

std::string logViewerClipboardText(const std::vector<LogViewerCells>& rows, bool withHeader)
{
    return logViewerClipboardTextOf(pointersTo(rows), withHeader);
}

std::string logViewerFileTextOf(const std::vector<const LogViewerCells*>& rows, const std::vector<std::string>& kept,
                              const std::string& tail, bool byteOrderMark)
{
    std::string text = byteOrderMark ? std::string(kByteOrderMark) : std::string();
    text += rowsText(rows, true, LogCellBytes::asRead);
    for (const std::string& line : kept)
        text += line + "\r\n";
    return text + tail;
}

std::string logViewerFileText(const std::vector<LogViewerCells>& rows, const std::vector<std::string>& kept,
                              const std::string& tail, bool byteOrderMark)
{
    return logViewerFileTextOf(pointersTo(rows), kept, tail, byteOrderMark);
}

LogViewerIndexing logViewerIndexingOf(std::string_view text)
{
    LogViewerIndexing x;
    x.text = text;
    std::string_view file = text;
    logViewerCutByteOrderMark(file);
    x.body = bodyOf(file);
    return x;
}

bool logViewerIndexMore(LogViewerIndexing& x, std::size_t rows)
{
    std::string_view line;
    for (std::size_t found = 0; found < rows && nextLine(x.body, x.at, line); ++x.line) {
        const LogViewerLineKind kind = kindOf(line, fieldViewsOf(line));
        if (kind == LogViewerLineKind::row) {
            LogViewerRow row;
            row.at = static_cast<std::uint32_t>(line.data() - x.text.data());
            row.length = static_cast<std::uint32_t>(line.size());
            row.line = x.line;
            x.rows.push_back(row);
            x.rowLines.push_back(x.line);
            ++found;
        } else if (kind == LogViewerLineKind::other) {
            x.keptLines.push_back(x.line);
        }
    }
    return x.at < x.body.size();
}

std::string_view logViewerRowLine(std::string_view text, const LogViewerRow& row)
{
    return row.at <= text.size() ? text.substr(row.at, row.length) : std::string_view();
}

namespace {

const std::string* noteOf(const LogViewerRow& row, const std::vector<std::string>& notes)
{
    return row.note >= 0 && static_cast<std::size_t>(row.note) < notes.size() ? &notes[static_cast<std::size_t>(row.note)]
                                                                              : nullptr;
}

} // namespace

std::string logViewerRowCell(std::string_view text, const LogViewerRow& row, const std::vector<std::string>& notes,
                             int column)
{
    if (const std::string* note = noteOf(row, notes); note && column == kLogViewerNotesColumn)
        return *note;
    const FieldViews f = fieldViewsOf(logViewerRowLine(text, row));
    return cellFrom(f.count, f, column);
}

LogViewerCells logViewerRowCells(std::string_view text, const LogViewerRow& row, const std::vector<std::string>& notes)
{
    const FieldViews f = fieldViewsOf(logViewerRowLine(text, row));
    LogViewerCells cells = cellsFrom(f.count, f);
    if (const std::string* note = noteOf(row, notes))
        cells[kLogViewerNotesColumn] = *note;
    return cells;
}

namespace {

LogRecord recordOfLine(const FieldViews& f, const std::string* note)
{
    LogRecord r;
    switch (f.count) {
    case 18:
        for (std::size_t n = 1; n <= 18; ++n)
            r[n - 1] = f(n);
        break;
    case 16:
        for (std::size_t n = 1; n <= 14; ++n)
            r[n - 1] = f(n);
        r[16] = f(15);
        r[17] = f(16);
        break;
    case 15:
        for (std::size_t n = 1; n <= 9; ++n)
            r[n - 1] = f(n);
        for (std::size_t n = 10; n <= 13; ++n)
            r[n] = f(n);
        r[16] = f(14);
        r[17] = f(15);
        break;
    default:
        r = logViewerRecord(cellsFrom(f.count, f));
        break;
    }
    if (note)
        r[17] = *note;
    return r;
}

} // namespace

LogRecord logViewerRowRecord(std::string_view text, const LogViewerRow& row, const std::vector<std::string>& notes)
{
    return recordOfLine(fieldViewsOf(logViewerRowLine(text, row)), noteOf(row, notes));
}

std::string logViewerRowsClipboardText(std::string_view text, const std::vector<const LogViewerRow*>& rows,
                                       const std::vector<std::string>& notes, bool withHeader)
{
    std::string out = withHeader ? logHeaderRow() : std::string();
    for (const LogViewerRow* row : rows)
        out += logRecordRow(logViewerRowRecord(text, *row, notes), LogCellBytes::blanked);
    return out;
}

namespace {

// A text made of parts of others, written a part at a time: a rewrite of a
// long log is mostly its lines as they were read.
struct Pieces {
    std::vector<std::string_view> parts;
    std::deque<std::string> owned;
    void add(std::string_view part) { parts.push_back(part); }
    void addOwned(std::string text)
    {
        owned.push_back(std::move(text));
        parts.push_back(owned.back());
    }
    std::string joined() const
    {
        std::size_t size = 0;
        for (std::string_view p : parts)
            size += p.size();
        std::string text;
        text.reserve(size);
        for (std::string_view p : parts)
            text += p;
        return text;
    }
};

constexpr std::string_view kLineEnd = "\r\n";

// A row's line as Close writes it: a row of the current layout that the
// user did not change as it was read; any other as 18 fields, each field as
// it was read.
void addRowLine(Pieces& out, std::string_view line, const std::string* note)
{
    const FieldViews f = fieldViewsOf(line);
    if (!note && f.count == 18) {
        out.add(line);
        out.add(kLineEnd);
    } else {
        out.addOwned(logRecordRow(recordOfLine(f, note), LogCellBytes::asRead));
    }
}

// A log's lines: its mark, the lines before a byte 26 and everything from that byte on.
struct LogLines {
    bool mark = false;
    std::vector<std::string_view> lines;
    std::string_view tail;
};

LogLines logLinesOf(std::string_view text)
{
    LogLines l;
    l.mark = logViewerCutByteOrderMark(text);
    const std::string_view body = bodyOf(text);
    l.lines = lineViews(body);
    l.tail = text.substr(body.size());
    return l;
}

std::optional<Pieces> rewritePieces(const LogViewerBase& read, const std::vector<std::string_view>& was,
                                    const LogLines& now, const std::vector<LogViewerRow>& rows,
                                    const std::vector<std::string>& notes)
{
    const std::vector<std::string_view>& is = now.lines;
    const auto outside = [&](int line) { return line < 0 || static_cast<std::size_t>(line) >= was.size(); };
    if (std::any_of(read.rowLines.begin(), read.rowLines.end(), outside) ||
        std::any_of(read.keptLines.begin(), read.keptLines.end(), outside) ||
        std::any_of(rows.begin(), rows.end(), [&](const LogViewerRow& r) { return outside(r.line); }))
        return std::nullopt;  // rows of another reading
    enum Kind : char { skipped, row, kept };
    std::vector<Kind> kind(was.size(), skipped);
    for (int line : read.rowLines)
        kind[static_cast<std::size_t>(line)] = row;
    for (int line : read.keptLines)
        kind[static_cast<std::size_t>(line)] = kept;
    // The viewer's row of each line; none for a row it deleted.
    std::vector<const LogViewerRow*> rowOf(was.size(), nullptr);
    bool reordered = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rowOf[static_cast<std::size_t>(rows[i].line)] = &rows[i];
        reordered = reordered || (i > 0 && rows[i].line < rows[i - 1].line);
    }

    // Each line of the file as it is, matched to the same line of the file as
    // read: the first of equal lines to the first. The lines that both begin
    // with (all of them, when the other program only appended) match in place.
    std::vector<int> from(is.size(), -1);
    std::vector<bool> present(was.size(), false);
    std::size_t same = 0;
    while (same < was.size() && same < is.size() && was[same] == is[same]) {
        from[same] = static_cast<int>(same);
        ++same;
    }
    if (same < is.size() && same < was.size()) {
        std::unordered_map<std::string_view, std::vector<int>> where;
        for (std::size_t i = was.size(); i-- > same;)
            where[was[i]].push_back(static_cast<int>(i));
        for (std::size_t j = same; j < is.size(); ++j) {
            auto found = where.find(is[j]);
            if (found == where.end() || found->second.empty())
                continue;
            from[j] = found->second.back();
            found->second.pop_back();
        }
    }
    for (int i : from)
        if (i >= 0)
            present[static_cast<std::size_t>(i)] = true;

    // A row that the viewer deleted or changed must still be there as it was read.
    for (std::size_t i = 0; i < was.size(); ++i)
        if (kind[i] == row && !present[i] && (!rowOf[i] || rowOf[i]->note >= 0))
            return std::nullopt;
    // The other program's order, and its new lines that are not at the end.
    bool otherReordered = false, newAmong = false;
    int lastFrom = -1;
    std::size_t lastMatched = 0;
    for (std::size_t j = 0; j < is.size(); ++j)
        if (from[j] >= 0) {
            otherReordered = otherReordered || from[j] < lastFrom;
            lastFrom = from[j];
            lastMatched = j + 1;
        }
    // The lines that the file as read did not hold, read as the viewer reads them.
    std::vector<LogViewerLineKind> added(is.size(), LogViewerLineKind::empty);
    for (std::size_t j = 0; j < is.size(); ++j)
        if (from[j] < 0) {
            const LogViewerLineKind k = added[j] = kindOf(is[j], fieldViewsOf(is[j]));
            newAmong = newAmong || ((k == LogViewerLineKind::row || k == LogViewerLineKind::other) && j < lastMatched);
        }
    if (reordered && (otherReordered || newAmong))
        return std::nullopt;

    Pieces out;
    out.parts.reserve(2 * (rows.size() + is.size() - same) + 4);
    if (now.mark)
        out.add(kByteOrderMark);
    out.add(logHeaderRow());
    const auto addRow = [&](const LogViewerRow& r) {
        addRowLine(out, logViewerRowLine(read.text, r), noteOf(r, notes));
    };
    std::vector<std::string_view> keptOut;
    if (reordered) {
        for (const LogViewerRow& r : rows)
            if (present[static_cast<std::size_t>(r.line)])
                addRow(r);
    }
    for (std::size_t j = 0; j < is.size(); ++j) {
        if (from[j] >= 0) {
            const std::size_t i = static_cast<std::size_t>(from[j]);
            if (kind[i] == kept)
                keptOut.push_back(is[j]);
            else if (kind[i] == row && rowOf[i] && !reordered)
                addRow(*rowOf[i]);
        } else if (added[j] == LogViewerLineKind::row) {
            addRowLine(out, is[j], nullptr);
        } else if (added[j] == LogViewerLineKind::other) {
            keptOut.push_back(is[j]);
        }
    }
    for (std::string_view line : keptOut) {
        out.add(line);
        out.add(kLineEnd);
    }
    out.add(now.tail);
    return out;
}

std::vector<std::string_view> linesRead(const LogViewerBase& read)
{
    std::string_view before = read.text;
    logViewerCutByteOrderMark(before);
    return lineViews(bodyOf(before));
}

} // namespace

std::optional<std::string> logViewerRewrite(const LogViewerBase& read, std::string_view now,
                                            const std::vector<LogViewerRow>& rows,
                                            const std::vector<std::string>& notes)
{
    const std::optional<Pieces> pieces = rewritePieces(read, linesRead(read), logLinesOf(now), rows, notes);
    if (!pieces)
        return std::nullopt;
    return pieces->joined();
}

namespace {

// The log as it is now, read through the held handle: while it begins with
// the text read before, only what follows that is kept (a second copy of a
// long log would not fit beside the first); otherwise the whole of it.
struct NowRead {
    std::size_t shared = 0;  // the bytes of the text read before that it begins with
    std::string rest;
    DWORD error = 0;
};

NowRead readNow(HANDLE f, std::string_view before)
{
    NowRead r;
    std::vector<char> buffer(1 << 20);
    bool same = true;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(f, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            r.error = GetLastError();
            return r;
        }
        if (got == 0)
            break;
        std::string_view chunk(buffer.data(), got);
        if (same) {
            const std::size_t n = std::min(chunk.size(), before.size() - r.shared);
            if (before.substr(r.shared, n) == chunk.substr(0, n)) {
                r.shared += n;
                chunk.remove_prefix(n);
            } else {
                same = false;
                r.rest.assign(before.substr(0, r.shared));
                r.shared = 0;
            }
        }
        r.rest.append(chunk);
    }
    if (same && r.shared < before.size()) {
        // Shorter than it was: the whole of it.
        r.rest.insert(0, before.substr(0, r.shared));
        r.shared = 0;
    }
    return r;
}

// The lines of the log as it is now. When it begins with the whole text
// read before, its lines but the last are those read then, and only the
// rest is looked at again.
LogLines nowLines(const LogViewerBase& read, const std::vector<std::string_view>& was, const NowRead& now,
                  std::string& joinedTail)
{
    if (now.shared == 0 || now.shared < read.text.size())
        return logLinesOf(now.rest);
    std::string_view before = read.text;
    LogLines l;
    l.mark = logViewerCutByteOrderMark(before);
    const std::size_t end26 = before.find(kEndOfFile);
    if (end26 != std::string_view::npos) {
        l.lines = was;
        joinedTail = std::string(before.substr(end26)) + now.rest;
        l.tail = joinedTail;
        return l;
    }
    const std::size_t lastLine = was.empty() ? 0 : static_cast<std::size_t>(was.back().data() - before.data());
    l.lines.assign(was.begin(), was.empty() ? was.end() : was.end() - 1);
    joinedTail = std::string(before.substr(lastLine)) + now.rest;
    const LogLines after = logLinesOf(joinedTail);
    l.lines.insert(l.lines.end(), after.lines.begin(), after.lines.end());
    l.tail = after.tail;
    return l;
}

// Writes the parts one after the other, a large block at a time.
DWORD writeParts(HANDLE f, const std::vector<std::string_view>& parts)
{
    constexpr std::size_t kBlock = 1 << 20;
    std::string block;
    block.reserve(kBlock);
    const auto write = [&](std::string_view data) -> DWORD {
        DWORD written = 0;
        if (!WriteFile(f, data.data(), static_cast<DWORD>(data.size()), &written, nullptr))
            return GetLastError();
        return written == data.size() ? 0 : static_cast<DWORD>(ERROR_DISK_FULL);
    };
    for (std::string_view part : parts) {
        if (block.size() + part.size() > kBlock) {
            if (DWORD error = block.empty() ? 0 : write(block))
                return error;
            block.clear();
        }
        if (part.size() >= kBlock) {
            if (DWORD error = write(part))
                return error;
        } else {
            block += part;
        }
    }
    return block.empty() ? 0 : write(block);
}

DWORD writeWhole(HANDLE f, const std::vector<std::string_view>& parts)
{
    if (!SetFilePointerEx(f, LARGE_INTEGER{}, nullptr, FILE_BEGIN))
        return GetLastError();
    if (DWORD error = writeParts(f, parts))
        return error;
    if (!SetEndOfFile(f) || !FlushFileBuffers(f))
        return GetLastError();
    return 0;
}

// The copy beside the log: written and flushed whole, or removed.
DWORD writeCopy(const std::string& temp, const std::vector<std::string_view>& parts)
{
    // One left behind (by a crash, or copied here) may be read-only.
    if (GetFileAttributesA(temp.c_str()) != INVALID_FILE_ATTRIBUTES) {
        SetFileAttributesA(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(temp.c_str());
    }
    HANDLE f = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return GetLastError();
    DWORD error = writeParts(f, parts);
    if (!error && !FlushFileBuffers(f))
        error = GetLastError();
    if (!CloseHandle(f) && !error)
        error = GetLastError();
    if (error)
        DeleteFileA(temp.c_str());
    return error;
}

} // namespace

LogViewerSaved logViewerSave(const std::string& path, const LogViewerBase& read, const std::vector<LogViewerRow>& rows,
                             const std::vector<std::string>& notes, DWORD heldWaitMs,
                             const std::function<void()>& whileHeld)
{
    LogViewerSaved saved;
    // Wine would write through a read-only file.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        saved.error = ERROR_ACCESS_DENIED;
        return saved;
    }
    // Held without sharing, as an appending run holds it: until it is
    // rewritten no other program can write it, and a run that appends waits.
    HANDLE f = fileOpenHeld(path, heldWaitMs, nullptr, &saved.error);
    if (f == INVALID_HANDLE_VALUE)
        return saved;
    const auto done = [&](DWORD error) {
        if (!CloseHandle(f) && !error)
            error = GetLastError();
        saved.error = error;
        return saved;
    };
    const NowRead now = readNow(f, read.text);
    if (now.error)
        return done(now.error);
    const std::vector<std::string_view> was = linesRead(read);
    std::string joinedTail;
    const std::optional<Pieces> pieces = rewritePieces(read, was, nowLines(read, was, now, joinedTail), rows, notes);
    if (!pieces) {
        saved.changed = true;
        return done(0);
    }
    if (whileHeld)
        whileHeld();
    // The copy first: a full disk or a failing share stops here, the log untouched.
    const std::string temp = path + ".tmp";
    if (DWORD error = writeCopy(temp, pieces->parts))
        return done(error);
    if (DWORD error = writeWhole(f, pieces->parts)) {
        // The log as it was: its own bytes again need no more room than they had.
        const std::string_view before = std::string_view(read.text).substr(0, now.shared);
        if (writeWhole(f, {before, now.rest}) == 0)
            DeleteFileA(temp.c_str());
        return done(error);
    }
    saved = done(0);
    DeleteFileA(temp.c_str());
    return saved;
}

bool logViewerRoomFor(unsigned long long fileBytes, unsigned long long freeBytes, unsigned long long largestFreeBlock)
{
    constexpr unsigned long long kMb = 1ULL << 20;
    // Beside the text, a row being some 200 bytes: 16 bytes a row held, about
    // 70 for a sort's keys and order, about 45 at Close; then a margin for
    // the rest of the program.
    // A row's place is 32 bits.
    return fileBytes < (1ULL << 32) - kMb && largestFreeBlock >= fileBytes + kMb &&
           freeBytes >= fileBytes + fileBytes * 7 / 10 + 64 * kMb;
}

LogViewerAddressSpace logViewerAddressSpace()
{
    LogViewerAddressSpace space;
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    auto* at = static_cast<char*>(system.lpMinimumApplicationAddress);
    auto* const end = static_cast<char*>(system.lpMaximumApplicationAddress);
    MEMORY_BASIC_INFORMATION region;
    while (at < end && VirtualQuery(at, &region, sizeof region) == sizeof region) {
        if (region.State == MEM_FREE) {
            const unsigned long long size = region.RegionSize;
            space.free += size;
            space.largest = std::max(space.largest, size);
        }
        at = static_cast<char*>(region.BaseAddress) + region.RegionSize;
    }
    return space;
}

DWORD logFileReplace(const std::string& path, const std::string& text)
{
    // Held without sharing while it is written: a second writer fails rather than mixing in.
    // Wine's replace would go through a read-only file and clear its attribute.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return ERROR_ACCESS_DENIED;
    const std::string temp = path + ".tmp";
    // One left behind (by a crash, or copied here) may be read-only: written
    // over, it would hand that on to the file it replaces.
    const DWORD stale = GetFileAttributesA(temp.c_str());
    if (stale != INVALID_FILE_ATTRIBUTES) {
        SetFileAttributesA(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(temp.c_str());
    }
    DWORD error = 0;
    HANDLE f = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        error = GetLastError();
    } else {
        DWORD written = 0;
        if (!WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
            error = GetLastError();
        else if (written != text.size())
            error = ERROR_DISK_FULL;
        else if (!FlushFileBuffers(f))
            error = GetLastError();
        if (!CloseHandle(f) && !error)
            error = GetLastError();
    }
    if (!error && !MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = GetLastError();
    if (error)
        DeleteFileA(temp.c_str());
    return error;
}

LogViewerPlacement logViewerPlacementFrom(const std::string& width, const std::string& height,
                                          const std::string& left, const std::string& top)
{
    LogViewerPlacement p;
    p.width = numberReadInt(width);
    p.height = numberReadInt(height);
    p.left = numberReadInt(left) < 0 ? 0 : numberReadInt(left);
    p.top = numberReadInt(top) < 0 ? 0 : numberReadInt(top);
    p.use = p.width != 0 && p.height != 0;
    return p;
}

LogViewerPlacement logViewerPlacementOnto(LogViewerPlacement p, const RECT& area)
{
    p.left = std::max(static_cast<int>(area.left), std::min(p.left, static_cast<int>(area.right) - p.width));
    p.top = std::max(static_cast<int>(area.top), std::min(p.top, static_cast<int>(area.bottom) - p.height));
    return p;
}

POINT logViewerCloseOrigin(const std::string& editionText, int width, int height, float scale)
{
    const std::string head = editionText.substr(0, 19);
    const bool olderFrame = head == "Microsoft Windows 7" || head == "Microsoft Windows 8";
    return {width - cwindowScale(olderFrame ? 84 : 82, scale), height - cwindowScale(olderFrame ? 65 : 60, scale)};
}

LogViewerLayout logViewerLayoutOf(const std::string& editionText, int width, int height, float scale)
{
    LogViewerLayout l;
    l.list = {width - cwindowScale(40, scale), height - cwindowScale(81, scale)};
    l.close = logViewerCloseOrigin(editionText, width, height, scale);
    l.cancel = {l.close.x - cwindowScale(72, scale), l.close.y};
    l.clearLog = {l.close.x - cwindowScale(144, scale), l.close.y};
    l.hint = {cwindowScale(16, scale), height - cwindowScale(68, scale)};
    return l;
}

std::string logViewerHeaderTitle(const char* title)
{
    std::string shown;
    for (const char* c = title; *c; ++c) {
        shown += *c;
        if (*c == '&')
            shown += '&';
    }
    return shown;
}
