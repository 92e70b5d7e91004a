// Programs built on the framework, driven from outside as a person would.
#include "demo_ids.h"
#include "test_files.h"
#include "twdriver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Upper bound in milliseconds for each wait on a window, a text or a process exit; the one check
// that expects the process to keep running uses a much shorter wait instead.
constexpr DWORD kWait = 15000;

// A running demo process and its main form. The form stays null when the process did not start or
// no matching window appeared in time, so each test asserts it before looking up any child.
struct Demo {
    DriverProcess proc;
    HWND form = nullptr;
    // Finds a control of the form by its dialog id.
    HWND child(int id) const { return driverFindChild(form, id); }
};

// Quotes the program path so that a folder with spaces stays one argument. It then waits for a
// window of that process whose class starts with the given prefix and whose caption matches. Only
// the prefix is matched because a number follows the colon, and the tests check that number on
// their own.
Demo startDemo()
{
    Demo d;
    const std::string exe = driverBinPath("fw_demo.exe");
    d.proc = driverStart("\"" + exe + "\"");
    if (d.proc)
        d.form = driverWaitWindow(d.proc.pid(), "FORM_TWDEMO_DEMO_CLASS:", kDemoCaption, kWait);
    return d;
}

// A program's version record, as its file properties show it.
struct VersionRecord {
    // Set only when both the raw record and its fixed part were read; otherwise fixed stays zeroed
    // and text() finds nothing.
    bool found = false;
    VS_FIXEDFILEINFO fixed{};
    // The raw version resource. VerQueryValueA hands back pointers into this buffer, so it must
    // outlive every lookup that text() makes.
    std::vector<char> data;

    // A value of the record's first language; "" when it is absent.
    std::string text(const char* name) const
    {
        // One entry of the record's Translation table. Only the first entry is used, to build the
        // key of each string.
        struct Translation {
            WORD language, codePage;
        }* translation = nullptr;
        UINT size = 0;
        // With no table, or one shorter than a single entry, there is no language to look under,
        // so every value reads as empty.
        if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &size) ||
            size < sizeof *translation)
            return "";
        // For example, language 0x0409, code page 0x04b0 and "ProductName" give the key
        // \StringFileInfo\040904b0\ProductName; the names asked for here fit easily in 96 bytes.
        char key[96];
        std::snprintf(key, sizeof key, "\\StringFileInfo\\%04x%04x\\%s", translation->language, translation->codePage,
                      name);
        char* value = nullptr;
        if (!VerQueryValueA(data.data(), key, reinterpret_cast<void**>(&value), &size) || !value)
            return "";
        // The value points into data and is copied into the returned string.
        return value;
    }
};

// Asks for the record's size, sizes the buffer to it, then fills it. Each step that fails returns
// the record with found still false. A size of zero means the file has no version resource or
// could not be read.
VersionRecord versionRecord(const std::string& path)
{
    VersionRecord r;
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    if (size == 0)
        return r;
    r.data.resize(size);
    if (!GetFileVersionInfoA(path.c_str(), 0, size, r.data.data()))
        return r;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root path "\\" yields the fixed part: the numeric file and product versions.
    if (!VerQueryValueA(r.data.data(), "\\", reinterpret_cast<void**>(&fixed), &length) || !fixed)
        return r;
    // Copied by value, so the fixed fields do not depend on a pointer into data.
    r.fixed = *fixed;
    r.found = true;
    return r;
}

// The folders whose programs are checked: the build under test, and the
// 32-bit product beside it when that is another build (a Unix path, which
// Wine shows as drive Z:).
std::vector<std::string> programFolders()
{
    // The build folder is used as a prefix that program names are appended to. The comparison
    // below expects it in the same form as dos, ending in a backslash.
    std::string bin = driverBinPath("");
    std::vector<std::string> folders{bin};
    // If the variable is unset or empty, only the build folder is checked.
    if (const char* product = std::getenv("TW_PRODUCT_BIN"); product && *product) {
        std::string dos = std::string("Z:") + product;
        for (char& c : dos)
            if (c == '/')
                c = '\\';
        // dos cannot be empty here because it starts with "Z:".
        if (dos.back() != '\\')
            dos += '\\';
        // The comparison ignores case, so the same folder written in another case is not checked
        // twice.
        if (lstrcmpiA(dos.c_str(), bin.c_str()) != 0)
            folders.push_back(dos);
    }
    return folders;
}

} // namespace

TEST(DemoForm, ControlsReadBackAndOkReturnsTheResult)
{
    Demo d = startDemo();
    ASSERT_NE(d.form, nullptr);
    std::string cls = driverClassName(d.form);
    // The number after the last colon is compared with the colon included. ":0" marks the first
    // form class this process registered.
    EXPECT_EQ(cls.substr(cls.rfind(':')), ":0");
    EXPECT_EQ(driverText(d.child(IDC_DEMO_LABEL)), kDemoLabelText);
    EXPECT_EQ(driverText(d.child(IDC_DEMO_EDIT)), kDemoEditText);
    EXPECT_EQ(driverComboItems(d.child(IDC_DEMO_COMBO)), (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(driverComboSelection(d.child(IDC_DEMO_COMBO)), 1);
    EXPECT_EQ(driverListItems(d.child(IDC_DEMO_LIST)), (std::vector<std::string>{"alpha", "beta"}));
    HWND lv = d.child(IDC_DEMO_LISTVIEW);
    EXPECT_EQ(driverListViewColumnCount(lv), 2);
    EXPECT_EQ(driverListViewColumn(lv, 1), "Value");
    // ASSERT rather than EXPECT, because the cell reads below index into both rows.
    ASSERT_EQ(driverListViewCount(lv), 2);
    EXPECT_EQ(driverListViewCell(lv, 1, 0), "row two");
    EXPECT_EQ(driverListViewCell(lv, 0, 1), "1");
    // The items come back flattened in tree order with a depth for each; index 2 is the second
    // child, one level under the root.
    auto tree = driverTreeItems(d.child(IDC_DEMO_TREE));
    ASSERT_EQ(tree.size(), 3u);
    EXPECT_EQ(tree[0].text, "root");
    EXPECT_EQ(tree[2].text, "child b");
    EXPECT_EQ(tree[2].depth, 1);
    EXPECT_EQ(driverTabItems(d.child(IDC_DEMO_TAB)), (std::vector<std::string>{"General", "Email", "Other"}));
    EXPECT_TRUE(driverIsChecked(d.child(IDC_DEMO_CHECK)));

    ASSERT_TRUE(driverClick(d.child(IDOK)));
    // The Ok button ends the process with the form's Ok result as its exit code.
    EXPECT_EQ(driverWaitExit(d.proc, kWait), kDemoOkResult);
}

TEST(DemoForm, CloseBoxReturnsZero)
{
    Demo d = startDemo();
    ASSERT_NE(d.form, nullptr);
    ASSERT_TRUE(driverClose(d.form));
    // Closing from the title bar gives exit code 0, not the Cancel result.
    EXPECT_EQ(driverWaitExit(d.proc, kWait), 0);
}

TEST(DemoForm, ModelessFormComesAndItsClassGoes)
{
    Demo d = startDemo();
    ASSERT_NE(d.form, nullptr);
    ASSERT_TRUE(driverClick(d.child(IDC_DEMO_OPEN_TOOL)));
    // The tool form is the second form class of the process, so it carries the suffix ":1".
    HWND tool = driverWaitWindow(d.proc.pid(), "FORM_TWDEMO_TOOL_CLASS:", kToolCaption, kWait);
    ASSERT_NE(tool, nullptr);
    std::string cls = driverClassName(tool);
    EXPECT_EQ(cls.substr(cls.rfind(':')), ":1");
    EXPECT_EQ(driverText(driverFindChild(tool, IDC_TOOL_LABEL)), kToolLabelText);
    // The demo's own form stays usable while the tool window is open.
    ASSERT_TRUE(driverClick(d.child(IDC_DEMO_COUNT)));
    // The demo's count button writes the number of live form classes into its label; with the tool
    // open there are two.
    EXPECT_TRUE(driverWaitText(d.child(IDC_DEMO_LABEL), "classes: 2", kWait));

    ASSERT_TRUE(driverClose(tool));
    // Waits until the tool window is gone, so that its class can be released before counting
    // again.
    ASSERT_TRUE(driverWaitFor([&] { return !IsWindow(tool); }, kWait));
    ASSERT_TRUE(driverClick(d.child(IDC_DEMO_COUNT)));
    EXPECT_TRUE(driverWaitText(d.child(IDC_DEMO_LABEL), "classes: 1", kWait));
    ASSERT_TRUE(driverClick(d.child(IDOK)));
    EXPECT_EQ(driverWaitExit(d.proc, kWait), kDemoOkResult);
}

TEST(DemoForm, EscAndEnterFromTheKeyboard)
{
    {
        // Scoped, so the first demo is ended before the second one starts.
        Demo d = startDemo();
        ASSERT_NE(d.form, nullptr);
        ASSERT_TRUE(driverForeground(d.form));
        ASSERT_TRUE(driverKey(VK_ESCAPE));
        EXPECT_EQ(driverWaitExit(d.proc, kWait), kDemoCancelResult);
    }
    Demo d = startDemo();
    ASSERT_NE(d.form, nullptr);
    ASSERT_TRUE(driverClick(d.child(IDC_DEMO_DISABLE_CANCEL)));
    // Pressing Esc is tried only once the Cancel button really reads as disabled.
    ASSERT_TRUE(driverWaitFor([&] { return !driverIsEnabled(d.child(IDCANCEL)); }, kWait));
    ASSERT_TRUE(driverForeground(d.form));
    ASSERT_TRUE(driverKey(VK_ESCAPE));  // Cancel is disabled: nothing happens
    // A short wait that must end with the driver's "no exit" value: Esc must not close the form
    // while Cancel is disabled.
    EXPECT_EQ(driverWaitExit(d.proc, 1000), driverNoExit);
    ASSERT_TRUE(driverKey(VK_RETURN));
    EXPECT_EQ(driverWaitExit(d.proc, kWait), kDemoOkResult);
}

TEST(Edition, FollowsThePinnedWindowsVersion)
{
    struct Case {
        const char* version;
        const char* text;
    } cases[] = {
        // Wine's Windows 7 calls itself a server product.
        {"win7", "Microsoft Windows 7, Server Service Pack 1"},
        {"winxp", "Microsoft Windows XP Professional Service Pack 3"},
        {"win8", "Microsoft Windows 8, Professional "},
        {"win10", "Microsoft Windows 8, Professional "},  // 10 shows itself as 6.2 to programs like ours
    };
    // One output file, reused by every case.
    std::string out = testTempFolder("tw_edition") + "edition.txt";
    const std::string exe = driverBinPath("fw_demo.exe");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Pins the Windows version reported to this program before each run. The texts above show
        // what each version yields, including the trailing space after "Professional".
        driverPinWindowsVersion("fw_demo.exe", c.version);
        // Removes the previous case's output so that a stale file cannot pass.
        DeleteFileA(out.c_str());
        DriverProcess p = driverStart("\"" + exe + "\" edition " + out);
        ASSERT_EQ(driverWaitExit(p, kWait), 0);
        EXPECT_EQ(readFile(out), c.text);
    }
    // Leaves the demo pinned to win7 after the loop, which may matter to the tests that run after
    // this one.
    driverPinWindowsVersion("fw_demo.exe", "win7");
}

TEST(Programs, BothOpenTheirMainFormAndEndWithZero)
{
    struct Case {
        const char* exe;
        const char* classPrefix;
        const char* caption;
    } cases[] = {
        {"Tarnwell.exe", "FORM_TARNWELL_MAINTWL_CLASS:", "Tarnwell"},
        {"TWL_Server.exe", "FORM_TWL_SERVER_MAINTWLS_CLASS:", "Tarnwell Server"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exe);
        // A folder of its own, so that whatever the program writes beside itself stays there.
        std::string dir = testTempFolder(std::string("tw_prog_") + c.exe);
        std::string exe = dir + c.exe;
        // Overwrites any copy left in the folder by an earlier run.
        ASSERT_TRUE(CopyFileA(driverBinPath(c.exe).c_str(), exe.c_str(), FALSE));
        DriverProcess p = driverStart("\"" + exe + "\"", dir);
        HWND form = driverWaitWindow(p.pid(), c.classPrefix, c.caption, kWait);
        ASSERT_NE(form, nullptr);
        std::string cls = driverClassName(form);
        // The whole class name is compared: the prefix followed by 0, the first form class of a
        // fresh process.
        EXPECT_EQ(cls, std::string(c.classPrefix) + "0");
        ASSERT_TRUE(driverClose(form));
        EXPECT_EQ(driverWaitExit(p, kWait), 0);
    }
}

TEST(Programs, VersionRecordsNameEachProgram)
{
    struct Case {
        const char* exe;
        const char* product;  // product name, internal name and file description alike
        const char* version;
        WORD major, minor;
    } cases[] = {
        {"Tarnwell.exe", "Tarnwell", "3.5.0.0", 3, 5},
        {"TWL_Server.exe", "Tarnwell Server", "1.3.0.0", 1, 3},
    };
    // Each program is checked in every folder, so a product folder beside the build must carry the
    // same records.
    for (const std::string& folder : programFolders()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(folder + c.exe);
            VersionRecord r = versionRecord(folder + c.exe);
            ASSERT_TRUE(r.found);
            EXPECT_EQ(r.text("ProductName"), c.product);
            EXPECT_EQ(r.text("InternalName"), c.product);
            EXPECT_EQ(r.text("FileDescription"), c.product);
            EXPECT_EQ(r.text("CompanyName"), "Kestrova");
            EXPECT_NE(r.text("LegalCopyright"), "");
            EXPECT_EQ(r.text("Comments"), "");
            EXPECT_EQ(r.text("OriginalFilename"), c.exe);
            EXPECT_EQ(r.text("FileVersion"), c.version);
            EXPECT_EQ(r.text("ProductVersion"), c.version);
            // MAKELONG puts the major number in the high word: 3 and 5 give 0x00030005.
            const DWORD ms = MAKELONG(c.minor, c.major);
            EXPECT_EQ(r.fixed.dwFileVersionMS, ms);
            EXPECT_EQ(r.fixed.dwFileVersionLS, 0u);
            EXPECT_EQ(r.fixed.dwProductVersionMS, ms);
            EXPECT_EQ(r.fixed.dwProductVersionLS, 0u);
        }
    }
}
