#include "App.h"

#include "LogViewer.h"
#include "MainWindow.h"
#include "Settings.h"
#include "CommandLine.h"
#include "UpdateCheck.h"

#include "form.h"
#include "fw_base.h"
#include "sysinfo.h"

#include <objbase.h>

// The password scrambler's key: five decimal digits, the build setting
// TW_PASSWORD_SCRAMBLE_KEY (every build that reads the same files needs the same).
static constexpr const char* kPasswordScrambleKeyBuild = TW_PASSWORD_SCRAMBLE_KEY;

AppInfo appInfo{};
std::string versionText;

std::string appProgramFileName(const std::string& modulePath)
{
    std::size_t cut = modulePath.find_last_of("\\:");
    return cut == std::string::npos ? modulePath : modulePath.substr(cut + 1);
}

std::string appProgramFolder(const std::string& modulePath)
{
    return modulePath.substr(0, modulePath.size() - appProgramFileName(modulePath).size());
}

void appInfoInit()
{
    char module[MAX_PATH] = {};
    GetModuleFileNameA(appInfo.instance, module, sizeof module);
    copyCut(appInfo.productName, sizeof appInfo.productName, kProductName);
    copyCut(appInfo.companyName, sizeof appInfo.companyName, "Kestrova");
    copyCut(appInfo.programFileName, sizeof appInfo.programFileName, appProgramFileName(module));
    copyCut(appInfo.internalName, sizeof appInfo.internalName, "Tarnwell");
    copyCut(appInfo.programFolder, sizeof appInfo.programFolder, appProgramFolder(module));
    copyCut(appInfo.fileDescription, sizeof appInfo.fileDescription, "Tarnwell");
    copyCut(appInfo.copyright, sizeof appInfo.copyright, "Copyright Kestrova");
    copyCut(appInfo.comments, sizeof appInfo.comments, "");
    appInfo.fileVersion = kProductVersion;
    appInfo.productVersion = kProductVersion;
}

void appInitGlobals()
{
    settingsFilePath = std::string(appInfo.programFolder) + kSettingsFileName;
    versionText = appVersionText();
    settingsVersionText = appVersionDots();
    testSettings = TestSettings{};
    emailSettings = EmailSettings{};
    passwordScrambleKey = kPasswordScrambleKeyBuild;
}

void controlIdsInit()
{
    // The identifiers are fixed at build time in each window's header; what
    // is left is that no handle variable names a window before one exists.
    mainFormHandlesClear();
}

int appStartHook(HINSTANCE, HINSTANCE, const char*, int)
{
    appInitGlobals();
    return 0;
}

int appMain(HINSTANCE instance, HINSTANCE ignored, const char* commandLine, int ignoredShow)
{
    // The folder browser's new-style dialog needs COM; host lookups need sockets.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    winsockStartup();
    richEditLoadLibrary(&richEditModule, &richEditClassName);
    controlIdsInit();
    messagePumpHookFn = messagePumpHook;
    appInfo.instance = instance;
    appInfoInit();
    updateProductSet(clientUpdateProduct());
    commandLineText = commandLine ? commandLine : "";
    INT_PTR result = 0;
    if (appStartHook(instance, ignored, commandLine, ignoredShow) == 0) {
        INT_PTR shown = mainFormShow(nullptr, 1, 0);
        result = shown == -1 ? 0 : shown;
    }
    if (richEditModule)
        FreeLibrary(richEditModule);
    // Worker threads (an update check, a network scan) may still use globals
    // that the runtime's exit would destroy under them.
    ExitProcess(static_cast<UINT>(result));
}
