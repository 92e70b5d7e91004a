// The help topics: the tree's table, and every topic's RTF text streamed into
// a real rich-edit control, as the help window shows it.
#include "HelpTopics.h"

#include "controls.h"
#include "sysinfo.h"

#include <gtest/gtest.h>

#include <richedit.h>

#include <map>
#include <set>

namespace {

// A hidden rich-edit control of the library the program loads, with the
// help window's default font.
class Pane {
public:
    // richEditLoadLibrary fills both module_ and className_, and the window is then created with
    // that class name. If the load or the creation fails, window_ stays null, and the test checks
    // for that through window(). The font goes in with FALSE, so the still-hidden control is not
    // asked to redraw.
    Pane()
    {
        richEditLoadLibrary(&module_, &className_);
        window_ = CreateWindowExA(0, className_.c_str(), "", WS_POPUP | ES_MULTILINE | ES_READONLY, 0, 0, 334, 312,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        font_ = fontFromSpec("Tahoma,10,0");
        SendMessageA(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    }
    // The window is destroyed before the font is deleted, so the control never holds a deleted
    // font. Each handle is released only if it was actually obtained.
    ~Pane()
    {
        if (window_)
            DestroyWindow(window_);
        if (font_)
            DeleteObject(font_);
    }
    HWND window() const { return window_; }

    // The text the control shows, paragraphs ended by CR.
    std::string show(const std::string& rtf)
    {
        // Each call replaces the control's whole content, so one Pane can show topic after topic.
        richEditStreamIn(window_, rtf, 0);
        GETTEXTLENGTHEX length{GTL_DEFAULT, CP_ACP};
        // With GTL_DEFAULT and CP_ACP this gives the length of the text in the ANSI code page, not
        // counting a terminating null.
        LRESULT n = SendMessageA(window_, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
        // The extra byte is room for the null that EM_GETTEXTEX writes. The cb field below counts
        // that byte too.
        std::string text(static_cast<std::size_t>(n) + 1, '\0');
        GETTEXTEX get{static_cast<DWORD>(text.size()), GT_DEFAULT, CP_ACP, nullptr, nullptr};
        LRESULT got = SendMessageA(window_, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get),
                                   reinterpret_cast<LPARAM>(text.data()));
        // EM_GETTEXTEX returns how many bytes it copied, not counting the null. Resizing to that
        // count drops the terminator and any unused tail.
        text.resize(static_cast<std::size_t>(got));
        return text;
    }

    // The character format of the shown text's first character.
    CHARFORMAT2A firstCharacter()
    {
        // Selecting the range 0 to 1 makes SCF_SELECTION report the format of exactly the first
        // character.
        SendMessageA(window_, EM_SETSEL, 0, 1);
        CHARFORMAT2A f{};
        // cbSize must be set, or the control does not know the structure is a CHARFORMAT2A and
        // does not fill it in.
        f.cbSize = sizeof f;
        SendMessageA(window_, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
        return f;
    }

private:
    HMODULE module_ = nullptr;
    std::string className_;
    HWND window_ = nullptr;
    HFONT font_ = nullptr;
};

// When there is no CR, find returns npos, and substr(0, npos) keeps the whole string. A
// one-paragraph text is therefore returned entire.
std::string firstLine(const std::string& shown) { return shown.substr(0, shown.find('\r')); }

// Whether every brace that is not escaped has its partner.
bool bracesBalanced(const std::string& rtf)
{
    int depth = 0;
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        // A backslash skips the character after it, so "\{", "\}" and "\\" never count as braces.
        // A control word like "\par" skips only its first letter, which is harmless because
        // letters are never braces.
        if (rtf[i] == '\\') {
            ++i;
            continue;
        }
        depth += rtf[i] == '{' ? 1 : rtf[i] == '}' ? -1 : 0;
        if (depth < 0)
            return false;
        // Depth back at zero before the last character means the outer group closed early. For
        // example, "{a}{b}" fails at index 2. The whole document must be one group.
        if (depth == 0 && i + 1 < rtf.size())
            return false;  // text after the document's end
    }
    // An empty string leaves the loop unrun and gives true. An unclosed "{a" ends at depth 1 and
    // gives false.
    return depth == 0;
}

} // namespace

TEST(HelpTopics, TreeTableInInsertionOrder)
{
    const std::vector<std::tuple<int, std::string, int>> expected = {
        {100, "Tarnwell Overview", 0}, {150, "What's New", 0}, {160, "F.A.Q.", 0}, {200, "Instructions", 0},
        {210, "Getting Started", 200}, {212, "Folder or Server IP:", 200}, {215, "TWL Server Option", 200},
        {220, "Open", 200}, {230, "Save", 200}, {235, "Print", 200}, {237, "Configuration-General", 200},
        {238, "Configuration-Email", 200}, {239, "Network Scan", 200}, {240, "(?)Typical", 200},
        {241, "Throughput", 200}, {242, "'Log' Button", 200}, {243, "'Email' Button", 200},
        {244, "View Log File", 200}, {245, "Command Line Mode", 200}, {246, "Command Line Examples", 200},
        {250, "Errors", 200}, {900, "End User License Agreement", 0},
    };
    std::vector<std::tuple<int, std::string, int>> tree;
    // Each entry is copied as (id, title, parentId), so the comparison checks order and parents
    // together. A parentId of 0 marks a top-level topic.
    for (const HelpTopicEntry& t : helpTopicTree())
        tree.emplace_back(t.id, t.title, t.parentId);
    EXPECT_EQ(tree, expected);

    // Requested id against expected selection. 0 selects 100, some ids select themselves, and the
    // rest, including the unknown 999, give 0.
    const std::map<int, int> selects = {{0, 100}, {237, 237}, {238, 238}, {240, 240}, {245, 245}, {900, 900},
                                        {100, 0},  {150, 0},   {246, 0},   {999, 0}};
    for (auto [requested, selected] : selects)
        EXPECT_EQ(helpTopicToSelect(requested), selected) << requested;
    // An id missing from the tree yields an empty RTF string.
    EXPECT_EQ(helpTopicRtf(999), "");
}

TEST(HelpTopics, EveryTextIsOneDocumentThatShowsItsFirstLine)
{
    // The first line each topic shows, and whether it shows in bold.
    struct Case {
        int id;
        const char* first;
        bool bold;
    } cases[] = {
        {100, "Tarnwell measures how fast files move: the speed of a network, of a drive, or of the way between two "
              "computers.", false},
        {150, "Tarnwell History   (A=Added, B=Bug fix, C=Change)", true},
        {160, "Tarnwell FAQ", true},
        {200, "Expand and click on an item for instructions.", false},
        {210, "Getting Started", true},
        {212, "Folder or Server IP:", true},
        {215, "TWL Server Option", true},
        {220, "Open File", true},
        {230, "Save File", true},
        {235, "Print", true},
        {237, "Configuration-General", true},
        {238, "Configuration-Email", true},
        {239, "Network Scan", true},
        {240, "What do my results mean?", true},
        {241, "Throughput", true},
        {242, "'Log' Button", true},
        {243, "'Email' Button", true},
        {244, "View Log File", true},
        {245, "Command Line Mode", true},
        {246, "Command Line Examples:", true},
        {250, "Errors", true},
        {900, "End-User License Agreement", true},
    };
    // The table must have exactly as many cases as the tree has topics.
    ASSERT_EQ(std::size(cases), helpTopicTree().size());
    Pane pane;
    ASSERT_NE(pane.window(), nullptr);
    // Only these three topics may start with something other than kHelpRtfPrefix; every other
    // topic must begin with it.
    const std::set<int> ownFontTables = {100, 200, 240};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string rtf = helpTopicRtf(c.id);
        EXPECT_TRUE(bracesBalanced(rtf));
        const std::string end = "\\par\r\n}";
        // Checking the size first keeps substr below from being given a position past the string's
        // end, where it would throw.
        ASSERT_GE(rtf.size(), end.size());
        EXPECT_EQ(rtf.substr(rtf.size() - end.size()), end);
        if (!ownFontTables.count(c.id)) {
            EXPECT_EQ(rtf.substr(0, std::string(kHelpRtfPrefix).size()), kHelpRtfPrefix);
        }
        const std::string shown = pane.show(rtf);
        EXPECT_EQ(firstLine(shown), c.first);
        const CHARFORMAT2A f = pane.firstCharacter();
        // Only the bold bit of dwEffects is compared, as a bool.
        EXPECT_EQ((f.dwEffects & CFE_BOLD) != 0, c.bold);
        EXPECT_STREQ(f.szFaceName, "Tahoma");
        EXPECT_EQ(f.yHeight, 160);  // 8 points in twips
    }
    // "Instructions" is this one line and nothing else.
    EXPECT_EQ(pane.show(helpTopicRtf(200)), "Expand and click on an item for instructions.");
}

TEST(HelpTopics, CommandLineModeShowsTheCommandLineTexts)
{
    Pane pane;
    const std::string shown = pane.show(helpTopicRtf(kHelpTopicCommandLine));
    const char* lines[] = {
        "/Mode (Folder or Server IP,Test Type,Packet Size,# of Test Packets/Streams,Continuous Mode,Wait Time, "
        "Bypass Drive's Write Cache,Speed Measurement, Email Results,Log Results,Custom Log Folder, Log Notes)",
        "Tarnwell /D1 (N:\\Test,0,1000000,10,0,0,0,1,1,1,,Test)",
        "Tarnwell /D2 (192.168.0.1,0,1000000,10,0,0,0,1,1,1)",
        "/?   This help screen",
        "/D1   Runs with the options from the command line, shows the progress bars and then the results",
        "/D2   The same with only the progress bars, no results or errors",
        "/D3   The same, completely silent",
        "Folder or Server IP:",
        "Test Type (0=Successive, 1=Simultaneous):",
        "Packet Size (1000-9663676416 bytes):",
        "Number of Test Packets (1-1000):",
        "Number of Streams (1-25):",
        "Continuous Mode (0-25):",
        "Wait Time (1-3600):",
        "Bypass Drive's Write Cache (0=No, 1=Yes):",
        "Speed Measurement (0-5):",
        "(0)=Gbps, (1)=Mbps, (2)=Kbps, (3)=GBps, (4)=MBps, (5)=KBps",
        "Email Results (0-1) or (1000-1000000000 bps):",
        "Log Results (0-4):",
        "Custom Log Folder:",
        "Log Notes (Optional):",
    };
    for (const char* line : lines)
        EXPECT_NE(shown.find(std::string("\r") + line + "\r"), std::string::npos) << line;
    // A share's name keeps both of its leading backslashes.
    EXPECT_NE(shown.find("\\\\server\\Public Files"), std::string::npos);
    // The examples topic, 246, must contain this full line, with its log folder after the last
    // comma.
    EXPECT_NE(pane.show(helpTopicRtf(246)).find("Tarnwell /D3 (192.168.0.1,0,1000000,10,24,60,0,1,1000000,1,C:\\TWL Logs)"),
              std::string::npos);
}

TEST(HelpTopics, EscapesWhatRtfWouldTakeAsMarkup)
{
    // A backslash doubles, and each brace gets a backslash before it.
    EXPECT_EQ(helpRtfEscape("N:\\Test {x}"), "N:\\\\Test \\{x\\}");
    // A byte above 127 becomes a \' escape with two lowercase hex digits.
    EXPECT_EQ(helpRtfEscape("caf\xe9"), "caf\\'e9");
}
