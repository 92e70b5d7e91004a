// How long the real Tarnwell.exe takes to show its windows: Tarnwell.exe
// under Wine in a folder of its own, its windows opened as a person opens
// them. Prints one line per opening, "name seconds", the time from the click
// to the moment the window is shown:
//   config    the toolbar's Advanced Configuration, until the dialog shows
//   viewer    View Log File (a log of a header row), until the viewer shows
//   network   the toolbar's View Network, until the network window shows
// each window closed again before the next opening.
//   window_bench.exe ROUNDS
#include "bench_clock.h"
#include "installed_program.h"

#include "ConfigWindow.h"
#include "LogViewer.h"
#include "MainWindow.h"
#include "NetScanWindow.h"

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Each opening takes seconds at most; a minute means it did not happen.
constexpr DWORD kLongWait = 60000;

// Polls often: the time of the opening is the figure.
HWND waitShown(DWORD pid, const char* classPrefix)
{
    const double deadline = benchSeconds() + kLongWait / 1000.0;
    for (;;) {
        if (HWND w = driverFindWindow(pid, classPrefix))
            if (IsWindowVisible(w))
                return w;
        if (benchSeconds() > deadline)
            return nullptr;
        Sleep(1);
    }
}

bool waitGone(HWND window)
{
    return driverWaitFor([&] { return !IsWindow(window); }, kLongWait);
}

struct Opening {
    const char* name;
    const char* classPrefix;
    std::function<bool()> open;
    std::function<bool(HWND)> close;
};

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    Install in = install("window_bench");
    writeFile(in.dir + "TWL Log.csv", kHeaderRow);
    DriverProcess p = start(in);
    HWND main = driverWaitWindow(p.pid(), kMainClass, "Tarnwell", kWait);
    if (!main) {
        std::printf("failed: the main window\n");
        return 1;
    }
    HWND toolbar = driverFindChild(main, IDC_MAIN_TOOLBAR);
    const Opening openings[] = {
        {"config", "FORM_TARNWELL_CONFIGTWL_CLASS:",
         [&] { return driverToolbarClick(toolbar, IDC_MAIN_TB_CONFIG); },
         [](HWND w) { return driverClick(driverFindChild(w, IDC_CONFIG_CANCEL)); }},
        {"viewer", "FORM_TARNWELL_VIEWLOG_CLASS:", [&] { return driverClick(driverFindChild(main, IDC_MAIN_VIEW_LOG)); },
         [](HWND w) { return driverClick(driverFindChild(w, IDC_VIEWLOG_CLOSE)); }},
        {"network", "FORM_TARNWELL_NETPOLL_CLASS:",
         [&] { return driverToolbarClick(toolbar, IDC_MAIN_TB_NETWORK); }, [](HWND w) { return driverClose(w); }},
    };
    for (int round = 0; round < rounds; ++round) {
        for (const Opening& o : openings) {
            // The main window gives its toolbar back a moment after a window closes.
            if (!driverWaitFor([&] { return driverToolbarEnabled(toolbar, IDC_MAIN_TB_CONFIG) &&
                                            driverToolbarEnabled(toolbar, IDC_MAIN_TB_NETWORK); }, kLongWait)) {
                std::printf("failed: the toolbar before %s\n", o.name);
                return 1;
            }
            const double from = benchSeconds();
            HWND shown = o.open() ? waitShown(p.pid(), o.classPrefix) : nullptr;
            if (!shown) {
                std::printf("failed: %s\n", o.name);
                return 1;
            }
            std::printf("%s %.3f\n", o.name, benchSeconds() - from);
            std::fflush(stdout);
            if (!o.close(shown) || !waitGone(shown)) {
                std::printf("failed: closing %s\n", o.name);
                return 1;
            }
        }
    }
    driverClose(main);
    driverWaitExit(p, kWait);
    removeTree(noSlash(in.dir));
    return 0;
}
