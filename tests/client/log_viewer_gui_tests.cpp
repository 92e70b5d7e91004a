// The real Tarnwell.exe's log viewer and note editor, driven as a person
// would: a fixture log of every layout copied to the clipboard by real keys
// and rewritten by Close, sorting by header clicks, another program's rewrite
// while the viewer is open, bytes that other tools write, a Ctrl key released
// in the note editor, and the note editor's prefill and endings.
#include "installed_program.h"

#include "LogNoteEditor.h"
#include "LogViewer.h"
#include "MainWindow.h"

#include "inifile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Fields = std::vector<std::string>;

constexpr const char* kViewerClass = "FORM_TARNWELL_VIEWLOG_CLASS:";
constexpr const char* kEditorClass = "FORM_TARNWELL_EDITLOG_CLASS:";

// One line of quoted fields; the fields are given as the file holds them.
std::string line(const Fields& fields)
{
    std::string text;
    for (const std::string& f : fields)
        text += (text.empty() ? "\"" : ",\"") + f + "\"";
    return text + "\r\n";
}

const std::string kFolder300 = "\\\\server\\" + std::string(300, 'f');

// ---- the fixture of every layout ------------------------------------------------------

const std::string kRow18 = line({"2024-05-17", "10:11:12", "ALPHA", "127.0.0.5", "00-11-22-33-44-55", kFolder300,
                                 "1,048,576", "10", "", "1.52 ms", "94.2", "Mbps", "100.5", "Mbps", "0.8", "0.7",
                                 " (Average)", "say \"\"hi\"\", ok"});
const std::string kRow16 = line({"2014-01-02", "03:04:05", "BRAVO", "127.0.0.6", "", "srv:4456", "524,288", "", "4",
                                 "2 ms", "5", "KBps", "6", "KBps", "(Maximum)", "b note"});
const std::string kRow15 = line({"2012-03-04", "05:06:07", "CHARLIE", "127.0.2.1", "AA", "D:\\x", "1000", "5", "",
                                 "12.5", "Kbps", "13.5", "Kbps", "(Minimum)", "c note"});
const std::string kHeader9 = line({"Date & Time", "Computer", "IP Address", "MAC Address", "Folder or Server IP",
                                   "Packet Size", "Write Speed", "Read Speed", "Notes"});
const std::string kRow9 = line({"2010-05-17 10:11:12", "DELTA", "127.0.0.8", "BB", "E:\\", "1000000 \xD7 10",
                                "3.1 Mbps", "4.2 Mbps", "d note"});
// A row ended by LF alone runs on into the next line: one line of 35 fields that no layout takes.
const std::string kLfLine = "\"2024-06-01\",\"01:02:03\",\"ECHO\",\"\",\"\",\"C:\\e\",\"1\",\"1\",\"\",\"\",\"1\","
                            "\"Mbps\",\"1\",\"Mbps\",\"1\",\"1\",\" (Average)\",\"lf only\"\n" +
                            line({"2024-06-02", "01:02:03", "FOXTROT", "", "", "C:\\f", "1", "1", "", "", "1", "Mbps",
                                  "1", "Mbps", "1", "1", " (Average)", "after lf"});
const std::string kLine12 = line(Fields(12, "twelve"));

const std::string kFixture = kHeaderRow + kRow18 + kHeaderRow + kRow16 + kRow15 + kHeader9 + kRow9 + "\r\n" +
                             kLfLine + kLine12;

// The same rows as the viewer writes them back: 18 fields each.
const std::string kOut18 = line({"2024-05-17", "10:11:12", "ALPHA", "127.0.0.5", "00-11-22-33-44-55", kFolder300,
                                 "1,048,576", "10", "", "1.52 ms", "94.2", "Mbps", "100.5", "Mbps", "0.8", "0.7",
                                 " (Average)", "say \"\"hi\"\", ok"});
const std::string kOut16 = line({"2014-01-02", "03:04:05", "BRAVO", "127.0.0.6", "", "srv:4456", "524,288", "", "4",
                                 "2 ms", "5", "KBps", "6", "KBps", "", "", "(Maximum)", "b note"});
const std::string kOut15 = line({"2012-03-04", "05:06:07", "CHARLIE", "127.0.2.1", "AA", "D:\\x", "1000", "5", "",
                                 "", "12.5", "Kbps", "13.5", "Kbps", "", "", "(Minimum)", "c note"});
const std::string kOut9 = line({"2010-05-17", "10:11:12", "DELTA", "127.0.0.8", "BB", "E:\\", "1000000", "10", "", "",
                                "3.1", "Mbps", "4.2", "Mbps", "", "", "", "d note"});

// ---- a small log for sorting and notes --------------------------------------------------

std::string row(const std::string& computer, const std::string& mac, const std::string& note)
{
    return line({"2024-05-17", "10:11:12", computer, "127.0.0.1", mac, "C:\\t", "1,000", "1", "", "", "1", "Mbps", "2",
                 "Mbps", "1", "1", " (Average)", note});
}

struct Small {
    std::string computer, mac, note;
};
const Small kSmall[] = {
    {"delta", "03", "first note   "},
    {"alpha", "04", "second"},
    {"Charlie", "01", "third"},
    {"bravo", "02", "fourth"},
};

std::string smallLog(const std::vector<int>& order, const std::vector<std::string>& notes = {})
{
    std::string text = kHeaderRow;
    for (int i : order)
        text += row(kSmall[i].computer, kSmall[i].mac, notes.empty() ? kSmall[i].note : notes[i]);
    return text;
}

// ---- the running program ----------------------------------------------------------------

FILETIME writeTime(const std::string& path)
{
    FILETIME t{};
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        t = data.ftLastWriteTime;
    return t;
}

bool sameTime(const FILETIME& a, const FILETIME& b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

struct Program {
    Install in;
    DriverProcess p;
    HWND main = nullptr;
    HWND viewer = nullptr;
    std::string log() const { return in.dir + "TWL Log.csv"; }
    HWND list() const { return driverFindChild(viewer, IDC_VIEWLOG_LIST); }
    std::vector<std::string> column(int c) const
    {
        std::vector<std::string> cells;
        for (const std::vector<std::string>& row : driverListViewRows(list()))
            cells.push_back(row.at(static_cast<std::size_t>(c)));
        return cells;
    }
};

Program startProgram(const std::string& name, const std::string& log, const char* program = "Tarnwell.exe")
{
    Program pr;
    pr.in = install(name, program);
    writeFile(pr.log(), log);
    pr.p = start(pr.in);
    pr.main = driverWaitWindow(pr.p.pid(), kMainClass, "Tarnwell", kWait);
    return pr;
}

// View Log File, until the viewer shows its rows.
bool openViewer(Program& pr, int rows)
{
    if (!driverClick(driverFindChild(pr.main, IDC_MAIN_VIEW_LOG)))
        return false;
    pr.viewer = driverWaitWindow(pr.p.pid(), kViewerClass, kLogViewerCaption, kWait);
    return pr.viewer && driverWaitFor([&] { return driverListViewCount(pr.list()) == rows; }) &&
           driverForeground(pr.viewer);
}

// Close, until the viewer is gone and the main window can be used again.
bool closeViewer(Program& pr)
{
    HWND viewer = pr.viewer;
    return driverClick(driverFindChild(viewer, IDC_VIEWLOG_CLOSE)) &&
           driverWaitFor([&] { return !IsWindow(viewer) && driverIsEnabled(pr.main); }, kWait);
}

void endProgram(Program& pr)
{
    driverClose(pr.main);
    EXPECT_EQ(driverWaitExit(pr.p, kWait), 0);
}

// A header title as the header draws it: an "&" marks the letter after it
// and is not shown, "&&" shows one.
std::string shownTitle(const std::string& title)
{
    std::string shown;
    for (std::size_t i = 0; i < title.size(); ++i) {
        if (title[i] == '&' && i + 1 < title.size())
            ++i;
        shown += title[i];
    }
    return shown;
}

void setClipboard(const std::string& text)
{
    if (!OpenClipboard(nullptr))
        return;
    EmptyClipboard();
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
        memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
        GlobalUnlock(block);
        SetClipboardData(CF_TEXT, block);
    }
    CloseClipboard();
}

// Ctrl+A and Ctrl+C by real keys, until the clipboard holds the expected text.
bool copyAll(const std::string& expected)
{
    setClipboard("(nothing copied)");
    return driverKey('A', driverCtrl) && driverKey('C', driverCtrl) &&
           driverWaitFor([&] { return driverClipboardText().value_or("") == expected; });
}

} // namespace

TEST(LogViewer, EveryLayoutCopiedByKeysAndRewrittenByClose)
{
    Program pr = startProgram("lv_round", kFixture);
    ASSERT_NE(pr.main, nullptr);
    ASSERT_TRUE(openViewer(pr, 4));
    ASSERT_EQ(driverListViewColumnCount(pr.list()), 15);
    const char* titles[] = {"Date & Time", "Computer", "IP Address", "MAC Address", "Folder or Server IP",
                            "Packet Length", "Packets", "Streams", "RTT (TWL Server)", "Write Speed", "Read Speed",
                            "Write Time", "Read Time", "Status", "Notes"};
    for (int c = 0; c < 15; ++c)
        EXPECT_EQ(shownTitle(driverListViewColumn(pr.list(), c)), titles[c]);
    EXPECT_EQ(pr.column(4)[0], kFolder300);
    EXPECT_EQ(pr.column(14)[0], "say \"hi\", ok");
    EXPECT_EQ(pr.column(5)[3], "1000000");
    EXPECT_EQ(pr.column(6)[3], "10");

    const std::string clipboard = kHeaderRow + kOut18 + kOut16 + kOut15 + kOut9;
    EXPECT_TRUE(copyAll(clipboard)) << driverClipboardText().value_or("(no text)");

    // Delete the 16-field row; the rest comes back in the 18-field layout,
    // the lines that no layout takes after them.
    ASSERT_TRUE(driverListViewSelect(pr.list(), 1));
    ASSERT_TRUE(driverKey(VK_DELETE));
    ASSERT_TRUE(driverWaitFor([&] { return driverListViewCount(pr.list()) == 3; }));
    ASSERT_TRUE(closeViewer(pr));
    EXPECT_EQ(readFile(pr.log()), kHeaderRow + kOut18 + kOut15 + kOut9 + kLfLine + kLine12);
    EXPECT_FALSE(fileExists(pr.log() + ".tmp"));
    // The placement, written at Close.
    EXPECT_EQ(iniRead(pr.in.ini(), "Default Settings", "ViewLogWindowSize1", ""), "610");
    EXPECT_EQ(iniRead(pr.in.ini(), "Default Settings", "ViewLogWindowSize2", ""), "430");
    EXPECT_EQ(iniRead(pr.in.ini(), "Default Settings", "ViewLogLocationLeft", ""), "0");
    EXPECT_EQ(iniRead(pr.in.ini(), "Default Settings", "ViewLogLocationTop", ""), "0");
    endProgram(pr);
}

TEST(LogViewer, SortingByHeaderClicks)
{
    const std::string log = smallLog({0, 1, 2, 3});
    Program pr = startProgram("lv_sort", log);
    ASSERT_NE(pr.main, nullptr);
    const FILETIME written = writeTime(pr.log());
    // The viewer opens where it was left.
    ASSERT_TRUE(iniWrite(pr.in.ini(), "Default Settings", "ViewLogWindowSize1", "700"));
    ASSERT_TRUE(iniWrite(pr.in.ini(), "Default Settings", "ViewLogWindowSize2", "500"));
    ASSERT_TRUE(iniWrite(pr.in.ini(), "Default Settings", "ViewLogLocationLeft", "20"));
    ASSERT_TRUE(iniWrite(pr.in.ini(), "Default Settings", "ViewLogLocationTop", "-30"));
    ASSERT_TRUE(openViewer(pr, 4));
    RECT r{};
    GetWindowRect(pr.viewer, &r);
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right - r.left, r.bottom - r.top}),
              (std::vector<LONG>{20, 0, 700, 500}));

    const struct {
        int column;
        std::vector<std::string> cells;  // of that column, top to bottom
        int arrow1, arrow3;
        std::vector<int> selected;  // the rows "delta" and "bravo" went to
    } clicks[] = {
        {1, {"alpha", "bravo", "Charlie", "delta"}, HDF_SORTUP, 0, {1, 3}},
        {1, {"delta", "Charlie", "bravo", "alpha"}, HDF_SORTDOWN, 0, {0, 2}},
        {3, {"01", "02", "03", "04"}, 0, HDF_SORTUP, {1, 2}},
    };
    // The selection goes with its rows.
    ASSERT_TRUE(driverListViewClickRow(pr.list(), 0));
    ASSERT_TRUE(driverListViewClickRow(pr.list(), 3, driverCtrl));
    ASSERT_TRUE(driverWaitFor([&] { return driverListViewSelection(pr.list()) == std::vector<int>{0, 3}; }));
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.column);
        ASSERT_TRUE(driverListViewClickColumn(pr.list(), c.column));
        EXPECT_TRUE(driverWaitFor([&] { return pr.column(c.column) == c.cells; }));
        EXPECT_EQ(driverListViewSortArrow(pr.list(), 1), c.arrow1);
        EXPECT_EQ(driverListViewSortArrow(pr.list(), 3), c.arrow3);
        EXPECT_EQ(driverListViewSelection(pr.list()), c.selected);
    }
    // Sorting changes nothing that Close would write.
    ASSERT_TRUE(closeViewer(pr));
    EXPECT_EQ(readFile(pr.log()), log);
    EXPECT_TRUE(sameTime(writeTime(pr.log()), written));

    // Sorted, then a row deleted: the file in the sorted order, one header.
    // A placement off the screen is brought back onto it.
    ASSERT_TRUE(iniWrite(pr.in.ini(), "Default Settings", "ViewLogLocationLeft", "3000"));
    ASSERT_TRUE(iniWrite(pr.in.ini(), "Default Settings", "ViewLogLocationTop", "20"));
    ASSERT_TRUE(openViewer(pr, 4));
    GetWindowRect(pr.viewer, &r);
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_EQ((std::vector<LONG>{r.right, r.top, r.right - r.left}), (std::vector<LONG>{work.right, 20, 700}));
    ASSERT_TRUE(driverListViewClickColumn(pr.list(), 1));
    ASSERT_TRUE(driverWaitFor([&] { return pr.column(1)[0] == "alpha"; }));
    ASSERT_TRUE(driverListViewSelect(pr.list(), 2));
    ASSERT_TRUE(driverKey(VK_DELETE, driverCtrl));  // Del deletes with Ctrl too
    ASSERT_TRUE(driverWaitFor([&] { return driverListViewCount(pr.list()) == 3; }));
    ASSERT_TRUE(closeViewer(pr));
    EXPECT_EQ(readFile(pr.log()), smallLog({1, 3, 0}));
    endProgram(pr);
}

TEST(LogViewer, NoRowIsLost)
{
    Program pr = startProgram("lv_lost", smallLog({0, 1}));
    ASSERT_NE(pr.main, nullptr);

    // A byte 26 between rows: the rows before it are shown, and everything
    // from it on is written back after them. A note pasted with a byte 26 is
    // written with a blank in its place.
    const std::string tail = std::string(1, '\x1A') + row("charlie", "01", "after the byte") + "\r\n";
    writeFile(pr.log(), smallLog({0, 1}) + tail);
    ASSERT_TRUE(openViewer(pr, 2));
    ASSERT_TRUE(driverListViewSelect(pr.list(), 0));
    ASSERT_TRUE(driverKey(VK_DELETE));
    ASSERT_TRUE(driverWaitFor([&] { return driverListViewCount(pr.list()) == 1; }));
    ASSERT_TRUE(driverListViewSelect(pr.list(), 0));
    ASSERT_TRUE(driverKey('N', driverCtrl));
    HWND editor = driverWaitWindow(pr.p.pid(), kEditorClass, kLogNoteCaption, kWait);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(driverSetText(driverFindChild(editor, IDC_EDITLOG_NOTE), std::string("a\x1A" "b\tc")));
    ASSERT_TRUE(driverClick(driverFindChild(editor, IDC_EDITLOG_OK)));
    ASSERT_TRUE(driverWaitFor([&] { return !IsWindow(editor); }));
    ASSERT_TRUE(closeViewer(pr));
    EXPECT_EQ(readFile(pr.log()), kHeaderRow + row("alpha", "04", "a b c") + tail);

    // A row that another run appends while the viewer is open stays, after the shown rows.
    writeFile(pr.log(), smallLog({0, 1, 2}));
    ASSERT_TRUE(openViewer(pr, 3));
    writeFile(pr.log(), smallLog({0, 1, 2, 3}));
    ASSERT_TRUE(driverListViewSelect(pr.list(), 1));
    ASSERT_TRUE(driverKey(VK_DELETE));
    ASSERT_TRUE(driverWaitFor([&] { return driverListViewCount(pr.list()) == 2; }));
    ASSERT_TRUE(closeViewer(pr));
    EXPECT_EQ(readFile(pr.log()), smallLog({0, 2, 3}));
    endProgram(pr);
}

// Another viewer (or any other program) rewrote the log while this one was open.
TEST(LogViewer, AnotherProgramsChangesStay)
{
    Program pr = startProgram("lv_other", smallLog({0, 1, 2, 3}));
    ASSERT_NE(pr.main, nullptr);
    const struct {
        const char* name;
        std::vector<int> other;  // the log as the other left it, by rows of the fixture
        int deleted;             // the row that this viewer deletes, or -1
        int noted;               // the row whose note it sets, or -1
        std::vector<int> after;  // the log after this viewer's Close; none when it tells it cannot
        std::vector<std::string> notes;
    } cases[] = {
        {"the other deleted a row, this one another", {0, 2, 3}, 3, -1, {0, 2}, {}},
        {"the other deleted a row, this one noted another", {0, 2, 3}, -1, 0, {0, 2, 3},
         {"new", "second", "third", "fourth"}},
        {"the other deleted the row that this one noted", {0, 2, 3}, -1, 1, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(pr.log(), smallLog({0, 1, 2, 3}));
        ASSERT_TRUE(openViewer(pr, 4));
        const std::string other = smallLog(c.other);
        writeFile(pr.log(), other);
        if (c.deleted >= 0) {
            ASSERT_TRUE(driverListViewSelect(pr.list(), c.deleted));
            ASSERT_TRUE(driverKey(VK_DELETE));
            ASSERT_TRUE(driverWaitFor([&] { return driverListViewCount(pr.list()) == 3; }));
        }
        if (c.noted >= 0) {
            ASSERT_TRUE(driverListViewSelect(pr.list(), c.noted));
            ASSERT_TRUE(driverKey('N', driverCtrl));
            HWND editor = driverWaitWindow(pr.p.pid(), kEditorClass, kLogNoteCaption, kWait);
            ASSERT_TRUE(editor);
            ASSERT_TRUE(driverSetText(driverFindChild(editor, IDC_EDITLOG_NOTE), "new"));
            ASSERT_TRUE(driverClick(driverFindChild(editor, IDC_EDITLOG_OK)));
            ASSERT_TRUE(driverWaitFor([&] { return !IsWindow(editor); }));
        }
        HWND viewer = pr.viewer;
        ASSERT_TRUE(driverClick(driverFindChild(viewer, IDC_VIEWLOG_CLOSE)));
        if (c.after.empty()) {
            // Told, and the log left as the other program left it.
            HWND box = driverWaitMessageBox(pr.p.pid(), "Log File Changed", kWait);
            ASSERT_TRUE(box);
            ASSERT_TRUE(driverPressButton(box, IDOK));
            ASSERT_TRUE(driverWaitFor([&] { return !IsWindow(viewer) && driverIsEnabled(pr.main); }, kWait));
            EXPECT_EQ(readFile(pr.log()), other);
        } else {
            ASSERT_TRUE(driverWaitFor([&] { return !IsWindow(viewer) && driverIsEnabled(pr.main); }, kWait));
            std::vector<std::string> notes = c.notes;
            if (notes.empty())
                for (const Small& r : kSmall)
                    notes.push_back(r.note);
            EXPECT_EQ(readFile(pr.log()), smallLog(c.after, notes));
        }
    }
    endProgram(pr);
}

// A spreadsheet's UTF-8 save puts a byte order mark before the header; other
// tools leave a zero byte in a cell, or a read-only new file beside the log.
TEST(LogViewer, BytesThatOtherToolsWrite)
{
    const std::string mark = "\xEF\xBB\xBF";
    const std::string zeroNote("a\0b", 3);
    const std::string log = mark + kHeaderRow + row("alpha", "04", zeroNote) + row("bravo", "02", "fourth");
    Program pr = startProgram("lv_bytes", log);
    ASSERT_NE(pr.main, nullptr);
    ASSERT_TRUE(openViewer(pr, 2));
    EXPECT_EQ(pr.column(1), (std::vector<std::string>{"alpha", "bravo"}));
    EXPECT_EQ(pr.column(14)[0], "a b");

    const std::string temp = pr.log() + ".tmp";
    writeFile(temp, "left behind");
    ASSERT_TRUE(SetFileAttributesA(temp.c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(driverListViewSelect(pr.list(), 1));
    ASSERT_TRUE(driverKey(VK_DELETE));
    ASSERT_TRUE(driverWaitFor([&] { return driverListViewCount(pr.list()) == 1; }));
    ASSERT_TRUE(closeViewer(pr));
    EXPECT_EQ(readFile(pr.log()), mark + kHeaderRow + row("alpha", "04", zeroNote));
    EXPECT_EQ(GetFileAttributesA(pr.log().c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_FALSE(fileExists(temp));
    SetFileAttributesA(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
    endProgram(pr);
}

TEST(LogViewer, ACtrlReleasedInTheNoteEditorMakesNoShortcutAndCutTakesTheRowsOut)
{
    Program pr = startProgram("lv_ctrl", smallLog({0, 1, 2, 3}));
    ASSERT_NE(pr.main, nullptr);
    ASSERT_TRUE(openViewer(pr, 4));
    ASSERT_TRUE(driverListViewSelect(pr.list(), 1));

    ASSERT_TRUE(driverKeyDown(VK_CONTROL));
    ASSERT_TRUE(driverKey('N'));
    HWND editor = driverWaitWindow(pr.p.pid(), kEditorClass, kLogNoteCaption, kWait);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(driverKeyUp(VK_CONTROL));  // seen by the editor, not by the viewer
    HWND edit = driverFindChild(editor, IDC_EDITLOG_NOTE);
    ASSERT_TRUE(driverType("z"));
    ASSERT_TRUE(driverWaitFor([&] { return driverText(edit).find('z') != std::string::npos; }));
    ASSERT_TRUE(driverKey(VK_ESCAPE));
    ASSERT_TRUE(driverWaitFor([&] { return !IsWindow(editor); }));

    // A plain "x" on the list, then a real Ctrl+C after it.
    ASSERT_TRUE(driverForeground(pr.viewer));
    setClipboard("(nothing copied)");
    ASSERT_TRUE(driverType("x"));
    ASSERT_TRUE(driverKey('C', driverCtrl));
    EXPECT_TRUE(driverWaitFor([&] { return driverClipboardText().value_or("") == kHeaderRow + row("alpha", "04", "second"); }));
    EXPECT_EQ(driverListViewCount(pr.list()), 4);

    // Cut takes the selected rows out, top to bottom, with the header line before them.
    ASSERT_TRUE(driverListViewClickRow(pr.list(), 0));
    ASSERT_TRUE(driverListViewClickRow(pr.list(), 2, driverCtrl));
    ASSERT_TRUE(driverWaitFor([&] { return driverListViewSelection(pr.list()) == std::vector<int>{0, 2}; }));
    ASSERT_TRUE(driverKey('X', driverCtrl));
    EXPECT_TRUE(driverWaitFor([&] {
        return driverClipboardText().value_or("") ==
               kHeaderRow + row("delta", "03", "first note   ") + row("Charlie", "01", "third");
    }));
    EXPECT_EQ(pr.column(1), (std::vector<std::string>{"alpha", "bravo"}));
    ASSERT_TRUE(closeViewer(pr));
    EXPECT_EQ(readFile(pr.log()), smallLog({1, 3}));
    endProgram(pr);
}

// Another copy of the program logs its /D3 runs into the viewer's log, one
// after the other, while the viewer deletes a row and Close writes the log
// (held a while longer by the test build, so that runs come to it then).
TEST(LogViewer, RunsThatLogWhileCloseWritesKeepTheirRows)
{
    constexpr int kRows = 200000;
    std::string log = kHeaderRow;
    log.reserve(static_cast<std::size_t>(kRows) * 160);
    for (int i = 0; i < kRows; ++i)
        log += row("pc", "01", "row " + std::to_string(i));
    SetEnvironmentVariableA("TW_LOG_CLOSE_HOLD_MS", "1500");
    Program pr = startProgram("lv_append", log, "TarnwellTestBuild.exe");
    SetEnvironmentVariableA("TW_LOG_CLOSE_HOLD_MS", nullptr);
    ASSERT_NE(pr.main, nullptr);
    log.clear();
    log.shrink_to_fit();

    const Install other = install("lv_append_runs");
    const std::string target = testTempFolder("twc_lv_append_target");
    std::atomic<bool> stop{false};
    std::map<int, DWORD> runs;  // each run's number and its exit code
    std::thread runner([&] {
        for (int n = 0; !stop; ++n) {
            DriverProcess p = start(other, "/D3 (" + noSlash(target) + ",0,1000,1,0,0,0,1,0,1," + noSlash(pr.in.dir) +
                                               ",run" + std::to_string(n) + ")");
            runs[n] = driverWaitExit(p, kWait);
        }
    });
    // The runs end with the test, also when it ends early.
    struct Joined {
        std::atomic<bool>& stop;
        std::thread& runner;
        ~Joined()
        {
            stop = true;
            if (runner.joinable())
                runner.join();
        }
    } joined{stop, runner};
    std::vector<std::string> deleted;
    for (int close = 0; close < 5; ++close) {
        SCOPED_TRACE(close);
        ASSERT_TRUE(driverClick(driverFindChild(pr.main, IDC_MAIN_VIEW_LOG)));
        pr.viewer = driverWaitWindow(pr.p.pid(), kViewerClass, kLogViewerCaption, kWait);
        ASSERT_TRUE(pr.viewer);
        HWND hint = driverFindChild(pr.viewer, IDC_VIEWLOG_HINT);
        ASSERT_TRUE(driverWaitFor([&] { return driverText(hint).rfind("Use <Ctrl>", 0) == 0; }, kWait));
        const int shown = driverListViewCount(pr.list());
        ASSERT_GT(shown, 0);
        deleted.push_back(driverListViewCell(pr.list(), 0, 14));
        ASSERT_TRUE(driverListViewSelect(pr.list(), 0));
        // The menu's Delete: a key would go to whichever program is in front,
        // and the runs' programs come and go.
        ASSERT_TRUE(PostMessageA(pr.viewer, WM_COMMAND, IDM_VIEWLOG_DELETE, 0));
        ASSERT_TRUE(driverWaitFor([&] { return driverListViewCount(pr.list()) == shown - 1; }));
        ASSERT_TRUE(closeViewer(pr));
    }
    stop = true;
    runner.join();

    // Every row that a run logged with exit code 0 is there once; the deleted rows are gone, no other.
    std::map<std::string, int> notes;
    const std::vector<std::vector<std::string>> rows = logRows(pr.log());
    for (std::size_t i = 1; i < rows.size(); ++i)
        ++notes[rows[i].at(17)];
    int logged = 0;
    for (const auto& [n, exitCode] : runs)
        if (exitCode == 0) {
            EXPECT_EQ(notes["run" + std::to_string(n)], 1) << "run " << n;
            ++logged;
        }
    EXPECT_GT(logged, 0);
    for (const std::string& note : deleted)
        EXPECT_EQ(notes.count(note), 0u) << note;
    EXPECT_EQ(static_cast<int>(rows.size()) - 1, kRows - 5 + logged);
    endProgram(pr);
    removeTree(noSlash(target));
}

// View Log File on a log that does not fit: the box with its size, an empty
// viewer that Esc closes without a question, and the log as it was.
void expectRefused(Program& pr, const std::string& log, int mb)
{
    ASSERT_TRUE(driverClick(driverFindChild(pr.main, IDC_MAIN_VIEW_LOG)));
    EXPECT_EQ(takeBox(pr.p, "Error Opening File."), "The log file is too large to open here (" + std::to_string(mb) +
                                                          " MB): there is not enough memory left to hold its rows.");
    pr.viewer = driverWaitWindow(pr.p.pid(), kViewerClass, kLogViewerCaption, kWait);
    ASSERT_TRUE(pr.viewer);
    EXPECT_EQ(driverListViewCount(pr.list()), 0);
    ASSERT_TRUE(driverForeground(pr.viewer));
    ASSERT_TRUE(driverKey(VK_ESCAPE));
    ASSERT_TRUE(driverWaitFor([&] { return !IsWindow(pr.viewer) && driverIsEnabled(pr.main); }, kWait));
    EXPECT_EQ(readFile(pr.log()), log);
    endProgram(pr);
}

// A log too large for the memory left: a box says so, and the viewer and the program go on.
TEST(LogViewer, ALogThatWouldNotFitIsRefused)
{
    const std::string log = smallLog({0, 1, 2, 3});
    SetEnvironmentVariableA("TW_LOG_VIEWER_ROOM_MB", "1");
    Program pr = startProgram("lv_room", log, "TarnwellTestBuild.exe");
    SetEnvironmentVariableA("TW_LOG_VIEWER_ROOM_MB", nullptr);
    ASSERT_NE(pr.main, nullptr);
    expectRefused(pr, log, 1);
}

// A log of a great many short lines passes the reckoning of the room, which
// takes rows of a usual length, and its places then need far more than the
// address space of a 32-bit program: the same box, and the program goes on.
TEST(LogViewer, ALogOfShortLinesThatRunsOutOfRoomIsRefused)
{
    if (sizeof(void*) > 4)
        GTEST_SKIP() << "a 64-bit program has the room";
    const std::string head = smallLog({0});
    const std::string log = head + std::string((160u << 20) - head.size(), '\r');
    Program pr = startProgram("lv_short_lines", log);
    ASSERT_NE(pr.main, nullptr);
    expectRefused(pr, log, 160);
}

TEST(LogNoteEditor, PrefillAndEveryEnding)
{
    const std::string log = smallLog({0, 1, 2, 3});
    Program pr = startProgram("lv_note", log);
    ASSERT_NE(pr.main, nullptr);

    const struct {
        const char* name;
        std::vector<std::pair<int, unsigned>> clicks;  // rows clicked, with their keys
        std::vector<int> selected;
        const char* prefill;
        const char* typed;
        std::vector<std::string> notesAfterOk;
    } selections[] = {
        {"one row, its note ending in blanks", {{0, 0}}, {0}, "first note", "",
         {"first note", "second", "third", "fourth"}},
        {"three rows", {{0, 0}, {1, driverCtrl}, {2, driverCtrl}}, {0, 1, 2}, "", "three",
         {"three", "three", "three", "fourth"}},
        // The mark stays on the row that the last Ctrl+click took out of the selection.
        {"the mark on an unselected row", {{2, 0}, {3, driverCtrl}, {3, driverCtrl}}, {2}, "third", "",
         {"first note   ", "second", "third", "fourth"}},
    };
    enum Ending { ok, cancel, escape, closeBox };
    const char* endingNames[] = {"Ok", "Cancel", "Esc", "close box"};

    for (const auto& s : selections) {
        for (Ending ending : {ok, cancel, escape, closeBox}) {
            SCOPED_TRACE(std::string(s.name) + ", " + endingNames[ending]);
            writeFile(pr.log(), log);
            const FILETIME written = writeTime(pr.log());
            ASSERT_TRUE(openViewer(pr, 4));
            for (auto [rowIndex, keys] : s.clicks)
                ASSERT_TRUE(driverListViewClickRow(pr.list(), rowIndex, keys));
            ASSERT_TRUE(driverWaitFor([&] {
                return driverListViewSelection(pr.list()) == s.selected &&
                       driverListViewSelectionMark(pr.list()) == s.clicks.back().first;
            }));

            ASSERT_TRUE(driverKey('N', driverCtrl));
            HWND editor = driverWaitWindow(pr.p.pid(), kEditorClass, kLogNoteCaption, kWait);
            ASSERT_TRUE(editor);
            HWND edit = driverFindChild(editor, IDC_EDITLOG_NOTE);
            EXPECT_EQ(driverText(edit), s.prefill);
            EXPECT_EQ(driverEditLimit(edit), kLogNoteLimit);
            ASSERT_TRUE(driverForeground(editor));
            if (*s.typed) {
                ASSERT_TRUE(driverType(s.typed));
                ASSERT_TRUE(driverWaitText(edit, s.typed));
            }
            switch (ending) {
            case ok:
                ASSERT_TRUE(driverClick(driverFindChild(editor, IDC_EDITLOG_OK)));
                break;
            case cancel:
                ASSERT_TRUE(driverClick(driverFindChild(editor, IDC_EDITLOG_CANCEL)));
                break;
            case escape:
                ASSERT_TRUE(driverKey(VK_ESCAPE));
                break;
            case closeBox:
                ASSERT_TRUE(driverClose(editor));
                break;
            }
            ASSERT_TRUE(driverWaitFor([&] { return !IsWindow(editor); }));
            ASSERT_TRUE(driverForeground(pr.viewer));

            std::vector<std::string> notes;
            for (const Small& r : kSmall)
                notes.push_back(r.note);
            if (ending == ok)
                notes = s.notesAfterOk;
            const std::string rows = smallLog({0, 1, 2, 3}, notes);
            EXPECT_TRUE(copyAll(rows)) << driverClipboardText().value_or("(no text)") << "; the focus: "
                                       << driverClassName(driverFocus(pr.viewer)) << "; rows selected: "
                                       << driverListViewSelection(pr.list()).size();
            ASSERT_TRUE(closeViewer(pr));
            EXPECT_EQ(readFile(pr.log()), rows);
            EXPECT_EQ(sameTime(writeTime(pr.log()), written), ending != ok);
        }
    }
    endProgram(pr);
}
