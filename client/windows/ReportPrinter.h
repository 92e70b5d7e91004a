// Prints the results report on a printer's device context.
#pragma once

#include "ResultsReport.h"

#include <windows.h>

#include <string>
#include <vector>

// One print job of the lines on the printer, in Courier New sized by the
// printer's own pixels per inch. A job that the printer refuses part-way is
// aborted. 0 when it printed, else the system's code of the step that
// failed. The device context stays the caller's.
DWORD reportPrint(HDC printer, const std::vector<ReportLine>& lines);

// "The results were not printed." and the system's text for its code.
std::string reportNotPrintedText(DWORD systemCode);
