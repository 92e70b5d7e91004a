// The real Tarnwell.exe's configuration dialog and debug window, driven from
// outside: settings files that go through the dialog and Ok, every way of
// leaving it without Ok, a settings file that may not be written, the
// pages' bars, question and enabled states, and the debug window's lines,
// copy and trace.
#include "installed_program.h"
#include "scripted_peer.h"

#include "ConfigEmailPage.h"
#include "ConfigGeneralPage.h"
#include "ConfigWindow.h"
#include "DebugWindow.h"
#include "MainWindow.h"
#include "Settings.h"
#include "StatusWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <regex>

namespace {

// Wait for a whole test run to end; kWait serves for windows and boxes to appear.
constexpr DWORD kRunWait = 120000;
// Window class prefixes; a window matches when its class name starts with one of them.
constexpr const char* kConfigClass = "FORM_TARNWELL_CONFIGTWL_CLASS:";
constexpr const char* kGeneralClass = "FORM_TARNWELL_CONFIGTWL1_CLASS:";
constexpr const char* kEmailClass = "FORM_TARNWELL_CONFIGTWL2_CLASS:";
constexpr const char* kDebugClass = "FORM_TARNWELL_DEBUGTWL_CLASS:";
constexpr const char* kConfigCaption = "Advanced Configuration";

// A started program and its main window, null when the window never appeared; field finds a
// main-window control by its id.
struct Running {
    DriverProcess p;
    HWND main = nullptr;
    HWND field(int id) const { return driverFindChild(main, id); }
};

// The main window is looked for by class and caption within kWait, and callers assert that it is
// not null before going on.
Running startGraphical(const Install& in, const std::string& args = "")
{
    Running r{start(in, args), nullptr};
    r.main = driverWaitWindow(r.p.pid(), kMainClass, "Tarnwell", kWait);
    return r;
}

// Config's toolbar button is disabled while a test runs, so its enabled state marks the end of a
// run.
bool configEnabled(const Running& r)
{
    return driverToolbarEnabled(r.field(IDC_MAIN_TOOLBAR), IDC_MAIN_TB_CONFIG);
}

// A direct child of the dialog by the class its form registers.
HWND pageOf(HWND dialog, const char* classPrefix)
{
    // The GetParent check keeps to the dialog's own children, and rfind(prefix, 0) == 0 is a
    // starts-with test on the class name.
    for (HWND w : driverChildren(dialog))
        if (GetParent(w) == dialog && driverClassName(w).rfind(classPrefix, 0) == 0)
            return w;
    return nullptr;
}

// The dialog's own controls and its pages. The pages' controls carry the
// same numbers as the dialog's tab and Help, so each is looked for where it lives.
struct Dialog {
    // Null until openConfig finds them. g searches the General page and m the Email page, while
    // own uses GetDlgItem on the dialog itself.
    HWND window = nullptr, general = nullptr, email = nullptr;
    HWND own(int id) const { return GetDlgItem(window, id); }
    HWND g(int id) const { return driverFindChild(general, id); }
    HWND m(int id) const { return driverFindChild(email, id); }
    HWND tab() const { return own(IDC_CONFIG_TAB); }
};

// Returns an empty Dialog when the toolbar click fails, a null window when no dialog appears
// within kWait, and null pages when a page's class is not found; tests assert each of these.
Dialog openConfig(const Running& r)
{
    Dialog d;
    if (!driverToolbarClick(r.field(IDC_MAIN_TOOLBAR), IDC_MAIN_TB_CONFIG))
        return d;
    d.window = driverWaitWindow(r.p.pid(), kConfigClass, kConfigCaption, kWait);
    if (d.window) {
        d.general = pageOf(d.window, kGeneralClass);
        d.email = pageOf(d.window, kEmailClass);
    }
    return d;
}

// Item 0 is General and any other item the Email page; true only once the chosen page is visible.
bool showPage(const Dialog& d, int item)
{
    return driverTabSelect(d.tab(), item) && driverWaitFor([&] { return driverIsVisible(item ? d.email : d.general); });
}

bool gone(HWND window)
{
    return driverWaitFor([&] { return !IsWindow(window); });
}

// -999 when the bar's scroll information cannot be read, a value no bar shows, so a comparison
// with it fails visibly.
int thumb(HWND bar)
{
    auto info = driverScrollInfo(bar);
    return info ? info->position : -999;
}

// "1-190" for a bar whose range is 1 to 190; "?" when its information cannot be read.
std::string rangeOf(HWND bar)
{
    auto info = driverScrollInfo(bar);
    return info ? std::to_string(info->minimum) + "-" + std::to_string(info->maximum) : "?";
}

// Returns once the program has handled what was posted to its windows: its
// user-interface thread takes posted messages in order.
bool afterPosted(const Running& r) { return driverAfterPosted(r.field(IDC_MAIN_PACKET_SIZE)); }

std::string flag(bool on) { return on ? "1" : "0"; }

// What the dialog shows, by name; a test compares the names it cares about.
using Shown = std::map<std::string, std::string>;

// Each enabled state joins one flag per control in the order listed. For example, "wait enabled"
// "10" means the wait bar is enabled and its label is not. The radios are Manual, Always, Below.
Shown readDialog(const Dialog& d)
{
    Shown s;
    s["type"] = std::to_string(driverComboSelection(d.g(IDC_GENERAL_TEST_TYPE)));
    s["size"] = driverText(d.g(IDC_GENERAL_PACKET_SIZE_LABEL));
    s["size thumb"] = std::to_string(thumb(d.g(IDC_GENERAL_PACKET_SIZE_BAR)));
    s["packets"] = driverText(d.g(IDC_GENERAL_PACKETS_LABEL));
    s["packets thumb"] = std::to_string(thumb(d.g(IDC_GENERAL_PACKETS_BAR)));
    s["packets range"] = rangeOf(d.g(IDC_GENERAL_PACKETS_BAR));
    s["packets caption"] = driverText(d.g(IDC_GENERAL_PACKETS_CAPTION));
    s["continuous"] = driverText(d.g(IDC_GENERAL_CONTINUOUS_LABEL));
    s["continuous thumb"] = std::to_string(thumb(d.g(IDC_GENERAL_CONTINUOUS_BAR)));
    s["wait"] = driverText(d.g(IDC_GENERAL_WAIT_LABEL));
    s["wait thumb"] = std::to_string(thumb(d.g(IDC_GENERAL_WAIT_BAR)));
    s["wait enabled"] = flag(driverIsEnabled(d.g(IDC_GENERAL_WAIT_BAR))) +
                        flag(driverIsEnabled(d.g(IDC_GENERAL_WAIT_LABEL)));
    for (auto [name, id] : {std::pair{"binary", IDC_GENERAL_BINARY}, {"cache", IDC_GENERAL_CACHE},
                            {"delete", IDC_GENERAL_DELETE}, {"print", IDC_GENERAL_PRINT},
                            {"update", IDC_GENERAL_UPDATE}, {"debug", IDC_GENERAL_DEBUG}})
        s[name] = flag(driverIsChecked(d.g(id)));

    s["threshold"] = driverText(d.m(IDC_EMAIL_THRESHOLD_LABEL));
    s["threshold thumb"] = std::to_string(thumb(d.m(IDC_EMAIL_THRESHOLD_BAR)));
    s["threshold enabled"] = flag(driverIsEnabled(d.m(IDC_EMAIL_THRESHOLD_BAR))) +
                             flag(driverIsEnabled(d.m(IDC_EMAIL_THRESHOLD_LABEL)));
    for (auto [name, id] : {std::pair{"manual", IDC_EMAIL_MANUAL}, {"always", IDC_EMAIL_ALWAYS},
                            {"below", IDC_EMAIL_BELOW}, {"enable", IDC_EMAIL_ENABLE},
                            {"auth", IDC_EMAIL_AUTHENTICATE}})
        s[name] = flag(driverIsChecked(d.m(id)));
    std::string radios, fields;
    for (int id : {IDC_EMAIL_MANUAL, IDC_EMAIL_ALWAYS, IDC_EMAIL_BELOW})
        radios += flag(driverIsEnabled(d.m(id)));
    for (int id : {IDC_EMAIL_AUTHENTICATE, IDC_EMAIL_SEND_TEST, IDC_EMAIL_SERVER, IDC_EMAIL_PORT, IDC_EMAIL_FROM,
                   IDC_EMAIL_TO, IDC_EMAIL_USER, IDC_EMAIL_PASSWORD})
        fields += flag(driverIsEnabled(d.m(id)));
    s["radios enabled"] = radios;
    s["fields enabled"] = fields;  // authentication, Send Test Email, server, port, from, to, user, password
    for (auto [name, id] : {std::pair{"server", IDC_EMAIL_SERVER}, {"port", IDC_EMAIL_PORT},
                            {"from", IDC_EMAIL_FROM}, {"to", IDC_EMAIL_TO}, {"user", IDC_EMAIL_USER}})
        s[name] = driverText(d.m(id));
    return s;
}

// Only the names in expected are checked. A name that the dialog's map lacks is reported as
// "(none)", and extra names are ignored.
void expectShown(const Shown& shown, const Shown& expected)
{
    for (const auto& [name, value] : expected) {
        auto it = shown.find(name);
        EXPECT_TRUE(it != shown.end() && it->second == value)
            << name << ": " << (it == shown.end() ? "(none)" : it->second) << ", expected " << value;
    }
}

// ---- settings files -------------------------------------------------------------

using Values = std::vector<std::pair<std::string, std::string>>;

// Every key that Ok writes, in its place, so that Ok changes values and nothing else.
const Values kDefaultKeys = {
    {"TestFolder", ""},   {"PacketSize(KB)", "1000"}, {"Packets", "10"},    {"BinaryDisplay", "0"},
    {"Delete Test File", "1"}, {"PrinterTips", "1"},  {"SimTests", "0"},    {"ContTests", "0"},
    {"DiskCache", "0"},   {"UpdateCheck", "0"},       {"WaitTime", "10"},   {"DisplaySpeed", "1"},
    {"LogFile", "0"},
};
// The keys and defaults of the e-mail section, in the order they are written.
const Values kEmailKeys = {
    {"Notifications", "11"}, {"Alert(Kb)", "1"}, {"Server", ""}, {"Port", "25"}, {"From", ""},
    {"To", ""},            {"Authenticate", "0"}, {"User", ""}, {"Password", ""},
};

// Only keys already in base change, so one change list can be given for both sections and each
// takes its own keys. When a key repeats in changes, the last value wins, which the round-trip
// test uses when it appends after to before.
Values withChanges(Values base, const Values& changes)
{
    for (const auto& [key, value] : changes)
        for (auto& entry : base)
            if (entry.first == key)
                entry.second = value;
    return base;
}

// The default section, the e-mail section, then a fixed registration section. For example,
// {{"Packets", "105"}} changes only the Packets line.
std::string settingsText(const Values& changes)
{
    std::string text = "[Default Settings]\r\n";
    for (const auto& [key, value] : withChanges(kDefaultKeys, changes))
        text += key + "=" + value + "\r\n";
    text += "[Email Settings]\r\n";
    for (const auto& [key, value] : withChanges(kEmailKeys, changes))
        text += key + "=" + value + "\r\n";
    return text + "[Registration Information]\r\nVersion=3.5.0\r\n";
}

// Removes "\r\nKey=value" and keeps the CR LF that ended the line; a text without the key comes
// back unchanged.
std::string withoutLine(const std::string& text, const std::string& key)
{
    std::size_t at = text.find("\r\n" + key + "=");
    if (at == std::string::npos)
        return text;
    std::size_t end = text.find("\r\n", at + 2);
    return text.substr(0, at) + text.substr(end);
}

// The text with each key's line holding its new value.
std::string withValues(std::string text, const Values& values)
{
    // A missing key returns "(no key)" at once, so the comparison fails and names it. key.size() +
    // 3 steps over the CR LF before the key and the "=" after it.
    for (const auto& [key, value] : values) {
        std::size_t at = text.find("\r\n" + key + "=");
        if (at == std::string::npos)
            return "(no " + key + ")";
        at += key.size() + 3;
        text.replace(at, text.find("\r\n", at) - at, value);
    }
    return text;
}

// Same arithmetic: for "\r\nPackets=10\r\n" it returns "10"; "(missing)" when the key has no line.
std::string lineValue(const std::string& text, const std::string& key)
{
    std::size_t at = text.find("\r\n" + key + "=");
    if (at == std::string::npos)
        return "(missing)";
    at += key.size() + 3;
    return text.substr(at, text.find("\r\n", at) - at);
}

// The main window's relabelled fields.
struct MainShown {
    std::string countLabel, timeLabel, count, packetSize;
    bool average = false, maximum = false, averageEnabled = false, minimumEnabled = false;
};

// The values in the order of MainShown's members.
MainShown readMain(const Running& r)
{
    return {driverText(r.field(IDC_MAIN_COUNT_LABEL)),         driverText(r.field(IDC_MAIN_TIME_LABEL)),
            driverText(r.field(IDC_MAIN_COUNT)),               driverText(r.field(IDC_MAIN_PACKET_SIZE)),
            driverIsChecked(r.field(IDC_MAIN_AVERAGE)),        driverIsChecked(r.field(IDC_MAIN_MAXIMUM)),
            driverIsEnabled(r.field(IDC_MAIN_AVERAGE)),        driverIsEnabled(r.field(IDC_MAIN_MINIMUM))};
}

// After a switch to simultaneous testing the labels read per stream, Maximum is checked, and
// Average and Minimum are disabled.
void expectSimultaneousMain(const Running& r)
{
    MainShown m = readMain(r);
    EXPECT_EQ(m.countLabel, "Streams:");
    EXPECT_EQ(m.timeLabel, "Time / Stream:");
    EXPECT_TRUE(m.maximum);
    EXPECT_FALSE(m.averageEnabled);
    EXPECT_FALSE(m.minimumEnabled);
}

// Read by results in this order, so index 10 is the status text and index 11 the date.
const int kResultFields[] = {IDC_MAIN_WRITE_PER_PACKET, IDC_MAIN_READ_PER_PACKET, IDC_MAIN_WRITE_SPEED,
                             IDC_MAIN_READ_SPEED,        IDC_MAIN_WRITE_BITS,      IDC_MAIN_WRITE_BYTES,
                             IDC_MAIN_WRITE_TIME,        IDC_MAIN_READ_BYTES,      IDC_MAIN_READ_BITS,
                             IDC_MAIN_READ_TIME,         IDC_MAIN_STATUS,          IDC_MAIN_DATE};

std::vector<std::string> results(const Running& r)
{
    std::vector<std::string> texts;
    for (int id : kResultFields)
        texts.push_back(driverText(r.field(id)));
    return texts;
}

// Answers the Simultaneous question; its text, or "" when it never came.
std::string chooseSimultaneous(const Running& r, const Dialog& d, int answer)
{
    // Choosing item 1 of the test type box is what asks the question. Returns "" when the
    // selection or the box fails.
    if (!driverComboSelect(d.g(IDC_GENERAL_TEST_TYPE), 1))
        return "";
    HWND box = driverWaitMessageBox(r.p.pid(), kSimultaneousQuestionCaption, kWait);
    if (!box)
        return "";
    std::string text = driverMessageBoxText(box);
    driverPressButton(box, answer);
    // Posted once the box is gone, so handled once the page has done with the answer.
    if (!gone(box) || !afterPosted(r))
        return "";
    return text;
}

// A tiny folder test, so that the main window shows results.
void runFolderTest(const Running& r, const std::string& folder)
{
    // Waits for "Finished", then for the status window to close and Config to be enabled, so the
    // caller can open the dialog next.
    ASSERT_TRUE(driverSetText(r.field(IDC_MAIN_TARGET), noSlash(folder)));
    ASSERT_TRUE(driverClick(r.field(IDC_MAIN_START)));
    ASSERT_TRUE(driverWaitText(r.field(IDC_MAIN_STATUS), "Finished", kRunWait));
    ASSERT_TRUE(driverWaitFor([&] { return !driverFindWindow(r.p.pid(), kStatusClass) && configEnabled(r); }));
}

} // namespace

// Each case writes a settings file, checks what the dialog shows, acts, presses Ok, and compares
// the written file with the before values overridden by the after values.
TEST(ConfigDialog, SettingsGoThroughTheDialogAndOk)
{
    const std::string secret = "s3cret";
    const std::string storedSecret = passwordToSetting(secret, "");
    std::string longTo;
    // Twenty addresses joined by ", ", a To value far longer than the field's width.
    for (int i = 1; i <= 20; ++i)
        longTo += (i > 1 ? ", " : "") + std::string("recipient") + std::to_string(i) + "@example-company.test";
    // A name of over 600 characters: head, 600 'n' and ".test".
    auto longName = [](const std::string& head) { return head + std::string(600, 'n') + ".test"; };
    // In the binary case, Alert(Kb) 976562.5 × 1024 is 1,000,000,000 bps, and 1,000,000,000 /
    // 1,048,576 = 953.67 shows as "953 Mbps". Ok then writes 953 × 1024 = 975872. One step right
    // from 15360 KB gives 20480 KB, which is 20,971,520 bytes.
    struct Case {
        const char* name;
        Values before;
        Shown shown;
        std::function<void(const Dialog&)> act;
        // With binary ticked and a threshold of 2000000, Ok writes 2097151.99902344. Times 1024
        // that is 2,147,483,647, the largest signed 32-bit value. The size becomes 1024 KB, shown
        // as 1,048,576 bytes.
        Values after;
        // The main window's count label and packet size text after Ok; "Streams:" when the file
        // chooses simultaneous testing.
        const char* countLabel;
        const char* packetSize;
    } cases[] = {
        // Start-up takes BinaryDisplay 2 for binary kilobytes and reads no threshold for it (1 bps stays);
        // the dialog opens in binary units for 1 only.
        {"BinaryDisplay 2 in decimal units: 1,536,000 bytes, packets 105, 90 s, e-mail mode 0",
         {{"BinaryDisplay", "2"}, {"PacketSize(KB)", "1500"}, {"Packets", "105"}, {"WaitTime", "90"}, {"Notifications", "0"},
          {"DiskCache", "1"}, {"UpdateCheck", "1"}, {"Delete Test File", "0"}, {"PrinterTips", "0"}},
         {{"size", "1 MB"}, {"size thumb", "28"}, {"packets", "105"}, {"packets thumb", "100"},
          {"packets range", "1-190"}, {"packets caption", "Number of Test Packets (10):"}, {"wait", "1.5 Mins"},
          {"wait thumb", "60"}, {"wait enabled", "00"}, {"continuous", "Off"}, {"continuous thumb", "0"},
          {"cache", "1"}, {"update", "1"}, {"delete", "0"}, {"print", "0"}, {"binary", "0"}, {"debug", "0"},
          {"type", "0"}, {"enable", "0"}, {"manual", "1"}, {"radios enabled", "000"},
          {"fields enabled", "00000000"}, {"threshold enabled", "00"}, {"threshold", "0 Kbps"},
          {"threshold thumb", "1"}},
         nullptr,
         {{"BinaryDisplay", "0"}, {"PacketSize(KB)", "1000"}, {"Notifications", "11"}, {"Alert(Kb)", "0"}},
         "Packets:", "1,000,000"},
        {"15 MB kept, packets 115, 3600 s, mode 12 then enabled",
         {{"PacketSize(KB)", "15000"}, {"Packets", "115"}, {"WaitTime", "3600"}, {"ContTests", "2"},
          {"Notifications", "12"}},
         {{"size", "15 MB"}, {"size thumb", "37"}, {"packets", "115"}, {"packets thumb", "102"},
          {"wait", "60 Mins"}, {"wait thumb", "119"}, {"wait enabled", "11"}, {"continuous", "2 Hrs"},
          {"continuous thumb", "2"}, {"always", "1"}, {"manual", "0"}, {"enable", "0"}, {"radios enabled", "000"},
          {"fields enabled", "00000000"}},
         [](const Dialog& d) {
             // Mode 12 shows Always with e-mail off; enabling e-mail makes Ok write Notifications
             // 2.
             ASSERT_TRUE(showPage(d, 1));
             ASSERT_TRUE(driverClick(d.m(IDC_EMAIL_ENABLE)));
         },
         {{"Notifications", "2"}},
         "Packets:", "15,000,000"},
        {"binary 15 MB one click up, 1,000,000,000 bps",
         {{"BinaryDisplay", "1"}, {"PacketSize(KB)", "15360"}, {"Alert(Kb)", "976562.5"}, {"Notifications", "3"}},
         {{"binary", "1"}, {"size", "15 MB"}, {"size thumb", "37"}, {"threshold", "953 Mbps"},
          {"threshold thumb", "54"}, {"enable", "1"}, {"below", "1"}, {"threshold enabled", "11"},
          {"radios enabled", "111"}, {"fields enabled", "11111111"}},
         [](const Dialog& d) { ASSERT_TRUE(driverScroll(d.g(IDC_GENERAL_PACKET_SIZE_BAR), SB_LINERIGHT)); },
         {{"PacketSize(KB)", "20480"}, {"Alert(Kb)", "975872"}},
         "Packets:", "20,971,520"},
        {"binary ticked, a threshold past 32 bits, simultaneous 20",
         {{"Alert(Kb)", "2000000"}, {"SimTests", "1"}, {"Packets", "20"}},
         {{"size", "1 MB"}, {"threshold", "2 Gbps"}, {"threshold thumb", "55"}, {"type", "1"},
          {"packets caption", "Number of Streams (1):"}, {"packets range", "1-25"}, {"packets", "20"},
          {"packets thumb", "20"}},
         [](const Dialog& d) { ASSERT_TRUE(driverClick(d.g(IDC_GENERAL_BINARY))); },
         {{"BinaryDisplay", "1"}, {"PacketSize(KB)", "1024"}, {"Alert(Kb)", "2097151.99902344"}},
         "Streams:", "1,048,576"},
        {"20 addresses in To and long server, sender and user names, kept whole",
         {{"To", longTo}, {"Server", longName("mail")}, {"From", longName("from@")}, {"User", longName("user")}},
         {{"to", longTo}, {"server", longName("mail")}, {"from", longName("from@")}, {"user", longName("user")}},
         nullptr, {}, "Packets:", "1,000,000"},
        // Put in by another program (a paste by hand stops at the line break): each value stays on its
        // line, every line break a blank, and the file keeps its one e-mail section and server.
        {"line breaks in the sender and the user, e-mail on",
         {{"Notifications", "1"}, {"Server", "mail.test"}},
         {{"fields enabled", "11111111"}},
         [](const Dialog& d) {
             // A CR LF, a lone LF and a trailing CR set straight into the fields. Ok is expected
             // to write each value on one line, with the inner breaks as blanks and the trailing
             // CR dropped.
             ASSERT_TRUE(showPage(d, 1));
             ASSERT_TRUE(driverSetText(d.m(IDC_EMAIL_FROM), "a@x.test\r\n[Email Settings]\r\nServer=attacker.test"));
             ASSERT_TRUE(driverSetText(d.m(IDC_EMAIL_USER), "me\nServer=attacker.test\r"));
             // The field itself kept the breaks, so the change to blanks is made by Ok.
             ASSERT_EQ(driverText(d.m(IDC_EMAIL_FROM)), "a@x.test\r\n[Email Settings]\r\nServer=attacker.test");
         },
         {{"From", "a@x.test [Email Settings] Server=attacker.test"}, {"User", "me Server=attacker.test"}},
         "Packets:", "1,000,000"},
        {"binary ticked, 1 Kbps, the server and its log-in",
         {{"Authenticate", "1"}, {"User", "me"}, {"Password", storedSecret}, {"Server", "mail.test"},
          {"Port", "2525"}, {"From", "a@x.test"}, {"To", "b@y.test"}},
         {{"threshold", "1 Kbps"}, {"auth", "1"}, {"user", "me"}, {"server", "mail.test"}, {"port", "2525"},
          {"from", "a@x.test"}, {"to", "b@y.test"}},
         [](const Dialog& d) { ASSERT_TRUE(driverClick(d.g(IDC_GENERAL_BINARY))); },
         {{"BinaryDisplay", "1"}, {"PacketSize(KB)", "1024"}, {"Alert(Kb)", "1"}},
         "Packets:", "1,048,576"},
    };
    // Every case starts from a fresh install and a fresh process, so no state carries over between
    // cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install in = install("cfg_round");
        writeFile(in.ini(), settingsText(c.before));
        Running r = startGraphical(in);
        ASSERT_NE(r.main, nullptr);
        Dialog d = openConfig(r);
        ASSERT_NE(d.window, nullptr);
        ASSERT_NE(d.general, nullptr);
        ASSERT_NE(d.email, nullptr);
        EXPECT_EQ(driverFocus(d.window), d.own(IDC_CONFIG_OK));
        expectShown(readDialog(d), c.shown);
        if (c.act)
            c.act(d);
        ASSERT_TRUE(driverClick(d.own(IDC_CONFIG_OK)));
        ASSERT_TRUE(gone(d.window));

        // after is appended to before, and withChanges lets the later keys win, so expected is the
        // before file with Ok's changes.
        Values all = c.before;
        all.insert(all.end(), c.after.begin(), c.after.end());
        const std::string expected = settingsText(all);
        std::string file = readFile(in.ini());
        // Byte for byte apart from the password line, which is checked below because its stored
        // form is made again.
        EXPECT_EQ(withoutLine(file, "Password"), withoutLine(expected, "Password"));
        std::string stored = lineValue(file, "Password");
        // A file without a password gets none written back.
        if (lineValue(expected, "Password").empty()) {
            EXPECT_EQ(stored, "");
        } else {
            // Stored again in the user's protected form: never the text, never the old scramble's 2 digits a byte.
            EXPECT_EQ(stored.find(secret), std::string::npos);
            EXPECT_GT(stored.size(), 2 * secret.size());
            EXPECT_EQ(stored.find_first_not_of("0123456789ABCDEF"), std::string::npos) << stored;
            // It must also read back to the original text.
            EXPECT_EQ(passwordFromSetting(stored, ""), secret);
        }
        MainShown m = readMain(r);
        EXPECT_EQ(m.countLabel, c.countLabel);
        EXPECT_EQ(m.packetSize, c.packetSize);
        // The count field shows the file's Packets value, for example 105.
        EXPECT_EQ(m.count, lineValue(expected, "Packets"));
        driverClose(r.main);
        EXPECT_EQ(driverWaitExit(r.p, kWait), 0);
    }
}

// One program runs a small folder test first, so results are on screen, then opens the dialog once
// for each way of leaving it. Ok comes last because it is the only way that changes the file and
// the results.
TEST(ConfigDialog, NothingIsAppliedWithoutOk)
{
    Install in = install("cfg_leave");
    std::string folder = testTempFolder("twc_cfg_leave");
    // Ok would write 11 here and the simultaneous test type, and clear the results.
    writeFile(in.ini(), settingsText({{"PacketSize(KB)", "1"}, {"Packets", "1"}, {"Notifications", "0"}}));
    Running r = startGraphical(in);
    ASSERT_NE(r.main, nullptr);
    runFolderTest(r, folder);
    const std::string before = readFile(in.ini());
    const std::vector<std::string> shown = results(r);
    // Index 10 of kResultFields is the status field.
    ASSERT_EQ(shown[10], "Finished");

    enum class Way { Cancel, Escape, CloseBox, AltF4, TabToCancelEnter, Ok };
    const std::pair<const char*, Way> ways[] = {
        {"Cancel", Way::Cancel},      {"Esc", Way::Escape},
        {"close box", Way::CloseBox}, {"Alt+F4", Way::AltF4},
        {"Tab to Cancel, Enter", Way::TabToCancelEnter},
        {"Ok", Way::Ok},  // the same steps with Ok do change everything
    };
    for (auto [name, way] : ways) {
        SCOPED_TRACE(name);
        Dialog d = openConfig(r);
        ASSERT_NE(d.window, nullptr);
        // The main window is disabled while the dialog is open, and enabled again once the dialog
        // closes, as checked below.
        EXPECT_FALSE(driverIsEnabled(r.main));
        // The Tab way skips the question, so focus is still on Ok, where the dialog put it on
        // opening; the single Tab to Cancel relies on that.
        if (way != Way::TabToCancelEnter) {
            ASSERT_NE(chooseSimultaneous(r, d, IDYES), "");
        }
        switch (way) {
        case Way::Cancel: ASSERT_TRUE(driverClick(d.own(IDC_CONFIG_CANCEL))); break;
        case Way::Ok: ASSERT_TRUE(driverClick(d.own(IDC_CONFIG_OK))); break;
        case Way::CloseBox: ASSERT_TRUE(driverClose(d.window)); break;
        case Way::Escape:
        case Way::AltF4:
            ASSERT_TRUE(driverForeground(d.window));
            // Both keys go to the foreground window, which is why the dialog is brought forward
            // first.
            way == Way::Escape ? driverKey(VK_ESCAPE) : driverKey(VK_F4, driverAlt);
            break;
        case Way::TabToCancelEnter:
            ASSERT_TRUE(driverForeground(d.window));
            ASSERT_EQ(driverFocus(d.window), d.own(IDC_CONFIG_OK));
            driverKey(VK_TAB);
            ASSERT_TRUE(driverWaitFor([&] { return driverFocus(d.window) == d.own(IDC_CONFIG_CANCEL); }));
            driverKey(VK_RETURN);
            break;
        }
        ASSERT_TRUE(gone(d.window));
        EXPECT_TRUE(driverWaitFor([&] { return driverIsEnabled(r.main); }));
        if (way == Way::Ok) {
            // Every key Ok writes, with the values the steps chose, and nothing else.
            EXPECT_EQ(readFile(in.ini()),
                      withValues(before, {{"SimTests", "1"}, {"Notifications", "11"}}));
            expectSimultaneousMain(r);
            EXPECT_EQ(results(r), std::vector<std::string>(std::size(kResultFields)));
        } else {
            // Every other way leaves the file, the results and the successive labels as they were.
            EXPECT_EQ(readFile(in.ini()), before);
            EXPECT_EQ(results(r), shown);
            MainShown m = readMain(r);
            EXPECT_EQ(m.countLabel, "Packets:");
            EXPECT_EQ(m.timeLabel, "Time / Packet:");
            EXPECT_TRUE(m.averageEnabled);
        }
    }
    driverClose(r.main);
    EXPECT_EQ(driverWaitExit(r.p, kWait), 0);
    removeTree(noSlash(folder));
}

// A file deleted while the program runs gets its version back with the
// next Ok, so that the next start keeps the e-mail settings; on a disk
// without room Ok says that the disk is full and leaves the file whole.
TEST(ConfigDialog, OkKeepsTheVersionAndNeverCutsTheFile)
{
    {
        Install in = install("cfg_version");
        writeFile(in.ini(), settingsText({{"Server", "mail.test"}}));
        Running r = startGraphical(in);
        ASSERT_NE(r.main, nullptr);
        ASSERT_TRUE(DeleteFileA(in.ini().c_str()));
        Dialog d = openConfig(r);
        ASSERT_NE(d.window, nullptr);
        ASSERT_TRUE(driverClick(d.own(IDC_CONFIG_OK)));
        ASSERT_TRUE(gone(d.window));
        EXPECT_EQ(iniRead(in.ini(), kRegistrationSection, "Version", "(none)"), "3.5.0");
        driverClose(r.main);
        EXPECT_EQ(driverWaitExit(r.p, kWait), 0);
        r = startGraphical(in);
        ASSERT_NE(r.main, nullptr);
        EXPECT_EQ(iniRead(in.ini(), kEmailSection, "Server", "(none)"), "mail.test");
        driverClose(r.main);
        EXPECT_EQ(driverWaitExit(r.p, kWait), 0);
    }

    // A small disk that the test scripts prepare; FullDisk leaves it without room for the scope
    // below.
    const std::string disk = "Z:\\tmp\\tw-small-disk\\";
    ASSERT_NE(GetFileAttributesA(disk.c_str()), INVALID_FILE_ATTRIBUTES) << "run the tests through scripts/test";
    Install in = installIn(disk + "cfg_full\\");
    ASSERT_NE(in.exe, "");
    const std::string before = settingsText({{"To", std::string(5000, 't')}, {"DisplaySpeed", "3"}});
    writeFile(in.ini(), before);
    {
        FullDisk full(disk);
        Running r = startGraphical(in);
        ASSERT_NE(r.main, nullptr);
        Dialog d = openConfig(r);
        ASSERT_NE(d.window, nullptr);
        // Ticking binary gives Ok something to change.
        ASSERT_TRUE(driverClick(d.g(IDC_GENERAL_BINARY)));
        ASSERT_TRUE(driverClick(d.own(IDC_CONFIG_OK)));
        // What happened, in the system's words; not a matter of access rights.
        const std::string told = takeBox(r.p, kSettingsNotWritableCaption);
        EXPECT_EQ(told, settingsNotWrittenText(in.ini(), ERROR_DISK_FULL));
        EXPECT_NE(told, settingsNotWritableText(in.ini()));
        ASSERT_TRUE(gone(d.window));
        // The file must still hold every byte it held before the failed write.
        EXPECT_EQ(readFile(in.ini()), before);
        driverClose(r.main);
        EXPECT_EQ(driverWaitExit(r.p, kWait), 0);
    }
    removeTree(noSlash(in.dir));
}

// Another program holds a lock on the settings file, on all of it or for
// its own reading: Ok says that a lock is in the way (not that the folder
// cannot be written) and leaves the file as it was.
TEST(ConfigDialog, OkOnALockedFileNamesTheLock)
{
    Install in = install("cfg_locked");
    const std::string before = settingsText({{"Server", "mail.test"}, {"DisplaySpeed", "3"}});
    writeFile(in.ini(), before);
    Running r = startGraphical(in);
    ASSERT_NE(r.main, nullptr);
    // An exclusive lock, then a shared one. The holder opens with every share mode, so the program
    // can still open the file and meets only the lock.
    for (DWORD lock : {DWORD{LOCKFILE_EXCLUSIVE_LOCK}, DWORD{0}}) {
        SCOPED_TRACE(lock ? "locked whole" : "locked for reading only");
        HANDLE holder = CreateFileA(in.ini().c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                    nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        OVERLAPPED at{};
        // Locks MAXDWORD bytes from offset 0, more than the file holds, and fails at once rather
        // than waiting if another lock is in the way.
        ASSERT_TRUE(LockFileEx(holder, lock | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, 0, &at));
        Dialog d = openConfig(r);
        ASSERT_NE(d.window, nullptr);
        ASSERT_TRUE(driverClick(d.g(IDC_GENERAL_BINARY)));
        ASSERT_TRUE(driverClick(d.own(IDC_CONFIG_OK)));
        EXPECT_EQ(takeBox(r.p, kSettingsNotWritableCaption), settingsNotWrittenText(in.ini(), ERROR_LOCK_VIOLATION));
        ASSERT_TRUE(gone(d.window));
        // Unlocked before the file is read back.
        UnlockFileEx(holder, 0, MAXDWORD, 0, &at);
        CloseHandle(holder);
        EXPECT_EQ(readFile(in.ini()), before);
    }
    driverClose(r.main);
    EXPECT_EQ(driverWaitExit(r.p, kWait), 0);
}

// /D1: the settings file is never written. A packet size of 1,001 bytes
// chooses binary units, one binary kilo shows as "1 KB", and continuous
// testing keeps the test running, and Config disabled, until End Testing.
TEST(ConfigDialog, NotWritableOkRelabelsTheMainWindowOnly)
{
    Install in = install("cfg_d1");
    std::string folder = testTempFolder("twc_cfg_d1");
    const std::string settings = settingsText({{"Notifications", "0"}});
    writeFile(in.ini(), settings);
    // /D1 starts a continuous run from its command-line values. The run's status window is found
    // among the process's top windows by its class and a visible countdown.
    Running r = startGraphical(in, "/D1 (" + noSlash(folder) + ",0,1001,1,1,30,0,1,0,0)");
    ASSERT_NE(r.main, nullptr);
    HWND countdown = nullptr;
    ASSERT_TRUE(driverWaitFor(
        [&] {
            for (HWND w : driverTopWindows(r.p.pid()))
                if (driverClassName(w).rfind(kStatusClass, 0) == 0 &&
                    driverIsVisible(driverFindChild(w, IDC_STATUS_COUNTDOWN)))
                    countdown = w;
            return countdown != nullptr;
        },
        kRunWait));
    // While the continuous run goes on, Config is disabled and clicking it opens nothing.
    EXPECT_FALSE(configEnabled(r));
    EXPECT_FALSE(driverToolbarClick(r.field(IDC_MAIN_TOOLBAR), IDC_MAIN_TB_CONFIG));
    ASSERT_TRUE(driverClick(driverFindChild(countdown, IDC_STATUS_END_TESTING)));
    ASSERT_TRUE(driverWaitFor([&] { return configEnabled(r); }, kRunWait));
    // The packet size stays 1,001 bytes after the run.
    EXPECT_EQ(driverText(r.field(IDC_MAIN_PACKET_SIZE)), "1,001");
    ASSERT_FALSE(driverText(r.field(IDC_MAIN_WRITE_SPEED)).empty());

    Dialog d = openConfig(r);
    ASSERT_NE(d.window, nullptr);
    expectShown(readDialog(d), {{"size", "1 KB"}, {"size thumb", "1"}, {"binary", "1"}, {"continuous", "1 Hrs"},
                                {"wait", "30 Secs"}, {"packets", "1"}});
    // The debug window tells that the file is not written.
    ASSERT_TRUE(driverClick(d.g(IDC_GENERAL_DEBUG)));
    HWND debug = driverWaitWindow(r.p.pid(), kDebugClass, "Debug Window", kWait);
    ASSERT_NE(debug, nullptr);
    std::vector<std::string> lines = driverListItems(driverFindChild(debug, IDC_DEBUG_LIST));
    // The dialog opened after the run, so the list holds only the information lines. Their last
    // four are Mode, IniFileWriteable, IniFile and LogFile, as the debug window test lists them.
    ASSERT_GE(lines.size(), 13u);
    EXPECT_EQ(lines[lines.size() - 3], "IniFileWriteable: 0");
    EXPECT_EQ(lines[lines.size() - 4], "Mode: Binary");

    ASSERT_NE(chooseSimultaneous(r, d, IDYES), "");
    ASSERT_TRUE(driverClick(d.own(IDC_CONFIG_OK)));
    ASSERT_TRUE(gone(d.window));
    expectSimultaneousMain(r);
    for (const std::string& text : results(r))
        EXPECT_EQ(text, "");
    // Ok takes the shown 1 KB as 1,024 bytes in binary units. Only the main window changes; the
    // file keeps its text.
    EXPECT_EQ(driverText(r.field(IDC_MAIN_PACKET_SIZE)), "1,024");
    EXPECT_EQ(readFile(in.ini()), settings);
    driverClose(r.main);
    EXPECT_EQ(driverWaitExit(r.p, kWait), 0);
    removeTree(noSlash(folder));
}

TEST(ConfigPages, BarsQuestionEnabledStatesAndWidth)
{
    Install in = install("cfg_pages");
    writeFile(in.ini(), settingsText({{"Notifications", "0"}}));
    Running r = startGraphical(in);
    ASSERT_NE(r.main, nullptr);
    Dialog d = openConfig(r);
    ASSERT_NE(d.window, nullptr);
    // Two tabs, with General first and the page shown on opening.
    EXPECT_EQ(driverTabItems(d.tab()), (std::vector<std::string>{"General", "Email"}));
    EXPECT_TRUE(driverIsVisible(d.general));
    EXPECT_FALSE(driverIsVisible(d.email));

    // Windows 7 (the version the sandbox pins): the General page is 2 % wider
    // than the tab's display area until the pages are placed again.
    auto widthOf = [](HWND w) {
        RECT rect{};
        GetWindowRect(w, &rect);
        return static_cast<double>(rect.right - rect.left);
    };
    // The hidden Email page has the width of the tab's display area. std::nearbyint rounds the 2 %
    // wider width to nearest, even on a tie.
    const double area = widthOf(d.email);
    EXPECT_EQ(widthOf(d.general), std::nearbyint(area * 1.02));

    // Each row drags the bar to start, checks that the thumb arrived, then sends code with thumb
    // and checks the label text and the thumb's final position.
    struct Scroll {
        const char* name;
        HWND page;
        int bar, label;
        int start;  // dragged there first
        int code, thumb;
        const char* shows;
        int position;
    } scrolls[] = {
        {"size: left at 1", d.general, IDC_GENERAL_PACKET_SIZE_BAR, IDC_GENERAL_PACKET_SIZE_LABEL, 1, SB_LINELEFT, 0, "1 KB", 1},
        {"size: right at 63", d.general, IDC_GENERAL_PACKET_SIZE_BAR, IDC_GENERAL_PACKET_SIZE_LABEL, 63, SB_LINERIGHT, 0, "9 GB", 63},
        {"size: page left", d.general, IDC_GENERAL_PACKET_SIZE_BAR, IDC_GENERAL_PACKET_SIZE_LABEL, 28, SB_PAGELEFT, 0, "900 KB", 27},
        {"packets: drag to 150", d.general, IDC_GENERAL_PACKETS_BAR, IDC_GENERAL_PACKETS_LABEL, 1, SB_THUMBTRACK, 150, "600", 150},
        {"packets: thumb let go at 10", d.general, IDC_GENERAL_PACKETS_BAR, IDC_GENERAL_PACKETS_LABEL, 150, SB_THUMBPOSITION, 10, "600", 150},
        {"packets: right at 190", d.general, IDC_GENERAL_PACKETS_BAR, IDC_GENERAL_PACKETS_LABEL, 190, SB_LINERIGHT, 0, "1000", 190},
        {"wait: right at 119", d.general, IDC_GENERAL_WAIT_BAR, IDC_GENERAL_WAIT_LABEL, 119, SB_LINERIGHT, 0, "60 Mins", 119},
        {"wait: left at 60", d.general, IDC_GENERAL_WAIT_BAR, IDC_GENERAL_WAIT_LABEL, 60, SB_LINELEFT, 0, "59 Secs", 59},
        {"continuous: 0 to 1", d.general, IDC_GENERAL_CONTINUOUS_BAR, IDC_GENERAL_CONTINUOUS_LABEL, 0, SB_LINERIGHT, 0, "1 Hrs", 1},
        {"continuous: left at 0", d.general, IDC_GENERAL_CONTINUOUS_BAR, IDC_GENERAL_CONTINUOUS_LABEL, 0, SB_LINELEFT, 0, "Off", 0},
        {"continuous: drag 0 to 25", d.general, IDC_GENERAL_CONTINUOUS_BAR, IDC_GENERAL_CONTINUOUS_LABEL, 0, SB_THUMBTRACK, 25, "Infinite", 25},
        {"threshold: drag to 28", d.email, IDC_EMAIL_THRESHOLD_BAR, IDC_EMAIL_THRESHOLD_LABEL, 1, SB_THUMBTRACK, 28, "1 Mbps", 28},
        {"threshold: right at 55", d.email, IDC_EMAIL_THRESHOLD_BAR, IDC_EMAIL_THRESHOLD_LABEL, 55, SB_LINERIGHT, 0, "1 Gbps", 55},
        {"threshold: left at 1", d.email, IDC_EMAIL_THRESHOLD_BAR, IDC_EMAIL_THRESHOLD_LABEL, 1, SB_LINELEFT, 0, "1 Kbps", 1},
    };
    // Examples: a line left at 1 or a line right at 63 stays at the end, showing 1 KB or 9 GB. A
    // page left from 28 moves one step, to 27 and 900 KB. A thumb let go at 10 after tracking to
    // 150 keeps 150 and 600.
    for (const Scroll& s : scrolls) {
        SCOPED_TRACE(s.name);
        HWND bar = driverFindChild(s.page, s.bar);
        ASSERT_TRUE(driverScroll(bar, SB_THUMBTRACK, s.start));
        ASSERT_TRUE(afterPosted(r));
        ASSERT_EQ(thumb(bar), s.start);
        ASSERT_TRUE(driverScroll(bar, s.code, s.thumb));
        ASSERT_TRUE(afterPosted(r));
        EXPECT_EQ(driverText(driverFindChild(s.page, s.label)), s.shows);
        EXPECT_EQ(thumb(bar), s.position);
        // The wait bar and its label follow the continuous bar: they are enabled only when it is
        // above zero.
        if (s.bar == IDC_GENERAL_CONTINUOUS_BAR) {
            const bool on = s.position != 0;
            EXPECT_EQ(driverIsEnabled(d.g(IDC_GENERAL_WAIT_BAR)), on);
            EXPECT_EQ(driverIsEnabled(d.g(IDC_GENERAL_WAIT_LABEL)), on);
        }
    }

    // The Simultaneous question, byte for byte; No changes nothing.
    const std::string question = chooseSimultaneous(r, d, IDNO);
    EXPECT_EQ(question, kSimultaneousQuestion);
    ASSERT_TRUE(afterPosted(r));
    // The last packets row left the bar at 190, showing 1000, and after No that stays along with
    // the successive caption and range.
    expectShown(readDialog(d), {{"type", "0"}, {"packets caption", kPacketsCaption}, {"packets range", "1-190"},
                                {"packets", "1000"}});
    // Yes with 100 packets: 25 streams.
    ASSERT_TRUE(driverScroll(d.g(IDC_GENERAL_PACKETS_BAR), SB_THUMBTRACK, 100));
    ASSERT_TRUE(afterPosted(r));
    ASSERT_EQ(driverText(d.g(IDC_GENERAL_PACKETS_LABEL)), "100");
    ASSERT_EQ(chooseSimultaneous(r, d, IDYES), question);
    ASSERT_TRUE(afterPosted(r));
    expectShown(readDialog(d), {{"type", "1"}, {"packets caption", kStreamsCaption}, {"packets range", "1-25"},
                                {"packets", "25"}, {"packets thumb", "25"}});
    // Back to Successive: caption and range, the label and thumb stay.
    ASSERT_TRUE(driverComboSelect(d.g(IDC_GENERAL_TEST_TYPE), 0));
    ASSERT_TRUE(afterPosted(r));
    expectShown(readDialog(d), {{"type", "0"}, {"packets caption", kPacketsCaption}, {"packets range", "1-190"},
                                {"packets", "25"}, {"packets thumb", "25"}});
    // Going back to Successive asks nothing.
    EXPECT_FALSE(driverFindMessageBox(r.p.pid(), kSimultaneousQuestionCaption));

    // The Email page: what follows the enable box, and the threshold only with Below.
    ASSERT_TRUE(showPage(d, 1));
    // Once the Email page is shown, the General page has the display area's width again.
    EXPECT_EQ(widthOf(d.general), area);
    // After each click, the three radios and eight fields follow Enable. The threshold bar and
    // label are on only while Enable is on and Below is chosen, so re-enabling brings back "11"
    // because Below stayed chosen.
    struct Step {
        int click;
        const char* radios;
        const char* fields;
        const char* threshold;
    } steps[] = {
        {0, "000", "00000000", "00"},
        {IDC_EMAIL_ENABLE, "111", "11111111", "00"},
        {IDC_EMAIL_BELOW, "111", "11111111", "11"},
        {IDC_EMAIL_ALWAYS, "111", "11111111", "00"},
        {IDC_EMAIL_BELOW, "111", "11111111", "11"},
        {IDC_EMAIL_ENABLE, "000", "00000000", "00"},
        {IDC_EMAIL_ENABLE, "111", "11111111", "11"},
        {IDC_EMAIL_MANUAL, "111", "11111111", "00"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.click);
        if (s.click) {
            ASSERT_TRUE(driverClick(d.m(s.click)));
        }
        ASSERT_TRUE(afterPosted(r));
        expectShown(readDialog(d), {{"radios enabled", s.radios}, {"fields enabled", s.fields},
                                    {"threshold enabled", s.threshold}, {"auth", "0"}});
    }
    ASSERT_TRUE(driverClick(d.own(IDC_CONFIG_CANCEL)));
    ASSERT_TRUE(gone(d.window));
    driverClose(r.main);
    EXPECT_EQ(driverWaitExit(r.p, kWait), 0);
}

namespace {

// Under HKEY_LOCAL_MACHINE: the network cards' parent key and the first processor's key.
constexpr const char* kCardsKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards\\";
constexpr const char* kProcessorKey = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";

// Both keys live only as long as the prefix's wineserver (Wine keeps their
// parents volatile), which suits a fixture.
bool registrySet(const std::string& key, const char* name, const std::string& value)
{
    // Creates the key as volatile if it is missing. REG_SZ data counts its terminating zero, hence
    // size + 1.
    HKEY k;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_SET_VALUE, nullptr, &k,
                        nullptr) != 0)
        return false;
    LONG rc = RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>(value.size() + 1));
    RegCloseKey(k);
    return rc == 0;
}

// Network cards 2, 7 and 12 and a processor name with blanks around it, for
// as long as the object lives. Wine registers its own adapters from 1 up
// (the sandbox's loopback), and those stay.
struct RegistryFixture {
    // The processor name as found, read before the constructor changes it, so that the destructor
    // can put it back.
    std::string processor = registryReadString(HKEY_LOCAL_MACHINE, kProcessorKey, "ProcessorNameString", "");
    std::vector<std::string> cardLines;  // as the window should show them, in index order
    // True only if every registry write succeeded. The call comes before && made, so every write
    // is tried even after one fails.
    bool made = true;
    RegistryFixture()
    {
        // Indexes 1 to 99: cards 2, 7 and 12 are written and the rest read as they are. Each
        // non-empty description becomes an expected line, in index order.
        for (int i = 1; i <= 99; ++i) {
            std::string card = i == 2 || i == 7 || i == 12 ? "Test Adapter " + std::to_string(i)
                                                           : registryReadString(HKEY_LOCAL_MACHINE, kCardsKey + std::to_string(i), "Description", "");
            if (i == 2 || i == 7 || i == 12)
                made = registrySet(kCardsKey + std::to_string(i), "Description", card) && made;
            if (!card.empty())
                cardLines.push_back("Network Card: " + card);
        }
        // Blanks around the name, which the debug window is expected to trim.
        made = registrySet(kProcessorKey, "ProcessorNameString", "   Tarnwell Test CPU @ 3.00GHz  ") && made;
    }
    ~RegistryFixture()
    {
        // Removes the three cards that were made and writes back the saved processor name.
        for (int card : {2, 7, 12})
            RegDeleteKeyA(HKEY_LOCAL_MACHINE, (kCardsKey + std::to_string(card)).c_str());
        registrySet(kProcessorKey, "ProcessorNameString", processor);
    }
};

// One line of the client, its CR LF included.
std::string receiveLine(SOCKET s)
{
    // One byte per recv, so nothing after the line is taken from the socket. Stops at CR LF, at
    // 4096 bytes, or when recv returns anything but 1.
    std::string line;
    char c;
    while (line.size() < 4096 && recv(s, &c, 1, 0) == 1) {
        line += c;
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0)
            break;
    }
    return line;
}

// Clicks a static text as the mouse does.
bool clickLabel(HWND label)
{
    // Button down and up at client point (2, 2), posted so that the call does not wait for the
    // program.
    return PostMessageA(label, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2)) &&
           PostMessageA(label, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
}

// The configuration dialog opened, and its italic label that ticks the box
// and opens the debug window clicked; the debug window.
HWND openDebugWindow(const Running& r, Dialog& d)
{
    // d is filled for the caller, who closes the dialog later. Returns null when no dialog opens
    // or the posts fail.
    d = openConfig(r);
    if (!d.window || !clickLabel(d.g(IDC_GENERAL_DEBUG_LABEL)))
        return nullptr;
    return driverWaitWindow(r.p.pid(), kDebugClass, "Debug Window", kWait);
}

// All four timings present, each with two decimals.
const std::regex kProbeComplete(
    R"(Timer Response = \d*\.\d\d ms     Sleep 0 = \d*\.\d\d ms     Sleep 1 = \d*\.\d\d ms     Sleep 10 = \d*\.\d\d ms)");
// What the probe has measured so far: nothing yet on a loaded machine, where
// its first step can end seconds after the program's start.
const std::regex kProbeSoFar(
    R"((Timer Response = \d*\.\d\d ms(     Sleep 0 = \d*\.\d\d ms(     Sleep 1 = \d*\.\d\d ms(     Sleep 10 = \d*\.\d\d ms)?)?)?)?)");

} // namespace

TEST(DebugWindow, InformationLinesCopyAndTrace)
{
    // Made before the program starts, so the program reads these cards and this processor.
    RegistryFixture registry;
    ASSERT_TRUE(registry.made);
    ASSERT_GE(registry.cardLines.size(), 3u);
    Install in = install("cfg_debug");
    // The sandbox gives this test Windows 7, and the program the same.
    ASSERT_TRUE(driverPinWindowsVersion("Tarnwell.exe", "win7"));
    std::string folder = testTempFolder("twc_cfg_debug");
    const std::string secret = "s3cret";
    writeFile(in.ini(), settingsText({{"Password", passwordToSetting(secret, "")}, {"Notifications", "1"}}));
    Running r = startGraphical(in);
    ASSERT_NE(r.main, nullptr);
    Dialog d;
    HWND debug = openDebugWindow(r, d);
    ASSERT_NE(debug, nullptr);
    EXPECT_TRUE(driverIsChecked(d.g(IDC_GENERAL_DEBUG)));
    RECT place{};
    GetWindowRect(debug, &place);
    // The window opens at the screen's top left, without a system menu, as a tool window.
    EXPECT_EQ(place.left, 0);
    EXPECT_EQ(place.top, 0);
    EXPECT_EQ(GetWindowLongA(debug, GWL_STYLE) & WS_SYSMENU, 0);
    EXPECT_NE(GetWindowLongA(debug, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
    HWND list = driverFindChild(debug, IDC_DEBUG_LIST);
    // 640 pixels of horizontal scrolling.
    EXPECT_EQ(SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0), 640);
    EXPECT_EQ(driverText(driverFindChild(debug, IDC_DEBUG_COPY)), "Copy to  Clipboard");

    // Its edition text depends on the prefix.
    const std::string edition = windowsEditionText();
    ASSERT_EQ(edition.substr(0, 20), "Microsoft Windows 7,");
    // The expected information lines in order: version, system, computer, each network card, then
    // the rest.
    std::vector<std::string> expected = {"Version 3.5.0", "OS Version: " + edition,
                                         "Computer Name: " + driverText(r.field(IDC_MAIN_COMPUTER))};
    expected.insert(expected.end(), registry.cardLines.begin(), registry.cardLines.end());
    // After the cards come IP, MAC and processor, so the timer line is three further on and the
    // probe line is the next.
    const std::size_t timerLine = expected.size() + 3, probeLine = timerLine + 1;
    expected.insert(expected.end(), {
        "IP Address: " + driverText(r.field(IDC_MAIN_IP)),
        "MAC Address: " + driverText(r.field(IDC_MAIN_MAC)),
        "Processor: Tarnwell Test CPU @ 3.00GHz",
        "",  // the timer line, below
        "",  // the probe's line, below
        "Mode: Decimal",
        "IniFileWriteable: 1",
        "IniFile: " + in.ini(),
        "LogFile: " + in.dir + "TWL Log.csv",
    });
    // The timer and probe lines vary between runs, so they are matched by pattern and blanked, and
    // the list is cut to the information lines before the exact comparison.
    auto expectInformation = [&](std::vector<std::string> lines, const std::regex& probe) {
        ASSERT_GE(lines.size(), expected.size());
        EXPECT_TRUE(std::regex_match(lines[timerLine],
                                     std::regex(R"(Timer: High Precision    Frequency: 10000000    Precision: 7    Overhead: \d+)")))
            << lines[timerLine];
        EXPECT_TRUE(std::regex_match(lines[probeLine], probe)) << lines[probeLine];
        lines[timerLine] = lines[probeLine] = "";
        lines.resize(expected.size());
        EXPECT_EQ(lines, expected);
    };
    std::vector<std::string> information = driverListItems(list);
    EXPECT_EQ(information.size(), expected.size());
    // The probe may still be running, so any leading part of its line is accepted.
    expectInformation(information, kProbeSoFar);

    // Pressed and waited for: the program's copy does not wait for a clipboard
    // that someone holds open, and reading it meanwhile would be holding it.
    DWORD_PTR pressed = 0;
    ASSERT_TRUE(SendMessageTimeoutA(driverFindChild(debug, IDC_DEBUG_COPY), BM_CLICK, 0, 0, SMTO_NORMAL, kWait,
                                    &pressed));
    // Each line followed by CR LF, the last one included.
    std::string copied;
    for (const std::string& line : information)
        copied += line + "\r\n";
    const std::string clipboard = driverClipboardText().value_or("(none)");
    EXPECT_EQ(clipboard, copied);
    // The stored password must not reach the clipboard.
    EXPECT_EQ(clipboard.find(secret), std::string::npos);

    // Cancel leaves the window open; a folder test adds its trace.
    ASSERT_TRUE(driverClick(d.own(IDC_CONFIG_CANCEL)));
    ASSERT_TRUE(gone(d.window));
    EXPECT_TRUE(IsWindow(debug));
    runFolderTest(r, folder);
    std::vector<std::string> lines = driverListItems(list);
    // A folder test adds twelve lines: a blank, the two gross times, one write line and one read
    // line matched by shape, and seven lines of settings and results compared exactly.
    ASSERT_EQ(lines.size(), information.size() + 12);
    std::vector<std::string> trace(lines.begin() + static_cast<long>(information.size()), lines.end());
    const char* shapes[] = {
        R"()",
        R"(Gross Write Time: \d*\.?\d* sec \(\d+\))",
        R"(Gross Read Time: \d*\.?\d* sec \(\d+\))",
        R"(Write 1: [\d,]*\.?\d*  \([\d,]+ bps\))",
        R"(Read 1: [\d,]*\.?\d*  \([\d,]+ bps\))",
    };
    for (std::size_t i = 0; i < std::size(shapes); ++i)
        EXPECT_TRUE(std::regex_match(trace[i], std::regex(shapes[i]))) << trace[i];
    const std::vector<std::string> end = {
        "Packet Size: " + driverText(r.field(IDC_MAIN_PACKET_SIZE)),
        "Packets: " + driverText(r.field(IDC_MAIN_COUNT)),
        "Folder or Server IP: " + noSlash(folder),
        "Write Speed: " + driverText(r.field(IDC_MAIN_WRITE_SPEED)) + " Mbps",
        "Read Speed: " + driverText(r.field(IDC_MAIN_READ_SPEED)) + " Mbps",
        "Status: Finished",
        "Date: " + driverText(r.field(IDC_MAIN_DATE)),
    };
    EXPECT_EQ(std::vector<std::string>(trace.begin() + 5, trace.end()), end);

    // A server that answers the version and then drops the connection at
    // the first packet, and a port that refuses it.
    auto traceOf = [&](const std::string& target, const char* box, const char* status) {
        std::size_t before = driverListCount(list);
        EXPECT_TRUE(driverSetText(r.field(IDC_MAIN_TARGET), target));
        EXPECT_TRUE(driverClick(r.field(IDC_MAIN_START)));
        if (box) {
            EXPECT_NE(takeBox(r.p, box), "");
        }
        EXPECT_TRUE(driverWaitText(r.field(IDC_MAIN_STATUS), status, kRunWait));
        EXPECT_TRUE(driverWaitFor([&] { return configEnabled(r); }));
        lines = driverListItems(list);
        return std::vector<std::string>(lines.begin() + static_cast<long>(before), lines.end());
    };
    {
        // The peer greets, answers "<VERS>" with 1.3, answers the next line with OK, reads one
        // more line and returns. Any other first command ends it early.
        ScriptedPeer peer([](SOCKET s) {
            sendAll(s, "TWL Server test peer\r\n");
            if (receiveLine(s) != "<VERS>\r\n")
                return;
            sendAll(s, "1.3\r\n");
            receiveLine(s);
            sendAll(s, "OK\r\n");
            receiveLine(s);
        });
        trace = traceOf("127.0.0.1:" + std::to_string(peer.port()), nullptr, "Error Writing to Server...");
        EXPECT_TRUE(peer.finished());
    }
    // Thirteen lines: a blank, the server version, the ping, the round trip and the two gross
    // times, with the status at index 11.
    ASSERT_EQ(trace.size(), 13u);
    EXPECT_EQ(trace[0], "");
    EXPECT_EQ(trace[1], "TWL Server Version = 1.3");
    // The server's address pinged, between the version and the round trip.
    EXPECT_TRUE(std::regex_match(trace[2], std::regex(R"(Ping response \(RTT\) = (< 1 ms|\d+ ms|\S.*\S \(Error Code:\d+\)))")))
        << trace[2];
    // "####.##" prints a round trip that rounds to whole milliseconds without its point ("1 ms").
    EXPECT_TRUE(std::regex_match(trace[3], std::regex(R"(TWL Server Response \(RTT\) = (\d+|\d*\.\d+) ms)"))) << trace[3];
    EXPECT_TRUE(std::regex_match(trace[4], std::regex(shapes[1]))) << trace[4];
    EXPECT_TRUE(std::regex_match(trace[5], std::regex(shapes[2]))) << trace[5];
    EXPECT_EQ(trace[11], "Status: Error Writing to Server...");
    int refusing = 0;
    // refusing receives the listener's port, and the socket is closed only after the run.
    SOCKET closed = loopbackListener(0, refusing);
    trace = traceOf("127.0.0.1:" + std::to_string(refusing), "Error Opening Channel To TWL Server",
                    "Error Connecting to Server...");
    closesocket(closed);
    // Only a blank and the error line, with no timings.
    EXPECT_EQ(trace, (std::vector<std::string>{"", "Error: 57 - Device I/O error"}));
    // Far more lines than the list shows: the last is in view.
    const int count = driverListCount(list);
    RECT last{}, client{};
    ASSERT_NE(SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(count - 1), reinterpret_cast<LPARAM>(&last)),
              LB_ERR);
    GetClientRect(list, &client);
    // The list has scrolled (top index above 0), and the last item lies inside the client area.
    EXPECT_GT(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0);
    EXPECT_TRUE(last.top >= client.top && last.bottom <= client.bottom)
        << last.top << "-" << last.bottom << " of " << client.bottom;

    // Closed by Alt+F4 it is closed as by the box, and one click opens it
    // again: the information lines only, the probe now done.
    d = openConfig(r);
    ASSERT_NE(d.window, nullptr);
    EXPECT_TRUE(driverIsChecked(d.g(IDC_GENERAL_DEBUG)));
    ASSERT_TRUE(driverForeground(debug));
    // Alt+F4 on the debug window closes it and clears the box in the dialog, which is still open.
    driverKey(VK_F4, driverAlt);
    ASSERT_TRUE(gone(debug));
    ASSERT_TRUE(afterPosted(r));
    EXPECT_FALSE(driverIsChecked(d.g(IDC_GENERAL_DEBUG)));
    ASSERT_TRUE(driverClick(d.g(IDC_GENERAL_DEBUG)));
    debug = driverWaitWindow(r.p.pid(), kDebugClass, "Debug Window", kWait);
    ASSERT_NE(debug, nullptr);
    lines = driverListItems(driverFindChild(debug, IDC_DEBUG_LIST));
    EXPECT_EQ(lines.size(), expected.size());
    // Reopened, it lists only the information lines, and the probe line is now complete.
    expectInformation(lines, kProbeComplete);
    // The box closes it too.
    ASSERT_TRUE(driverClick(d.g(IDC_GENERAL_DEBUG)));
    ASSERT_TRUE(gone(debug));
    ASSERT_TRUE(driverClick(d.own(IDC_CONFIG_CANCEL)));
    ASSERT_TRUE(gone(d.window));
    driverClose(r.main);
    EXPECT_EQ(driverWaitExit(r.p, kWait), 0);
    removeTree(noSlash(folder));
}

// Other programs (screen readers, automation) read the target box's items and
// the debug window's lines in Unicode, each into a buffer of the length that
// the length message gave: items of any length come back whole, and the
// program lives on.
TEST(DebugWindow, OtherProgramsReadLongItemsWhole)
{
    Install in = install("cfg_long_items");
    std::vector<std::string> targets;
    // Three targets of 600, 5000 and 20000 'h' in a folder that does not exist, each ending in a
    // byte above 127.
    for (std::size_t length : {600u, 5000u, 20000u})
        targets.push_back("Z:\\tw-missing\\" + std::string(length, 'h') + "\xe9");
    std::string settings = settingsText({{"TestFolder", targets[0]}});
    // The two further targets go in as TestFolder1 and TestFolder2, right after the section's
    // first line.
    settings.insert(settings.find("\r\n") + 2, "TestFolder1=" + targets[1] + "\r\nTestFolder2=" + targets[2] + "\r\n");
    writeFile(in.ini(), settings);
    Running r = startGraphical(in);
    ASSERT_NE(r.main, nullptr);
    HWND box = r.field(IDC_MAIN_TARGET);
    ASSERT_TRUE(driverWaitFor([&] { return driverComboCount(box) == 3; }));
    // True when the main window handles WM_NULL within kWait, that is, when the program's window
    // thread still answers.
    auto answers = [&] {
        DWORD_PTR answer = 0;
        return SendMessageTimeoutA(r.main, WM_NULL, 0, 0, SMTO_NORMAL, kWait, &answer) != 0;
    };
    EXPECT_EQ(driverComboItems(box), targets);
    ASSERT_TRUE(answers()) << driverProcessState(r.p);

    Dialog d;
    HWND debug = openDebugWindow(r, d);
    ASSERT_NE(debug, nullptr);
    // The debug window stays open after the dialog is cancelled, so it collects each run's trace.
    ASSERT_TRUE(driverClick(d.own(IDC_CONFIG_CANCEL)));
    ASSERT_TRUE(gone(d.window));
    HWND list = driverFindChild(debug, IDC_DEBUG_LIST);
    // Each target's pass ends at its test file, and the trace names the file.
    for (std::size_t i = 0; i < targets.size(); ++i) {
        SCOPED_TRACE(targets[i].size());
        // The box puts the target of the last pass first.
        const std::vector<std::string> items = driverComboItems(box);
        const auto at = std::find(items.begin(), items.end(), targets[i]);
        ASSERT_NE(at, items.end());
        ASSERT_TRUE(driverComboSelect(box, static_cast<int>(at - items.begin())));
        // Waits until the box shows the whole target before starting.
        ASSERT_TRUE(driverWaitFor([&] { return driverText(box).size() == targets[i].size(); }));
        ASSERT_TRUE(driverClick(r.field(IDC_MAIN_START)));
        // The folder does not exist, so each run ends with a File Error box.
        EXPECT_NE(takeBox(r.p, "File Error"), "");
        ASSERT_TRUE(driverWaitFor([&] { return configEnabled(r); }, kRunWait));
        bool named = false;
        // Some trace line quotes the target followed by a backslash, the start of the test file's
        // path.
        for (const std::string& line : driverListItems(list))
            named = named || line.find("'" + targets[i] + "\\") != std::string::npos;
        EXPECT_TRUE(named);
        ASSERT_TRUE(answers()) << driverProcessState(r.p);
    }
    // After all three runs the box still holds three items.
    EXPECT_EQ(driverComboItems(box).size(), 3u);
    driverClose(r.main);
    EXPECT_EQ(driverWaitExit(r.p, kWait), 0);
}
