// The results e-mail's texts: its subject and its HTML report, laid out in a
// fixed-width face like the printed report.
#pragma once

#include "ResultsFile.h"

#include <string>
#include <vector>

// n copies of "&nbsp;"; nothing when n is 0 or less.
std::string htmlSpaces(int n);
// The text with &, < and > written as HTML character references.
std::string htmlEscaped(const std::string& text);
// The opening of a bold span.
std::string htmlBoldOpen();

inline constexpr const char* kResultsSubject = "Tarnwell Results";
// "Tarnwell ALERT!!  Results are below 100,000 bps"
std::string emailAlertSubject(int thresholdBitsPerSecond);

// The label of the throughput line: a blank, the unit's first four
// characters, " (", and each checked result kind's caption followed by ")".
std::string emailUnitLabel(const std::string& unitText, const std::vector<std::string>& checkedKinds);

// The HTML body, every line ended by CR LF; the advice block when tips is set.
std::string emailResultsBody(const ShownResults& shown, const std::string& unitLabel, bool tips);
