// The server's update check: asked for by the help window's "Check for
// update", run on a thread of its own (which also runs the new-version
// window UPDATETWLS, the framework's window with the server's product), so
// that the main window goes on accepting and serving clients meanwhile.
#pragma once

#include "updatecheck.h"

#include <windows.h>

UpdateProduct serverUpdateProduct();

LRESULT serverHelpUpdateCheckClick();
