// The e-mail of the shown results.
#pragma once

void emailResults();
