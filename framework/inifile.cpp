#include "inifile.h"

#include "fw_base.h"

#include <windows.h>

#include <vector>

namespace {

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

bool sameName(std::string_view a, std::string_view b) { return upperCase(trimBlanks(a)) == upperCase(trimBlanks(b)); }

bool isSectionLine(const std::string& trimmed) { return trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']'; }

std::string sectionName(const std::string& trimmed) { return trimmed.substr(1, trimmed.size() - 2); }

std::string cut(const std::string& s, std::size_t n) { return s.substr(0, n); }

bool settingsFileExists(const std::string& path)
{
    if (path.find_first_of("?*") != std::string::npos || (!path.empty() && path.back() == ':'))
        return false;
    return fileExists(path);
}

void folderEnsure(const std::string& path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY))
        CreateDirectoryA(path.c_str(), nullptr);
}

} // namespace

bool fileExists(const std::string& path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool fileReadAll(const std::string& path, std::string& content, std::size_t most)
{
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
        const DWORD ask = left < sizeof buf ? static_cast<DWORD>(left + 1) : static_cast<DWORD>(sizeof buf);
        if (!ReadFile(f, buf, ask, &got, nullptr)) {
            error = GetLastError();
            break;
        }
        if (got == 0)
            break;
        content.append(buf, got);
    }
    CloseHandle(f);
    // What came before a failed read is not the file.
    if (error != 0) {
        content.clear();
        SetLastError(error);
        return false;
    }
    return true;
}

bool fileAppendOpen(const std::string& path)
{
    HANDLE f = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(f);
    return true;
}

std::string fileFolderOf(const std::string& path)
{
    std::size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string iniFileLocate(const std::string& programFolder, const std::string& appDataFolder,
                          const std::string& perUserFolder, const std::string& fileName)
{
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
    char buf[512] = {};
    GetPrivateProfileStringA(section.c_str(), key.c_str(), defaultValue.c_str(), buf, sizeof buf, file.c_str());
    buf[sizeof buf - 1] = '\0';
    return buf;
}

int iniWrite(const std::string& file, const std::string& section, const std::string& key, const std::string& value)
{
    return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str());
}

int iniDeleteKey(const std::string& file, const std::string& section, const std::string& key)
{
    if (!fileExists(file))
        return 0;
    return WritePrivateProfileStringA(section.c_str(), key.c_str(), nullptr, file.c_str());
}

int iniDeleteSection(const std::string& file, const std::string& section)
{
    return WritePrivateProfileStringA(cut(section, 259).c_str(), nullptr, nullptr, cut(file, 259).c_str());
}

std::string iniTextSectionNames(std::string_view text)
{
    std::string names;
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
