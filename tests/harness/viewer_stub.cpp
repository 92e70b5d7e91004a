// Stands in for Notepad where a test puts it in Notepad's place: records the
// command line it was started with (one line, appended to the file that
// TW_VIEWER_LOG names) and opens nothing.
#include <windows.h>

#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    char log[MAX_PATH] = {};
    DWORD n = GetEnvironmentVariableA("TW_VIEWER_LOG", log, sizeof log);
    if (n == 0 || n >= sizeof log)
        return 1;
    HANDLE f = CreateFileA(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return 1;
    std::string line = std::string(GetCommandLineA()) + "\r\n";
    DWORD written = 0;
    BOOL ok = WriteFile(f, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(f);
    return ok ? 0 : 1;
}
