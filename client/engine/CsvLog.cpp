#include "CsvLog.h"

#include "CommandLine.h"
#include "MainWindow.h"
#include "ResultsMath.h"
#include "Settings.h"
#include "TestState.h"

#include "controls.h"
#include "form.h"
#include "fw_base.h"
#include "inifile.h"

#include <windows.h>

int logFailedNumber = 0;

LogRecord logRecordFromFields(const std::string& status, const std::string& notes)
{
    const std::string date = controlGetText(mainDateField);
    const bool successive = isSimultaneousTest == 0;
    const std::string count = controlGetText(mainCountField);
    const std::string unit = unitShortName(comboGetCurSel(mainUnitsBox));
    return {date.substr(0, 10),
            date.size() >= 8 ? date.substr(date.size() - 8) : date,
            controlGetText(mainComputerNameField),
            controlGetText(mainIpAddressField),
            controlGetText(mainMacAddressField),
            controlGetText(mainTargetBox),
            controlGetText(mainPacketSizeField),
            successive ? count : "",
            successive ? "" : count,
            rttText,
            controlGetText(mainWriteSpeedField),
            unit,
            controlGetText(mainReadSpeedField),
            unit,
            controlGetText(mainWriteTimeField),
            controlGetText(mainReadTimeField),
            status,
            notes};
}

void logAppendResult(const std::string& status, const std::string& notes)
{
    const std::string row = logRecordRow(logRecordFromFields(status, notes));
    // Another run's row, or a program showing the log, may hold it for a moment.
    const DWORD error = fileAppendWholeTo(logFilePath, row, kLogHeldWaitMs, [] { pumpMessages(); });
    if (error == 0)
        return;
    // A row that is lost is told in the status line and the debug trace, and
    // ends an unattended run with its error number.
    const int number = errorNumberFromSystem(error);
    const std::string text = "Error writing to log file..." + errorNumberAndText(number);
    OutputDebugStringA((text + " " + logFilePath + "\r\n").c_str());
    editSetText(mainStatusField, text);
    logFailedNumber = number;
}

void logCurrentResults()
{
    HWND kind = radioIsChecked(mainMaximumRadio)   ? mainMaximumRadio
                : radioIsChecked(mainMinimumRadio) ? mainMinimumRadio
                                                   : mainAverageRadio;
    logAppendResult(" (" + controlGetText(kind) + ")", logNotes);
}

LRESULT logResultsToggle()
{
    // The tick says what the user wants: in /D1 the box starts ticked even when
    // the option list logs nothing, and flipping LogFile would log while unticked.
    testSettings.LogFile = checkBoxIsChecked(mainLogResultsBox) ? 1 : 0;
    settingsWrite({{kDefaultSection, "LogFile", testSettings.LogFile ? "1" : "0"}});
    if (testSettings.LogFile == 1 && !fileExists(logFilePath)) {
        HANDLE f = CreateFileA(logFilePath.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        if (f == INVALID_HANDLE_VALUE) {
            int number = errorNumberFromSystem(GetLastError());
            if (displayMode != displayModeD2 && displayMode != displayModeD3)
                msgBox("Unable to create log file. Error = " + std::to_string(number), "Error Creating Log File");
            controlSetCheck(mainLogResultsBox, 0);
            // Logging that cannot happen is off, also for the next start.
            testSettings.LogFile = 0;
            settingsWrite({{kDefaultSection, "LogFile", "0"}});
            return 0;
        }
        const std::string& header = logHeaderRow();
        DWORD written = 0;
        WriteFile(f, header.data(), static_cast<DWORD>(header.size()), &written, nullptr);
        CloseHandle(f);
    }
    return 0;
}
