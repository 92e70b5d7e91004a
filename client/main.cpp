// Tarnwell.exe: start-up and shut-down.
#include "MainWindow.h"

#include "form.h"
#include "sysinfo.h"

int appMain(HINSTANCE, HINSTANCE, const char*, int)
{
    richEditLoadLibrary(&richEditModule, &richEditClassName);
    INT_PTR shown = mainFormShow(nullptr, 1, 0);
    if (richEditModule)
        FreeLibrary(richEditModule);
    return shown == -1 ? 0 : static_cast<int>(formValue);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCmd)
{
    return appMain(instance, previous, commandLine, showCmd);
}
