// The driver against driver_target.exe, whose contents are known exactly.
#include "twdriver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "driver_target_ids.h"

namespace {

// Passed to the target on its command line; the target hands it to PostQuitMessage when its window
// is destroyed, so tests that close the window expect 7 back.
constexpr int targetExitCode = 7;

// Copies a fixed array of C strings into strings, N taken from the array's type, so readers'
// results compare with the tables in driver_target_ids.h.
template <size_t N>
std::vector<std::string> strings(const char* const (&items)[N]) {
    return {std::begin(items), std::end(items)};
}

// Wraps a path in double quotes so a folder with spaces stays one argument of the command line.
std::string quoted(const std::string& path) { return "\"" + path + "\""; }

// Each test gets its own target started with targetExitCode and its top window found by class; an
// ASSERT failing in SetUp ends the test before its body.
class DriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        proc = driverStart(quoted(driverBinPath("driver_target.exe")) + " " + std::to_string(targetExitCode));
        ASSERT_TRUE(proc);
        top = driverWaitWindow(proc.pid(), targetClass);
        ASSERT_NE(top, nullptr);
    }

    // Looks the child up by id again on each call; an unknown id gives nullptr, as
    // FindsWindowsAndControls checks with 999.
    HWND ctl(int id) const { return driverFindChild(top, id); }
    // True once driverWaitText sees the status label, id 110, holding text.
    bool statusBecomes(const std::string& text) const { return driverWaitText(ctl(targetStatus), text); }

    // Destroyed with the fixture; as EndsTheProgramWhenDestroyed expects, dropping a DriverProcess
    // ends its program, so no target outlives its test.
    DriverProcess proc;
    HWND top = nullptr;
};

TEST_F(DriverTest, FindsWindowsAndControls) {
    // "DRIVER_TARGET" is only the start of targetClass, yet with the target's pid it is expected
    // to find the window.
    EXPECT_EQ(driverFindWindow(proc.pid(), "DRIVER_TARGET"), top);
    // A pid of 0 and no class leave the caption alone to match.
    EXPECT_EQ(driverFindWindow(0, {}, targetCaption), top);
    // A right class with a wrong caption finds nothing, so both must match when both are given.
    EXPECT_EQ(driverFindWindow(0, targetClass, "Some other caption"), nullptr);
    // The test's own process owns no such window, so the pid narrows the search.
    EXPECT_EQ(driverFindWindow(GetCurrentProcessId(), targetClass), nullptr);
    // Waiting is bounded: after 200 ms with no match the wait gives nullptr.
    EXPECT_EQ(driverWaitWindow(proc.pid(), "NO_SUCH_CLASS", {}, 200), nullptr);

    // Class names compare without regard to case, since the controls were created as "BUTTON",
    // "EDIT" and so on, while this table names them "Button", "Edit".
    const struct { int id; const char* cls; } controls[] = {
        {targetButton, "Button"}, {targetEdit, "Edit"}, {targetList, "ListBox"}, {targetCombo, "ComboBox"},
        {targetStatus, "Static"}, {targetListView, WC_LISTVIEWA}, {targetTreeView, WC_TREEVIEWA},
        {targetTab, WC_TABCONTROLA},
    };
    // Every control looked up by id must also appear among the top window's children.
    const std::vector<HWND> children = driverChildren(top);
    for (const auto& c : controls) {
        SCOPED_TRACE(c.id);
        HWND wnd = ctl(c.id);
        ASSERT_NE(wnd, nullptr);
        EXPECT_EQ(driverControlId(wnd), c.id);
        EXPECT_EQ(lstrcmpiA(driverClassName(wnd).c_str(), c.cls), 0) << driverClassName(wnd);
        EXPECT_NE(std::find(children.begin(), children.end(), wnd), children.end());
    }
    EXPECT_EQ(ctl(999), nullptr);
    // Found by what a person reads as well as by the stored text.
    EXPECT_EQ(driverFindChild(top, "button", "Hello"), ctl(targetButton));
    EXPECT_EQ(driverFindChild(top, "Button", targetButtonText), ctl(targetButton));
    // Text alone is not enough: no edit reads "Hello".
    EXPECT_EQ(driverFindChild(top, "Edit", "Hello"), nullptr);
}

TEST_F(DriverTest, ReadsTextsAndStates) {
    // Expected text and states per control, taken from what create() builds: only Check is
    // checked, only Disabled is disabled, only Hidden is invisible.
    const struct { int id; const char* text; bool enabled, visible, checked; } controls[] = {
        {targetButton, targetButtonText, true, true, false},
        {targetEdit, targetEditText, true, true, false},
        {targetStatus, targetStatusText, true, true, false},
        {targetCheck, "Check", true, true, true},
        {targetDisabled, "Disabled", false, true, false},
        {targetHidden, "Hidden", true, false, false},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(driverText(ctl(c.id)), c.text);
        EXPECT_EQ(driverIsEnabled(ctl(c.id)), c.enabled);
        EXPECT_EQ(driverIsVisible(ctl(c.id)), c.visible);
        EXPECT_EQ(driverIsChecked(ctl(c.id)), c.checked);
    }
    // The top window's text is its caption.
    EXPECT_EQ(driverText(top), targetCaption);
    // Clicks fail on a disabled or hidden control rather than being delivered.
    EXPECT_FALSE(driverClick(ctl(targetDisabled)));
    EXPECT_FALSE(driverClick(ctl(targetHidden)));
}

TEST_F(DriverTest, ReadsItemControls) {
    EXPECT_EQ(driverListCount(ctl(targetList)), 3);
    EXPECT_EQ(driverListItems(ctl(targetList)), strings(targetListItems));
    // The list box reads back the selection set by LB_SETCURSEL as a one-element vector.
    EXPECT_EQ(driverListSelection(ctl(targetList)), std::vector<int>{targetListSelected});

    EXPECT_EQ(driverComboCount(ctl(targetCombo)), 3);
    EXPECT_EQ(driverComboItems(ctl(targetCombo)), strings(targetComboItems));
    EXPECT_EQ(driverComboSelection(ctl(targetCombo)), targetComboSelected);

    HWND view = ctl(targetListView);
    // ASSERT here because the loops below index rows and columns by these counts.
    ASSERT_EQ(driverListViewCount(view), targetRowCount);
    ASSERT_EQ(driverListViewColumnCount(view), 2);
    for (int c = 0; c < 2; ++c) EXPECT_EQ(driverListViewColumn(view, c), targetColumns[c]);
    for (int r = 0; r < targetRowCount; ++r)
        for (int c = 0; c < 2; ++c) EXPECT_EQ(driverListViewCell(view, r, c), targetRows[r][c]) << r << "," << c;
    std::vector<std::vector<std::string>> rows;
    for (const auto& row : targetRows) rows.push_back({row[0], row[1]});
    EXPECT_EQ(driverListViewRows(view), rows);
    EXPECT_EQ(driverListViewSelection(view), std::vector<int>{targetRowSelected});

    // The tree comes back flattened in the order of targetTree, parent before children, each item
    // with its depth.
    const std::vector<DriverTreeItem> tree = driverTreeItems(ctl(targetTreeView));
    ASSERT_EQ(tree.size(), std::size(targetTree));
    for (size_t i = 0; i < tree.size(); ++i) {
        EXPECT_EQ(tree[i].text, targetTree[i].text);
        EXPECT_EQ(tree[i].depth, targetTree[i].depth) << tree[i].text;
    }
    const DriverTreeItem selected = driverTreeSelection(ctl(targetTreeView));
    // The selection is compared by item handle as well as by text and depth.
    EXPECT_EQ(selected.item, tree[targetTreeSelected].item);
    EXPECT_EQ(selected.text, targetTree[targetTreeSelected].text);
    EXPECT_EQ(selected.depth, targetTree[targetTreeSelected].depth);

    EXPECT_EQ(driverTabCount(ctl(targetTab)), 3);
    EXPECT_EQ(driverTabItems(ctl(targetTab)), strings(targetTabItems));
    EXPECT_EQ(driverTabSelection(ctl(targetTab)), targetTabSelected);
}

// The list box is 40 pixels high with LBS_NOINTEGRALHEIGHT, so it shows fewer rows than its 3
// items and can scroll.
TEST_F(DriverTest, ReadsListScrollAndEditLimit) {
    HWND list = ctl(targetList);
    EXPECT_EQ(driverListTopIndex(list), 0);
    const int rows = driverListVisibleRows(list);
    const int items = static_cast<int>(std::size(targetListItems));
    ASSERT_GE(rows, 1);
    ASSERT_LT(rows, items);
    // Scrolled to its end, as by the scroll bar.
    ASSERT_NE(SendMessageA(list, LB_SETTOPINDEX, items - rows, 0), LB_ERR);
    EXPECT_EQ(driverListTopIndex(list), items - rows);
    EXPECT_EQ(driverListVisibleRows(list), rows);
    EXPECT_EQ(driverEditLimit(ctl(targetEdit)), targetEditLimit);
    // A null window reads back -1 from each of the three.
    EXPECT_EQ(driverListTopIndex(nullptr), -1);
    EXPECT_EQ(driverListVisibleRows(nullptr), -1);
    EXPECT_EQ(driverEditLimit(nullptr), -1);
}

TEST_F(DriverTest, UserActionsReachTheProgram) {
    HWND list = ctl(targetList), combo = ctl(targetCombo), view = ctl(targetListView), tree = ctl(targetTreeView),
         tab = ctl(targetTab);
    const struct {
        const char* status;  // what the program reports
        std::function<bool()> act, done;  // done: the reader agrees, if given
    } actions[] = {
        {"clicked 1", [&] { return driverClick(ctl(targetButton)); }, nullptr},
        {"list 2", [&] { return driverListSelect(list, 2); },
         [&] { return driverListSelection(list) == std::vector<int>{2}; }},
        {"combo 2", [&] { return driverComboSelect(combo, 2); }, [&] { return driverComboSelection(combo) == 2; }},
        {"row 0", [&] { return driverListViewSelect(view, 0); },
         [&] { return driverListViewSelection(view) == std::vector<int>{0}; }},
        {"tree Other", [&] { return driverTreeSelect(tree, driverTreeItems(tree).back().item); },
         [&] { return driverTreeSelection(tree).text == "Other"; }},
        {"tab 2", [&] { return driverTabSelect(tab, 2); }, [&] { return driverTabSelection(tab) == 2; }},
        {"clicked 2", [&] { return driverClick(ctl(targetButton)); }, nullptr},
    };
    // Order matters: each expected label differs from the one before it, so no wait can pass on
    // the previous step's text, and the two button clicks show 1 and then 2.
    for (const auto& a : actions) {
        SCOPED_TRACE(a.status);
        EXPECT_TRUE(a.act());
        EXPECT_TRUE(statusBecomes(a.status)) << driverText(ctl(targetStatus));
        if (a.done) {
            EXPECT_TRUE(a.done());
        }
    }
    // Row 3 and tab 3 are one past the last, so selecting them fails.
    EXPECT_FALSE(driverListViewSelect(view, targetRowCount));
    EXPECT_FALSE(driverTabSelect(tab, 3));
    EXPECT_TRUE(driverSetText(ctl(targetEdit), "changed"));
    EXPECT_EQ(driverText(ctl(targetEdit)), "changed");
}

TEST_F(DriverTest, ReadsAProgramThatWasBusyOnceItIsFree) {
    // The program keeps its thread from its messages for over five seconds; a
    // reading taken then waits for the thread and gets its answer, given once
    // the click's work is done.
    HANDLE longBusy = OpenEventA(SYNCHRONIZE, FALSE, (targetBusyEvent + std::to_string(proc.pid())).c_str());
    ASSERT_NE(longBusy, nullptr);
    // The click must come back although the target's thread is about to sleep in beBusy for 7000
    // ms.
    ASSERT_TRUE(driverClick(ctl(targetBusy)));
    // The event is set 5500 ms into that sleep; up to 120 s are allowed for it.
    const DWORD waited = WaitForSingleObject(longBusy, 120000);
    CloseHandle(longBusy);
    ASSERT_EQ(waited, WAIT_OBJECT_0);
    // Asked while the thread still has about 1500 ms to sleep; the answer comes only after beBusy
    // has written "rested", which the next reading then sees.
    EXPECT_EQ(driverListCount(ctl(targetList)), static_cast<int>(std::size(targetListItems)));
    EXPECT_EQ(driverText(ctl(targetStatus)), "rested");
}

TEST_F(DriverTest, MessageBoxAnswerReachesTheProgram) {
    // Yes and Cancel are pressed by id, No by its button text, so both ways of pressing are
    // covered.
    const struct { int id; const char* text; } answers[] = {{IDYES, nullptr}, {IDNO, "No"}, {IDCANCEL, nullptr}};
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.id);
        ASSERT_TRUE(driverClick(ctl(targetAsk)));
        // A box opens each round and is waited for anew, since the previous one has closed.
        HWND box = driverWaitMessageBox(proc.pid(), targetBoxCaption);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(driverFindMessageBox(proc.pid(), "Another caption"), nullptr);
        EXPECT_EQ(driverText(box), targetBoxCaption);
        EXPECT_EQ(driverMessageBoxText(box), targetBoxText);
        std::vector<std::pair<int, std::string>> buttons;
        for (const DriverButton& b : driverDialogButtons(box)) buttons.emplace_back(b.id, b.text);
        // Buttons come in the box's order with the ids MessageBoxA gives them: 6 Yes, 7 No, 2
        // Cancel.
        EXPECT_EQ(buttons, (std::vector<std::pair<int, std::string>>{{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}}));
        EXPECT_TRUE(answer.text ? driverPressButton(box, answer.text) : driverPressButton(box, answer.id));
        // The label shows the id MessageBoxA returned, which is the pressed button's id.
        EXPECT_TRUE(statusBecomes("answer " + std::to_string(answer.id)));
        // The round ends only when the box is gone, so the next round cannot find the old one.
        EXPECT_TRUE(driverWaitFor([box] { return !IsWindow(box); }));
    }
    // With all three answered, no box of the target remains within 200 ms.
    EXPECT_EQ(driverWaitMessageBox(proc.pid(), {}, 200), nullptr);
}

TEST_F(DriverTest, ClipboardHoldsCopiedText) {
    char expected[64];
    // Builds the text the target writes, from the same format and the target's pid, since the
    // target formats its own GetCurrentProcessId.
    std::snprintf(expected, sizeof expected, targetClipboardFormat, static_cast<int>(proc.pid()));
    ASSERT_TRUE(driverClick(ctl(targetCopy)));
    // Waiting for "copied" makes sure the clipboard was set before it is read.
    ASSERT_TRUE(statusBecomes("copied"));
    EXPECT_EQ(driverClipboardText(), std::optional<std::string>(expected));
}

TEST_F(DriverTest, KeysReachTheFocusedControl) {
    // Keys go to the focus of the foreground window; the target passes its focus to the edit,
    // which is where this starts.
    ASSERT_TRUE(driverForeground(top));
    ASSERT_TRUE(driverWaitFor([this] { return driverFocus(top) == ctl(targetEdit); }));
    // Emptied so that typing leaves exactly "Hi there!".
    ASSERT_TRUE(driverSetText(ctl(targetEdit), ""));
    const struct {
        const char* what;
        std::function<bool()> send, arrived;
    } keys[] = {
        {"tab", [] { return driverKey(VK_TAB); }, [this] { return driverFocus(top) == ctl(targetList); }},
        {"shift+tab", [] { return driverKey(VK_TAB, driverShift); }, [this] { return driverFocus(top) == ctl(targetEdit); }},
        {"typing", [] { return driverType("Hi there!"); }, [this] { return driverText(ctl(targetEdit)) == "Hi there!"; }},
        {"return", [] { return driverKey(VK_RETURN); }, [this] { return driverText(ctl(targetStatus)) == "return"; }},
        {"escape", [] { return driverKey(VK_ESCAPE); }, [this] { return driverText(ctl(targetStatus)) == "escape"; }},
    };
    // Tab follows creation order from edit to list box, and Shift+Tab goes back; Return and Escape
    // become IDOK and IDCANCEL through IsDialogMessageA and reach the label as "return" and
    // "escape".
    for (const auto& k : keys) {
        SCOPED_TRACE(k.what);
        EXPECT_TRUE(k.send());
        EXPECT_TRUE(driverWaitFor(k.arrived));
    }
}

TEST_F(DriverTest, AKeyAndItsModifiersReachTheProgramTogether) {
    // The program takes each key sent with Ctrl while Ctrl is down, and the
    // key is already queued when it takes the Ctrl: nothing it does can come
    // between the two, not even a focus event that lets go of the keys.
    ASSERT_TRUE(driverForeground(top));
    ASSERT_TRUE(driverWaitFor([this] { return driverFocus(top) == ctl(targetEdit); }));
    // Repeated 200 times; a single wrong reading in any round fails the test.
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        // The label is cleared first, so the wait below sees only what this round's key wrote.
        ASSERT_TRUE(driverSetText(ctl(targetStatus), ""));
        ASSERT_TRUE(driverKey('Q', driverCtrl));
        ASSERT_TRUE(driverWaitFor([this] { return !driverText(ctl(targetStatus)).empty(); }));
        // keyTaken gives Ctrl the value 2; "split 2" would mean Q was not yet queued when Ctrl was
        // taken, and "held 0" that Ctrl was no longer down when Q was taken.
        ASSERT_EQ(driverText(ctl(targetStatus)), "held 2");
    }
}

TEST_F(DriverTest, ClosingEndsTheProgramWithItsExitCode) {
    // A 100 ms wait on a running target gives driverNoExit rather than an exit code.
    EXPECT_EQ(driverWaitExit(proc, 100), driverNoExit);
    ASSERT_TRUE(driverClose(top));
    EXPECT_EQ(driverWaitExit(proc, driverDefaultWait), targetExitCode);
}

TEST(DriverProcessTest, EndsTheProgramWhenDestroyed) {
    // Started with no argument, so the target's exit code would be 0.
    DriverProcess proc = driverStart(quoted(driverBinPath("driver_target.exe")));
    ASSERT_TRUE(proc);
    ASSERT_NE(driverWaitWindow(proc.pid(), targetClass), nullptr);
    HANDLE watch = OpenProcess(SYNCHRONIZE, FALSE, proc.pid());
    ASSERT_NE(watch, nullptr);
    // Assigning an empty DriverProcess destroys the old one; the zero-timeout wait then requires
    // the process to have ended already.
    proc = DriverProcess();
    EXPECT_EQ(WaitForSingleObject(watch, 0), WAIT_OBJECT_0);
    CloseHandle(watch);

    // A program that does not exist gives an empty handle, and waiting on it yields driverNoExit
    // at once.
    const DriverProcess missing = driverStart(quoted(driverBinPath("no_such_program.exe")));
    EXPECT_FALSE(missing);
    EXPECT_EQ(driverWaitExit(missing, 0), driverNoExit);
}

// twdrive in a shell script's place: each step's exit code and output.
// %W stands for the target's window, %P for its process id; an expected
// output ending in '*' is a prefix.
TEST_F(DriverTest, CommandLineFrontEnd) {
    // The window handle in hexadecimal with a "0x" prefix, the form the steps pass as %W and
    // "wait-window" is expected to print.
    char window[32];
    std::snprintf(window, sizeof window, "0x%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(top)));
    // Replaces every occurrence of both markers, so one step may name the window several times.
    const auto expand = [&](std::string s) {
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"%W", window}, {"%P", std::to_string(proc.pid())}})
            for (size_t at; (at = s.find(key)) != std::string::npos;) s.replace(at, key.size(), value);
        return s;
    };
    // Steps run in order against one target and depend on each other: the tab is selected before
    // its label is awaited, the message box is opened by clicking 130 before it is read and
    // answered, and the last step closes the window. Usage errors exit 2; a lookup that finds
    // nothing or times out exits 1.
    const struct { const char* args; int exit; const char* output; } steps[] = {
        {"", 2,"usage: twdrive*"},
        {"frobnicate", 2,"usage: twdrive*"},
        {"text", 2,"usage: twdrive*"},
        {"wait-window DRIVER_TARGET", 0, "%W\n"},
        {"wait-window NO_SUCH_CLASS 100", 1, ""},
        {"text %W 102", 0, "edit text\n"},
        {"text 0x1 102", 1, ""},
        {"items %W 103", 0, "alpha\nbeta\ngamma\n"},
        {"visible %W 103", 0, "0 *"},
        {"visible %W 102", 1, ""},
        {"limit %W 102", 0, "64\n"},
        {"checked %W 105", 0, "1\n"},
        {"checked %W 101", 0, "0\n"},
        {"items %W 120", 0, "one\t1\ntwo\t22\nthree\t333\n"},
        {"items %W 121", 0, "Root\n  Child A\n    Grandchild\n  Child B\nOther\n"},
        {"items %W 122", 0, "First\nSecond\nThird\n"},
        {"select %W 122 0", 0, ""},
        {"wait-text %W 110 \"tab 0\"", 0, ""},
        {"click %W 106", 1, ""},
        {"click %W 130", 0, ""},
        {"msgbox \"Driver Question\"", 0, "Driver Question\nProceed with the test?\n6 Yes\n7 No\n2 Cancel\n"},
        {"press-msgbox \"Driver Question\" No", 0, ""},
        {"wait-text %W 110 \"answer 7\"", 0, ""},
        {"msgbox \"Driver Question\" 100", 1, ""},
        {"click %W 131", 0, ""},
        {"wait-text %W 110 copied", 0, ""},
        {"clipboard", 0, "copied by %P\n"},
        {"keys %W NO_SUCH_KEY", 2, "twdrive: unknown key NO_SUCH_KEY\n"},
        {"keys %W ESCAPE", 0, ""},
        {"wait-text %W 110 escape", 0, ""},
        {"wait-text %W 110 never 100", 1, ""},
        {"close %W", 0, ""},
    };
    // All steps share one output file in the temporary folder, read after each step exits.
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string outputFile = std::string(temp) + "twdrive-output.txt";
    for (const auto& step : steps) {
        const std::string args = expand(step.args);
        SCOPED_TRACE(args);
        DriverProcess cli = driverStart(quoted(driverBinPath("twdrive.exe")) + " " + args, {}, outputFile);
        // When the front end fails to start, the error and whatever the file holds are reported,
        // and FAIL() ends the test.
        if (!cli) {
            const DWORD error = GetLastError();
            std::ifstream said(outputFile);
            FAIL() << "not started, error " << error << "; it printed: "
                   << std::string(std::istreambuf_iterator<char>(said), {});
        }
        // Each step gets at most 30 s to exit.
        EXPECT_EQ(driverWaitExit(cli, 30000), step.exit);
        std::ifstream in(outputFile);
        const std::string output(std::istreambuf_iterator<char>(in), {});
        std::string expected = expand(step.output);
        // A trailing '*' makes the expected text a prefix, so "usage: twdrive*" matches any usage
        // text.
        if (!expected.empty() && expected.back() == '*') {
            expected.pop_back();
            EXPECT_EQ(output.substr(0, expected.size()), expected) << output;
        } else {
            EXPECT_EQ(output, expected);
        }
    }
    // The last step closed the window, so the target has ended with targetExitCode.
    EXPECT_EQ(driverWaitExit(proc, driverDefaultWait), targetExitCode);
    DeleteFileA(outputFile.c_str());
}

}  // namespace
