// The printed results report: its lines, fonts and fixed-pitch columns, and
// the page of advice that PrinterTips asks for.
#pragma once

#include "ResultsFile.h"

#include <climits>
#include <string>
#include <string_view>
#include <vector>

// A piece of a line in one weight.
struct ReportRun {
    std::string text;
    bool bold = false;
};

// One printed line: its runs follow each other in a fixed-pitch face, so a
// character's column is its place in the line's whole text.
struct ReportLine {
    int points = 12;  // 12 for the results, 10 for the advice
    std::vector<ReportRun> runs;
    std::string text() const;
};

inline constexpr const char* kReportFace = "Courier New";
inline constexpr int kReportPoints = 12;
inline constexpr int kAdvicePoints = 10;

// The text, filled with blanks to at least the width (a longer text is kept whole).
std::string reportPadded(const std::string& text, std::size_t width);

// The report of the shown results, with the advice when tips is set.
std::vector<ReportLine> reportLines(const ShownResults& shown, bool tips);

// The advice after its heading, one line each, paragraphs parted by empty lines.
const std::vector<std::string>& reportAdviceLines();

// Where the lines go on the pages of a device, in its pixels.
struct ReportFontSize {
    int charWidth = 0;   // every character of the fixed-pitch face
    int lineHeight = 0;
};
struct ReportPage {
    int left = 0, top = 0, bottom = 0;  // the printed area: lines from top, none past bottom
    int right = INT_MAX;                // no character ends past it
    ReportFontSize results, advice;     // at kReportPoints and kAdvicePoints
};
// One run of text, or the piece of it that fits on its line, at its place.
struct ReportPlacement {
    int page = 0;  // from 0
    int x = 0, y = 0;
    int points = kReportPoints;
    const ReportRun* run = nullptr;
    std::string_view text;
};
struct ReportLayout {
    int pages = 1;
    std::vector<ReportPlacement> runs;  // the runs with text, in order
};
// Line after line from the top; a line that would end past the bottom starts
// a new page (a page keeps at least one line). A run starts at the column of
// its first character; a run that would end past the right edge goes on in
// lines of its own, from the column where it began.
ReportLayout reportLayout(const std::vector<ReportLine>& lines, const ReportPage& page);
