// TWL_Server.exe: start-up and shut-down.
#include "ServerFramework.h"
#include "ServerGlobals.h"
#include "ServerUpdate.h"
#include "ServerWindow.h"

#include "form.h"
#include "sysinfo.h"

namespace {

// Returning 0 lets serverAppMain go on to show the main form.
int serverAppStartHook() { return 0; }

int serverMessagePumpHook(MSG*) { return 0; }

// The identifiers are fixed in ServerWindow.h; nothing is assigned at run time.
void serverControlIdsInit() {}

// GetModuleFileNameA returns the length it copied, which sizes module. Without a backslash,
// find_last_of gives npos and slash + 1 wraps to 0, so folder is empty and fileName is the whole
// path.
void serverAppInfoInit(HINSTANCE instance)
{
    appInfo.productName = appInfo.internalName = appInfo.fileDescription = "Tarnwell Server";
    appInfo.companyName = "Kestrova";
    appInfo.copyright = "Copyright (C) Kestrova";
    appInfo.major = 1;
    appInfo.minor = 3;
    appInfo.instance = instance;
    char path[MAX_PATH] = {};
    std::string module(path, GetModuleFileNameA(nullptr, path, MAX_PATH));
    std::size_t slash = module.find_last_of('\\');
    appInfo.folder = module.substr(0, slash + 1);
    appInfo.fileName = module.substr(slash + 1);
}

} // namespace

// Rich edit, the product, Winsock, the font factory and the pump hook are all set before the
// modal, parentless main form is shown. The form's result becomes the exit code, and the rich edit
// library is freed only if it loaded.
int serverAppMain(HINSTANCE instance, HINSTANCE, const char*, int)
{
    richEditLoadLibrary(&richEditModule, &richEditClassName);
    serverControlIdsInit();
    serverAppInfoInit(instance);
    updateProductSet(serverUpdateProduct());
    winsockStartup();
    formFontFactory = serverFontFromSpec;
    messagePumpHookFn = serverMessagePumpHook;
    INT_PTR result = 0;
    if (serverAppStartHook() == 0) {
        INT_PTR shown = serverMainFormShow(nullptr, 1, 0);
        result = shown;
    }
    if (richEditModule)
        FreeLibrary(richEditModule);
    return static_cast<int>(result);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCmd)
{
    return serverAppMain(instance, previous, commandLine, showCmd);
}
