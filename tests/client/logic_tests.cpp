// The client's logic called directly: timer arithmetic, the settings file's
// rules on real files, the stored password and command-line parsing.
#include "App.h"
#include "CommandLine.h"
#include "CsvLog.h"
#include "Settings.h"
#include "Timer.h"
#include "test_files.h"

#include "fw_base.h"
#include "inifile.h"

#include <gtest/gtest.h>

#include <wincrypt.h>

// ---- start-up -------------------------------------------------------------------

TEST(StartUp, ApplicationInformationAndDefaults)
{
    appInfo.instance = GetModuleHandleA(nullptr);
    appInfoInit();
    appInitGlobals();
    EXPECT_EQ(versionText, "Version 3.5.0");
    EXPECT_STREQ(appInfo.productName, "Tarnwell");
    EXPECT_STREQ(appInfo.companyName, "Kestrova");
    EXPECT_STREQ(appInfo.programFileName, "client_logic_tests.exe");
    std::string folder = appInfo.programFolder;
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '\\');
    EXPECT_EQ(settingsFilePath, folder + "TWL_Settings.ini");
    EXPECT_EQ(passwordScrambleKey.size(), 5u);
    EXPECT_EQ(passwordScrambleKey.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(testSettings.Packets, 10);
    EXPECT_EQ(testSettings.PacketSize, 0);
    EXPECT_EQ(testSettings.DeleteTestFile, 1);
    EXPECT_EQ(testSettings.PrinterTips, 1);
    EXPECT_EQ(testSettings.WaitTime, 10);
    EXPECT_EQ(emailSettings.Port, 25);
    EXPECT_EQ(emailSettings.AlertThreshold, 1);
    EXPECT_EQ(emailSettings.EmailMode, 0);
    EXPECT_EQ(appProgramFileName("C:\\a\\b.exe"), "b.exe");
    EXPECT_EQ(appProgramFileName("C:b.exe"), "b.exe");
    EXPECT_EQ(appProgramFolder("C:\\a\\b.exe"), "C:\\a\\");
}

// ---- timer -------------------------------------------------------------------

TEST(Timer, PrecisionDigitsFollowTheFrequency)
{
    const std::pair<long long, int> cases[] = {
        {3579545, 7}, {14318180, 8}, {10000000, 7}, {1000000, 6}, {1000001, 7}, {10, 1}, {1, 0}, {0, 3}, {-5, 3},
    };
    for (auto [frequency, digits] : cases)
        EXPECT_EQ(timerDigitsFor(frequency), digits) << frequency;
}

TEST(Timer, TicksToSecondsRoundsHalvesToEven)
{
    struct Case {
        long long frequency;
        long long ticks;
        double seconds;
    } cases[] = {
        {3579545, 3579545, 1.0},
        {3579545, 0, 0.0},
        {3579545, 1, 3e-7},               // 0.000000279... at 7 decimals
        {3579545, 7159090 + 1789772, 2.4999999},
        {40000000, 1, 2e-8},              // 2.5e-8 at 8 decimals: the even neighbour
        {40000000, 3, 8e-8},              // 7.5e-8 goes up to the even 8
        {40000000, 5, 1.2e-7},            // 12.5e-8 goes down to 12
        {10000000, 123456789012LL, 12345.6789012},
    };
    for (const Case& c : cases) {
        timerSetupWith(1, c.frequency, 0);
        EXPECT_DOUBLE_EQ(timerTicksToSeconds(c.ticks), c.seconds) << c.frequency << " " << c.ticks;
    }
}

TEST(Timer, ConversionsWithTheCounter)
{
    timerSetupWith(1, 10000000, 3);
    EXPECT_EQ(highResolutionTimer, 1);
    EXPECT_EQ(timerPrecisionDigits, 7);
    EXPECT_EQ(timerOverhead, 3);
    EXPECT_DOUBLE_EQ(timerElapsedMs(1000, 1000 + 25000000), 2500.0);
    EXPECT_EQ(timerTicksBetween(500, 1700), 1200);
    EXPECT_EQ(timerTicksFromMs(1.5), 15000);
    EXPECT_EQ(timerProbeResponseText(500.126), "Timer Response = 500.13 ms");
    EXPECT_EQ(timerProbeSleepText(10, 10.5), "     Sleep 10 = 10.50 ms");
}

TEST(Timer, ConversionsWithTheCompatibleClock)
{
    timerSetupWith(0, 10000000, 3);
    EXPECT_EQ(highResolutionTimer, 0);
    EXPECT_EQ(timerFrequency, 0);
    EXPECT_EQ(timerPrecisionDigits, 3);
    EXPECT_EQ(timerOverhead, 0);
    // Milliseconds are the ticks.
    EXPECT_DOUBLE_EQ(timerElapsedMs(86399900, 86400100), 200.0);
    EXPECT_EQ(timerTicksBetween(86399900, 86400100), 200);
    EXPECT_EQ(timerTicksFromMs(200.5), 200);
    EXPECT_DOUBLE_EQ(timerTicksToSeconds(1234), 1.234);
    EXPECT_EQ(timerProbeResponseText(500.4), "Timer Response = 500 ms");
    EXPECT_EQ(timerProbeSleepText(0, 1.0), "     Sleep 0 = 1 ms");

    // A counter that reports a frequency of 0 counts as none.
    timerSetupWith(1, 0, 0);
    EXPECT_EQ(highResolutionTimer, 0);
    EXPECT_EQ(timerPrecisionDigits, 3);
}

TEST(Timer, TheTestBuildChoosesTheCompatibleClock)
{
    SetEnvironmentVariableA("TW_COMPATIBLE_CLOCK", nullptr);
    _putenv("TW_COMPATIBLE_CLOCK=");
    timerSetup();
    ASSERT_EQ(highResolutionTimer, 1);  // every Wine has the counter
    EXPECT_EQ(timerPrecisionDigits, timerDigitsFor(timerFrequency));

    _putenv("TW_COMPATIBLE_CLOCK=1");
    timerSetup();
    _putenv("TW_COMPATIBLE_CLOCK=");
    EXPECT_EQ(highResolutionTimer, 0);
    EXPECT_EQ(timerPrecisionDigits, 3);
    // Its readings are milliseconds. The performance counter, read just before
    // and just after each of its readings, brackets the span it measures however
    // late a loaded machine runs this thread. The band allows for the clock's
    // coarse steps and for Wine's tick count, which its server keeps and which
    // fell 120 ms behind the counter within 300 ms on a loaded machine, and
    // keeps out a clock ten times too fast or too slow.
    auto counterMs = [] {
        LARGE_INTEGER now, frequency;
        QueryPerformanceCounter(&now);
        QueryPerformanceFrequency(&frequency);
        return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
    };
    const double before = counterMs();
    long long start = timerStart();
    const double afterStart = counterMs();
    Sleep(1000);
    const double beforeStop = counterMs();
    long long ticks = timerTicksBetween(start, timerStop());
    const double after = counterMs();
    EXPECT_GE(static_cast<double>(ticks), (beforeStop - afterStart) * 0.5 - 20) << beforeStop - afterStart;
    EXPECT_LE(static_cast<double>(ticks), (after - before) * 2 + 20) << after - before;
}

TEST(Timer, TimestampHasFixedPictures)
{
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 1;
    t.wDay = 5;
    t.wHour = 9;
    t.wMinute = 7;
    t.wSecond = 3;
    EXPECT_EQ(timestampTextFrom(t), "2024-01-05 09:07:03");
    t.wHour = 21;
    EXPECT_EQ(timestampTextFrom(t), "2024-01-05 21:07:03");
    EXPECT_EQ(timestampText().size(), 19u);
}

// ---- password ------------------------------------------------------------------

TEST(Password, OldScrambleVectors)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"ab", "5351"}, {"secret", "415657475446"}, {"123456", "030107010404"},
        {"P@ss w0rd!", "62734746114503465110"},
    };
    for (auto [plain, scrambled] : cases) {
        EXPECT_EQ(passwordScramble(plain, "12345"), scrambled);
        EXPECT_EQ(passwordUnscramble(scrambled, "12345"), plain);
    }
    EXPECT_EQ(passwordUnscramble("5G", "12345"), "7");
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(passwordUnscramble(passwordScramble(all, "40721"), "40721"), all);
}

TEST(Password, StoredProtectedAndReadBack)
{
    const std::string plain = "P@ss w0rd!";
    std::string stored = passwordToSetting(plain, "40721");
    EXPECT_NE(stored, passwordScramble(plain, "40721"));
    EXPECT_EQ(stored.find(plain), std::string::npos);
    ASSERT_EQ(stored.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    ASSERT_EQ(stored.size() % 2, 0u);
    EXPECT_EQ(passwordFromSetting(stored, "40721"), plain);
    // The hex digits are a blob that only this user's system protection opens.
    std::string blob;
    for (std::size_t i = 0; i < stored.size(); i += 2)
        blob += static_cast<char>(std::stoi(stored.substr(i, 2), nullptr, 16));
    DATA_BLOB in{static_cast<DWORD>(blob.size()), reinterpret_cast<BYTE*>(blob.data())};
    DATA_BLOB out{};
    ASSERT_TRUE(CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.pbData), out.cbData), plain);
    LocalFree(out.pbData);
    // A protected value changed in any one digit, in its header (its first 40
    // digits) as further in, opens to nothing, never to the junk of the old
    // reading; so does one whose header is gone in full. A few bytes the
    // system does not check: changed there, the value opens as it was. Short
    // and long passwords give blobs of other lengths.
    for (const std::string& password : {plain, std::string("sixteen chars ok"), std::string(100, 'w')}) {
        const std::string value = passwordToSetting(password, "40721");
        SCOPED_TRACE(std::to_string(value.size() / 2) + " bytes");
        ASSERT_EQ(passwordFromSetting(value, "40721"), password);
        for (std::size_t at = 0; at < value.size(); ++at) {
            std::string changed = value;
            changed[at] = changed[at] == '0' ? '1' : '0';
            const std::string read = passwordFromSetting(changed, "40721");
            if (at < 40)
                EXPECT_EQ(read, "") << "digit " << at;
            else
                EXPECT_TRUE(read.empty() || read == password) << "digit " << at << ": " << read;
        }
        std::string noHeader = value;
        noHeader.replace(0, 40, 40, 'F');
        EXPECT_EQ(passwordFromSetting(noHeader, "40721"), "");
    }
    // Values the old program wrote still load, long ones too, and one whose
    // digits came out odd in number.
    EXPECT_EQ(passwordFromSetting("415657475446", "12345"), "secret");
    for (const std::string& old : {std::string(99, 'o'), std::string(100, 'o'), std::string(300, 'Z')})
        EXPECT_EQ(passwordFromSetting(passwordScramble(old, "40721"), "40721"), old) << old.size();
    EXPECT_EQ(passwordToSetting("", "40721"), "");
    EXPECT_EQ(passwordFromSetting("", "40721"), "");
}

// A protected value damaged as a copy, an edit or a cut file damages it
// reads as no password, never as the junk the old unscrambling makes of any
// text; only a value of the old scramble's own shape is unscrambled.
TEST(Password, DamagedValuesReadAsNothingOldOnesAsWritten)
{
    const std::string key = "40721";
    for (const std::string& password :
         {std::string("tw-pass"), std::string("sixteen chars ok"), std::string(100, 'w')}) {
        const std::string v = passwordToSetting(password, key);
        SCOPED_TRACE(std::to_string(v.size() / 2) + " bytes");
        ASSERT_EQ(passwordFromSetting(v, key), password);
        // Neither its header nor the end that follows its encrypted data.
        std::string noEnds = v.substr(0, v.size() - 40);
        noEnds.replace(0, 40, 40, 'F');
        const std::pair<const char*, std::string> damaged[] = {
            {"last digit cut", v.substr(0, v.size() - 1)},
            {"ZZ before", "ZZ" + v},
            {"ZZ after", v + "ZZ"},
            {"0 before", "0" + v},
            {"0 after", v + "0"},
            {"' x' before", " x" + v},
            {"' x' before, read from the file", "x" + v},
            {"' x' after", v + " x"},
            {"cut to 99 bytes", v.substr(0, 198)},
            {"cut to 50 bytes", v.substr(0, 100)},
            {"cut to its header", v.substr(0, 40)},
            {"cut to 5 bytes", v.substr(0, 10)},
            {"cut to 2 bytes", v.substr(0, 4)},
            {"header changed, end cut", noEnds},
        };
        for (const auto& [how, value] : damaged)
            EXPECT_EQ(passwordFromSetting(value, key), "") << how;
    }

    // What older versions wrote: passwords of any length, the characters an
    // edit control takes (tabs and line breaks pasted in, ANSI letters).
    std::string printable;
    for (char c = ' '; c <= '~'; ++c)
        printable += c;
    for (const std::string& old : {std::string("a"), std::string("tw-pass"), printable, std::string(300, 'Z'),
                                   std::string("p\xE4ss w\xF6rd\t1\r\n2")})
        EXPECT_EQ(passwordFromSetting(passwordScramble(old, key), key), old) << old;
    // Only their shape: upper-case digits, two to a byte, and text once unscrambled.
    for (const std::string& other :
         {std::string("5G"), std::string("415"), std::string("4156574754a6"),
          passwordScramble(std::string("a\x01z"), key), passwordScramble(std::string(1, '\0'), key)})
        EXPECT_EQ(passwordFromSetting(other, key), "") << other;
}

TEST(Password, LoadedFromTheEmailSection)
{
    const std::string file = testTempFolder("tw_pw") + "TWL_Settings.ini";
    writeFile(file, "[Email Settings]\r\nNotifications=3\r\nAlert(Kb)=2.5\r\nServer=127.0.0.1\r\nPort=2525\r\n"
                    "From=a@b\r\nTo=c@d\r\nAuthenticate=1\r\nUser=me\r\nPassword=" +
                        passwordToSetting("long enough to matter 0123456789", "40721") + "\r\n");
    EmailSettings e;
    settingsLoadEmail(settingsFileText(file), e, 1, "40721");
    EXPECT_EQ(e.EmailMode, 3);
    EXPECT_EQ(e.AlertThreshold, 2560);
    EXPECT_EQ(e.Server, "127.0.0.1");
    EXPECT_EQ(e.Port, 2525);
    EXPECT_EQ(e.From, "a@b");
    EXPECT_EQ(e.To, "c@d");
    EXPECT_EQ(e.Authenticate, 1);
    EXPECT_EQ(e.User, "me");
    EXPECT_EQ(e.Password, "long enough to matter 0123456789");

    writeFile(file, "[Email Settings]\r\nAlert(Kb)=99999999\r\nPassword=5351\r\n");
    EmailSettings old;
    settingsLoadEmail(settingsFileText(file), old, 0, "12345");
    EXPECT_EQ(old.Password, "ab");
    EXPECT_EQ(old.AlertThreshold, 2147483647);  // held at the limit, never wrapped
    EXPECT_EQ(old.Port, 25);
}

// ---- settings file ---------------------------------------------------------------

TEST(SettingsFile, LoadBoundsHandEditedValues)
{
    struct Case {
        const char* body;
        int packets, contTests, waitTime;
        long long packetSize;
    } cases[] = {
        {"Packets=7\r\nContTests=25\r\nWaitTime=3600\r\nPacketSize(KB)=2000\r\n", 7, 25, 3600, 2000000},
        {"Packets=0\r\nContTests=-1\r\nWaitTime=0\r\n", 10, 0, 10, 1000000},
        {"Packets=1001\r\nContTests=26\r\nWaitTime=3601\r\n", 10, 0, 10, 1000000},
        {"Packets=4294967306\r\nContTests=4294967296\r\n", 10, 0, 10, 1000000},
        {"SimTests=1\r\nPackets=100\r\n", 10, 0, 10, 1000000},
        {"SimTests=1\r\nPackets=25\r\n", 25, 0, 10, 1000000},
        {"BinaryDisplay=1\r\nPacketSize(KB)=0.5\r\n", 10, 0, 10, 1024},
        {"BinaryDisplay=1\r\nPacketSize(KB)=1.5\r\n", 10, 0, 10, 1536},
        {"PacketSize(KB)=100000000\r\n", 10, 0, 10, 9000000000LL},
        {"BinaryDisplay=1\r\nPacketSize(KB)=100000000\r\n", 10, 0, 10, 9663676416LL},
        {"PacketSize(KB)=abc\r\n", 10, 0, 10, 1000},
    };
    const std::string file = testTempFolder("tw_bounds") + "TWL_Settings.ini";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        writeFile(file, std::string("[Default Settings]\r\n") + c.body);
        TestSettingsLoad load = settingsLoadTest(settingsFileText(file), TestSettings{});
        EXPECT_EQ(load.settings.Packets, c.packets);
        EXPECT_EQ(load.settings.ContTests, c.contTests);
        EXPECT_EQ(load.settings.WaitTime, c.waitTime);
        EXPECT_EQ(load.settings.PacketSize, c.packetSize);
    }
}

TEST(SettingsFile, LoadReadsEveryKeyAndTheTargets)
{
    const std::string file = testTempFolder("tw_load") + "TWL_Settings.ini";
    writeFile(file, "[Default Settings]\r\nTestFolder=  C:\\now  \r\nTestFolder1=C:\\one\r\nTestFolder2=\r\n"
                    "TestFolder3=\\\\host\\share\r\nPacketSize(KB)=64\r\nPackets=3\r\nDelete Test File=0\r\n"
                    "BinaryDisplay=0\r\nDisplaySpeed=7\r\nPrinterTips=0\r\nSimTests=1\r\nContTests=2\r\n"
                    "DiskCache=1\r\nUpdateCheck=1\r\nWaitTime=30\r\nLogFile=4\r\n");
    TestSettingsLoad load = settingsLoadTest(settingsFileText(file), TestSettings{});
    EXPECT_EQ(load.targets, (std::vector<std::string>{"C:\\now", "C:\\one", "\\\\host\\share"}));
    EXPECT_EQ(load.displaySpeed, 7);
    const TestSettings& s = load.settings;
    EXPECT_EQ(s.PacketSize, 64000);
    EXPECT_EQ(s.Packets, 3);
    EXPECT_EQ(s.DeleteTestFile, 0);
    EXPECT_EQ(s.PrinterTips, 0);
    EXPECT_EQ(s.SimTests, 1);
    EXPECT_EQ(s.ContTests, 2);
    EXPECT_EQ(s.DiskCache, 1);
    EXPECT_EQ(s.UpdateCheck, 1);
    EXPECT_EQ(s.WaitTime, 30);
    EXPECT_EQ(s.LogFile, 4);

    // A missing file gives the defaults; the target box still gets one empty item.
    TestSettingsLoad none = settingsLoadTest(settingsFileText(file + ".missing"), TestSettings{});
    EXPECT_EQ(none.targets, (std::vector<std::string>{""}));
    EXPECT_EQ(none.settings.PacketSize, 1000000);
    EXPECT_EQ(none.displaySpeed, 1);
}

TEST(SettingsFile, EmptyLinesGoInTheRewrite)
{
    const std::pair<const char*, const char*> cases[] = {
        {"[A]\r\nx=1\r\n\r\n\r\n[B]\r\ny=2\r\n", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n\r\n"},
        {"[A]\rx=1\r\r\n", "[A]\r\nx=1\r\n\r\n"},
        {"[A]\nx=1\r\n", "[A]\nx=1\r\n\r\n"},  // a lone LF does not end a line
        {"", "\r\n"},
        {"k=v", "k=v\r\n\r\n"},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(settingsWithoutEmptyLines(in), out) << in;
}

TEST(SettingsFile, MigrationKeepsSectionsWhateverTheirCase)
{
    EXPECT_TRUE(settingsSectionKept("Default Settings"));
    EXPECT_TRUE(settingsSectionKept("default settings"));
    EXPECT_TRUE(settingsSectionKept(" REGISTRATION Information "));
    EXPECT_TRUE(settingsSectionKept("Network Scan"));
    EXPECT_FALSE(settingsSectionKept("Email Settings"));
    EXPECT_FALSE(settingsSectionKept("Default Settings 2"));
}

const char* const kOlderFile =
    "[Default Settings]\r\nTestFolder=C:\\OLD\r\n\r\nPacketSize(MB)=2\r\nDisplaySpeed=2\r\n"
    "ReportedProcSpeed=1800\r\nDelete_File=0\r\nPackets=7\r\n\r\n[Email Settings]\r\nServer=127.0.0.1\r\n"
    "[Network Scan]\r\nAA_Name=printer\r\n";
const char* const kOlderFileUpgraded =
    "[Default Settings]\r\nTestFolder=C:\\OLD\r\nDisplaySpeed=4\r\nPackets=7\r\nPacketSize(KB)=2000\r\n"
    "[Network Scan]\r\nAA_Name=printer\r\n[Registration Information]\r\nVersion=3.5.0\r\n";

// The upgrade is made whole in the text; on a text that has it, it changes nothing.
TEST(SettingsFile, TheUpgradeIsOneTextAndAppliesOnce)
{
    const TestSettings defaults;
    EXPECT_EQ(settingsUpgraded(kOlderFile, defaults, "3.5.0"), kOlderFileUpgraded);
    EXPECT_EQ(settingsUpgraded(kOlderFileUpgraded, defaults, "3.5.0"), kOlderFileUpgraded);
    const std::string firstRun = settingsUpgraded("", defaults, "3.5.0");
    EXPECT_EQ(iniTextRead(firstRun, kDefaultSection, "PacketSize(KB)", ""), "1000");
    EXPECT_EQ(iniTextRead(firstRun, kRegistrationSection, "Version", ""), "3.5.0");
    EXPECT_EQ(settingsUpgraded(firstRun, defaults, "3.5.0"), firstRun);
}

// An older file that start-up could not upgrade is upgraded by the next
// write, before the write's version makes it current.
TEST(SettingsFile, AWriteUpgradesAnOlderFileFirst)
{
    const std::string file = testTempFolder("tw_later") + "TWL_Settings.ini";
    writeFile(file, kOlderFile);
    const std::string path = settingsFilePath, version = settingsVersionText;
    const int writable = settingsWritable;
    settingsFilePath = file;
    settingsWritable = 1;
    settingsVersionText = "3.5.0";
    EXPECT_TRUE(settingsWrite({{kDefaultSection, "DisplaySpeed", "5"}}));
    settingsFilePath = path;
    settingsWritable = writable;
    settingsVersionText = version;
    EXPECT_EQ(readFile(file), iniTextChange(kOlderFileUpgraded, {kDefaultSection, "DisplaySpeed", "5"}));
}

TEST(SettingsFile, LocationRules)
{
    const std::string appData = testTempFolder("tw_loc_appdata");
    const std::string userFolder = appData + "Kestrova\\Tarnwell";
    const std::string appDataNoSlash = appData.substr(0, appData.size() - 1);
    auto cleanUser = [&] {
        DeleteFileA((userFolder + "\\TWL_Settings.ini").c_str());
        RemoveDirectoryA(userFolder.c_str());
        RemoveDirectoryA((appData + "Kestrova").c_str());
    };

    // The program folder's file is used first.
    const std::string program = testTempFolder("tw_loc_prog");
    writeFile(program + "TWL_Settings.ini", "");
    cleanUser();
    EXPECT_EQ(settingsLocate(program, appDataNoSlash), program + "TWL_Settings.ini");

    // Else the per-user file, when it exists.
    DeleteFileA((program + "TWL_Settings.ini").c_str());
    CreateDirectoryA((appData + "Kestrova").c_str(), nullptr);
    CreateDirectoryA(userFolder.c_str(), nullptr);
    writeFile(userFolder + "\\TWL_Settings.ini", "[Default Settings]\r\n");
    EXPECT_EQ(settingsLocate(program, appDataNoSlash), userFolder + "\\TWL_Settings.ini");
    EXPECT_FALSE(fileExists(program + "TWL_Settings.ini"));

    // Else a new empty file in the program folder.
    cleanUser();
    EXPECT_EQ(settingsLocate(program, appDataNoSlash), program + "TWL_Settings.ini");
    EXPECT_EQ(readFile(program + "TWL_Settings.ini"), "");
    EXPECT_FALSE(fileExists(userFolder + "\\TWL_Settings.ini"));

    // A program folder where the file cannot be created: the per-user
    // folders are made, the file is not.
    DeleteFileA((program + "TWL_Settings.ini").c_str());
    ASSERT_TRUE(CreateDirectoryA((program + "TWL_Settings.ini").c_str(), nullptr));
    EXPECT_EQ(settingsLocate(program, appDataNoSlash), userFolder + "\\TWL_Settings.ini");
    DWORD a = GetFileAttributesA(userFolder.c_str());
    EXPECT_TRUE(a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_FALSE(fileExists(userFolder + "\\TWL_Settings.ini"));
    RemoveDirectoryA((program + "TWL_Settings.ini").c_str());
    cleanUser();

    EXPECT_EQ(fileFolderOf("C:\\a\\b\\TWL_Settings.ini"), "C:\\a\\b\\");
    EXPECT_EQ(settingsNotWritableText("C:\\a\\TWL_Settings.ini"),
              "The Folder 'C:\\a\\' is not writable.\r\n\r\n"
              "If you want your settings saved you must have read/write access to this folder.");
    // A failed write is told as a folder that is not writable only when it was a
    // matter of access rights; else in the system's words for what happened.
    const std::string file = "C:\\a\\TWL_Settings.ini";
    for (DWORD rights : {DWORD{0}, DWORD{ERROR_ACCESS_DENIED}, DWORD{ERROR_WRITE_PROTECT}})
        EXPECT_EQ(settingsNotWrittenText(file, rights), settingsNotWritableText(file)) << rights;
    for (DWORD other : {DWORD{ERROR_DISK_FULL}, DWORD{ERROR_HANDLE_DISK_FULL}, DWORD{ERROR_SHARING_VIOLATION}}) {
        const std::string told = settingsNotWrittenText(file, other);
        EXPECT_EQ(told, "The settings could not be written to 'C:\\a\\TWL_Settings.ini'.\r\n\r\n(" +
                            std::to_string(other) + ") " + systemErrorText(other));
        EXPECT_EQ(systemErrorText(other).find("Error "), std::string::npos) << told;
        EXPECT_EQ(told.find('\r', told.size() - 2), std::string::npos) << told;
    }
    EXPECT_EQ(systemErrorText(0xE0001234), "Error 3758101044");
}

TEST(SettingsFile, LogHeaderRow)
{
    const std::string path = testTempFolder("tw_log") + "TWL Log.csv";
    DeleteFileA(path.c_str());
    ASSERT_TRUE(logFileEnsure(path));
    EXPECT_EQ(readFile(path), kHeaderRow);
    writeFile(path, "kept");
    EXPECT_TRUE(logFileEnsure(path));
    EXPECT_EQ(readFile(path), "kept");
    EXPECT_FALSE(logFileEnsure("C:\\no\\such\\folder\\TWL Log.csv"));
}

// ---- command line ------------------------------------------------------------------

TEST(CommandLine, Detection)
{
    struct Case {
        const char* text;
        int mode;
        const char* list;
        const char* notes;
    } cases[] = {
        {"", 0, "", ""},
        {"/?", 4, "", ""},
        {"/D1 (N:\\Test,0,1000000,10,0,0,0,1,1,1,,Test)", 1, "N:\\TEST,0,1000000,10,0,0,0,1,1,1,,TEST", "Test"},
        {"/D3 192.0.2.1,0,1000000,10", 3, "192.0.2.1,0,1000000,10", ""},
        {"/d2 (x)", 2, "X", ""},
        {"/D10 (x)", 1, "X", ""},
        {"/D4 (x)", 4, "X", ""},
        {"/D3 (a,b,c,d,e,f,g,h,i,j,k,My Notes) tail", 3, "A,B,C,D,E,F,G,H,I,J,K,MY NOTES", "My Notes) tail"},
        {"/D3 (a,b,c,d,e,f,g,h,i,j,k,Mixed Case))", 3, "A,B,C,D,E,F,G,H,I,J,K,MIXED CASE", "Mixed Case"},
        {"/D3 (a,b,c,d,e,f,g,h,i,j,k,Twelve,Thirteen)", 3, "A,B,C,D,E,F,G,H,I,J,K,TWELVE,THIRTEEN", "Twelve"},
        {"/D1 (c:\\a,0) c:\\b,1", 1, "C:\\A,0", ""},
        {"/D1 (c:\\a,0", 1, "C:\\A,0", ""},
        {"/D1", 1, "", ""},
        // The letters of the ANSI code page (1252) turn as the system turns them: "CAFÉ" for "Café",
        // "ÆŸ" for "æÿ"; "ß" has no upper case of its own.
        {"/D3 (Z:\\Caf\xE9 \xE6\xFF\xDF,0,1000000,3,0,0,0,1,0,1,,Caf\xE9 notes)", 3,
         "Z:\\CAF\xC9 \xC6\x9F\xDF,0,1000000,3,0,0,0,1,0,1,,CAF\xC9 NOTES", "Caf\xE9 notes"},
    };
    for (const Case& c : cases) {
        CommandLineDetection d = commandLineDetect(c.text);
        EXPECT_EQ(d.mode, c.mode) << c.text;
        EXPECT_EQ(d.optionList, c.list) << c.text;
        EXPECT_EQ(d.notes, c.notes) << c.text;
    }
}

TEST(CommandLine, FieldsSetTheSettings)
{
    struct Case {
        const char* list;
        int simTests, binaryDisplay, packets, emailMode, alert, units, logFile;
        long long packetSize;
    } cases[] = {
        {"X,0,1000000,10,0,0,0,1,1,1", 0, 0, 10, 2, 1, 1, 1, 1000000},
        {"X,1,1048576,5,0,0,0,4,5000,4", 1, 1, 5, 3, 5000, 4, 4, 1048576},
        {"X,0,2000000,10,0,0,0,9,3,0", 0, 0, 10, 3, 1, 9, 0, 2000000},
        {"X,0,1000000,10,0,0,0,0,-7,-1", 0, 0, 10, -7, 1, 0, -1, 1000000},
        {"X,0,1000000,4294967306,0,0,0,0,4294968296,0", 0, 0, 2147483647, 2147483647, 1, 0, 0, 1000000},
        {"X", 0, 0, 0, 0, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        TestSettings t;
        EmailSettings e;
        OptionListValues v = optionListApply(commandLineFields(c.list), t, e);
        EXPECT_EQ(v.target, "X");
        EXPECT_EQ(t.SimTests, c.simTests);
        EXPECT_EQ(t.PacketSize, c.packetSize);
        EXPECT_EQ(t.BinaryDisplay, c.binaryDisplay);
        EXPECT_EQ(t.Packets, c.packets);
        EXPECT_EQ(e.EmailMode, c.emailMode);
        EXPECT_EQ(e.AlertThreshold, c.alert);
        EXPECT_EQ(v.unitsIndex, c.units);
        EXPECT_EQ(t.LogFile, c.logFile);
    }
    EXPECT_EQ(optionListLogPath("C:\\LOGS\\\\"), "C:\\LOGS\\TWL Log.csv");
    EXPECT_EQ(optionListLogPath(""), "");
}
