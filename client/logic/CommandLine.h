// The command line: the run mode, the option list of an unattended run and
// its checks.
#pragma once

#include "Settings.h"

#include <string>
#include <vector>

inline constexpr int displayModeGraphical = 0;
inline constexpr int displayModeD1 = 1;        // main window with the results; stays open
inline constexpr int displayModeD2 = 2;        // status window only; ends after the test
inline constexpr int displayModeD3 = 3;        // no window; ends after the test
inline constexpr int displayModeHelp = 4;      // the command-line help; ends after it

// Set once by the main window's creation; read by the test run and the results e-mail.
extern int displayMode;
// The text after the program's name (set by appMain); after detection the
// option list in upper case. Read by the main window's start.
extern std::string commandLineText;
// The notes that every log row of this run carries, in their own letter case.
extern std::string logNotes;

// An invalid option list ends the program with this code (ERROR_INVALID_PARAMETER).
inline constexpr int kInvalidOptionsExitCode = 87;

struct CommandLineDetection {
    int mode = displayModeGraphical;
    std::string optionList;  // upper case
    std::string notes;
};
CommandLineDetection commandLineDetect(const std::string& text);

// The twelve fields of an option list; missing ones are empty.
std::vector<std::string> commandLineFields(const std::string& optionList);

// What fields 1 to 10 set.
struct OptionListValues {
    std::string target;
    int unitsIndex = 0;
};
OptionListValues optionListApply(const std::vector<std::string>& fields, TestSettings& test, EmailSettings& email);
// Field 11: "" when the field is empty.
std::string optionListLogPath(const std::string& folderField);
inline constexpr const char* kLogFolderError = "Error with Log Folder\r\n";
// The failed checks, each line ended by CR LF, in check order.
std::string optionListErrors(const std::string& targetText, const TestSettings& test, const EmailSettings& email);
inline constexpr const char* kInvalidOptionsCaption = "Invalid Command Line Options";
std::string invalidOptionsText(const std::string& errors);

