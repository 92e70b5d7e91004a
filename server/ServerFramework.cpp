/*
 * Server versions of font and system routines: fonts read from a text spec are scaled to the
 * screen's DPI only below Windows 6.0, the edition text leaves out Windows 8, and a list box is
 * emptied only while it is still a window.
 */
#include "ServerFramework.h"

#include "controls.h"
#include "sysinfo.h"

HFONT serverFontCreateScaled(const std::string& face, int size, int weight, bool italic, bool underline,
                             bool strikeOut)
{
    return fontCreateAtDpi(face, size, weight, italic, underline, strikeOut, osVersionNumber() < 6.0);
}

HFONT serverFontFromSpec(const std::string& fontText)
{
    FontSpec f = fontSpecParse(fontText);
    return serverFontCreateScaled(f.face, f.size, f.weight, f.italic, f.underline, f.strikeOut);
}

std::string serverWindowsEditionText()
{
    OSVERSIONINFOEXA v;
    // Gives "" when the version cannot be read.
    return osVersionInfoRead(v) ? editionTextFrom(v, false) : "";
}

void listBoxReset(HWND list)
{
    if (IsWindow(list))
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
}
