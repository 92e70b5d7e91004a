// The help windows of the real programs, driven from outside: the client's
// Help and Typical buttons, its tree against the topic table, two windows
// open at once, a long topic scrolled away, the hand cursor and the links;
// the server's help icon, its tree and its links.
#include "help_driving.h"

#include "HelpTopics.h"
#include "HelpWindow.h"
#include "MainWindow.h"
#include "ServerHelpText.h"
#include "ServerHelpWindow.h"
#include "ServerWindow.h"

#include "helplinks.h"

#include <gtest/gtest.h>

#include <richedit.h>

namespace {

constexpr const char* kOverviewFirstLine =
    "Tarnwell measures how fast files move: the speed of a network, of a drive, or of the way between two computers.";

HWND treeOf(HWND help) { return driverFindChild(help, IDC_HELP_TREE); }
HWND paneOf(HWND help) { return driverFindChild(help, IDC_HELP_TEXT); }

HTREEITEM itemTitled(HWND tree, const std::string& title)
{
    for (const DriverTreeItem& item : driverTreeItems(tree))
        if (item.text == title)
            return item.item;
    return nullptr;
}

bool expanded(HWND tree, const std::string& title)
{
    for (const DriverTreeItem& item : driverTreeItems(tree))
        if (item.text == title)
            return item.expanded;
    return false;
}

// Selects the topic as a click would, and waits until the pane shows its first line.
bool showTopic(HWND tree, HWND pane, const std::string& title, const std::string& firstLine)
{
    return driverTreeSelect(tree, itemTitled(tree, title)) &&
           driverWaitFor([&] { return firstLineOf(pane) == firstLine; });
}

int firstVisibleLine(HWND pane)
{
    DWORD_PTR line = 0;
    SendMessageTimeoutA(pane, EM_GETFIRSTVISIBLELINE, 0, 0, SMTO_NORMAL, 5000, &line);
    return static_cast<int>(line);
}

// The cursor once the control has had a mouse move, and the arrow that the
// tree's own cursor request sets: both as the program's thread sets them
// (posted messages are handled in order, so the pane's answer follows them).
HCURSOR cursorAfterMove(HWND control, HWND pane)
{
    PostMessageA(control, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    driverAfterPosted(pane);
    return driverCursor();
}

HCURSOR arrowFromTree(HWND tree, HWND pane)
{
    PostMessageA(tree, WM_SETCURSOR, reinterpret_cast<WPARAM>(tree), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    driverAfterPosted(pane);
    return driverCursor();
}

// The real pointer: its place on the screen, and the process whose window lies under it.
POINT pointer()
{
    POINT at{};
    GetCursorPos(&at);
    return at;
}

DWORD processUnderPointer()
{
    DWORD pid = 0;
    GetWindowThreadProcessId(WindowFromPoint(pointer()), &pid);
    return pid;
}

struct Expected {
    int id;
    std::string title;
    int depth;
};

// The site's address as the shell hands it on: with the root's slash.
std::string shellForm(const std::string& address)
{
    return address.find('/', address.find("://") + 3) == std::string::npos ? address + "/" : address;
}

template <class Topics>
std::vector<Expected> expectedTree(const Topics& topics)
{
    std::vector<Expected> tree;
    for (const auto& t : topics)
        tree.push_back({t.id, t.title, t.parentId ? 1 : 0});
    return tree;
}

void expectTreeIs(HWND tree, const std::vector<Expected>& expected)
{
    const std::vector<DriverTreeItem> items = driverTreeItems(tree);
    ASSERT_EQ(items.size(), expected.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].text, expected[i].title) << i;
        EXPECT_EQ(items[i].value, expected[i].id) << expected[i].title;
        EXPECT_EQ(items[i].depth, expected[i].depth) << expected[i].title;
    }
}

} // namespace

TEST(HelpWindow, ButtonsTreeTwoWindowsScrollCursorAndLinks)
{
    // The real pointer in the screen's corner, away from where the windows open.
    // A window that opens or comes to the front under it has the program set
    // that window's own cursor, and a reading of the cursor after the test's
    // own moves below would then show that one.
    const POINT corner{GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1};
    ASSERT_TRUE(driverMouseMove(corner));
    ASSERT_TRUE(driverWaitFor([&] {
        const POINT at = pointer();
        return at.x == corner.x && at.y == corner.y;
    }));

    ClientRun c = startClient(install("help_window"));
    ASSERT_TRUE(c.form);
    const DriverProcess& p = c.p;
    HWND main = c.form, toolbar = c.toolbar;

    // Help: the overview, with "Instructions" expanded.
    ASSERT_TRUE(driverToolbarClick(toolbar, IDC_MAIN_TB_HELP));
    HWND first = waitNewWindow(p.pid(), kHelpClass, {});
    ASSERT_TRUE(first);
    EXPECT_EQ(driverText(first), "Tarnwell Help");
    HWND tree = treeOf(first), pane = paneOf(first);
    ASSERT_TRUE(driverWaitFor([&] { return firstLineOf(pane) == kOverviewFirstLine; }));
    EXPECT_EQ(driverTreeSelection(tree).text, "Tarnwell Overview");
    EXPECT_TRUE(expanded(tree, "Instructions"));
    expectTreeIs(tree, expectedTree(helpTopicTree()));
    EXPECT_EQ(driverText(driverFindChild(first, IDC_HELP_VERSION)), "Version 3.5.0");
    EXPECT_EQ(driverText(driverFindChild(first, IDC_HELP_WEB_LINK)), makerHost());
    // The tree has the focus from the start: Down moves to the next topic.
    ASSERT_TRUE(driverForeground(first));
    EXPECT_EQ(driverFocus(first), tree);
    const std::vector<DriverTreeItem> items = driverTreeItems(tree);
    ASSERT_GT(items.size(), 1u);
    ASSERT_EQ(items[0].text, "Tarnwell Overview");
    ASSERT_TRUE(driverKey(VK_DOWN));
    EXPECT_TRUE(driverWaitFor([&] { return driverTreeSelection(tree).text == items[1].text; }));

    // Typical: its own topic; then Help again opens on the overview.
    ASSERT_TRUE(driverToolbarClick(toolbar, IDC_MAIN_TB_TYPICAL));
    HWND typical = waitNewWindow(p.pid(), kHelpClass, {first});
    ASSERT_TRUE(typical);
    EXPECT_TRUE(driverWaitFor([&] { return firstLineOf(paneOf(typical)) == "What do my results mean?"; }));
    EXPECT_EQ(driverTreeSelection(treeOf(typical)).text, "(?)Typical");
    ASSERT_TRUE(driverToolbarClick(toolbar, IDC_MAIN_TB_HELP));
    HWND third = waitNewWindow(p.pid(), kHelpClass, {first, typical});
    ASSERT_TRUE(third);
    EXPECT_TRUE(driverWaitFor([&] { return firstLineOf(paneOf(third)) == kOverviewFirstLine; }));
    EXPECT_EQ(driverTreeSelection(treeOf(third)).text, "Tarnwell Overview");
    EXPECT_TRUE(expanded(treeOf(third), "Instructions"));

    // A topic chosen in the first window shows in the first, and only there.
    ASSERT_TRUE(showTopic(tree, pane, "What's New", "Tarnwell History   (A=Added, B=Bug fix, C=Change)"));
    EXPECT_EQ(firstLineOf(paneOf(third)), kOverviewFirstLine);
    ASSERT_TRUE(showTopic(tree, pane, "Instructions", "Expand and click on an item for instructions."));
    EXPECT_EQ(driverText(pane), "Expand and click on an item for instructions.");

    // A long topic scrolled to its end; the next one starts at its first line.
    ASSERT_TRUE(showTopic(tree, pane, "End User License Agreement", "End-User License Agreement"));
    PostMessageA(pane, WM_VSCROLL, SB_BOTTOM, 0);
    ASSERT_TRUE(driverWaitFor([&] { return firstVisibleLine(pane) > 5; }));
    ASSERT_TRUE(showTopic(tree, pane, "Command Line Mode", "Command Line Mode"));
    EXPECT_EQ(firstVisibleLine(pane), 0);

    // The hand over the three links; a move over anything else leaves the cursor as it was.
    ASSERT_NE(processUnderPointer(), p.pid()) << pointer().x << "," << pointer().y;
    ASSERT_TRUE(driverForeground(first));
    const HCURSOR arrow = arrowFromTree(tree, pane);
    ASSERT_TRUE(arrow);
    for (int other : {IDC_HELP_WEB_LABEL, IDC_HELP_NAME, IDC_HELP_VERSION, IDC_HELP_TEXT, IDC_HELP_ICON})
        EXPECT_EQ(cursorAfterMove(driverFindChild(first, other), pane), arrow) << other;
    const HCURSOR hand = cursorAfterMove(driverFindChild(first, IDC_HELP_WEB_LINK), pane);
    EXPECT_NE(hand, arrow);
    for (int link : {IDC_HELP_FAQ_LINK, IDC_HELP_UPDATE_LINK}) {
        EXPECT_EQ(arrowFromTree(tree, pane), arrow);
        EXPECT_EQ(cursorAfterMove(driverFindChild(first, link), pane), hand) << link;
    }

    // The links hand their addresses to the browser, once per click.
    BrowserLog browser;
    ASSERT_TRUE(driverClick(driverFindChild(first, IDC_HELP_WEB_LINK)));
    ASSERT_TRUE(driverClick(driverFindChild(third, IDC_HELP_WEB_LINK)));
    const std::string site = shellForm(makerSiteAddress());
    EXPECT_EQ(browser.wait(2), (std::vector<std::string>{site, site}));
    ASSERT_TRUE(driverClick(driverFindChild(first, IDC_HELP_FAQ_LINK)));
    EXPECT_EQ(browser.wait(3), (std::vector<std::string>{site, site, "http://" + makerHost() + "/support.html"}));

    for (HWND w : {first, typical, third})
        driverClose(w);
    EXPECT_TRUE(driverWaitFor([&] { return windowsOf(p.pid(), kHelpClass).empty(); }));
    driverClose(main);
    EXPECT_EQ(driverWaitExit(p, kWait), 0);
}

TEST(ServerHelpWindow, HelpIconTreeTopicsAndLinks)
{
    ServerRun s = startServer("help");
    ASSERT_TRUE(s.form);
    HWND icon = driverFindChild(s.form, IDC_SERVER_HELP_ICON);
    ASSERT_TRUE(driverClick(icon));
    HWND first = waitNewWindow(s.p.pid(), kServerHelpClass, {});
    ASSERT_TRUE(first);
    EXPECT_EQ(driverText(first), "Tarnwell Server Help");
    HWND tree = driverFindChild(first, IDC_SERVER_HELPWIN_TREE), pane = driverFindChild(first, IDC_SERVER_HELPWIN_TEXT);
    EXPECT_EQ(driverTreeSelection(tree).text, "TWL Server Overview");
    EXPECT_TRUE(expanded(tree, "Instructions"));
    expectTreeIs(tree, expectedTree(serverHelpTopicTree()));
    EXPECT_EQ(driverText(pane), serverHelpTopicText(kServerHelpOverview));
    EXPECT_EQ(driverText(driverFindChild(first, IDC_SERVER_HELPWIN_VERSION)), "Version 1.3");

    // A second window; a topic chosen in the first shows in the first.
    ASSERT_TRUE(driverClick(icon));
    HWND second = waitNewWindow(s.p.pid(), kServerHelpClass, {first});
    ASSERT_TRUE(second);
    ASSERT_TRUE(driverTreeSelect(tree, itemTitled(tree, "Instructions")));
    EXPECT_TRUE(driverWaitText(pane, "Expand and click on an item for instructions."));
    EXPECT_EQ(driverText(driverFindChild(second, IDC_SERVER_HELPWIN_TEXT)), serverHelpTopicText(kServerHelpOverview));
    ASSERT_TRUE(driverTreeSelect(tree, itemTitled(tree, "FAQ")));
    EXPECT_TRUE(driverWaitFor([&] { return firstLineOf(pane) == "FAQ"; }));
    EXPECT_NE(driverText(pane).find("\"Couldn't create IP socket!\""), std::string::npos);

    // Each link opens its own address: one click, its one address, then the other.
    BrowserLog browser;
    const std::string site = shellForm(makerSiteAddress());
    ASSERT_TRUE(driverClick(driverFindChild(first, IDC_SERVER_HELPWIN_WEB_LINK)));
    EXPECT_EQ(browser.wait(1), (std::vector<std::string>{site}));
    ASSERT_TRUE(driverClick(driverFindChild(second, IDC_SERVER_HELPWIN_FAQ_LINK)));
    EXPECT_EQ(browser.wait(2), (std::vector<std::string>{site, makerSupportAddress()}));

    ASSERT_TRUE(driverClick(driverFindChild(s.form, IDC_SERVER_QUIT)));
    EXPECT_EQ(driverWaitExit(s.p, kWait), 0);
}
