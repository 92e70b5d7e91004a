/*
 * Answers questions about the running Windows system and wraps a few Win32 chores. Both version
 * numbers are built by one helper as major plus minor/100. windowsEditionText has
 * osVersionInfoRead fill a record and then hands it to editionTextFrom. The registry read, shell
 * folder lookup, rich-edit load and clipboard copy each stand alone and report failure by a
 * default, an empty string, 0 or a null handle. Socket start-up runs once per process, and its
 * outcome is kept for every later call.
 */
#include "sysinfo.h"

#include "fw_base.h"

#include <shlobj.h>
#include <winsock2.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

std::string richEditClassName;
HMODULE richEditModule = nullptr;

static double twoPartVersion(unsigned major, unsigned minor)
{
    // Rounding to four decimals removes floating noise: major 6, minor 1 gives (6 + 0.01) * 10000
    // = 60100, back to 6.01.
    return std::round((major + minor / 100.0) * 10000.0) / 10000.0;
}

double osVersionNumber()
{
    DWORD v = GetVersion();
    // GetVersion keeps the major version in the low byte of its low word and the minor in the high
    // byte.
    return twoPartVersion(LOBYTE(LOWORD(v)), HIBYTE(LOWORD(v)));
}

double comctlVersionNumber()
{
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA("COMCTL32.DLL", &handle);
    if (!size)
        return 0;
    std::vector<char> data(size);
    if (!GetFileVersionInfoA("COMCTL32.DLL", 0, size, data.data()))
        return 0;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT len = 0;
    if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &len) || !info)
        return 0;
    // The high word of the most significant half is the major file version and the low word the
    // minor.
    return twoPartVersion(HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS));
}

std::string editionTextFrom(const OSVERSIONINFOEXA& v, bool knowsWindows8)
{
    std::string text;
    const DWORD major = v.dwMajorVersion, minor = v.dwMinorVersion;
    // strnlen bounded by the array lets a record with no terminating zero still stop inside
    // szCSDVersion.
    const std::string csd(v.szCSDVersion, strnlen(v.szCSDVersion, sizeof v.szCSDVersion));
    if (v.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        // An NT version that no branch names, such as 6.2 when knowsWindows8 is false or any major
        // above 6, gets no name, only the edition and service-pack text.
        if (knowsWindows8 && major == 6 && minor > 1)
            text = "Microsoft Windows 8, ";
        else if (major == 6 && minor == 1)
            text = "Microsoft Windows 7, ";
        else if (major == 6 && minor == 0)
            text = "Microsoft Windows Vista, ";
        else if (major == 5 && minor == 2)
            text = "Microsoft Windows Server 2003 Family, ";
        else if (major == 5 && minor == 1)
            text = "Microsoft Windows XP ";
        else if (major == 5 && minor == 0)
            text = "Microsoft Windows 2000 ";
        else if (major <= 4)
            text = "Microsoft Windows NT " + std::to_string(major) + "." + std::to_string(minor);

        const WORD suite = v.wSuiteMask;
        // A record from the plain fallback read has wProductType 0, which matches neither branch,
        // so no edition text is added.
        if (v.wProductType == VER_NT_WORKSTATION) {
            if (major <= 4)
                text += "Workstation ";
            else if (suite & VER_SUITE_PERSONAL)
                text += "Home Edition ";
            else
                text += "Professional ";
        } else if (v.wProductType == VER_NT_SERVER || v.wProductType == VER_NT_DOMAIN_CONTROLLER) {
            if (major == 5 && minor == 2) {
                if (suite & VER_SUITE_DATACENTER)
                    text += "Datacenter Edition ";
                else if (suite & VER_SUITE_ENTERPRISE)
                    text += "Enterprise Edition ";
                else if (suite & VER_SUITE_BLADE)
                    text += "Web Edition ";
                else
                    text += "Standard Edition ";
            } else if (major == 5 && minor == 0) {
                if (suite & VER_SUITE_DATACENTER)
                    text += "Datacenter Server ";
                else if (suite & VER_SUITE_ENTERPRISE)
                    text += "Advanced Server ";
                else
                    text += " Server ";
            } else {
                if (suite & VER_SUITE_ENTERPRISE)
                    text += "Server, Enterprise Edition ";
                else
                    text += "Server ";
            }
        }
        return text + csd;
    }
    if (v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
        std::string service;
        // Blanks are dropped before comparing, so a service text of " C " counts as "C" and marks
        // OSR2.
        for (char c : csd)
            if (c != ' ')
                service += c;
        if (major == 4 && minor == 0) {
            text = "Microsoft Windows 95 ";
            if (service == "C" || service == "B")
                text += "OSR2 ";
        } else if (major == 4 && minor == 10) {
            text = "Microsoft Windows 98 ";
            if (service == "A")
                text += "Second Edition";
        } else if (major == 4 && minor == 90) {
            text = "Microsoft Windows Millennium Edition ";
        }
        // The 9x branch returns without the service text itself.
        return text;
    }
    return "";
}

bool osVersionInfoRead(OSVERSIONINFOEXA& v)
{
    v = OSVERSIONINFOEXA{};
    v.dwOSVersionInfoSize = sizeof v;
    // The extended record is asked for first. On failure the call is repeated with the plain size,
    // and the extension fields stay zero.
    if (GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&v)))
        return true;
    v = OSVERSIONINFOEXA{};
    v.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    return GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&v)) != 0;
}

std::string windowsEditionText()
{
    OSVERSIONINFOEXA v;
    return osVersionInfoRead(v) ? editionTextFrom(v) : "";
}

std::string registryReadString(HKEY root, const std::string& subkey, const std::string& valueName,
                               const std::string& defaultValue)
{
    // Backslashes are trimmed at both ends, so "\Software\X\" opens "Software\X".
    std::size_t b = 0, e = subkey.size();
    while (b < e && subkey[b] == '\\')
        ++b;
    while (e > b && subkey[e - 1] == '\\')
        --e;
    HKEY key;
    if (RegOpenKeyExA(root ? root : HKEY_CURRENT_USER, subkey.substr(b, e - b).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return defaultValue;
    // A stored string need not end in a zero: one byte beyond the value's
    // 1,024 always holds one.
    char buffer[1025] = {};
    DWORD type = 0;
    DWORD size = 1024;
    // A value longer than 1,024 bytes makes the query fail, and the default is returned.
    LONG rc = RegQueryValueExA(key, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return defaultValue;
    // The zero is placed after the bytes read; strnlen then stops at the value's own terminator if
    // it has one, and substr cuts an unterminated 1,024-byte value to 1,023.
    buffer[size < 1024 ? size : 1024] = '\0';
    std::string value(buffer, strnlen(buffer, 1024));
    return value.substr(0, 1023);
}

std::string specialFolderPath(int csidl)
{
    LPITEMIDLIST list = nullptr;
    if (SHGetSpecialFolderLocation(nullptr, csidl, &list) != S_OK || !list)
        return "";
    char path[MAX_PATH] = {};
    BOOL ok = SHGetPathFromIDListA(list, path);
    // The item list is freed whether or not the path conversion worked.
    CoTaskMemFree(list);
    return ok ? path : "";
}

int richEditLoadLibrary(HMODULE* module, std::string* className)
{
    if (!module || !className)
        return 0;
    static const struct {
        const char* dll;
        const char* cls;
    } candidates[] = {{"MSFTEDIT.DLL", "RichEdit50W"}, {"RICHED20.DLL", "RichEdit20A"}, {"RICHED32.DLL", "RichEdit"}};
    // Libraries are tried in this order, and the first that loads decides the class name; on
    // failure className is left as it was.
    for (const auto& c : candidates) {
        if (HMODULE m = LoadLibraryA(c.dll)) {
            *module = m;
            *className = c.cls;
            return 1;
        }
    }
    *module = nullptr;
    return 0;
}

namespace {

// About a second in all, far longer than anyone holds the clipboard.
constexpr int kClipboardTries = 50;
constexpr DWORD kClipboardRetryMs = 20;

} // namespace

HANDLE clipboardSetText(const std::string& text, HWND owner)
{
    HWND privateOwner = nullptr;
    if (!owner)
        owner = GetActiveWindow();
    // With no active window, a message-only window serves as owner and is destroyed before
    // returning.
    if (!owner)
        owner = privateOwner = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                               GetModuleHandleA(nullptr), nullptr);
    HANDLE result = nullptr;
    // Another program (a clipboard viewer, one reading what was just copied)
    // may hold the clipboard open for a moment: a copy waits that out rather
    // than being lost.
    bool open = false;
    // Up to 50 tries, 20 ms apart, before the copy is given up.
    for (int tries = 0; tries < kClipboardTries && !(open = OpenClipboard(owner) != FALSE); ++tries)
        Sleep(kClipboardRetryMs);
    if (open) {
        EmptyClipboard();
        // One byte more than the text holds the terminating zero that CF_TEXT needs.
        if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1)) {
            if (char* p = static_cast<char*>(GlobalLock(block))) {
                std::memcpy(p, text.c_str(), text.size() + 1);
                GlobalUnlock(block);
                result = SetClipboardData(CF_TEXT, block);
            }
            // After SetClipboardData succeeds the system owns the block, so it is freed here only
            // when that call failed or the lock did not give memory.
            if (!result)
                GlobalFree(block);
        }
        CloseClipboard();
    }
    if (privateOwner)
        DestroyWindow(privateOwner);
    return result;
}

bool winsockStartup()
{
    static std::once_flag once;
    static bool started = false;
    // call_once runs WSAStartup once even when threads call at the same time; a failure is kept,
    // and later calls return false without trying again.
    std::call_once(once, [] {
        WSADATA data;
        started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    });
    return started;
}
