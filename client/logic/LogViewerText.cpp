#include "LogViewerText.h"

#include "fw_base.h"

#include <algorithm>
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

// The 15 cells of a row of one of the layouts, from its fields counted from 1.
LogViewerCells cellsOf(const std::vector<std::string>& fields)
{
    auto f = [&](std::size_t n) { return n <= fields.size() ? fields[n - 1] : std::string(); };
    LogViewerCells c;
    switch (fields.size()) {
    case 18:
    case 16:
        c = {joined(f(1), f(2)), f(3), f(4), f(5), f(6), f(7), f(8), f(9), f(10), joined(f(11), f(12)),
             joined(f(13), f(14))};
        if (fields.size() == 18) {
            c[11] = f(15);
            c[12] = f(16);
            c[13] = f(17);
            c[14] = f(18);
        } else {
            c[13] = f(15);
            c[14] = f(16);
        }
        break;
    case 15:
        c = {joined(f(1), f(2)), f(3), f(4), f(5), f(6), f(7), f(8), f(9), "", joined(f(10), f(11)),
             joined(f(12), f(13))};
        c[13] = f(14);
        c[14] = f(15);
        break;
    case 9: {
        const std::string sizeAndCount = f(6);
        std::size_t cut = sizeAndCount.find(kTimesSeparator);
        std::string size = sizeAndCount.substr(0, cut), count;
        if (cut != std::string::npos) {
            std::size_t from = cut + kTimesSeparator.size();
            std::size_t next = sizeAndCount.find(kTimesSeparator, from);
            count = sizeAndCount.substr(from, next == std::string::npos ? std::string::npos : next - from);
        }
        c = {f(1), f(2), f(3), f(4), f(5), size, count, "", "", f(7), f(8)};
        c[14] = f(9);
        break;
    }
    default:
        break;
    }
    return c;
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
    std::size_t at = 0;
    for (;;) {
        while (at < line.size() && line[at] == ' ')
            ++at;
        std::string field;
        std::size_t comma;
        if (at < line.size() && line[at] == '"') {
            std::size_t i = at + 1;
            while (i < line.size()) {
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
            comma = line.find(',', i);
        } else {
            comma = line.find(',', at);
            field = std::string(line.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
            while (!field.empty() && field.back() == ' ')
                field.pop_back();
        }
        fields.push_back(std::move(field));
        if (comma == std::string_view::npos)
            return fields;
        at = comma + 1;
    }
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
    const std::size_t blank = stamp.find(' ');
    if (stamp.size() < 19 && blank != std::string::npos) {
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

std::optional<std::string> logViewerRewrite(const LogViewerBase& read, std::string_view now,
                                            const std::vector<LogViewerRow>& rows)
{
    std::string_view before = read.text;
    logViewerCutByteOrderMark(before);
    const bool mark = logViewerCutByteOrderMark(now);
    const std::vector<std::string_view> was = lineViews(bodyOf(before)), is = lineViews(bodyOf(now));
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
    // read: the first of equal lines to the first.
    std::vector<int> from(is.size(), -1);
    std::vector<bool> present(was.size(), false);
    if (bodyOf(before) == bodyOf(now)) {
        for (std::size_t j = 0; j < is.size(); ++j)
            from[j] = static_cast<int>(j);
    } else {
        std::unordered_map<std::string_view, std::vector<int>> where;
        for (std::size_t i = was.size(); i-- > 0;)
            where[was[i]].push_back(static_cast<int>(i));
        for (std::size_t j = 0; j < is.size(); ++j) {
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
        if (kind[i] == row && !present[i] && (!rowOf[i] || rowOf[i]->changed))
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
    std::vector<int> newAt(is.size(), -1);
    std::vector<LogViewerLine> added;
    added.reserve(static_cast<std::size_t>(std::count(from.begin(), from.end(), -1)));
    for (std::size_t j = 0; j < is.size(); ++j)
        if (from[j] < 0) {
            newAt[j] = static_cast<int>(added.size());
            added.push_back(logViewerReadLine(is[j]));
            const LogViewerLineKind k = added.back().kind;
            newAmong = newAmong || ((k == LogViewerLineKind::row || k == LogViewerLineKind::other) && j < lastMatched);
        }
    if (reordered && (otherReordered || newAmong))
        return std::nullopt;

    std::vector<const LogViewerCells*> out;
    std::vector<std::string> keptOut;
    if (reordered) {
        for (const LogViewerRow& r : rows)
            if (present[static_cast<std::size_t>(r.line)])
                out.push_back(&r.cells);
    }
    for (std::size_t j = 0; j < is.size(); ++j) {
        if (from[j] >= 0) {
            const std::size_t i = static_cast<std::size_t>(from[j]);
            if (kind[i] == kept)
                keptOut.emplace_back(is[j]);
            else if (kind[i] == row && rowOf[i] && !reordered)
                out.push_back(&rowOf[i]->cells);
        } else if (const LogViewerLine& line = added[static_cast<std::size_t>(newAt[j])];
                   line.kind == LogViewerLineKind::row) {
            out.push_back(&line.cells);
        } else if (line.kind == LogViewerLineKind::other) {
            keptOut.emplace_back(is[j]);
        }
    }
    return logViewerFileTextOf(out, keptOut, tailOf(now), mark);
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

POINT logViewerCloseOrigin(const std::string& editionText, int width, int height)
{
    const std::string head = editionText.substr(0, 19);
    if (head == "Microsoft Windows 7" || head == "Microsoft Windows 8")
        return {width - 84, height - 65};
    return {width - 82, height - 60};
}
