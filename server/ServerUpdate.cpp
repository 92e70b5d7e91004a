#include "ServerUpdate.h"

#include "ServerHelpWindow.h"
#include "ServerText.h"

namespace {

HWND updateOwner() { return serverHelpWindow; }

} // namespace

UpdateProduct serverUpdateProduct()
{
    UpdateProduct p;
    p.runningVersion = kServerVersion;
    p.caption = "TWL Server Online Update";
    p.versionFile = "TWL_Server.ver";
    p.installerFile = "TWL_Server_Setup.exe";
    p.className = "FORM_TWL_SERVER_UPDATETWLS_CLASS";
    p.width = 429;
    p.headline = "A new version of TWL Server has been released! Version";
    p.headlineWidth = 270;
    p.versionX = 331;
    p.availableX = 355;
    p.downloadWidth = 350;
    p.okX = 179;
    p.defaultFace = false;
    return p;
}

LRESULT serverHelpUpdateCheckClick()
{
    updateCheckRun(true, updateOwner);
    return 0;
}
