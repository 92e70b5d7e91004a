// The network scan window, its Ping and Use Selected commands and the device
// note editor of the real Tarnwell.exe, on the fixture network that
// network_tests.py builds in namespaces of its own and describes in
// TW_NETWORK_FIXTURE ("ip,MAC,name,answers echo" per device, ";" between
// them, the computer itself first). Run only from there: a scan or a ping
// anywhere else would reach a real network.
#include "installed_program.h"

#include "DeviceNoteEditor.h"
#include "MainWindow.h"
#include "NameLookup.h"
#include "NetScanWindow.h"
#include "Settings.h"

#include "sysinfo.h"

#include <gtest/gtest.h>

#include <winsock2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kScanClass = "FORM_TARNWELL_NETPOLL_CLASS:";
constexpr const char* kEditorClass = "FORM_TARNWELL_NPEDIT_CLASS:";
constexpr const char* kMenuClass = "#32768";
constexpr DWORD kScanWait = 60000;
constexpr DWORD kServicesWait = 120000;
constexpr const char* kComplete = "Network Scanning Complete.";

struct Device {
    std::string ip, mac, name;
    bool answersEcho = false;
};

std::vector<std::string> split(const std::string& text, char at)
{
    std::vector<std::string> parts;
    for (std::size_t from = 0; from <= text.size();) {
        std::size_t end = std::min(text.find(at, from), text.size());
        parts.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return parts;
}

std::vector<Device> fixtureDevices()
{
    std::vector<Device> devices;
    const char* text = std::getenv("TW_NETWORK_FIXTURE");
    for (const std::string& item : split(text ? text : "", ';')) {
        std::vector<std::string> f = split(item, ',');
        if (f.size() == 4)
            devices.push_back({f[0], f[1], f[2], f[3] == "1"});
    }
    return devices;
}

const std::vector<Device>& devices()
{
    static const std::vector<Device> d = fixtureDevices();
    return d;
}

const Device& deviceNamed(const std::string& name)
{
    for (const Device& d : devices())
        if (d.name == name)
            return d;
    static const Device none;
    return none;
}

const Device& silentDevice()
{
    for (const Device& d : devices())
        if (!d.answersEcho)
            return d;
    static const Device none;
    return none;
}

std::string foundName(const Device& d) { return d.name.empty() ? "[Unknown Device]" : d.name; }

// One row of the list, as the columns show it.
struct Row {
    std::string ip, mac, originalName, name, note;
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Row& r)
{
    return os << "{" << r.ip << " | " << r.mac << " | " << r.originalName << " | " << r.name << " | " << r.note
              << "}";
}

std::vector<Row> listRows(HWND list)
{
    std::vector<Row> rows;
    for (int i = 0, n = driverListViewCount(list); i < n; ++i)
        rows.push_back({driverListViewCell(list, i, kNetScanColumnIp), driverListViewCell(list, i, kNetScanColumnMac),
                        driverListViewCell(list, i, kNetScanColumnOriginalName),
                        driverListViewCell(list, i, kNetScanColumnName), driverListViewCell(list, i, kNetScanColumnNote)});
    return rows;
}

// The rows a scan of the fixture shows before any edit: every device in host
// order, named as found, with the name stored for the printer.
std::vector<Row> fixtureRows(const std::string& printerName)
{
    std::vector<Row> rows;
    for (const Device& d : devices())
        rows.push_back({d.ip, d.mac, foundName(d), d.name == "fake-printer.test" ? printerName : foundName(d), ""});
    return rows;
}

int rowOf(HWND list, const std::string& ip)
{
    for (int i = 0, n = driverListViewCount(list); i < n; ++i)
        if (driverListViewCell(list, i, kNetScanColumnIp) == ip)
            return i;
    return -1;
}

const std::string kStoredPrinterName = "Office Printer";

std::string settingsWithStoredName()
{
    return "[Default Settings]\r\nPackets=1\r\n[Network Scan]\r\n" + netScanNameKey(deviceNamed("fake-printer.test").mac) +
           "=" + kStoredPrinterName + "\r\n[Registration Information]\r\nVersion=3.5.0\r\n";
}

struct Program {
    Install in;
    DriverProcess p;
    HWND main = nullptr;
    HWND toolbar = nullptr;
};

bool ownNameGivesTheFixture();

void startProgram(Program& prog, const std::string& name, const std::string& args = "")
{
    ASSERT_TRUE(ownNameGivesTheFixture()) << "the own-name lookup does not give the fixture's address";
    prog.in = install(name);
    writeFile(prog.in.ini(), settingsWithStoredName());
    prog.p = start(prog.in, args);
    prog.main = driverWaitWindow(prog.p.pid(), kMainClass, "Tarnwell", kWait);
    prog.toolbar = driverFindChild(prog.main, IDC_MAIN_TOOLBAR);
}

void closeProgram(Program& prog)
{
    driverClose(prog.main);
    EXPECT_EQ(driverWaitExit(prog.p, kWait), 0);
}

bool networkEnabled(const Program& prog) { return driverToolbarEnabled(prog.toolbar, IDC_MAIN_TB_NETWORK); }

HWND scanWindowOf(const Program& prog) { return driverFindWindow(prog.p.pid(), kScanClass, "View Network"); }

HWND openScan(const Program& prog)
{
    if (!driverToolbarClick(prog.toolbar, IDC_MAIN_TB_NETWORK))
        return nullptr;
    return driverWaitWindow(prog.p.pid(), kScanClass, "View Network", kWait);
}

HWND control(HWND form, int id) { return driverFindChild(form, id); }

// The list is filled before the button says "Close".
bool waitComplete(HWND scan, DWORD timeoutMs = kScanWait)
{
    return driverWaitText(control(scan, IDC_NETSCAN_CLOSE), "Close", timeoutMs) &&
           driverText(control(scan, IDC_NETSCAN_STATUS)) == kComplete;
}

// A scan that has just begun counts from 1: in its first moments only a few
// hosts can have answered (one that does not takes a second), never the
// count of an earlier scan.
bool countsAfresh(HWND scan)
{
    const std::string count = driverText(control(scan, IDC_NETSCAN_COUNT));
    const int n = std::atoi(count.c_str());
    return n >= 1 && n < 20 && std::to_string(n) == count;
}

// A right click on the list, then a click on the menu's item, as a person does.
// The menu holds three items and a separator below the second; the middles of
// the items lie at about 15, 43 and 85 per cent of its height.
constexpr double kMenuPing = 0.15, kMenuEdit = 0.43, kMenuUseSelected = 0.85;

// The step that failed, or "" once the item was chosen.
std::string chooseFromMenu(const Program& prog, HWND scan, double item)
{
    HWND list = control(scan, IDC_NETSCAN_LIST);
    RECT r{};
    if (!driverForeground(scan) || !GetWindowRect(list, &r))
        return "the scan window did not come to the front";
    const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    driverMouseMove(at);
    PostMessageA(scan, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list), MAKELPARAM(at.x, at.y));
    HWND menu = driverWaitWindow(prog.p.pid(), kMenuClass, "", kWait);
    if (!menu)
        return "no menu came";
    // A click before the menu tracks the mouse would be lost.
    auto tracking = [&] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(GetWindowThreadProcessId(scan, nullptr), &info) && (info.flags & GUI_INMENUMODE) &&
               info.hwndCapture == menu;
    };
    RECT m{};
    if (!driverWaitFor(tracking) || !GetWindowRect(menu, &m))
        return "the menu did not track the mouse";
    const POINT on{(m.left + m.right) / 2, m.top + static_cast<LONG>((m.bottom - m.top) * item)};
    if (!driverMouseClick(on))
        return "the click could not be sent";
    if (!driverWaitFor([&] { return !IsWindowVisible(menu); })) {
        POINT cursor{};
        GetCursorPos(&cursor);
        return "the menu at " + std::to_string(m.left) + "," + std::to_string(m.top) + " stayed after a click at " +
               std::to_string(on.x) + "," + std::to_string(on.y) + "; the pointer is at " +
               std::to_string(cursor.x) + "," + std::to_string(cursor.y);
    }
    return "";
}

// The program's windows, for a failure's message.
std::string windowsOf(const Program& prog)
{
    std::string text;
    for (HWND w : driverTopWindows(prog.p.pid()))
        text += driverClassName(w) + " \"" + driverText(w) + "\"\n";
    return text;
}

HWND waitEditor(const Program& prog) { return driverWaitWindow(prog.p.pid(), kEditorClass, " Network Note Editor", kWait); }

std::string iniValue(const Program& prog, const std::string& key)
{
    return iniRead(prog.in.ini(), kNetworkScanSection, key, "<none>");
}

// One program for the cases below, with the stored name in its settings
// file; the first case opens the scan window, which the others use.
class NetworkScan : public ::testing::Test {
protected:
    static void SetUpTestSuite() { startProgram(prog, "net_scan"); }
    static void TearDownTestSuite()
    {
        if (prog.main)
            closeProgram(prog);
    }
    void SetUp() override { ASSERT_NE(prog.main, nullptr); }

    // The scan window with a complete list.
    static HWND scanned()
    {
        if (scan && IsWindow(scan))
            return scan;
        scan = openScan(prog);
        if (scan && !waitComplete(scan))
            scan = nullptr;
        return scan;
    }

    // Once the program has handled what was posted to its windows.
    static bool handled() { return driverAfterPosted(control(prog.main, IDC_MAIN_IP)); }
    // Once the editor is gone and the scan window has stored what it gave back.
    static bool editorGone(HWND editor) { return driverWaitFor([&] { return !IsWindow(editor); }) && handled(); }

    static Program prog;
    static HWND scan;
};

Program NetworkScan::prog;
HWND NetworkScan::scan = nullptr;

// The computer's first IPv4 address, as the program takes it.
std::string localAddress()
{
    char host[256] = {};
    if (!winsockStartup() || gethostname(host, sizeof host - 1) != 0)
        return "";
    hostent* he = gethostbyname(host);
    if (!he || he->h_addrtype != AF_INET || !he->h_addr_list[0])
        return "";
    in_addr a;
    std::memcpy(&a, he->h_addr_list[0], sizeof a);
    return inet_ntoa(a);
}

// Until the prefix's network-information service answers, Wine's own-name
// lookup falls back to the hosts file (127.0.0.1): wait for the fixture's
// address to come first, as the program takes it at start-up.
bool ownNameGivesTheFixture()
{
    return driverWaitFor([] { return localAddress() == devices()[0].ip; }, kServicesWait);
}

// Nothing runs unless the computer is the fixture's: anywhere else a scan
// would probe a real network.
class OnTheFixtureNetwork : public ::testing::Environment {
public:
    void SetUp() override
    {
        const bool described = devices().size() >= 3 && !deviceNamed("fake-printer.test").mac.empty() &&
                               !silentDevice().ip.empty();
        if (!described || !ownNameGivesTheFixture()) {
            std::fprintf(stderr, "not on the fixture network of network_tests.py (this computer is %s); stopping\n",
                         localAddress().c_str());
            std::exit(2);
        }
    }
};

[[maybe_unused]] ::testing::Environment* const onTheFixtureNetwork =
    ::testing::AddGlobalTestEnvironment(new OnTheFixtureNetwork);

} // namespace

TEST_F(NetworkScan, ListsTheFakeHostsInHostOrderAndGivesTheNetworkButtonBack)
{
    // The computer's own address and, from its adapter, its MAC address.
    EXPECT_EQ(driverText(control(prog.main, IDC_MAIN_IP)), devices()[0].ip);
    EXPECT_EQ(driverText(control(prog.main, IDC_MAIN_MAC)), devices()[0].mac);

    scan = openScan(prog);
    ASSERT_NE(scan, nullptr);
    EXPECT_EQ(driverText(control(scan, IDC_NETSCAN_CLOSE)), "Cancel");
    EXPECT_TRUE(countsAfresh(scan)) << driverText(control(scan, IDC_NETSCAN_COUNT));
    EXPECT_FALSE(driverIsEnabled(control(scan, IDC_NETSCAN_REFRESH)));
    EXPECT_EQ(driverFocus(scan), control(scan, IDC_NETSCAN_CLOSE));
    EXPECT_TRUE(driverWaitFor([] { return !networkEnabled(prog); }));
    HWND list = control(scan, IDC_NETSCAN_LIST);
    EXPECT_EQ(driverListViewColumnCount(list), 5);

    ASSERT_TRUE(waitComplete(scan));
    EXPECT_TRUE(driverWaitFor([] { return networkEnabled(prog); }, 1000));
    EXPECT_EQ(driverText(control(scan, IDC_NETSCAN_CLOSE)), "Close");
    EXPECT_TRUE(driverIsEnabled(control(scan, IDC_NETSCAN_REFRESH)));
    for (int id : {IDC_NETSCAN_OF, IDC_NETSCAN_COUNT, IDC_NETSCAN_PROGRESS, IDC_NETSCAN_FULL, IDC_NETSCAN_EMPTY})
        EXPECT_FALSE(driverIsVisible(control(scan, id))) << id;
    EXPECT_EQ(listRows(list), fixtureRows(kStoredPrinterName));

    // The button brings the open window forward instead of a second one.
    ASSERT_TRUE(driverToolbarClick(prog.toolbar, IDC_MAIN_TB_NETWORK));
    ASSERT_TRUE(handled());
    std::vector<HWND> windows = driverTopWindows(prog.p.pid());
    EXPECT_EQ(std::count_if(windows.begin(), windows.end(),
                            [](HWND w) { return driverClassName(w).rfind(kScanClass, 0) == 0; }),
              1);
}

TEST_F(NetworkScan, SortingByEachVisibleColumnGivesItsOrder)
{
    ASSERT_NE(scanned(), nullptr);
    HWND list = control(scan, IDC_NETSCAN_LIST);
    // The rows of the fixture's hosts (10 the computer itself, 20, 21 and 30) in the given order.
    auto hosts = [](const std::vector<int>& order) {
        std::vector<Row> rows;
        for (int host : order)
            for (const Row& r : fixtureRows(kStoredPrinterName))
                if (r.ip.substr(r.ip.rfind('.') + 1) == std::to_string(host))
                    rows.push_back(r);
        return rows;
    };
    // MAC addresses are text, in an order of their own (..-0B-.., ..-0C-.., ..-D0-.., ..-FA-..);
    // names without regard to case, "[Unknown Device]" first; the notes are all empty and leave
    // the order as it was; addresses by their four numbers.
    const struct {
        int column;
        std::vector<int> order;
    } clicks[] = {
        {kNetScanColumnMac, {21, 10, 30, 20}}, {kNetScanColumnMac, {20, 30, 10, 21}},
        {kNetScanColumnName, {30, 20, 21, 10}}, {kNetScanColumnName, {10, 21, 20, 30}},
        {kNetScanColumnNote, {10, 21, 20, 30}}, {kNetScanColumnNote, {10, 21, 20, 30}},
        {kNetScanColumnIp, {10, 20, 21, 30}},  {kNetScanColumnIp, {30, 21, 20, 10}},
        {kNetScanColumnIp, {10, 20, 21, 30}},
    };
    int previous = -1, direction = 0;
    for (const auto& click : clicks) {
        direction = click.column == previous && direction == HDF_SORTUP ? HDF_SORTDOWN : HDF_SORTUP;
        previous = click.column;
        SCOPED_TRACE("column " + std::to_string(click.column) + (direction == HDF_SORTUP ? ", up" : ", down"));
        ASSERT_TRUE(driverListViewClickColumn(list, click.column));
        ASSERT_TRUE(handled());
        EXPECT_EQ(driverListViewSortArrow(list, click.column), direction);
        EXPECT_EQ(listRows(list), hosts(click.order));
    }
}

TEST_F(NetworkScan, PingBoxesAndUseSelected)
{
    ASSERT_NE(scanned(), nullptr);
    HWND list = control(scan, IDC_NETSCAN_LIST);

    // A host that answers: "Success" and its time, "< 1" below a millisecond.
    const Device& nas = deviceNamed("fake-nas.test");
    ASSERT_TRUE(driverListViewClickRow(list, rowOf(list, nas.ip)));
    ASSERT_TRUE(driverWaitFor([&] { return driverListViewSelectionMark(list) == rowOf(list, nas.ip); }));
    ASSERT_EQ(chooseFromMenu(prog, scan, kMenuPing), "");
    std::string text = takeBox(prog.p, "Results for Ping Test to " + nas.ip);
    ASSERT_FALSE(text.empty()) << windowsOf(prog);
    const std::string head = "Pinging " + nas.ip + "\r\nStatus: Success\r\nTime: ";
    ASSERT_EQ(text.substr(0, head.size()), head) << text;
    std::string time = text.substr(head.size());
    ASSERT_GE(time.size(), 3u);
    ASSERT_EQ(time.substr(time.size() - 3), " ms") << text;
    time.resize(time.size() - 3);
    EXPECT_TRUE(time == "< 1" || (time.find_first_not_of("0123456789") == std::string::npos && std::stoi(time) < 1000))
        << text;

    // A host that ignores echo requests: its status, its code and the time-out.
    const Device& silent = silentDevice();
    ASSERT_TRUE(driverListViewClickRow(list, rowOf(list, silent.ip)));
    ASSERT_TRUE(driverWaitFor([&] { return driverListViewSelectionMark(list) == rowOf(list, silent.ip); }));
    ASSERT_EQ(chooseFromMenu(prog, scan, kMenuPing), "");
    EXPECT_EQ(takeBox(prog.p, "Results for Ping Test to " + silent.ip),
              "Pinging " + silent.ip + "\r\nStatus: Req timed out (Error Code:11010)\r\nTime: 1000 ms");

    // Use Selected: the row's address becomes the target.
    const Device& printer = deviceNamed("fake-printer.test");
    ASSERT_TRUE(driverListViewClickRow(list, rowOf(list, printer.ip)));
    ASSERT_TRUE(driverWaitFor([&] { return driverListViewSelectionMark(list) == rowOf(list, printer.ip); }));
    ASSERT_EQ(chooseFromMenu(prog, scan, kMenuUseSelected), "");
    EXPECT_TRUE(driverWaitText(control(prog.main, IDC_MAIN_TARGET), printer.ip));
}

TEST_F(NetworkScan, NamesAndNotesReachTheSettingsFileAsEdited)
{
    ASSERT_NE(scanned(), nullptr);
    HWND list = control(scan, IDC_NETSCAN_LIST);
    const Device& nas = deviceNamed("fake-nas.test");
    const Device& printer = deviceNamed("fake-printer.test");
    const Device& silent = silentDevice();

    // Double click: the editor opens with the row's name and note, the name edit focused.
    ASSERT_TRUE(driverListViewDoubleClickRow(list, rowOf(list, nas.ip)));
    HWND editor = waitEditor(prog);
    ASSERT_NE(editor, nullptr);
    HWND name = control(editor, IDC_DEVNOTE_NAME), note = control(editor, IDC_DEVNOTE_NOTE);
    EXPECT_EQ(driverText(name), nas.name);
    EXPECT_EQ(driverText(note), "");
    EXPECT_EQ(driverFocus(editor), name);
    EXPECT_FALSE(driverIsEnabled(scan));
    ASSERT_TRUE(driverForeground(editor));
    ASSERT_TRUE(driverKey(VK_TAB));
    ASSERT_TRUE(driverWaitFor([&] { return driverFocus(editor) == note; }));
    ASSERT_TRUE(driverType("Rack 2, top"));
    ASSERT_TRUE(driverWaitText(note, "Rack 2, top"));
    ASSERT_TRUE(driverClick(control(editor, IDC_DEVNOTE_OK)));
    ASSERT_TRUE(editorGone(editor));
    EXPECT_EQ(driverListViewCell(list, rowOf(list, nas.ip), kNetScanColumnNote), "Rack 2, top");
    EXPECT_EQ(iniValue(prog, netScanNoteKey(nas.mac)), "Rack 2, top");
    EXPECT_EQ(iniValue(prog, netScanNameKey(nas.mac)), "<none>");  // the found name is not stored

    // By the menu, on a selected row: 200 typed characters, of which the edit
    // takes 180; then a note in quotes, which stay.
    ASSERT_TRUE(driverListViewClickRow(list, rowOf(list, silent.ip)));
    ASSERT_TRUE(driverWaitFor([&] { return driverListViewSelection(list) == std::vector<int>{rowOf(list, silent.ip)}; }));
    ASSERT_EQ(chooseFromMenu(prog, scan, kMenuEdit), "");
    editor = waitEditor(prog);
    ASSERT_NE(editor, nullptr);
    note = control(editor, IDC_DEVNOTE_NOTE);
    EXPECT_EQ(driverText(control(editor, IDC_DEVNOTE_NAME)), "[Unknown Device]");
    EXPECT_EQ(driverEditLimit(note), kDeviceNoteTextLimit);
    std::string typed;
    for (int i = 0; i < 200; ++i)
        typed += static_cast<char>('a' + i % 26);
    // Keys only once the editor has given its name edit the focus.
    ASSERT_TRUE(driverForeground(editor));
    ASSERT_TRUE(driverWaitFor([&] { return driverFocus(editor) == control(editor, IDC_DEVNOTE_NAME); }));
    ASSERT_TRUE(driverKey(VK_TAB));
    ASSERT_TRUE(driverWaitFor([&] { return driverFocus(editor) == note; }));
    ASSERT_TRUE(driverType(typed));
    // Home once every typed key is handled, the refused ones too.
    ASSERT_TRUE(driverKey(VK_HOME));
    ASSERT_TRUE(driverWaitFor([&] { return SendMessageA(note, EM_GETSEL, 0, 0) == 0; }));
    EXPECT_EQ(driverText(note), typed.substr(0, 180));
    const std::string quoted = "\"" + typed.substr(0, 178) + "\"";
    ASSERT_TRUE(driverSetText(note, quoted));
    ASSERT_TRUE(driverClick(control(editor, IDC_DEVNOTE_OK)));
    ASSERT_TRUE(editorGone(editor));
    EXPECT_EQ(iniValue(prog, netScanNoteKey(silent.mac)), quoted);

    // An emptied note and a name set back to the found one leave no key behind.
    ASSERT_TRUE(driverListViewDoubleClickRow(list, rowOf(list, nas.ip)));
    editor = waitEditor(prog);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(driverText(control(editor, IDC_DEVNOTE_NOTE)), "Rack 2, top");
    ASSERT_TRUE(driverSetText(control(editor, IDC_DEVNOTE_NOTE), ""));
    ASSERT_TRUE(driverClick(control(editor, IDC_DEVNOTE_OK)));
    ASSERT_TRUE(editorGone(editor));
    ASSERT_TRUE(driverListViewDoubleClickRow(list, rowOf(list, printer.ip)));
    editor = waitEditor(prog);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(driverText(control(editor, IDC_DEVNOTE_NAME)), kStoredPrinterName);
    ASSERT_TRUE(driverSetText(control(editor, IDC_DEVNOTE_NAME), printer.name));
    ASSERT_TRUE(driverClick(control(editor, IDC_DEVNOTE_OK)));
    ASSERT_TRUE(editorGone(editor));
    EXPECT_FALSE(iniKeyExists(prog.in.ini(), kNetworkScanSection, netScanNoteKey(nas.mac)));
    EXPECT_FALSE(iniKeyExists(prog.in.ini(), kNetworkScanSection, netScanNameKey(printer.mac)));
    EXPECT_EQ(iniValue(prog, netScanNoteKey(silent.mac)), quoted);

    // Cancel and the close box change neither the cells nor the file; Enter
    // on the selected row opens the editor as a double click does.
    const std::string file = readFile(prog.in.ini());
    const std::vector<Row> rows = listRows(list);
    for (bool byCloseBox : {false, true}) {
        SCOPED_TRACE(byCloseBox ? "Enter, then the close box" : "double click, then Cancel");
        if (byCloseBox) {
            ASSERT_TRUE(driverListViewClickRow(list, rowOf(list, silent.ip)));
            ASSERT_TRUE(driverWaitFor([&] { return driverFocus(scan) == list && driverListViewSelection(list) == std::vector<int>{rowOf(list, silent.ip)}; }));
            ASSERT_TRUE(driverForeground(scan));
            ASSERT_TRUE(driverKey(VK_RETURN));
        } else {
            ASSERT_TRUE(driverListViewDoubleClickRow(list, rowOf(list, silent.ip)));
        }
        editor = waitEditor(prog);
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(driverForeground(editor));
        ASSERT_TRUE(driverWaitFor([&] { return driverFocus(editor) == control(editor, IDC_DEVNOTE_NAME); }));
        ASSERT_TRUE(driverType("Lobby"));
        ASSERT_TRUE(driverWaitText(control(editor, IDC_DEVNOTE_NAME), "Lobby[Unknown Device]"))
            << driverText(control(editor, IDC_DEVNOTE_NAME)) << "; the focus: " << driverClassName(driverFocus(editor))
            << " " << driverControlId(driverFocus(editor));
        ASSERT_TRUE(byCloseBox ? driverClose(editor) : driverClick(control(editor, IDC_DEVNOTE_CANCEL)));
        ASSERT_TRUE(editorGone(editor));
        EXPECT_TRUE(driverWaitFor([&] { return driverIsEnabled(scan); }));
        EXPECT_EQ(listRows(list), rows);
        EXPECT_EQ(readFile(prog.in.ini()), file);
    }

    // The next scan shows what was stored.
    ASSERT_TRUE(driverClick(control(scan, IDC_NETSCAN_REFRESH)));
    EXPECT_TRUE(driverWaitText(control(scan, IDC_NETSCAN_STATUS), "Scanning Network..."));
    EXPECT_TRUE(countsAfresh(scan)) << driverText(control(scan, IDC_NETSCAN_COUNT));
    EXPECT_EQ(driverListViewCount(list), 0);
    ASSERT_TRUE(waitComplete(scan));
    std::vector<Row> expected = fixtureRows(printer.name);
    for (Row& r : expected)
        if (r.ip == silent.ip)
            r.note = quoted;
    EXPECT_EQ(listRows(list), expected);
}

// Refresh, pressed with the mouse, has the focus until the scan disables it;
// once the list is filled the keyboard goes on there: a key selects a row,
// Enter opens its editor and Tab leaves the list.
TEST_F(NetworkScan, AfterRefreshTheKeyboardGoesOnInTheList)
{
    ASSERT_NE(scanned(), nullptr);
    HWND list = control(scan, IDC_NETSCAN_LIST), refresh = control(scan, IDC_NETSCAN_REFRESH);
    RECT r{};
    // The case before pressed Refresh too: the focus must be back in the window already.
    ASSERT_TRUE(driverForeground(scan)) << "the focus: " << driverClassName(driverFocus(scan)) << " "
                                        << driverControlId(driverFocus(scan));
    ASSERT_TRUE(GetWindowRect(refresh, &r));
    ASSERT_TRUE(driverMouseClick({(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
    ASSERT_TRUE(driverWaitText(control(scan, IDC_NETSCAN_STATUS), "Scanning Network..."));
    ASSERT_TRUE(waitComplete(scan));
    EXPECT_TRUE(driverWaitFor([&] { return driverFocus(scan) == list; }))
        << "the focus: " << driverClassName(driverFocus(scan)) << " " << driverControlId(driverFocus(scan));

    ASSERT_TRUE(driverForeground(scan));
    ASSERT_TRUE(driverKey(VK_DOWN));
    ASSERT_TRUE(driverWaitFor([&] { return driverListViewSelection(list) == std::vector<int>{0}; }));
    ASSERT_TRUE(driverKey(VK_RETURN));
    HWND editor = waitEditor(prog);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(driverText(control(editor, IDC_DEVNOTE_NAME)), driverListViewCell(list, 0, kNetScanColumnName));
    ASSERT_TRUE(driverClick(control(editor, IDC_DEVNOTE_CANCEL)));
    ASSERT_TRUE(editorGone(editor));
    ASSERT_TRUE(driverForeground(scan));
    ASSERT_TRUE(driverWaitFor([&] { return driverFocus(scan) == list; }));
    ASSERT_TRUE(driverKey(VK_TAB));
    EXPECT_TRUE(driverWaitFor([&] { return driverFocus(scan) != list && IsChild(scan, driverFocus(scan)); }));
}

// A device name that holds line breaks (put into the edit by another program)
// is stored as one value: it adds no section or key to the settings file.
TEST_F(NetworkScan, ALineBreakInANameStaysInItsValue)
{
    ASSERT_NE(scanned(), nullptr);
    HWND list = control(scan, IDC_NETSCAN_LIST);
    const Device& nas = deviceNamed("fake-nas.test");
    ASSERT_TRUE(driverListViewDoubleClickRow(list, rowOf(list, nas.ip)));
    HWND editor = waitEditor(prog);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(driverSetText(control(editor, IDC_DEVNOTE_NAME), "evil\r\n[Email Settings]\r\nServer=attacker.test"));
    ASSERT_TRUE(driverClick(control(editor, IDC_DEVNOTE_OK)));
    ASSERT_TRUE(editorGone(editor));
    EXPECT_EQ(iniValue(prog, netScanNameKey(nas.mac)), "evil [Email Settings] Server=attacker.test");
    EXPECT_EQ(iniSectionNames(prog.in.ini()), "Default Settings\r\nNetwork Scan\r\nRegistration Information");
    EXPECT_EQ(iniRead(prog.in.ini(), kEmailSection, "Server", "<none>"), "<none>");
}

TEST_F(NetworkScan, ClosedWhileItsThreadsStartTheNextScanWaitsForTheButton)
{
    if (scan && IsWindow(scan)) {
        ASSERT_TRUE(driverClick(control(scan, IDC_NETSCAN_CLOSE)));
        ASSERT_TRUE(driverWaitFor([&] { return !IsWindow(scan); }));
    }
    ASSERT_TRUE(driverWaitFor([] { return networkEnabled(prog); }));
    scan = openScan(prog);
    ASSERT_NE(scan, nullptr);
    // The start loop takes 2.5 seconds; Cancel at once lands in it.
    ASSERT_TRUE(driverClick(control(scan, IDC_NETSCAN_CLOSE)));
    ASSERT_TRUE(driverWaitFor([&] { return !IsWindow(scan); }));
    EXPECT_FALSE(networkEnabled(prog));
    EXPECT_FALSE(driverToolbarClick(prog.toolbar, IDC_MAIN_TB_NETWORK));
    // The threads it started count on; then the button comes back.
    ASSERT_TRUE(driverWaitFor([] { return networkEnabled(prog); }, kScanWait));
    EXPECT_EQ(scanWindowOf(prog), nullptr);

    scan = openScan(prog);
    ASSERT_NE(scan, nullptr);
    EXPECT_TRUE(countsAfresh(scan)) << driverText(control(scan, IDC_NETSCAN_COUNT));
    EXPECT_EQ(driverText(control(scan, IDC_NETSCAN_STATUS)), "Scanning Network...");
    ASSERT_TRUE(waitComplete(scan));
    EXPECT_TRUE(driverWaitFor([] { return networkEnabled(prog); }, 1000));
    std::vector<Row> rows = listRows(control(scan, IDC_NETSCAN_LIST));
    std::vector<Row> expected = fixtureRows("");
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].ip, expected[i].ip);
        EXPECT_EQ(rows[i].mac, expected[i].mac);
        EXPECT_EQ(rows[i].originalName, expected[i].originalName);
    }
}

// Closed (now and then while it scans), opened again and refreshed, round
// after round in one process: every scan that completes lists every device.
TEST_F(NetworkScan, EveryScanOfManyRoundsListsTheDevices)
{
    auto addresses = [](HWND list) {
        std::vector<std::string> found;
        for (const Row& r : listRows(list))
            found.push_back(r.ip + " " + r.mac);
        return found;
    };
    std::vector<std::string> expected;
    for (const Device& d : devices())
        expected.push_back(d.ip + " " + d.mac);
    for (int round = 1; round <= 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (scan && IsWindow(scan)) {
            ASSERT_TRUE(driverClick(control(scan, IDC_NETSCAN_CLOSE)));
            ASSERT_TRUE(driverWaitFor([&] { return !IsWindow(scan); }));
        }
        ASSERT_TRUE(driverWaitFor([] { return networkEnabled(prog); }, kScanWait));
        scan = openScan(prog);
        ASSERT_NE(scan, nullptr);
        if (round % 3 == 0) {
            // Cancel while its threads start; the next round opens it again.
            ASSERT_TRUE(driverClick(control(scan, IDC_NETSCAN_CLOSE)));
            ASSERT_TRUE(driverWaitFor([&] { return !IsWindow(scan); }));
            continue;
        }
        ASSERT_TRUE(waitComplete(scan)) << driverText(control(scan, IDC_NETSCAN_STATUS));
        EXPECT_EQ(addresses(control(scan, IDC_NETSCAN_LIST)), expected);
        ASSERT_TRUE(driverClick(control(scan, IDC_NETSCAN_REFRESH)));
        ASSERT_TRUE(driverWaitText(control(scan, IDC_NETSCAN_STATUS), "Scanning Network..."));
        ASSERT_TRUE(waitComplete(scan)) << driverText(control(scan, IDC_NETSCAN_STATUS));
        EXPECT_EQ(addresses(control(scan, IDC_NETSCAN_LIST)), expected);
    }
}

// In a command-line mode the settings file counts as not writable: no name or
// note is read, and editing is refused.
TEST(NetworkScanNotWritable, ReadsNoNamesAndRefusesEditing)
{
    std::string folder = testTempFolder("twc_net_target");
    Program prog;
    startProgram(prog, "net_ro", "/D1 (" + noSlash(folder) + ",0,1000,1,0,10,0,1,0,0)");
    ASSERT_NE(prog.main, nullptr);
    ASSERT_TRUE(driverWaitText(control(prog.main, IDC_MAIN_STATUS), "Finished", kScanWait));
    HWND scan = openScan(prog);
    ASSERT_NE(scan, nullptr);
    ASSERT_TRUE(waitComplete(scan));
    HWND list = control(scan, IDC_NETSCAN_LIST);
    const Device& printer = deviceNamed("fake-printer.test");
    EXPECT_EQ(listRows(list), fixtureRows(printer.name));

    const std::string file = readFile(prog.in.ini());
    ASSERT_TRUE(driverListViewDoubleClickRow(list, rowOf(list, printer.ip)));
    EXPECT_EQ(takeBox(prog.p, "Editing not allowed."), "Your settings file is not currently writable.");
    ASSERT_TRUE(driverListViewClickRow(list, rowOf(list, printer.ip)));
    ASSERT_TRUE(driverWaitFor([&] { return !driverListViewSelection(list).empty(); }));
    ASSERT_EQ(chooseFromMenu(prog, scan, kMenuEdit), "");
    EXPECT_EQ(takeBox(prog.p, "Editing not allowed."), "Your settings file is not currently writable.");
    EXPECT_EQ(driverFindWindow(prog.p.pid(), kEditorClass), nullptr);
    EXPECT_EQ(readFile(prog.in.ini()), file);
    closeProgram(prog);
}

TEST(NameLookups, PingOfANameThatDoesNotResolveLeavesTheTimeAlone)
{
    PingReply reply{};
    reply.roundTripMs = 4321;
    icmpPing("no-such-host.invalid", 1000, "abcdefghijklmnop", reply);
    EXPECT_EQ(reply.status, -1);
    EXPECT_EQ(pingStatusText(reply), "DNS Resolution Failure  ");
    EXPECT_EQ(reply.roundTripMs, 4321);
}

// Run once every address of the network has a static neighbour entry, so
// that every host thread of the scan answers at once: the scan still waits
// for all of them, lists every address, and gives the button back.
TEST(EveryAddress, AnsweringAtOnceStillListsThemAllAndGivesTheButtonBack)
{
    Program prog;
    startProgram(prog, "net_all");
    ASSERT_NE(prog.main, nullptr);
    HWND scan = openScan(prog);
    ASSERT_NE(scan, nullptr);
    ASSERT_TRUE(waitComplete(scan));
    EXPECT_TRUE(driverWaitFor([&] { return networkEnabled(prog); }, 1000));
    HWND list = control(scan, IDC_NETSCAN_LIST);
    const std::string network = devices()[0].ip.substr(0, devices()[0].ip.rfind('.') + 1);
    ASSERT_EQ(driverListViewCount(list), kNetScanHosts);
    for (int host = 1; host <= kNetScanHosts; ++host)
        EXPECT_EQ(driverListViewCell(list, host - 1, kNetScanColumnIp), network + std::to_string(host));
    for (const Device& d : devices()) {
        const int host = std::atoi(d.ip.substr(network.size()).c_str());
        EXPECT_EQ(driverListViewCell(list, host - 1, kNetScanColumnMac), d.mac) << d.ip;
    }
    closeProgram(prog);
}
