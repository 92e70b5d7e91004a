// The log viewer on a large log: Tarnwell.exe under Wine in a folder of its
// own, its log holding ROWS rows of tests, driven as a person would. Prints
// the log's size, "log-bytes N", then one line per operation, "name seconds",
// the time from the input to the moment the viewer shows its result:
//   cancel-loading      Esc while the log is still being read, until the viewer is gone
//   open                View Log File, until the list holds every row
//   sort                a click on IP Address, until the column is sorted
//   select-all          Ctrl+A, until every row is selected
//   delete-all          Del, until the list is empty
//   delete-all-but-one  Del with every row but the first selected, until one is left
//   close               Close after one row was deleted, until the viewer is gone
//                       (the log then rewritten with ROWS - 1 rows)
// and after each "name-answer seconds", the longest that the program's
// windows took to answer a message while it ran.
//   logviewer_bench.exe ROWS
#include "bench_clock.h"
#include "installed_program.h"

#include "LogViewer.h"
#include "MainWindow.h"

#include <commctrl.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Each operation takes seconds at most; a minute means it did not happen.
constexpr DWORD kLongWait = 60000;
constexpr const char* kViewerClass = "FORM_TARNWELL_VIEWLOG_CLASS:";

// Polls often: a message sent to a busy window waits until it is idle again.
bool waitFor(const std::function<bool()>& done)
{
    const double deadline = benchSeconds() + kLongWait / 1000.0;
    while (!done()) {
        if (benchSeconds() > deadline)
            return false;
        Sleep(2);
    }
    return true;
}

std::string field(const std::string& text) { return "\"" + text + "\""; }

// Rows as a scheduled test every 5 minutes writes them, about 210 bytes each.
std::string logOf(int rows)
{
    std::string text = kHeaderRow;
    text.reserve(static_cast<std::size_t>(rows) * 215);
    const char* units[] = {"Mbps", "Gbps", "KBps", "MBps"};
    char buf[512];
    for (int i = 0; i < rows; ++i) {
        const int minutes = i * 5;
        std::snprintf(buf, sizeof buf,
                      "%s,%s,\"BENCH-PC\",\"127.0.%d.%d\",\"00-1A-2B-%02X-%02X-%02X\",\"127.0.0.1:4456\",\"%d,%03d,%03d\","
                      "\"%d\",\"\",\"%d.%02d ms\",\"%d.%d\",\"%s\",\"%d.%d\",\"%s\",\"%d.%03d\",\"%d.%03d\","
                      "\" (Average)\",\"scheduled test number %d\"\r\n",
                      field("2025-" + std::to_string(1 + (minutes / 43200) % 12) + "-" +
                            std::to_string(10 + (minutes / 1440) % 18))
                          .c_str(),
                      field(std::to_string(10 + (minutes / 60) % 14) + ":" + std::to_string(10 + minutes % 50) + ":00")
                          .c_str(),
                      (i / 250) % 250, i % 250 + 1, i % 256, (i * 7) % 256, (i * 13) % 256, 1 + i % 9,
                      (i * 37) % 1000, (i * 91) % 1000, 10 + i % 90, i % 20, i % 100, 1 + (i * 37) % 999, i % 10,
                      units[i % 4], 1 + (i * 53) % 999, (i * 3) % 10, units[(i + 1) % 4], i % 9, (i * 17) % 1000,
                      i % 7, (i * 29) % 1000, i);
        text += buf;
    }
    return text;
}

int count(HWND list) { return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }

// The program's windows asked again and again whether they answer: the
// longest wait for an answer since the last reset.
std::atomic<HWND> probed{nullptr};
std::atomic<long long> longestAnswerUs{0};
std::atomic<bool> probing{true};

DWORD WINAPI probeThread(LPVOID)
{
    while (probing) {
        if (HWND window = probed) {
            const double from = benchSeconds();
            DWORD_PTR answer = 0;
            SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, kLongWait, &answer);
            const long long us = static_cast<long long>((benchSeconds() - from) * 1e6);
            for (long long was = longestAnswerUs; us > was && !longestAnswerUs.compare_exchange_weak(was, us);) {
            }
        }
        Sleep(20);
    }
    return 0;
}

void report(const char* name, double from)
{
    std::printf("%s %.3f\n", name, benchSeconds() - from);
    std::printf("%s-answer %.3f\n", name, static_cast<double>(longestAnswerUs.exchange(0)) / 1e6);
    std::fflush(stdout);
}

// From here on, the next operation's answers count.
double begin()
{
    longestAnswerUs = 0;
    return benchSeconds();
}

bool openViewer(DriverProcess& p, HWND viewButton, int rows, HWND& viewer, HWND& list)
{
    driverClick(viewButton);
    return waitFor([&] {
        viewer = driverFindWindow(p.pid(), kViewerClass);
        list = viewer ? driverFindChild(viewer, IDC_VIEWLOG_LIST) : nullptr;
        return list && IsWindowVisible(viewer) && count(list) == rows;
    });
}

bool cancelViewer(DriverProcess& p, HWND viewer)
{
    driverKey(VK_ESCAPE);
    HWND box = driverWaitMessageBox(p.pid(), "Cancel Log Edits", kWait);
    return box && driverPressButton(box, IDYES) && waitFor([&] { return !IsWindow(viewer); });
}

int fail(const char* what)
{
    std::printf("failed: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 2000;
    Install in = install("logviewer_bench_" + std::to_string(rows));
    const std::string log = in.dir + "TWL Log.csv";
    {
        const std::string text = logOf(rows);
        writeFile(log, text);
        std::printf("log-bytes %zu\n", text.size());
    }
    DriverProcess p = start(in);
    HWND main = driverWaitWindow(p.pid(), kMainClass, "Tarnwell", kWait);
    if (!main)
        return fail("the main window");
    HWND viewButton = driverFindChild(main, IDC_MAIN_VIEW_LOG);
    probed = main;  // the viewer's own thread: it answers for the viewer too
    HANDLE prober = CreateThread(nullptr, 1 << 20, probeThread, nullptr, 0, nullptr);

    // Esc as soon as the first rows are shown, while the rest are read.
    HWND viewer = nullptr, list = nullptr;
    driverClick(viewButton);
    if (!waitFor([&] {
            viewer = driverFindWindow(p.pid(), kViewerClass);
            list = viewer ? driverFindChild(viewer, IDC_VIEWLOG_LIST) : nullptr;
            return list && IsWindowVisible(viewer) && count(list) > 0;
        }) ||
        !driverForeground(viewer))
        return fail("the first rows");
    double from = begin();
    driverKey(VK_ESCAPE);
    if (!waitFor([&] { return !IsWindow(viewer) && IsWindowEnabled(main); }))
        return fail("cancel while loading");
    report("cancel-loading", from);

    // One run of the bulk operations, then Cancel without saving.
    from = begin();
    if (!openViewer(p, viewButton, rows, viewer, list))
        return fail("open");
    report("open", from);
    if (!driverForeground(viewer))
        return fail("the viewer in front");

    from = begin();
    driverListViewClickColumn(list, 2);
    if (!waitFor([&] { return driverListViewSortArrow(list, 2) == HDF_SORTUP; })) {
        std::printf("arrow %d, first %s\n", driverListViewSortArrow(list, 2), driverListViewCell(list, 0, 2).c_str());
        return fail("sort");
    }
    report("sort", from);

    from = begin();
    driverKey('A', driverCtrl);
    if (!waitFor([&] { return SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0) == rows; }))
        return fail("select all");
    report("select-all", from);

    from = begin();
    driverKey(VK_DELETE);
    if (!waitFor([&] { return count(list) == 0; }))
        return fail("delete all");
    report("delete-all", from);
    if (!cancelViewer(p, viewer))
        return fail("cancel");

    // Every row but the first.
    if (!openViewer(p, viewButton, rows, viewer, list) || !driverForeground(viewer))
        return fail("open again");
    driverKey('A', driverCtrl);
    if (!waitFor([&] { return SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0) == rows; }) ||
        !driverListViewClickRow(list, 0, driverCtrl) ||
        !waitFor([&] { return SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0) == rows - 1; }))
        return fail("select all but one");
    from = begin();
    driverKey(VK_DELETE);
    if (!waitFor([&] { return count(list) == 1; }))
        return fail("delete all but one");
    report("delete-all-but-one", from);
    if (!cancelViewer(p, viewer))
        return fail("cancel again");

    // One row deleted, then the rewrite.
    if (!openViewer(p, viewButton, rows, viewer, list) || !driverForeground(viewer) || !driverListViewSelect(list, 0))
        return fail("open a third time");
    driverKey(VK_DELETE);
    if (!waitFor([&] { return count(list) == rows - 1; }))
        return fail("delete one");
    from = begin();
    driverClick(driverFindChild(viewer, IDC_VIEWLOG_CLOSE));
    if (!waitFor([&] { return !IsWindow(viewer); }))
        return fail("close");
    report("close", from);
    probing = false;
    WaitForSingleObject(prober, INFINITE);
    if (logRows(log).size() != static_cast<std::size_t>(rows))  // the header and ROWS - 1 rows
        return fail("the rewritten log");

    driverClose(main);
    driverWaitExit(p, kWait);
    removeTree(noSlash(in.dir));
    return 0;
}
