/*
 * Reads and edits settings files as text, matching section and key names in any case with blanks
 * trimmed. Each file operation reads the whole file with fileReadAll and passes the text through a
 * text-only function (iniTextRead, iniTextChange, iniTextDeleteSection and the existence checks).
 * A change is written back with fileReplaceWhole, which writes a ".new" copy beside the file and
 * moves it over the file. The text functions cut the text into LineSpans, find a section's line
 * range with findSection and then a key with findKey. Edits therefore splice bytes by offset and
 * keep the rest of the text as it was. The append helpers open a file for themselves alone,
 * retrying while another program holds it.
 */
#include "inifile.h"

#include "fw_base.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

// Gives a view of each line without its LF and one trailing CR. A text ending in LF yields no
// empty last line, and an empty text yields none at all: "a\r\nb" gives "a" and "b", and "a\n"
// gives only "a".
std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos)
            break;
        start = nl + 1;
    }
    return lines;
}

// Both sides are trimmed and upper-cased, so " Name " matches "NAME".
bool sameName(std::string_view a, std::string_view b) { return upperCase(trimBlanks(a)) == upperCase(trimBlanks(b)); }

// Any trimmed line of two or more characters running from "[" to "]" is a heading; "[]" counts
// too, with an empty name.
bool isSectionLine(const std::string& trimmed) { return trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']'; }

// The name is not trimmed here; sameName trims it when comparing.
std::string sectionName(const std::string& trimmed) { return trimmed.substr(1, trimmed.size() - 2); }

// One line of a text: where it starts, where its content ends (before CR
// LF) and where the next line starts.
struct LineSpan {
    // next is past the LF, or the text's end on a last line without one; trimmed is the content
    // without blanks. For "k=v\r\nx" the first span is start 0, end 3, next 5.
    std::size_t start, end, next;
    std::string trimmed;
};

// Cuts lines as splitLines does, but keeps offsets into the text so edits can splice it. next
// equals end only on a last line with neither LF nor trailing CR.
std::vector<LineSpan> lineSpans(std::string_view text)
{
    std::vector<LineSpan> spans;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t nl = text.find('\n', start);
        std::size_t next = nl == std::string_view::npos ? text.size() : nl + 1;
        std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        // A CR is dropped only when it is right before the LF or is the text's last byte.
        if (end > start && text[end - 1] == '\r')
            --end;
        spans.push_back({start, end, next, trimBlanks(text.substr(start, end - start))});
        start = next;
    }
    return spans;
}

// The lines of a section: from its heading (first) to the line before the
// next heading (last, exclusive); none when the text has no such section.
struct SectionSpan {
    std::size_t heading, last;
};

// Returns the first heading whose name matches; later headings of the same name are not searched.
// last stops at the next heading of any name, or at lines.size().
std::optional<SectionSpan> findSection(const std::vector<LineSpan>& lines, std::string_view section)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!isSectionLine(lines[i].trimmed) || !sameName(sectionName(lines[i].trimmed), section))
            continue;
        std::size_t last = i + 1;
        while (last < lines.size() && !isSectionLine(lines[last].trimmed))
            ++last;
        return SectionSpan{i, last};
    }
    return std::nullopt;
}

// The key of a line: all before "=", or the whole line when it has none.
std::string lineKey(const std::string& trimmed) { return trimBlanks(std::string_view(trimmed).substr(0, trimmed.find('='))); }

// Scans only the section's body and skips blank lines. A line without "=" still matches by its
// whole text, so a bare "Name" line is found as key Name.
std::optional<std::size_t> findKey(const std::vector<LineSpan>& lines, const SectionSpan& s, std::string_view key)
{
    for (std::size_t i = s.heading + 1; i < s.last; ++i)
        if (!lines[i].trimmed.empty() && sameName(lineKey(lines[i].trimmed), key))
            return i;
    return std::nullopt;
}

// Needs the same mark, " or ', at both ends, and at least two characters so that one quote alone
// does not count. "'a'" qualifies; "\"a'" does not.
bool heldInQuotes(std::string_view v) { return v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front(); }

// A value on one line: each line break in it (CR LF, or a CR or LF alone)
// becomes a blank. Single-line fields take line breaks only from another
// program, and written as they stand they would begin keys and sections of
// their own.
std::string valueOnOneLine(std::string_view v)
{
    std::string line;
    line.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '\r' && v[i] != '\n') {
            line += v[i];
            continue;
        }
        // A CR LF pair is one break and becomes one blank: "a\r\nb" gives "a b", while "a\n\rb"
        // gives "a  b".
        if (v[i] == '\r' && i + 1 < v.size() && v[i + 1] == '\n')
            ++i;
        line += ' ';
    }
    return line;
}


// A path with wildcards or ending in ":" (such as "C:") is refused before the file system is
// asked, so it is never taken as an existing settings file.
bool settingsFileExists(const std::string& path)
{
    if (path.find_first_of("?*") != std::string::npos || (!path.empty() && path.back() == ':'))
        return false;
    return fileExists(path);
}

// Creates the folder when nothing is at the path or a file is there; the create's result is not
// checked, and iniFileLocate returns its path either way.
void folderEnsure(const std::string& path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY))
        CreateDirectoryA(path.c_str(), nullptr);
}

} // namespace

// Folders do not count, and any failure to read attributes, a missing path included, gives false.
bool fileExists(const std::string& path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool fileReadAll(const std::string& path, std::string& content, std::size_t most)
{
    // Sharing read and write lets a file that another program has open for writing still be read.
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    content.clear();
    char buf[65536];
    DWORD got = 0;
    DWORD error = 0;
    while (content.size() <= most) {
        const std::size_t left = most - content.size();
        // Each request is capped at left + 1 bytes, so content stops at most + 1 bytes. With most
        // 10 and 10 bytes read, left is 0 and the request is 1 byte; one more byte makes the size
        // 11 and ends the loop.
        const DWORD ask = left < sizeof buf ? static_cast<DWORD>(left + 1) : static_cast<DWORD>(sizeof buf);
        if (!ReadFile(f, buf, ask, &got, nullptr)) {
            error = GetLastError();
            break;
        }
        // A read of zero bytes is the end of the file.
        if (got == 0)
            break;
        content.append(buf, got);
    }
    CloseHandle(f);
    // What came before a failed read is not the file.
    if (error != 0) {
        content.clear();
        // The error is set again after CloseHandle, which can change the last error.
        SetLastError(error);
        return false;
    }
    return true;
}

bool fileAppendOpen(const std::string& path)
{
    // OPEN_ALWAYS creates an empty file when it is missing; iniFileLocate uses this to test
    // whether the program's folder can take a file.
    HANDLE f = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(f);
    return true;
}

DWORD fileAppendWhole(HANDLE f, std::string_view text)
{
    // start is the file's size before the write: both where the text begins and where the file is
    // cut back to if the write fails.
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(f, LARGE_INTEGER{}, &start, FILE_END))
        return GetLastError();
    // A last line that an editor or another tool left without its line break
    // gets one first, in the same write, or the text would join that line.
    std::string joined;
    if (start.QuadPart > 0 && !text.empty()) {
        LARGE_INTEGER lastByte{};
        lastByte.QuadPart = start.QuadPart - 1;
        char last = 0;
        DWORD got = 0;
        if (!SetFilePointerEx(f, lastByte, nullptr, FILE_BEGIN) || !ReadFile(f, &last, 1, &got, nullptr) ||
            !SetFilePointerEx(f, start, nullptr, FILE_BEGIN))
            return GetLastError();
        // A last CR gets only LF, completing a CR LF pair; any other last byte gets a full CR LF.
        if (got == 1 && last != '\n') {
            joined.assign(last == '\r' ? "\n" : "\r\n").append(text);
            text = joined;
        }
    }
    DWORD written = 0;
    DWORD code = 0;
    if (!WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
        code = GetLastError();
    else if (written != text.size())
        code = ERROR_DISK_FULL;
    // A short write leaves part of the text: the file ends where it began.
    if (code != 0 && SetFilePointerEx(f, start, nullptr, FILE_BEGIN))
        SetEndOfFile(f);
    return code;
}

HANDLE fileOpenHeld(const std::string& path, DWORD heldWaitMs, void (*between)(), DWORD* error)
{
    const ULONGLONG until = GetTickCount64() + heldWaitMs;
    // Pauses double from 10 ms while under 200 and are then 250 ms: 10, 20, 40, 80, 160, 320, 250,
    // 250, and so on.
    for (DWORD pause = 10;; pause = pause < 200 ? pause * 2 : 250) {
        HANDLE f = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f != INVALID_HANDLE_VALUE)
            return f;
        const DWORD code = GetLastError();
        // Only a sharing or lock violation is retried; any other error fails at once. The time
        // limit is checked after a failed open, so a heldWaitMs of 0 makes one attempt.
        const bool held = code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
        if (!held || GetTickCount64() >= until) {
            *error = code ? code : ERROR_GEN_FAILURE;
            return INVALID_HANDLE_VALUE;
        }
        if (between)
            between();
        Sleep(pause);
    }
}

DWORD fileAppendWholeTo(const std::string& path, std::string_view text, DWORD heldWaitMs, void (*between)())
{
    DWORD openError = 0;
    HANDLE f = fileOpenHeld(path, heldWaitMs, between, &openError);
    if (f == INVALID_HANDLE_VALUE)
        return openError;
    // The handle is closed whether or not the append succeeded.
    const DWORD error = fileAppendWhole(f, text);
    CloseHandle(f);
    return error;
}

bool fileReplaceWhole(const std::string& path, const std::string& content)
{
    // The file must take a write of its own, as it would be written in place.
    HANDLE target = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    // OPEN_ALWAYS above creates a missing file empty, so the later move always has a target in
    // place.
    if (target == INVALID_HANDLE_VALUE)
        return false;
    // Nor may another program hold a lock on any part of it: the replace
    // would be refused, and the refusal would not say why.
    const BOOL unlocked = LockFile(target, 0, 0, MAXDWORD, MAXDWORD);
    const DWORD lockError = unlocked ? 0 : GetLastError();
    if (unlocked)
        UnlockFile(target, 0, 0, MAXDWORD, MAXDWORD);
    CloseHandle(target);
    if (lockError == ERROR_LOCK_VIOLATION) {
        SetLastError(lockError);
        return false;
    }
    const std::string copy = path + ".new";
    // CREATE_ALWAYS writes over any copy left from an earlier attempt, and no sharing keeps others
    // out while it is written.
    HANDLE f = CreateFileA(copy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    // The first failure is the one the caller hears of.
    DWORD error = 0;
    DWORD written = 0;
    if (!WriteFile(f, content.data(), static_cast<DWORD>(content.size()), &written, nullptr))
        error = GetLastError();
    else if (written != content.size())
        error = ERROR_DISK_FULL;  // a file's write cut short found no more room
    // The flush puts the copy's data on disk before the move, and MOVEFILE_WRITE_THROUGH waits for
    // the move itself, so the file is either the old one or the whole new one.
    if (!FlushFileBuffers(f) && error == 0)
        error = GetLastError();
    if (!CloseHandle(f) && error == 0)
        error = GetLastError();
    if (error == 0 && MoveFileExA(copy.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    if (error == 0)
        error = GetLastError();
    // The copy is removed on any failure, and the first error is set again because DeleteFileA can
    // change it.
    DeleteFileA(copy.c_str());
    SetLastError(error);
    return false;
}

std::string fileFolderOf(const std::string& path)
{
    // Only backslashes separate folders: "C:\a\b.ini" gives "C:\a\", and "b.ini" gives "".
    std::size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string iniFileLocate(const std::string& programFolder, const std::string& appDataFolder,
                          const std::string& perUserFolder, const std::string& fileName)
{
    // An existing file in either place is chosen before anything is created; only then is a new
    // file tried in the program's folder.
    const std::string programFile = programFolder + fileName;
    if (settingsFileExists(programFile))
        return programFile;
    const std::string userFolder = appDataFolder + "\\" + perUserFolder;
    const std::string userFile = userFolder + "\\" + fileName;
    if (settingsFileExists(userFile))
        return userFile;
    if (fileAppendOpen(programFile))
        return programFile;
    // Each level of the per-user folder, outermost first.
    for (std::size_t at = perUserFolder.find('\\'); at != std::string::npos; at = perUserFolder.find('\\', at + 1))
        folderEnsure(appDataFolder + "\\" + perUserFolder.substr(0, at));
    folderEnsure(userFolder);
    return userFile;
}

std::string iniRead(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& defaultValue)
{
    std::string text;
    // A file that cannot be read gives the default, just as a missing key does.
    return fileReadAll(file, text) ? iniTextRead(text, section, key, defaultValue) : defaultValue;
}

int iniRewrite(const std::string& file, const std::function<std::string(std::string)>& change)
{
    std::string text;
    if (!fileReadAll(file, text)) {
        // Only a file that is not there is known to be empty: one that could
        // not be read would be replaced by the changes alone.
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) {
            // An error of 0 becomes ERROR_READ_FAULT, so a caller of GetLastError sees a reason.
            SetLastError(error ? error : ERROR_READ_FAULT);
            return 0;
        }
        text.clear();
    }
    return fileReplaceWhole(file, change(std::move(text))) ? 1 : 0;
}

int iniWriteAll(const std::string& file, const std::vector<IniChange>& changes)
{
    // Each change is applied to the result of the one before, so a later change to the same key
    // wins; all of them together cost one replacement of the file.
    return iniRewrite(file, [&](std::string text) {
        for (const IniChange& c : changes)
            text = iniTextChange(text, c);
        return text;
    });
}

int iniWrite(const std::string& file, const std::string& section, const std::string& key, const std::string& value)
{
    return iniWriteAll(file, {{section, key, value}});
}

int iniDeleteKey(const std::string& file, const std::string& section, const std::string& key)
{
    // A missing file gives 0 at once; otherwise the replace would first create an empty file just
    // to delete nothing from it.
    if (!fileExists(file))
        return 0;
    return iniWriteAll(file, {{section, key, std::nullopt}});
}

int iniDeleteSection(const std::string& file, const std::string& section)
{
    std::string text;
    // Unlike iniRewrite, any read failure, a missing file included, gives 0. A readable file is
    // rewritten even when it has no such section.
    if (!fileReadAll(file, text))
        return 0;
    return fileReplaceWhole(file, iniTextDeleteSection(text, section)) ? 1 : 0;
}

std::string iniTextRead(std::string_view text, std::string_view section, std::string_view key,
                        const std::string& defaultValue)
{
    const std::vector<LineSpan> lines = lineSpans(text);
    std::optional<SectionSpan> s = findSection(lines, section);
    std::optional<std::size_t> at = s ? findKey(lines, *s, key) : std::nullopt;
    if (!at)
        return defaultValue;
    const std::string& line = lines[*at].trimmed;
    std::size_t eq = line.find('=');
    // A key line without "=" reads as empty. Quotes are stripped only once: a value of ""x"" reads
    // as "x".
    std::string value = eq == std::string::npos ? std::string() : trimBlanks(std::string_view(line).substr(eq + 1));
    return heldInQuotes(value) ? value.substr(1, value.size() - 2) : value;
}

std::string iniTextChange(std::string_view text, const IniChange& change)
{
    const std::vector<LineSpan> lines = lineSpans(text);
    std::optional<SectionSpan> s = findSection(lines, change.section);
    std::string result(text);
    // A delete erases the line from its start to next, its line break included; a missing section
    // or key leaves the text as it was.
    if (!change.value) {
        std::optional<std::size_t> at = s ? findKey(lines, *s, change.key) : std::nullopt;
        if (at)
            result.erase(lines[*at].start, lines[*at].next - lines[*at].start);
        return result;
    }
    // Blanks around a value are not kept, as the profile functions keep none.
    const std::string v = trimBlanks(valueOnOneLine(*change.value));
    // A value that reading would unquote gets one more pair: 'x' is stored as "'x'" and reads back
    // as 'x'.
    const std::string stored = heldInQuotes(v) ? "\"" + v + "\"" : v;
    if (!s) {
        // After the last line that is not blank.
        std::size_t end = 0;
        for (const LineSpan& line : lines)
            if (!line.trimmed.empty())
                end = line.next;
        result.resize(end);
        // A text whose last line has no break gets CR LF before the new heading.
        if (!result.empty() && result.back() != '\n')
            result += "\r\n";
        return result + "[" + change.section + "]\r\n" + change.key + "=" + stored + "\r\n";
    }
    if (std::optional<std::size_t> at = findKey(lines, *s, change.key)) {
        const LineSpan& line = lines[*at];
        // Only the content up to end is replaced, so the line keeps its own break and its key as
        // first written: setting "KEY" over "key=1" gives "key=v".
        result.replace(line.start, line.end - line.start, lineKey(line.trimmed) + "=" + stored);
        return result;
    }
    // After the section's last line that is not blank.
    std::size_t after = s->heading;
    for (std::size_t i = s->heading + 1; i < s->last; ++i)
        if (!lines[i].trimmed.empty())
            after = i;
    const LineSpan& line = lines[after];
    std::string added = change.key + "=" + stored + "\r\n";
    // A line at the text's end without a break gets one before the added key.
    if (line.next == line.end)
        added = "\r\n" + added;
    result.insert(line.next, added);
    return result;
}

std::string iniTextDeleteSection(std::string_view text, std::string_view section)
{
    const std::vector<LineSpan> lines = lineSpans(text);
    std::string result(text);
    // Only the first section of that name is erased, from its heading to the start of the next
    // heading, its blank lines included.
    if (std::optional<SectionSpan> s = findSection(lines, section)) {
        const std::size_t from = lines[s->heading].start;
        const std::size_t to = s->last < lines.size() ? lines[s->last].start : text.size();
        result.erase(from, to - from);
    }
    return result;
}

std::string iniTextSectionNames(std::string_view text)
{
    std::string names;
    // Names are joined by CR LF in file order, duplicates kept. Every bracket on the line is
    // dropped, not only the outer pair: "[a[b]]" gives "ab".
    for (std::string_view line : splitLines(text)) {
        std::string t = trimBlanks(line);
        if (!isSectionLine(t))
            continue;
        std::string name;
        for (char c : t)
            if (c != '[' && c != ']')
                name += c;
        if (!names.empty())
            names += "\r\n";
        names += trimBlanks(name);
    }
    return names;
}

bool iniTextSectionExists(std::string_view text, std::string_view section)
{
    for (std::string_view line : splitLines(text)) {
        std::string t = trimBlanks(line);
        // Any heading of that name counts, not only the first.
        if (isSectionLine(t) && sameName(sectionName(t), section))
            return true;
    }
    return false;
}

bool iniTextKeyExists(std::string_view text, std::string_view section, std::string_view key)
{
    bool inside = false;
    for (std::string_view line : splitLines(text)) {
        std::string t = trimBlanks(line);
        if (t.empty())
            continue;
        if (isSectionLine(t)) {
            // Only the first matching section is searched: the next heading ends the search with
            // false. Unlike findKey, a line needs an "=" to count as a key.
            if (inside)
                return false;
            inside = sameName(sectionName(t), section);
            continue;
        }
        if (!inside)
            continue;
        std::size_t eq = t.find('=');
        if (eq != std::string::npos && sameName(std::string_view(t).substr(0, eq), key))
            return true;
    }
    return false;
}

std::string iniSectionNames(const std::string& file)
{
    std::string text;
    // A file that cannot be read has no names and gives "".
    return fileReadAll(file, text) ? iniTextSectionNames(text) : "";
}

int iniSectionExists(const std::string& file, const std::string& section)
{
    std::string text;
    return fileReadAll(file, text) && iniTextSectionExists(text, section) ? 1 : 0;
}

int iniKeyExists(const std::string& file, const std::string& section, const std::string& key)
{
    std::string text;
    return fileReadAll(file, text) && iniTextKeyExists(text, section, key) ? 1 : 0;
}
