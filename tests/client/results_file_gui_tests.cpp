// The real Tarnwell.exe's Save and Open through the toolbar and the system's
// file dialogs: the file that Save writes, the fields that Open fills, the
// files that Open refuses, the default extension, the file errors' boxes and
// where LastFile is written.
#include "installed_program.h"

#include "MainWindow.h"

#include "inifile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>

namespace {

constexpr DWORD kRunWait = 120000;
constexpr int kFileTypes = 0x470, kLookIn = 0x471;  // the dialogs' "Files of type" and "Look in" boxes
constexpr int kUnitKBps = 5;

struct Running {
    DriverProcess p;
    HWND form = nullptr;
    HWND field(int id) const { return driverFindChild(form, id); }
    std::string text(int id) const { return driverText(field(id)); }
    bool tool(int id) const { return driverToolbarClick(field(IDC_MAIN_TOOLBAR), id); }
    bool toolEnabled(int id) const { return driverToolbarEnabled(field(IDC_MAIN_TOOLBAR), id); }
};

Running startProgram(const Install& in, const std::string& args = "")
{
    Running r{start(in, args), nullptr};
    r.form = driverWaitWindow(r.p.pid(), kMainClass, "Tarnwell", kWait);
    return r;
}

bool hasChild(HWND dialog, int id) { return driverFindChild(dialog, id) != nullptr; }

// The file dialog so captioned, not a message box of the same caption.
HWND waitFileDialog(const Running& r, const std::string& caption)
{
    HWND found = nullptr;
    driverWaitFor([&] {
        found = driverFindMessageBox(r.p.pid(), caption);
        return found && driverFileDialogNameBox(found);
    }, kWait);
    return found;
}

// The text of the message box so captioned, after OK is pressed on it; "" when none came.
std::string takeMessage(const Running& r, const std::string& caption)
{
    // Among the windows so captioned, which may include a file dialog on its way out.
    HWND box = nullptr;
    driverWaitFor([&] {
        for (HWND w : driverTopWindows(r.p.pid()))
            if (driverText(w) == caption && driverIsVisible(w) && hasChild(w, 0xFFFF) && !hasChild(w, IDNO) &&
                !driverFileDialogNameBox(w))
                box = w;
        return box != nullptr;
    }, kWait);
    if (!box)
        return "";
    std::string text = driverMessageBoxText(box);
    driverPressButton(box, IDOK);
    driverWaitFor([&] { return !IsWindow(box); });
    return text;
}

// The question the save dialog asks before it replaces a file; null when none came.
HWND waitReplaceQuestion(const Running& r, HWND saving)
{
    HWND question = nullptr;
    driverWaitFor([&] {
        for (HWND w : driverTopWindows(r.p.pid()))
            if (w != saving && driverText(w) == "Save File" && hasChild(w, IDNO))
                question = w;
        return question != nullptr;
    }, kWait);
    return question;
}

// What a file dialog offers when it opens: the name in its name box and the
// folder (its last part) it looks in.
struct Offered {
    std::string name, folder;
};

// A toolbar command through its dialog: the name chosen, then the box that
// follows; offered, when given, receives what the dialog offered.
std::string fileCommand(const Running& r, int tool, const std::string& caption, const std::string& path,
                        const std::string& boxCaption, Offered* offered = nullptr)
{
    if (!r.tool(tool))
        return "(button not pressed)";
    HWND dialog = waitFileDialog(r, caption);
    if (offered && dialog)
        *offered = {driverText(driverFileDialogNameBox(dialog)), driverText(driverFindChild(dialog, kLookIn))};
    const bool replacing = tool == IDC_MAIN_TB_SAVE && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!dialog || !driverFileDialogChoose(dialog, path))
        return "(no dialog)";
    if (replacing && !driverPressButton(waitReplaceQuestion(r, dialog), IDYES))
        return "(not asked before replacing)";
    return boxCaption.empty() ? "" : takeMessage(r, boxCaption);
}

// Open of a file whose lines set the field to that text. The window fills its
// fields in one go once it has cleared them, so the field's text shows that
// the others are there too.
bool openFile(const Running& r, const std::string& path, int id, const std::string& text,
              Offered* offered = nullptr)
{
    return fileCommand(r, IDC_MAIN_TB_OPEN, "Open File", path, "", offered) == "" &&
           driverWaitText(r.field(id), text);
}

const int kShownIds[] = {IDC_MAIN_COMPUTER,       IDC_MAIN_IP,          IDC_MAIN_MAC,
                         IDC_MAIN_PACKET_SIZE,    IDC_MAIN_COUNT_LABEL, IDC_MAIN_COUNT,
                         IDC_MAIN_TARGET,         IDC_MAIN_TIME_LABEL,  IDC_MAIN_WRITE_PER_PACKET,
                         IDC_MAIN_READ_PER_PACKET, IDC_MAIN_WRITE_TIME, IDC_MAIN_READ_TIME,
                         IDC_MAIN_WRITE_BYTES,    IDC_MAIN_READ_BYTES,  IDC_MAIN_WRITE_BITS,
                         IDC_MAIN_READ_BITS,      IDC_MAIN_WRITE_SPEED, IDC_MAIN_READ_SPEED,
                         IDC_MAIN_STATUS,         IDC_MAIN_DATE};

std::map<int, std::string> shownTexts(const Running& r)
{
    std::map<int, std::string> t;
    for (int id : kShownIds)
        t[id] = r.text(id);
    return t;
}

std::string checkedKind(const Running& r)
{
    for (int id : {IDC_MAIN_AVERAGE, IDC_MAIN_MAXIMUM, IDC_MAIN_MINIMUM})
        if (driverIsChecked(r.field(id)))
            return r.text(id);
    return "";
}

std::string quoted(std::initializer_list<std::string> fields)
{
    std::string line;
    for (const std::string& f : fields)
        line += (line.empty() ? "\"" : ",\"") + f + "\"";
    return line + "\r\n";
}

// The file Save must write for what the window shows.
std::string expectedFile(const Running& r)
{
    std::map<int, std::string> t = shownTexts(r);
    const HWND units = r.field(IDC_MAIN_UNITS);
    const std::string unit = driverComboItems(units).at(static_cast<std::size_t>(driverComboSelection(units)));
    return quoted({"Computer Name:", t[IDC_MAIN_COMPUTER]}) + quoted({"IP Address:", t[IDC_MAIN_IP]}) +
           quoted({"MAC Address:", t[IDC_MAIN_MAC]}) + quoted({"Packet Size (Bytes):", t[IDC_MAIN_PACKET_SIZE]}) +
           quoted({t[IDC_MAIN_COUNT_LABEL], t[IDC_MAIN_COUNT]}) +
           quoted({"Folder or Server IP:", t[IDC_MAIN_TARGET]}) +
           quoted({"", "Writing (Upload)", "Reading (Download)"}) +
           quoted({t[IDC_MAIN_TIME_LABEL], t[IDC_MAIN_WRITE_PER_PACKET], t[IDC_MAIN_READ_PER_PACKET]}) +
           quoted({"Time to complete:", t[IDC_MAIN_WRITE_TIME], t[IDC_MAIN_READ_TIME]}) +
           quoted({"Bytes per second:", t[IDC_MAIN_WRITE_BYTES], t[IDC_MAIN_READ_BYTES]}) +
           quoted({"Bits per second:", t[IDC_MAIN_WRITE_BITS], t[IDC_MAIN_READ_BITS]}) +
           quoted({unit, t[IDC_MAIN_WRITE_SPEED], t[IDC_MAIN_READ_SPEED]}) +
           quoted({"Throughput:", checkedKind(r)}) + quoted({"Status:", t[IDC_MAIN_STATUS]}) +
           quoted({"Date:", t[IDC_MAIN_DATE]});
}

// A speed as the window shows it: 7 decimals, "," between thousands, at most 11 characters.
std::string speedText(double value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.7f", value);
    std::string s = buf, whole = s.substr(0, s.find('.')), grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i && (whole.size() - i) % 3 == 0)
            grouped += ',';
        grouped += whole[i];
    }
    return (grouped + s.substr(s.find('.'))).substr(0, 11);
}

std::string lastFile(const Install& in) { return iniRead(in.ini(), "Default Settings", "LastFile", "(none)"); }

const char* const kSimultaneousSettings =
    "[Default Settings]\r\nSimTests=1\r\nPackets=2\r\nBinaryDisplay=1\r\nPacketSize(KB)=1024\r\nLogFile=0\r\n"
    "DisplaySpeed=1\r\n[Registration Information]\r\nVersion=3.5.0\r\n";

// A finished two-stream simultaneous folder test in graphical mode.
Running finishedSimultaneousTest(const Install& in, const std::string& folder)
{
    writeFile(in.ini(), kSimultaneousSettings);
    Running r = startProgram(in);
    if (!r.form)
        return r;
    driverSetText(r.field(IDC_MAIN_TARGET), noSlash(folder));
    driverClick(r.field(IDC_MAIN_START));
    // The pass has ended when Start and Save are offered again.
    driverWaitFor([&] {
        return r.text(IDC_MAIN_STATUS) == "Finished" && r.toolEnabled(IDC_MAIN_TB_SAVE) &&
               driverIsEnabled(r.field(IDC_MAIN_START));
    }, kRunWait);
    return r;
}

} // namespace

TEST(ResultsFile, SaveWritesTheShownResultsAndOpenReadsThemBack)
{
    Install in = install("rf_save_open");
    const std::string folder = testTempFolder("twc_rf_target");
    Running r = finishedSimultaneousTest(in, folder);
    ASSERT_NE(r.form, nullptr);
    ASSERT_EQ(r.text(IDC_MAIN_STATUS), "Finished");
    ASSERT_EQ(r.text(IDC_MAIN_COUNT_LABEL), "Streams:");
    ASSERT_TRUE(r.toolEnabled(IDC_MAIN_TB_SAVE));

    // Save: the dialog's filter and place, then the file byte for byte.
    const std::string saved = in.dir + "two streams.csv";
    const std::string expected = expectedFile(r);
    ASSERT_TRUE(r.tool(IDC_MAIN_TB_SAVE));
    HWND dialog = waitFileDialog(r, "Save File");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(driverComboItems(driverFindChild(dialog, kFileTypes)),
              (std::vector<std::string>{"Comma Delimitted (*.CSV)", "All Files (*.*)"}));
    RECT dr, desk;
    GetWindowRect(dialog, &dr);
    GetWindowRect(GetDesktopWindow(), &desk);
    EXPECT_NEAR((dr.left + dr.right) / 2, (desk.left + desk.right) / 2, 2);
    EXPECT_NEAR((dr.top + dr.bottom) / 2, (desk.top + desk.bottom) / 2, 2);
    ASSERT_TRUE(driverFileDialogChoose(dialog, saved));
    EXPECT_EQ(takeMessage(r, "Save File"), "File Saved Successfully.");
    EXPECT_EQ(readFile(saved), expected);
    EXPECT_EQ(lastFile(in), saved);
    const std::map<int, std::string> atSave = shownTexts(r);

    // Open, after Clear Results and with KBps chosen.
    ASSERT_TRUE(driverClick(r.field(IDC_MAIN_CLEAR_RESULTS)));
    ASSERT_TRUE(driverWaitText(r.field(IDC_MAIN_DATE), ""));
    ASSERT_TRUE(driverComboSelect(r.field(IDC_MAIN_UNITS), kUnitKBps));
    ASSERT_TRUE(driverWaitFor([&] { return driverComboSelection(r.field(IDC_MAIN_UNITS)) == kUnitKBps; }));

    const std::string successive = in.dir + "successive.csv";
    writeFile(successive, "\"COMPUTER NAME:\",\"X\"\r\n\"Packet length (Bytes):\",\"1,000,000\"\r\n"
                          "\"Packets:\",\"7\"\r\n\"Time / Packet:\",\".25\",\".5\"\r\n"
                          "\"Bytes per second:\",\"4,000,000\",\"2,000,000\"\r\n"
                          "\"Bits per second:\",\"32,000,000\",\"16,000,000\"\r\n\"Status:\",\"Finished\"\r\n");
    // The successive file, grown by a line that Open passes over, to exactly `size` bytes.
    auto paddedTo = [&](std::size_t size) {
        const std::string path = in.dir + "padded" + std::to_string(size) + ".csv";
        std::string text = readFile(successive);
        const std::string head = "\"Padding:\",\"", tail = "\"\r\n";
        text += head + std::string(size - text.size() - head.size() - tail.size(), 'x') + tail;
        writeFile(path, text);
        return path;
    };
    const std::string atTheBound = paddedTo(kResultsFileMost), pastTheBound = paddedTo(kResultsFileMost + 1);
    // The same lines ended by CR alone, as an older spreadsheet exports them.
    const std::string crOnly = in.dir + "cr only.csv";
    {
        std::string text = readFile(successive);
        for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
            text.erase(at + 1, 1);
        writeFile(crOnly, text);
    }
    const std::string notOurs = in.dir + "other.csv";
    writeFile(notOurs, "\"Computer:\",\"X\"\r\n\"Packets:\",\"3\"\r\n");
    const std::string empty = in.dir + "empty.csv";
    writeFile(empty, "");
    // Far larger than any results file, with a results file's first line; sparse, so it costs no disk.
    const std::string hugeFolder = testTempFolder("twc_rf_huge");
    const std::string huge = hugeFolder + "huge.csv";
    writeFile(huge, "\"Computer Name:\",\"X\"\r\n");
    {
        HANDLE h = CreateFileA(huge.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        LARGE_INTEGER size;
        size.QuadPart = 600LL << 20;
        ASSERT_TRUE(SetFilePointerEx(h, size, nullptr, FILE_BEGIN) && SetEndOfFile(h));
        CloseHandle(h);
    }
    struct Case {
        const char* name;
        std::string path;
        std::string refusal;  // the box's text; empty when the file is opened
        const char* computer = "";
        const char* packetSize = "";
        const char* countLabel = "";
        const char* count = "";
        const char* timeLabel = "";
        const char* kind = "";
    } cases[] = {
        {"a successive file, first label in upper case, the packet length label", successive, "", "X", "1,000,000",
         "Packets:", "7", "Time / Packet:", "Maximum"},
        {"a successive file as long as a results file can be", atTheBound, "", "X", "1,000,000", "Packets:", "7",
         "Time / Packet:", "Maximum"},
        {"lines ended by CR alone", crOnly, "", "X", "1,000,000", "Packets:", "7", "Time / Packet:", "Maximum"},
        {"a byte longer", pastTheBound,
         "Error reading file (" + pastTheBound + ")... This file is not a Tarnwell file."},
        {"the saved simultaneous file", saved, "", "", "", "Streams:", "2", "Time / Stream:", "Maximum"},
        {"another first label", notOurs,
         "Error reading file (" + notOurs + ")... This file is not a Tarnwell file."},
        {"an empty file", empty, "Error reading file (" + empty + ")... This file is not a Tarnwell file."},
        {"a file of 600 MB", huge, "Error reading file (" + huge + ")... This file is not a Tarnwell file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::map<int, std::string> before = shownTexts(r);
        if (!c.refusal.empty()) {
            EXPECT_EQ(fileCommand(r, IDC_MAIN_TB_OPEN, "Open File", c.path, "File Error"), c.refusal);
            EXPECT_EQ(shownTexts(r), before);
            continue;
        }
        const std::string last = lastFile(in);
        Offered offered;
        ASSERT_TRUE(openFile(r, c.path, IDC_MAIN_COMPUTER,
                             c.path == saved ? atSave.at(IDC_MAIN_COMPUTER) : c.computer, &offered));
        // The last file saved or opened is offered, in its folder.
        const std::string folderOfLast = noSlash(last.substr(0, last.find_last_of('\\') + 1));
        EXPECT_EQ(offered.name, last.substr(last.find_last_of('\\') + 1));
        EXPECT_EQ(offered.folder, folderOfLast.substr(folderOfLast.find_last_of('\\') + 1));
        const std::map<int, std::string> t = shownTexts(r);
        if (c.path == saved) {
            for (int id : kShownIds) {
                if (id != IDC_MAIN_WRITE_SPEED && id != IDC_MAIN_READ_SPEED) {
                    EXPECT_EQ(t.at(id), atSave.at(id)) << id;
                }
            }
        } else {
            EXPECT_EQ(t.at(IDC_MAIN_COMPUTER), c.computer);
            EXPECT_EQ(t.at(IDC_MAIN_PACKET_SIZE), c.packetSize);
            EXPECT_EQ(t.at(IDC_MAIN_IP), "");
            EXPECT_EQ(t.at(IDC_MAIN_WRITE_TIME), "");
        }
        EXPECT_EQ(t.at(IDC_MAIN_COUNT_LABEL), c.countLabel);
        EXPECT_EQ(t.at(IDC_MAIN_COUNT), c.count);
        EXPECT_EQ(t.at(IDC_MAIN_TIME_LABEL), c.timeLabel);
        // The speeds in KBps, from the stored bytes per second whatever unit the file names.
        EXPECT_EQ(t.at(IDC_MAIN_WRITE_SPEED), speedText(number(t.at(IDC_MAIN_WRITE_BYTES)) / 1024));
        EXPECT_EQ(t.at(IDC_MAIN_READ_SPEED), speedText(number(t.at(IDC_MAIN_READ_BYTES)) / 1024));
        EXPECT_EQ(checkedKind(r), c.kind);
        for (int id : {IDC_MAIN_AVERAGE, IDC_MAIN_MAXIMUM, IDC_MAIN_MINIMUM})
            EXPECT_FALSE(driverIsEnabled(r.field(id))) << id;
        EXPECT_TRUE(r.toolEnabled(IDC_MAIN_TB_SAVE));
        EXPECT_TRUE(driverIsEnabled(r.field(IDC_MAIN_CLEAR_RESULTS)));
        EXPECT_EQ(lastFile(in), c.path);
    }

    // Two clicks before the dialog is up: one dialog, and once the window has
    // taken both clicks, still one.
    for (int tool : {IDC_MAIN_TB_OPEN, IDC_MAIN_TB_SAVE}) {
        const char* caption = tool == IDC_MAIN_TB_OPEN ? "Open File" : "Save File";
        SCOPED_TRACE(caption);
        ASSERT_TRUE(r.tool(tool) && r.tool(tool));
        HWND dialog = waitFileDialog(r, caption);
        ASSERT_NE(dialog, nullptr);
        WaitForInputIdle(r.p.handle(), kWait);
        int dialogs = 0;
        for (HWND w : driverTopWindows(r.p.pid()))
            dialogs += driverText(w) == caption && driverFileDialogNameBox(w) ? 1 : 0;
        EXPECT_EQ(dialogs, 1);
        for (HWND w : driverTopWindows(r.p.pid()))
            if (driverText(w) == caption && driverFileDialogNameBox(w))
                driverPressButton(w, IDCANCEL);
        ASSERT_TRUE(driverWaitFor([&] { return !driverFindMessageBox(r.p.pid(), caption); }));
    }

    driverClose(r.form);
    EXPECT_EQ(driverWaitExit(r.p, kWait), 0);
    removeTree(noSlash(folder));
    removeTree(noSlash(hugeFolder));
}

TEST(ResultsFile, SaveExtensionAndFileErrors)
{
    Install in = install("rf_errors");
    const std::string folder = testTempFolder("twc_rf_errors");
    Running r = finishedSimultaneousTest(in, folder);
    ASSERT_NE(r.form, nullptr);
    ASSERT_EQ(r.text(IDC_MAIN_STATUS), "Finished");

    // A name typed without an extension gets the CSV one, never a "*"; with
    // "All Files" chosen the dialog has only the default extension to go by.
    const std::string files = testTempFolder("twc_rf_names");
    ASSERT_TRUE(r.tool(IDC_MAIN_TB_SAVE));
    HWND dialog = waitFileDialog(r, "Save File");
    ASSERT_NE(dialog, nullptr);
    HWND types = driverFindChild(dialog, kFileTypes);
    ASSERT_TRUE(driverComboSelect(types, 1));
    ASSERT_TRUE(driverWaitFor([&] { return driverComboSelection(types) == 1; }));
    ASSERT_TRUE(driverFileDialogChoose(dialog, files + "plain"));
    EXPECT_EQ(takeMessage(r, "Save File"), "File Saved Successfully.");
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((files + "*").c_str(), &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    do {
        if (std::string(fd.cFileName) != "." && std::string(fd.cFileName) != "..")
            names.push_back(fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names[0] == "plain.csv" || names[0] == "plain.CSV") << names[0];
    EXPECT_EQ(readFile(files + names[0]), expectedFile(r));

    // Save over a file asks first: No goes back to the dialog and leaves the
    // file, Yes replaces it.
    const std::string existing = files + "TWL Log.csv";
    const std::string log = kHeaderRow + "\"a logged row\"\r\n";
    writeFile(existing, log);
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDNO ? "No" : "Yes");
        ASSERT_TRUE(r.tool(IDC_MAIN_TB_SAVE));
        HWND saving = waitFileDialog(r, "Save File");
        ASSERT_NE(saving, nullptr);
        ASSERT_TRUE(driverFileDialogChoose(saving, existing));
        HWND prompt = waitReplaceQuestion(r, saving);
        ASSERT_NE(prompt, nullptr) << "no question before the file was replaced";
        ASSERT_TRUE(driverPressButton(prompt, answer));
        if (answer == IDNO) {
            ASSERT_TRUE(driverWaitFor([&] { return !IsWindow(prompt); }));
            EXPECT_TRUE(IsWindow(saving) && driverFileDialogNameBox(saving));
            ASSERT_TRUE(driverPressButton(saving, IDCANCEL));
            ASSERT_TRUE(driverWaitFor([&] { return !IsWindow(saving); }));
            EXPECT_EQ(readFile(existing), log);
        } else {
            EXPECT_EQ(takeMessage(r, "Save File"), "File Saved Successfully.");
            EXPECT_EQ(readFile(existing), expectedFile(r));
        }
    }

    // A file held open by another program cannot be written or read.
    const std::string held = files + "held.csv";
    writeFile(held, "\"Computer Name:\",\"H\"\r\n");
    HANDLE lock = CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    const std::map<int, std::string> before = shownTexts(r);
    EXPECT_EQ(fileCommand(r, IDC_MAIN_TB_SAVE, "Save File", held, "File Error"),
              "Error creating file...(70) Permission denied");
    EXPECT_EQ(fileCommand(r, IDC_MAIN_TB_OPEN, "Open File", held, "File Error"),
              "Error reading file...(70) Permission denied");
    CloseHandle(lock);
    EXPECT_EQ(shownTexts(r), before);

    // A full disk: the file is created but its lines do not fit, which is no saved file.
    const std::string disk = "Z:\\tmp\\tw-small-disk\\";
    ASSERT_NE(GetFileAttributesA(disk.c_str()), INVALID_FILE_ATTRIBUTES) << "run the tests through scripts/test";
    const std::string filler = disk + "rf_filler.bin";
    HANDLE fill = CreateFileA(filler.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(fill, INVALID_HANDLE_VALUE);
    std::string block(4096, 'x');
    DWORD written = 0;
    while (WriteFile(fill, block.data(), static_cast<DWORD>(block.size()), &written, nullptr) && written > 0) {
    }
    while (WriteFile(fill, block.data(), 1, &written, nullptr) && written > 0) {
    }
    CloseHandle(fill);
    const std::string last = lastFile(in);
    EXPECT_EQ(fileCommand(r, IDC_MAIN_TB_SAVE, "Save File", disk + "full.csv", "File Error"),
              "Error writing file...(61) Disk full");
    EXPECT_EQ(lastFile(in), last);
    DeleteFileA(filler.c_str());
    DeleteFileA((disk + "full.csv").c_str());

    driverClose(r.form);
    EXPECT_EQ(driverWaitExit(r.p, kWait), 0);
    removeTree(noSlash(folder));
    removeTree(noSlash(files));
}

// In /D1 the settings file is not written: Save and Open work, LastFile stays as it was.
TEST(ResultsFile, UnattendedRunLeavesLastFileAlone)
{
    Install in = install("rf_d1");
    const std::string folder = testTempFolder("twc_rf_d1");
    const std::string settings = "[Default Settings]\r\nLastFile=" + in.dir + "earlier.csv\r\n"
                                 "[Registration Information]\r\nVersion=3.5.0\r\n";
    writeFile(in.ini(), settings);
    Running r = startProgram(in, "/D1 (" + noSlash(folder) + ",1,1048576,2,0,10,0,1,0,0)");
    ASSERT_NE(r.form, nullptr);
    ASSERT_TRUE(driverWaitFor([&] { return r.text(IDC_MAIN_STATUS) == "Finished" && r.toolEnabled(IDC_MAIN_TB_SAVE); },
                              kRunWait));
    const std::string saved = in.dir + "unattended.csv";
    const std::string expected = expectedFile(r);
    EXPECT_EQ(fileCommand(r, IDC_MAIN_TB_SAVE, "Save File", saved, "Save File"), "File Saved Successfully.");
    EXPECT_EQ(readFile(saved), expected);
    ASSERT_TRUE(driverClick(r.field(IDC_MAIN_CLEAR_RESULTS)));
    ASSERT_TRUE(driverWaitText(r.field(IDC_MAIN_DATE), ""));
    ASSERT_TRUE(openFile(r, saved, IDC_MAIN_STATUS, "Finished"));
    EXPECT_EQ(r.text(IDC_MAIN_COUNT), "2");
    EXPECT_EQ(r.text(IDC_MAIN_STATUS), "Finished");
    EXPECT_EQ(readFile(in.ini()), settings);
    driverClose(r.form);
    EXPECT_EQ(driverWaitExit(r.p, kWait), 0);
    removeTree(noSlash(folder));
}
