/*
 * Supplies the client's version, texts, file names and window places to the shared update checker
 * and runs that check on a detached thread. updateCheckStart stores the owner callback before
 * creating the thread, which reads it back and passes it to updateCheckRun.
 */
#include "UpdateCheck.h"

#include "Version.h"

#include <atomic>
#include <string>

namespace {

// Set by updateCheckStart; every caller names the same window.
std::atomic<HWND (*)()> updateOwner{nullptr};

} // namespace

UpdateProduct clientUpdateProduct()
{
    UpdateProduct p;
    // Major and minor only, joined by a dot: 3 and 12 give "3.12".
    p.runningVersion = std::to_string(kProductVersion.major) + "." + std::to_string(kProductVersion.minor);
    p.caption = "Tarnwell Online Update";
    p.versionFile = "Tarnwell.ver";
    p.installerFile = "Tarnwell_Setup.exe";
    p.className = "FORM_TARNWELL_UPDATETWL_CLASS";
    p.width = 449;
    p.headline = "A new version of Tarnwell has been released! Version";
    p.headlineWidth = 294;
    p.versionX = 351;
    p.availableX = 375;
    p.availableWidth = 57;
    p.downloadWidth = 371;
    p.okX = 189;
    p.defaultFace = true;
    return p;
}

DWORD WINAPI updateCheckThread(LPVOID asked)
{
    updateCheckRun(asked != nullptr, updateOwner.load());
    return 0;
}

void updateCheckStart(int asked, HWND (*owner)())
{
    updateOwner = owner;
    // The asked flag travels as the thread argument, so 0 arrives as nullptr and means the silent
    // check; the handle is closed at once and the thread is never waited for.
    HANDLE t = CreateThread(nullptr, 1 << 20, updateCheckThread, reinterpret_cast<LPVOID>(static_cast<INT_PTR>(asked)),
                            STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (t)
        CloseHandle(t);
}
