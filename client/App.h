// The client's start-up: the application information and the start-up order.
#pragma once

#include "Version.h"

#include <windows.h>

#include <string>

struct AppInfo {
    char productName[260];
    char companyName[260];
    char programFileName[260];
    char internalName[260];
    HINSTANCE instance;
    char programFolder[260];   // with its trailing "\"
    char fileDescription[260];
    char copyright[260];
    char comments[260];
    AppVersion fileVersion;
    AppVersion productVersion;
};

// Filled once by appInfoInit, its name and versions from Version.h; the main
// window reads the program's folder to find the settings file.
extern AppInfo appInfo;
// "Version 3.5.0"; set by appInitGlobals, shown by the main window's version label.
extern std::string versionText;

// The program file name and folder taken from a full module file name.
std::string appProgramFileName(const std::string& modulePath);
std::string appProgramFolder(const std::string& modulePath);

int appMain(HINSTANCE instance, HINSTANCE ignored, const char* commandLine, int ignoredShow);
int appStartHook(HINSTANCE instance, HINSTANCE ignored, const char* commandLine, int ignoredShow);
void appInfoInit();
void appInitGlobals();
void controlIdsInit();
