#include "ReportPrinter.h"

#include "fw_base.h"

#include <algorithm>

namespace {

// The report's fonts at one device's resolution, freed with it.
class ReportFonts {
public:
    explicit ReportFonts(HDC dc) : dc_(dc) {}
    ~ReportFonts()
    {
        for (HFONT f : fonts_)
            if (f)
                DeleteObject(f);
    }
    ReportFonts(const ReportFonts&) = delete;
    ReportFonts& operator=(const ReportFonts&) = delete;

    HFONT get(int points, bool bold)
    {
        HFONT& f = fonts_[(points == kAdvicePoints ? 2 : 0) + (bold ? 1 : 0)];
        if (!f)
            f = CreateFontA(-MulDiv(points, GetDeviceCaps(dc_, LOGPIXELSY), 72), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL,
                            FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                            DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, kReportFace);
        return f;
    }

    // Measured on the regular face, whose advance every weight of a fixed-pitch face shares.
    ReportFontSize size(int points)
    {
        HGDIOBJ old = SelectObject(dc_, get(points, false));
        TEXTMETRICA tm{};
        GetTextMetricsA(dc_, &tm);
        SIZE m{};
        GetTextExtentPoint32A(dc_, "M", 1, &m);
        SelectObject(dc_, old);
        return {m.cx > 0 ? m.cx : tm.tmAveCharWidth, tm.tmHeight + tm.tmExternalLeading};
    }

private:
    HDC dc_;
    HFONT fonts_[4] = {};
};

// Half an inch from the paper's edges where the printable area allows it,
// less where the advice's widest line (its texts are fixed) needs the room;
// the results' values never move the margins: one too long goes on below.
ReportPage pageFor(HDC dc, ReportFonts& fonts, const std::vector<ReportLine>& lines)
{
    ReportPage page;
    page.results = fonts.size(kReportPoints);
    page.advice = fonts.size(kAdvicePoints);
    const int width = GetDeviceCaps(dc, HORZRES), height = GetDeviceCaps(dc, VERTRES);
    const int marginX = GetDeviceCaps(dc, LOGPIXELSX) / 2 - GetDeviceCaps(dc, PHYSICALOFFSETX);
    const int marginY = GetDeviceCaps(dc, LOGPIXELSY) / 2 - GetDeviceCaps(dc, PHYSICALOFFSETY);
    int widestAdvice = 0;
    for (const ReportLine& line : lines)
        if (line.points == kAdvicePoints)
            widestAdvice = std::max(widestAdvice, static_cast<int>(line.text().size()) * page.advice.charWidth);
    page.left = std::max(0, std::min(marginX, (width - widestAdvice) / 2));
    page.right = width - page.left;
    page.top = std::max(0, marginY);
    page.bottom = height - page.top;
    return page;
}

// Puts the device context's font back, so that the report's fonts can be freed after it.
struct FontKept {
    HDC dc;
    HGDIOBJ font;
    ~FontKept() { SelectObject(dc, font); }
};

} // namespace

namespace {

// The code of a print step that failed; a spooler that set none still failed.
DWORD failedStep()
{
    const DWORD code = GetLastError();
    return code != 0 ? code : ERROR_PRINT_CANCELLED;
}

} // namespace

DWORD reportPrint(HDC printer, const std::vector<ReportLine>& lines)
{
    ReportFonts fonts(printer);
    const FontKept kept{printer, GetCurrentObject(printer, OBJ_FONT)};
    const ReportLayout layout = reportLayout(lines, pageFor(printer, fonts, lines));

    DOCINFOA doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = "Tarnwell Results";
    SetLastError(0);
    if (StartDocA(printer, &doc) <= 0)
        return failedStep();
    SetBkMode(printer, TRANSPARENT);
    SetTextColor(printer, RGB(0, 0, 0));
    std::size_t next = 0;
    for (int page = 0; page < layout.pages; ++page) {
        if (StartPage(printer) <= 0) {
            const DWORD code = failedStep();
            AbortDoc(printer);
            return code;
        }
        for (; next < layout.runs.size() && layout.runs[next].page == page; ++next) {
            const ReportPlacement& p = layout.runs[next];
            SelectObject(printer, fonts.get(p.points, p.run->bold));
            TextOutA(printer, p.x, p.y, p.text.data(), static_cast<int>(p.text.size()));
        }
        if (EndPage(printer) <= 0) {
            const DWORD code = failedStep();
            AbortDoc(printer);
            return code;
        }
    }
    return EndDoc(printer) > 0 ? 0 : failedStep();
}

std::string reportNotPrintedText(DWORD systemCode)
{
    return "The results were not printed. (" + std::to_string(systemCode) + ") " + systemErrorText(systemCode);
}
