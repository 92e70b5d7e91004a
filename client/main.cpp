// Tarnwell.exe
#include "App.h"

// Passes the four arguments the system gave straight to appMain and returns its result.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCmd)
{
    return appMain(instance, previous, commandLine, showCmd);
}
