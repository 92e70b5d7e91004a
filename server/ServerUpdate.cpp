#include "ServerUpdate.h"

#include "ServerHelpWindow.h"
#include "ServerText.h"

namespace {

HWND updateOwner() { return serverHelpWindow.load(); }

DWORD WINAPI serverUpdateCheckThread(LPVOID)
{
    updateCheckRun(true, updateOwner);
    return 0;
}

} // namespace

UpdateProduct serverUpdateProduct()
{
    UpdateProduct p;
    p.runningVersion = kServerVersion;
    p.caption = "TWL Server Online Update";
    p.versionFile = "TWL_Server.ver";
    p.installerFile = "TWL_Server_Setup.exe";
    p.className = "FORM_TWL_SERVER_UPDATETWLS_CLASS";
    // Wider than the client's: the server's labels keep Tahoma, whose headline
    // and "is available" need more room than the client's face.
    p.width = 456;
    p.headline = "A new version of TWL Server has been released! Version";
    p.headlineWidth = 296;
    p.versionX = 353;
    p.availableX = 377;
    p.availableWidth = 60;
    p.downloadWidth = 350;
    p.okX = 193;
    p.defaultFace = false;
    return p;
}

LRESULT serverHelpUpdateCheckClick()
{
    // On a thread of its own, as the client's: the window thread accepts the
    // clients and must not wait for the maker's host.
    HANDLE t = CreateThread(nullptr, 1 << 20, serverUpdateCheckThread, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION,
                            nullptr);
    if (t)
        CloseHandle(t);
    return 0;
}
