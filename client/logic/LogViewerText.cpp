#include "LogViewerText.h"

#include "fw_base.h"

#include <algorithm>
#include <map>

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

std::vector<std::string> logViewerLines(std::string_view file)
{
    std::size_t end = file.find(kEndOfFile);
    if (end != std::string_view::npos)
        file = file.substr(0, end);
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < file.size()) {
        std::size_t cr = file.find('\r', at);
        if (cr == std::string_view::npos) {
            lines.emplace_back(file.substr(at));
            break;
        }
        lines.emplace_back(file.substr(at, cr - at));
        at = cr + 1;
        if (at < file.size() && file[at] == '\n')
            ++at;
    }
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

void addLine(LogViewerContents& contents, const std::string& line)
{
    LogViewerLine read = logViewerReadLine(line);
    if (read.kind == LogViewerLineKind::row)
        contents.rows.push_back(std::move(read.cells));
    else if (read.kind == LogViewerLineKind::other)
        contents.kept.push_back(line);
}

std::string tailOf(std::string_view file)
{
    const std::size_t end = file.find(kEndOfFile);
    return end == std::string_view::npos ? std::string() : std::string(file.substr(end));
}

} // namespace

LogViewerContents logViewerReadFile(std::string_view file)
{
    LogViewerContents contents;
    for (const std::string& line : logViewerLines(file))
        addLine(contents, line);
    contents.tail = tailOf(file);
    return contents;
}

LogViewerContents logViewerAddedSince(std::string_view before, std::string_view now)
{
    std::map<std::string, int> seen;
    for (std::string& line : logViewerLines(before))
        ++seen[std::move(line)];
    LogViewerContents added;
    for (const std::string& line : logViewerLines(now)) {
        auto found = seen.find(line);
        if (found != seen.end() && found->second > 0)
            --found->second;
        else
            addLine(added, line);
    }
    added.tail = tailOf(now);
    return added;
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

std::string logViewerClipboardText(const std::vector<LogViewerCells>& rows, bool withHeader)
{
    std::string text = withHeader ? logHeaderRow() : std::string();
    for (const LogViewerCells& row : rows)
        text += logRecordRow(logViewerRecord(row));
    return text;
}

std::string logViewerFileText(const std::vector<LogViewerCells>& rows, const std::vector<std::string>& kept,
                              const std::string& tail)
{
    std::string text = logViewerClipboardText(rows, true);
    for (const std::string& line : kept)
        text += line + "\r\n";
    return text + tail;
}

DWORD logFileReplace(const std::string& path, const std::string& text)
{
    // Held without sharing while it is written: a second writer fails rather than mixing in.
    // Wine's replace would go through a read-only file and clear its attribute.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return ERROR_ACCESS_DENIED;
    const std::string temp = path + ".tmp";
    DWORD error = 0;
    HANDLE f = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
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
