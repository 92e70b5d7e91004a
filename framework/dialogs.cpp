/*
 * Wraps the standard open, save and folder-browse dialogs behind string arguments. fileOpenDialog
 * and fileSaveDialog both go through fileDialog, which converts the pipe-separated filter and
 * fills OPENFILENAMEA. When centring is asked for, fileDialog also installs a hook that moves the
 * dialog to the desktop centre once it is ready. browseForFolder sets COM up for its call. Its
 * callback preselects the initial folder and enables OK only for existing directories.
 */
#include "controls.h"
#include "fw_base.h"

#include <commdlg.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstring>
#include <vector>

// "Text|*.txt|All|*.*" becomes name and pattern pairs separated by NULs. The pushed NUL plus the
// one c_str adds end the list with the double NUL the dialog needs.
std::string fileDialogFilter(const std::string& filter)
{
    std::string f = filter;
    for (char& c : f)
        if (c == '|')
            c = '\0';
    f.push_back('\0');
    return f;
}

std::string fileDialogDefaultExtension(const std::string& extension)
{
    std::size_t b = 0;
    while (b < extension.size() && (extension[b] == '*' || extension[b] == '.'))
        ++b;
    // "*.txt" gives "txt". At most nine characters are kept, which fits the ten-byte buffer in
    // fileDialog.
    return extension.substr(b, 9);
}

static UINT_PTR centreOnInitDone(HWND hook, UINT msg, LPARAM lp)
{
    // lp is read as NMHDR only for WM_NOTIFY; every other message returns 0, so the dialog handles
    // it normally.
    if (msg != WM_NOTIFY || reinterpret_cast<const NMHDR*>(lp)->code != CDN_INITDONE)
        return 0;
    // With OFN_EXPLORER the hook is a child of the real dialog, so the dialog is its parent.
    HWND dialog = GetParent(hook);
    RECT desk, dr;
    GetWindowRect(GetDesktopWindow(), &desk);
    GetWindowRect(dialog, &dr);
    // Centres on the desktop rectangle: an 800-pixel dialog on a 0..1920 desktop lands at x 560.
    int x = static_cast<int>(roundHalfEven(((desk.right + desk.left) - (dr.right - dr.left)) / 2.0));
    int y = static_cast<int>(roundHalfEven(((desk.bottom + desk.top) - (dr.bottom - dr.top)) / 2.0));
    SetWindowPos(dialog, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    return 1;
}

UINT_PTR CALLBACK fileDialogCenterHook(HWND hook, UINT msg, WPARAM, LPARAM lp) { return centreOnInitDone(hook, msg, lp); }
UINT_PTR CALLBACK fileSaveDialogCenterHook(HWND hook, UINT msg, WPARAM, LPARAM lp) { return centreOnInitDone(hook, msg, lp); }

static BOOL fileDialog(bool save, HWND owner, const std::string& title, std::string& fileName,
                       const std::string& initialFolder, const std::string& filter,
                       const std::string& defaultExtension, DWORD flags, bool centre)
{
    std::string filterText = fileDialogFilter(filter);
    char current[MAX_PATH] = {};
    std::string folder = initialFolder;
    if (folder.empty() && GetCurrentDirectoryA(sizeof current, current))
        folder = current;
    // Big enough for long paths and multiple selections, and preloaded with the caller's name as
    // the initial choice; nMaxFile leaves one character spare.
    std::vector<char> file(16384, '\0');
    copyCut(file.data(), file.size(), fileName);
    char fileTitle[261] = {};
    char ext[10];
    copyCut(ext, sizeof ext, fileDialogDefaultExtension(defaultExtension));
    char titleText[260];
    copyCut(titleText, sizeof titleText, title);

    OPENFILENAMEA ofn{};
    OSVERSIONINFOA v{};
    v.dwOSVersionInfoSize = sizeof v;
    GetVersionExA(&v);
    // Uses the full structure size only on NT-family systems with a major version above 4; older
    // ones get the smaller earlier size.
    ofn.lStructSize = (v.dwPlatformId == VER_PLATFORM_WIN32_NT && v.dwMajorVersion > 4)
                          ? sizeof(OPENFILENAMEA)
                          : OPENFILENAME_SIZE_VERSION_400A;
    ofn.hwndOwner = owner;
    ofn.hInstance = GetModuleHandleA(nullptr);
    ofn.lpstrFilter = filterText.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size() - 1);
    ofn.lpstrFileTitle = fileTitle;
    ofn.nMaxFileTitle = sizeof fileTitle - 1;
    ofn.lpstrInitialDir = folder.c_str();
    // A null title lets the dialog use its own default.
    if (titleText[0])
        ofn.lpstrTitle = titleText;
    ofn.lpstrDefExt = ext[0] ? ext : nullptr;
    ofn.Flags = flags;
    if (centre) {
        // Explorer style is added when no flags are given, because a hook on an old-style dialog
        // receives different messages.
        if (ofn.Flags == 0)
            ofn.Flags = OFN_EXPLORER | OFN_ENABLESIZING;
        ofn.Flags |= OFN_ENABLEHOOK;
        ofn.lpfnHook = save ? fileSaveDialogCenterHook : fileDialogCenterHook;
    }
    BOOL ok = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
    // The name is written back even when the user cancels, and only the text up to the first NUL
    // is returned.
    fileName.assign(file.data(), strnlen(file.data(), file.size()));
    return ok;
}

BOOL fileOpenDialog(HWND owner, const std::string& title, std::string& fileName, const std::string& initialFolder,
                    const std::string& filter, const std::string& defaultExtension, DWORD flags, bool centre)
{
    return fileDialog(false, owner, title, fileName, initialFolder, filter, defaultExtension, flags, centre);
}

BOOL fileSaveDialog(HWND owner, const std::string& title, std::string& fileName, const std::string& initialFolder,
                    const std::string& filter, const std::string& defaultExtension, DWORD flags, bool centre)
{
    return fileDialog(true, owner, title, fileName, initialFolder, filter, defaultExtension, flags, centre);
}

bool browseForFolderAcceptable(const std::string& path)
{
    if (path.empty())
        return false;
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int CALLBACK browseForFolderCallback(HWND browser, UINT msg, LPARAM lp, LPARAM data)
{
    if (msg == BFFM_INITIALIZED) {
        // TRUE marks data as a path string, which is the initialFolder text passed through lParam.
        SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, data);
    } else if (msg == BFFM_SELCHANGED) {
        char path[MAX_PATH] = {};
        // OK is enabled only when the selected item maps to a file-system path of an existing
        // directory.
        bool ok = lp && SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(lp), path) && browseForFolderAcceptable(path);
        SendMessageA(browser, BFFM_ENABLEOK, 0, ok ? 1 : 0);
    }
    return 0;
}

std::string browseForFolder(HWND owner, const std::string& title, const std::string& initialFolder)
{
    // The new dialog style needs COM on the calling thread.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    char display[MAX_PATH] = {};
    BROWSEINFOA bi{};
    bi.hwndOwner = owner;
    bi.pszDisplayName = display;
    bi.lpszTitle = title.c_str();
    bi.ulFlags = BIF_NEWDIALOGSTYLE | BIF_EDITBOX | BIF_RETURNFSANCESTORS | BIF_RETURNONLYFSDIRS;
    bi.lpfn = browseForFolderCallback;
    bi.lParam = reinterpret_cast<LPARAM>(initialFolder.c_str());
    std::string result;
    if (LPITEMIDLIST list = SHBrowseForFolderA(&bi)) {
        char path[MAX_PATH] = {};
        if (SHGetPathFromIDListA(list, path))
            result = path;
        // The item list returned by the dialog belongs to the caller.
        CoTaskMemFree(list);
    }
    // Only a successful CoInitializeEx is balanced by CoUninitialize, including one that finds COM
    // already set up.
    if (SUCCEEDED(com))
        CoUninitialize();
    return result;
}
