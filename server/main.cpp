// TWL_Server.exe: start-up and shut-down.
#include "ServerWindow.h"

#include "form.h"

int serverAppMain(HINSTANCE, HINSTANCE, const char*, int)
{
    INT_PTR shown = serverMainFormShow(nullptr, 1, 0);
    return shown == -1 ? 0 : static_cast<int>(formValue);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCmd)
{
    return serverAppMain(instance, previous, commandLine, showCmd);
}
