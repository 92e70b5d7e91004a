// The settings file TWL_Settings.ini: where it lives, whether it may be
// written, its version and migration, and the test and e-mail settings.
#pragma once

#include "inifile.h"

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

struct TestSettings {
    int Packets = 10;          // packets of a successive test, streams of a simultaneous one
    long long PacketSize = 0;  // bytes
    int BinaryDisplay = 0;
    int DeleteTestFile = 1;
    int PrinterTips = 1;
    int SimTests = 0;
    int ContTests = 0;
    int DiskCache = 0;
    int UpdateCheck = 0;
    int WaitTime = 10;         // seconds
    int LogFile = 0;
};

struct EmailSettings {
    int EmailMode = 0;
    int AlertThreshold = 1;    // bits per second
    std::string Server;
    int Port = 25;
    std::string From;
    std::string To;
    int Authenticate = 0;
    std::string User;
    std::string Password;      // plain in memory only
};

// Defaults set at start-up; loaded by the main window's creation (graphical
// mode) or set from the option list; read by the test run, results, e-mail
// and configuration dialog.
extern TestSettings testSettings;
extern EmailSettings emailSettings;
// Full path of the settings file; set at start-up, may move once to the per-user folder.
extern std::string settingsFilePath;
// 1 when the file may be written; decided at a graphical start, 0 in every
// command-line mode. Every writer of the file tests it.
extern int settingsWritable;
// The CSV log; beside the settings file unless the command line names a folder.
extern std::string logFilePath;
// The password scrambler's key (five digits); set at start-up.
extern std::string passwordScrambleKey;
// The file's version, "3.5.0"; set at start-up.
extern std::string settingsVersionText;

inline constexpr const char* kSettingsFileName = "TWL_Settings.ini";
// The largest packet size the test run takes, in bytes: 9 x 1,073,741,824.
inline constexpr long long kPacketSizeMax = 9663676416LL;
inline constexpr const char* kDefaultSection = "Default Settings";
inline constexpr const char* kEmailSection = "Email Settings";
inline constexpr const char* kRegistrationSection = "Registration Information";
inline constexpr const char* kNetworkScanSection = "Network Scan";

// Where the settings file is (iniFileLocate): the program folder's file, else
// the one in Kestrova\Tarnwell under the application-data folder, else a new
// one in the program folder, else that per-user folder (made).
std::string settingsLocate(const std::string& programFolder, const std::string& appDataFolder);

std::string settingsNotWritableText(const std::string& settingsPath);
// What a failed write of the file tells: the text above for a matter of
// access rights, else what the system says went wrong (a full disk).
std::string settingsNotWrittenText(const std::string& settingsPath, DWORD systemCode);
inline constexpr const char* kSettingsNotWritableCaption = "Error writing to .ini file";
// The writability test with its box; the new value of settingsWritable.
int settingsWritableTest(const std::string& settingsPath);

// A write of the running program's settings into settingsFilePath, which
// also gives the file its "Version" when it has none (a file deleted while
// the program runs would otherwise be taken for an old one at the next
// start), after the migration of an older file that start-up could not
// write; false when the file could not be written, and then it is unchanged.
bool settingsWrite(const std::vector<IniChange>& changes);
// The same, telling the user why in the not-writable box's caption when the write fails.
bool settingsWriteOrTell(const std::vector<IniChange>& changes);
// That box for a write of settingsFilePath that failed with the system's code.
void settingsTellNotWritten(DWORD systemCode);

// The version step of a graphical start: the file's text upgraded (the
// migration of an older file, or the first-run values; then "Version"),
// put in the file's place in one replacement. When that cannot be done the
// box tells why and the file stays as it was, to be upgraded at the next
// start; the program runs on the text returned either way ("" when the file
// could not be read).
std::string settingsVersionUpdate(const std::string& file, const TestSettings& current, const std::string& version);
std::string settingsUpgraded(std::string text, const TestSettings& current, const std::string& version);
// An older file: no "Version", and a "Default Settings" section.
bool settingsIsOlder(std::string_view text);
std::string settingsMigrated(std::string text);
std::string settingsWithFirstRun(std::string text, const TestSettings& current);
// The text without its empty lines: CR ends a line (a following LF is
// skipped), each kept line gets CR LF and the text one more CR LF.
std::string settingsWithoutEmptyLines(const std::string& text);
// Whether a section survives the migration: the three names the program
// keeps, compared without regard to case or surrounding blanks.
bool settingsSectionKept(const std::string& name);
// The file's text; "" when it cannot be read.
std::string settingsFileText(const std::string& file);

// What the file holds for the main window besides TestSettings.
struct TestSettingsLoad {
    TestSettings settings;
    std::vector<std::string> targets;  // item 0 is the current target, even when empty
    int displaySpeed = 1;              // index of the units box
};
// The loads read a settings text (settingsFileText, or what start-up upgraded).
TestSettingsLoad settingsLoadTest(std::string_view text, const TestSettings& current);
// Values out of the range the test run can handle fall back to their defaults.
TestSettings settingsBounded(const TestSettings& loaded);
void settingsLoadEmail(std::string_view text, EmailSettings& email, int binaryDisplay, const std::string& key);

// The old scrambler of the stored password: XOR with the key, upper-case hex.
std::string passwordScramble(const std::string& text, const std::string& key);
std::string passwordUnscramble(const std::string& text, const std::string& key);
// The stored form of a password: the current user's data protection as
// upper-case hex (the old scramble only where protection is unavailable).
std::string passwordToSetting(const std::string& plain, const std::string& key);
// Reads either stored form back. Only a value of the old scramble's own
// shape is unscrambled; anything else that does not open (a protected value
// changed, cut, added to, or another user's) reads as no password.
std::string passwordFromSetting(const std::string& stored, const std::string& key);
