// The real Tarnwell.exe, copied into a program folder of its own and started there.
#pragma once

#include "test_files.h"
#include "twdriver.h"

#include "sysinfo.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstdlib>
#include <string>
#include <vector>

inline constexpr DWORD kWait = 20000;
inline constexpr const char* kMainClass = "FORM_TARNWELL_MAINTWL_CLASS:";
inline constexpr const char* kStatusClass = "FORM_TARNWELL_STATUSTWL_CLASS:";

inline void removeTree(const std::string& path)
{
    std::string from = path + std::string(2, '\0');
    SHFILEOPSTRUCTA op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    SHFileOperationA(&op);
}

// A folder without its trailing "\", as a person types it.
inline std::string noSlash(const std::string& folder) { return folder.substr(0, folder.size() - 1); }

// A number as a field shows it, "," between thousands.
inline double number(const std::string& text)
{
    std::string digits;
    for (char c : text)
        if (c != ',')
            digits += c;
    return std::strtod(digits.c_str(), nullptr);
}

// A fresh program folder with its own copy of the program, and a clean per-user folder.
struct Install {
    std::string dir;  // with its trailing "\"
    std::string exe;
    std::string ini() const { return dir + "TWL_Settings.ini"; }
};

inline Install install(const std::string& name, const char* program = "Tarnwell.exe")
{
    Install in;
    in.dir = testTempFolder("twc_" + name);
    removeTree(in.dir.substr(0, in.dir.size() - 1));
    in.dir = testTempFolder("twc_" + name);
    in.exe = in.dir + "Tarnwell.exe";
    CopyFileA(driverBinPath(program).c_str(), in.exe.c_str(), FALSE);
    removeTree(specialFolderPath(CSIDL_APPDATA) + "\\Kestrova");
    return in;
}

// The same in a folder of the caller's choice (on the small disk), made afresh;
// an empty exe when the program could not be copied there.
inline Install installIn(const std::string& dir)
{
    Install in;
    in.dir = dir;
    removeTree(noSlash(dir));
    CreateDirectoryA(dir.c_str(), nullptr);
    in.exe = dir + "Tarnwell.exe";
    if (!CopyFileA(driverBinPath("Tarnwell.exe").c_str(), in.exe.c_str(), FALSE))
        in.exe.clear();
    return in;
}

inline DriverProcess start(const Install& in, const std::string& args = "")
{
    return driverStart("\"" + in.exe + "\"" + (args.empty() ? "" : " " + args), in.dir);
}

// Presses OK on the box and returns its text ("" when it never came).
inline std::string takeBox(const DriverProcess& p, const std::string& caption)
{
    HWND box = driverWaitMessageBox(p.pid(), caption, kWait);
    if (!box)
        return "";
    std::string text = driverMessageBoxText(box);
    driverPressButton(box, IDOK);
    return text;
}

// The log's rows, the header row first, as CSV readers see them.
inline std::vector<std::vector<std::string>> logRows(const std::string& path)
{
    std::vector<std::vector<std::string>> rows;
    std::string log = readFile(path);
    std::size_t at = 0;
    while (at < log.size()) {
        std::size_t end = log.find("\r\n", at);
        if (end == std::string::npos)
            end = log.size();
        std::string line = log.substr(at, end - at);
        at = end + 2;
        std::vector<std::string> fields;
        std::string field;
        bool quoted = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            char c = line[i];
            if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"')
                field += line[++i];
            else if (c == '"')
                quoted = !quoted;
            else if (c == ',' && !quoted) {
                fields.push_back(field);
                field.clear();
            } else
                field += c;
        }
        fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

// Whether a test file TWL_*.dat is left in the folder.
inline bool anyTestFile(const std::string& folder)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "TWL_*.dat").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    FindClose(h);
    return true;
}
