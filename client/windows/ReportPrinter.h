// Prints the results report on a printer's device context.
#pragma once

#include "ResultsReport.h"

#include <windows.h>

#include <vector>

// One print job of the lines on the printer, in Courier New sized by the
// printer's own pixels per inch. A job that the printer refuses part-way is
// aborted; false when it did not print. The device context stays the caller's.
bool reportPrint(HDC printer, const std::vector<ReportLine>& lines);
