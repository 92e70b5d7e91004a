// The server's update check: asked for by the help window's "Check for
// update", run whole inside the click on the user-interface thread, with the
// server's version file and its new-version window UPDATETWLS (the
// framework's new-version window with the server's product).
#pragma once

#include "updatecheck.h"

#include <windows.h>

UpdateProduct serverUpdateProduct();

LRESULT serverHelpUpdateCheckClick();
