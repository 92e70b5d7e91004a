// The real Tarnwell.exe, copied into a program folder of its own and started there.
#pragma once

#include "test_files.h"
#include "twdriver.h"

#include "sysinfo.h"

#include <shellapi.h>
#include <shlobj.h>

#include <string>

inline constexpr DWORD kWait = 20000;
inline constexpr const char* kMainClass = "FORM_TARNWELL_MAINTWL_CLASS:";
inline const std::string kHeaderRow =
    "\"Date\",\"Time\",\"Computer\",\"IP Address\",\"MAC Address\",\"Folder Or Server IP\",\"Packet Size\","
    "\"# Packets\",\"# Streams\",\"RTT (TWL Server)\",\"Write Speed\",\"Units\",\"Read Speed\",\"Units\","
    "\"Write Time\",\"Read Time\",\"Status\",\"Notes\"\r\n";

inline void removeTree(const std::string& path)
{
    std::string from = path + std::string(2, '\0');
    SHFILEOPSTRUCTA op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    SHFileOperationA(&op);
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
