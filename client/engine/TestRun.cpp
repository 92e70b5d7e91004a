#include "TestRun.h"

#include "CommandLine.h"
#include "CsvLog.h"
#include "DebugLines.h"
#include "DebugWindow.h"
#include "ResultsEmail.h"
#include "MainWindow.h"
#include "NameLookup.h"
#include "NumberPicture.h"
#include "Protocol.h"
#include "ResultsMath.h"
#include "Settings.h"
#include "StatusWindow.h"
#include "TestSeam.h"
#include "TestState.h"
#include "Timer.h"
#include "Transfer.h"

#include "controls.h"
#include "form.h"
#include "fw_base.h"
#include "inifile.h"

#include <commctrl.h>

#include <ctime>
#include <random>
#include <vector>

int testRunFailedStatus = 0;
bool testRunning = false;
bool testPhasesRunning = false;
bool testRunCloseRequested = false;

namespace {

constexpr int kTracePingWaitMs = 2000;

bool unattended() { return displayMode == displayModeD2 || displayMode == displayModeD3; }

// The connection and test-file boxes: a single graphical or /D1 test only.
bool failureBoxesShown()
{
    return testSettings.ContTests == 0 && (displayMode == displayModeGraphical || displayMode == displayModeD1);
}

void showStatus(const std::string& text)
{
    editSetText(mainStatusField, text);
    pumpMessages();
}

std::string statusTextOf(int code)
{
    switch (code) {
    case TestCompleted: return "Finished";
    case TestCancelled: return "Cancelled...";
    case TestFileReopenFailed: return "Error Opening Test File...";
    case TestWriteFailed: return "Error Writing to Server...";
    case TestReadFailed: return "Error Reading from Server...";
    case TestServerTooOld: return "Please update TWL Server to use this option...";
    case TestConnectFailed:
    case TestNoGreeting: return "Error Connecting to Server...";
    default: return "";
    }
}

std::string unitShort() { return unitShortName(comboGetCurSel(mainUnitsBox)); }

void closeConnections()
{
    for (int i = 1; i <= kMaxStreams; ++i)
        streamConnections[i].close();
    testFilesCloseAll();
}

void closeStatusWindow()
{
    if (IsWindow(statusWindow))
        formClose(statusWindow, 0);
}

void openStatusWindow()
{
    if (displayMode != displayModeD3)
        statusFormShow(mainWindow, 0, 0);
}

// Builds the recent-target list with the typed target first.
void recentTargetsUpdate()
{
    std::vector<std::string> candidates{controlGetText(mainTargetBox)};
    int count = comboGetCount(mainTargetBox);
    for (int i = 0; i < count && candidates.size() < 10; ++i)
        candidates.push_back(comboGetItemText(mainTargetBox, i));
    comboReset(mainTargetBox);
    std::vector<std::string> kept;
    for (const std::string& c : candidates) {
        if (c.empty() || kept.size() >= 9)
            continue;
        bool seen = false;
        for (const std::string& k : kept)
            seen = seen || upperCase(k) == upperCase(c);
        if (!seen)
            kept.push_back(c);
    }
    for (const std::string& k : kept)
        comboAddItem(mainTargetBox, k);
    comboSetCurSel(mainTargetBox, 0);
    // Silent: a box would hold up the repeats of a continuous test.
    if (settingsWritable) {
        std::vector<IniChange> changes;
        for (int i = 0; i < 9; ++i) {
            std::string key = "TestFolder";
            if (i > 0)
                key += std::to_string(i);
            changes.push_back({kDefaultSection, key, i < static_cast<int>(kept.size()) ? kept[static_cast<std::size_t>(i)] : ""});
        }
        settingsWrite(changes);
    }
}

void startButtonsEnable(bool enable)
{
    for (HWND h : {mainStartButton, mainExitButton, mainClearResultsButton, mainViewLogButton})
        enable ? controlEnable(h) : controlDisable(h);
    for (int id : {IDC_MAIN_TB_OPEN, IDC_MAIN_TB_CONFIG})
        SendMessageA(mainToolbar, TB_ENABLEBUTTON, id, enable ? TRUE : FALSE);
}

// Starts one thread per stream, 10 ms apart at the highest priority, and
// keeps the windows alive until all of them have ended. Returns the time just
// before the last of them was let run.
long long runStreamThreads(LPTHREAD_START_ROUTINE routine, DWORD pollMs)
{
    std::vector<HANDLE> threads;
    long long lastStart = timerStop();
    for (int i = 1; i <= streamCount; ++i) {
        HANDLE h = CreateThread(nullptr, 1 << 20, routine, reinterpret_cast<LPVOID>(static_cast<INT_PTR>(i)),
                                CREATE_SUSPENDED | STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        if (!h) {
            // A stream that cannot run would leave its share of the phase out of the result.
            if (routine != testCacheDropThread)
                testStatus = routine == testReadThread ? TestReadFailed : TestWriteFailed;
            continue;
        }
        SetThreadPriority(h, THREAD_PRIORITY_HIGHEST);
        lastStart = timerStop();
        ResumeThread(h);
        threads.push_back(h);
        Sleep(10);
    }
    while (!threads.empty() &&
           WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, 0) == WAIT_TIMEOUT) {
        statusProgressUpdate();
        Sleep(pollMs);
    }
    for (HANDLE h : threads)
        CloseHandle(h);
    return lastStart;
}

// The gross ticks of a phase: its elapsed time less the staggered thread
// starts (phaseMsLessStarts).
long long phaseTicks(long long start, long long lastStart, long long stop)
{
    return timerTicksFromMs(phaseMsLessStarts(timerElapsedMs(start, stop), streamCount, sleep10Ms.load(),
                                              timerElapsedMs(start, lastStart)));
}

void runPhase(bool write)
{
    if (streamCount > 1)
        timerProbeWait(pumpMessages);
    long long start = timerStart();
    long long lastStart = start;
    if (streamCount == 1) {
        int stream = 1;
        write ? testWriteStream(stream) : testReadStream(stream);
    } else {
        lastStart = runStreamThreads(write ? testWriteThread : testReadThread, write && isServerTest ? 5 : 10);
    }
    long long ticks = phaseTicks(start, lastStart, timerStop());
    (write ? grossWriteTicks : grossReadTicks) = ticks;
    debugTrace(traceGrossTimeLine(write, timerTicksToSeconds(ticks), ticks));
}

// The connection step of a server pass; 0, or the TestStatus of the failure.
int connectStreams()
{
    showStatus("Connecting to Server...");
    std::string reply;
    for (int i = 1; i <= streamCount; ++i) {
        TcpLink& link = streamConnections[i];
        if (int number = link.open(testTarget, testPort)) {
            debugTrace(traceErrorLine(number));
            link.close();
            return TestConnectFailed;
        }
        if (tcpReceiveReply(link, reply, 1) <= 0) {
            debugTrace(kTraceNoGreeting);
            link.close();
            return TestNoGreeting;
        }
        if (i == 1) {
            int version = 11;
            const bool timed = !greetingIsOld(reply);
            // For the trace only: how far away the server is, by ICMP.
            std::string pingLine;
            if (debugWindowOn) {
                PingReply ping{};
                icmpPing(testTarget.substr(0, 39), kTracePingWaitMs, kPingPayload, ping);
                pingLine = tracePingLine(ping.roundTripMs, ping.status, pingStatusText(ping), kTracePingWaitMs);
            }
            if (timed) {
                long long t0 = timerStart();
                bool sent = link.sendText(commandLine("<VERS>"));
                int got = sent ? tcpReceiveReply(link, reply, 1) : -1;
                long long t1 = timerStop();
                version = protocolVersionFromReply(reply);
                // No reply, or no number in it, is a broken connection, not an old server.
                if (got <= 0 || version <= 0) {
                    link.close();
                    return TestConnectFailed;
                }
                double ms = timerElapsedMs(t0, t1);
                rttText = (highResolutionTimer ? pictureText(ms, "####.##") : pictureText(ms, "####")) + " ms";
            }
            debugTrace(traceServerVersionLine(version));
            if (!pingLine.empty())
                debugTrace(pingLine);
            if (timed)
                debugTrace(traceServerRttLine(rttText));
            if (streamCount > 1) {
                if (version < 12) {
                    debugTrace(kTraceServerTooOld);
                    link.sendText(commandLine("<CLOS>"));
                    link.close();
                    return TestServerTooOld;
                }
                link.sendText(commandLine("<BURS>", std::to_string(streamCount)));
                tcpReceiveReply(link, reply, 1);
            }
            link.sendText(commandLine("<NOTE>", "Name: " + controlGetText(mainComputerNameField)));
            tcpReceiveReply(link, reply, 1);
        } else {
            link.sendText(commandLine("<BURS>", "999"));
            tcpReceiveReply(link, reply, 1);
        }
    }
    return TestCompleted;
}

void connectFailureBox(int code)
{
    if (code == TestServerTooOld) {
        msgBox("Version 1.1 of TWL Server does not support testing in simultaneous\r\n"
               "mode.  Please update TWL Server to at least version 1.2",
               "Incompatible version of TWL Server detected");
        return;
    }
    if (!failureBoxesShown())
        return;
    if (code == TestConnectFailed)
        msgBox("Error opening port: Error #57\r\n\r\nPlease make sure TWL Server is running at " + testTarget +
                   ".\r\n\r\nIf you are Not Using TWL Server then make sure you enter a shared\r\n"
                   "folder on your network (i.e. F:\\Public Files or \\\\server\\Public Files)\r\n"
                   "in 'Folder or Server IP:' instead.",
               "Error Opening Channel To TWL Server");
    else if (code == TestNoGreeting)
        msgBox("Did not receive welcome message from TWL Server", "Error Communicating With TWL Server");
}

// Opens and closes one stream's test file, emptied when truncate is set
// (Wine reports a full disk there); the system's error code.
DWORD testFileTouch(int stream, DWORD disposition, bool truncate)
{
    DWORD rc = testFileOpenAs(stream, disposition);
    if (rc == 0 && truncate && !SetEndOfFile(streamFiles[stream]))
        rc = GetLastError() ? GetLastError() : ERROR_GEN_FAILURE;
    testFileClose(stream);
    return rc;
}

// Opens and closes every stream's test file, emptied when truncate is set (so
// passes do not grow it: the files are being created); the error number of
// the first failure, 0 when all opened.
int testFilesTouch(bool truncate)
{
    for (int i = 1; i <= streamCount; ++i) {
        DWORD rc = testFileTouch(i, OPEN_ALWAYS, truncate);
        if (rc) {
            int number = errorNumberFromSystem(rc);
            debugTrace(traceTestFileErrorLine(truncate, testFileName(i), i, number));
            return number;
        }
    }
    return 0;
}

void fileFailureBox(const std::string& what, int number)
{
    if (failureBoxesShown())
        msgBox(what + errorNumberAndText(number), "File Error");
}

void deleteTestFiles()
{
    for (int i = 1; i <= streamCount; ++i)
        DeleteFileA(testFileName(i).c_str());
}

constexpr int kPrefixFirst = 100, kPrefixCount = 900;  // the prefixes' numbers: 100 to 999

// The number that a Start's first try of the test files' prefix takes. The
// draw is seeded with more than the second, so that runs started together (on
// one computer, or on several that test one share) seldom draw the same one.
int testPrefixDraw()
{
    static std::mt19937 draw = [] {
        LARGE_INTEGER counter{};
        QueryPerformanceCounter(&counter);
        std::seed_seq seed{static_cast<unsigned>(std::time(nullptr)), static_cast<unsigned>(GetTickCount()),
                           static_cast<unsigned>(GetCurrentProcessId()), static_cast<unsigned>(counter.LowPart)};
        return std::mt19937(seed);
    }();
    return std::uniform_int_distribution<int>(kPrefixFirst, kPrefixFirst + kPrefixCount - 1)(draw);
}

// The file step of a folder pass whose files are not there yet. Each stream's
// test file is created only where no file of that name exists, so that no
// run takes another's files: when one exists, the files made so far go and
// the next prefix is tried, from the drawn one on, "TWL_100_" after
// "TWL_999_". The error number of the first failure, 0 when all were made. A
// failure of another kind deletes the files this step made when test files
// are deleted after a test (a full disk can leave an empty file even where
// the create failed).
int testFilesCreate(const std::string& folder)
{
    const int first = testPrefixDraw();
    DWORD rc = 0;
    int stream = 1;
    for (int step = 0; step < kPrefixCount; ++step) {
        const int number = kPrefixFirst + (first - kPrefixFirst + step) % kPrefixCount;
        testTarget = folder + "\\TWL_" + std::to_string(number) + "_";
        for (stream = 1; stream <= streamCount; ++stream) {
            rc = testFileTouch(stream, CREATE_NEW, true);
            if (rc)
                break;
        }
        if (rc == 0)
            return 0;
        const bool taken = rc == ERROR_FILE_EXISTS || rc == ERROR_ALREADY_EXISTS;
        if (taken || testSettings.DeleteTestFile == 1)
            for (int i = 1; i < stream + (taken ? 0 : 1); ++i)
                DeleteFileA(testFileName(i).c_str());
        if (!taken)
            break;
    }
    const int number = errorNumberFromSystem(rc);
    debugTrace(traceTestFileErrorLine(true, testFileName(stream), stream, number));
    return number;
}

// The test build's share that goes away between the phases: its test files
// and then the folder itself.
void testFolderLose()
{
    deleteTestFiles();
    RemoveDirectoryA(testTarget.substr(0, testTarget.rfind('\\')).c_str());
}

void resultKindSelect(int kind)
{
    static const int ids[] = {IDC_MAIN_AVERAGE, IDC_MAIN_MAXIMUM, IDC_MAIN_MINIMUM};
    radioGroupCheck(mainWindow, IDC_MAIN_AVERAGE, IDC_MAIN_MINIMUM, ids[kind]);
}

int resultKindShown()
{
    return radioIsChecked(mainMaximumRadio) ? 1 : radioIsChecked(mainMinimumRadio) ? 2 : 0;
}

void logCompletedPass()
{
    if (testSettings.LogFile <= 0)
        return;
    if (testSettings.SimTests != 0) {
        logCurrentResults();
    } else if (testSettings.LogFile == 4) {
        for (int n = 0; n < 3; ++n) {
            logCurrentResults();
            resultKindSelect((resultKindShown() + 1) % 3);
            resultsCompute();
        }
    } else {
        if (displayMode != displayModeGraphical) {
            resultKindSelect(testSettings.LogFile - 1);
            resultsCompute();
        }
        logCurrentResults();
    }
}

// The end of a pass that ran its phases.
void passEnd()
{
    // A pass that did not complete has no result: no speeds, no speed notes, no alert.
    const int status = testStatus;
    if (status == TestCompleted)
        resultsCompute();
    if (isServerTest) {
        TcpLink& first = streamConnections[1];
        std::string reply;
        if (status == TestCompleted) {
            first.sendText(commandLine("<NOTE>", "Write: " + controlGetText(mainWriteSpeedField) + " " + unitShort()));
            tcpReceiveReply(first, reply, 1);
            first.sendText(commandLine("<NOTE>", "Read: " + controlGetText(mainReadSpeedField) + " " + unitShort()));
            tcpReceiveReply(first, reply, 1);
        }
        first.sendText(commandLine("<CLOS>"));
        closeConnections();
    }
    if (status != TestCompleted) {
        int both = 3;
        resultsClearFields(both);
    }
    editSetText(mainStatusField, "Finished");
    editSetText(mainDateField, timestampText());
    if (status != TestCompleted)
        editSetText(mainStatusField, statusTextOf(status));
    if (debugWindowOn == 1) {
        PassShownTexts shown{controlGetText(mainPacketSizeField), controlGetText(mainCountLabel),
                             controlGetText(mainCountField),      controlGetText(mainTargetBox),
                             controlGetText(mainWriteSpeedField), controlGetText(mainReadSpeedField),
                             unitShort(),                         controlGetText(mainStatusField),
                             controlGetText(mainDateField)};
        for (const std::string& line : traceEndOfPassLines(shown))
            debugTrace(line);
        debugTraceShowLast();
    }
    pumpMessages();
    if (status == TestCompleted) {
        logCompletedPass();
        emailAlertFlag = resultsAlertDue() ? 1 : 0;
    } else {
        testRunFailedStatus = status;
        std::string text = controlGetText(mainStatusField);
        logAppendResult(text, logNotes);
    }
    if (emailSettings.EmailMode == 2 || emailAlertFlag == 1)
        emailResults();
}

// A pass that failed before its phases; true when the Start goes on.
bool passFailedEarly(int status)
{
    testRunFailedStatus = status;
    if (status > 4 && (testSettings.LogFile > 0 || unattended())) {
        editSetText(mainDateField, timestampText());
        std::string text = controlGetText(mainStatusField);
        logAppendResult(text, logNotes);
        if (emailSettings.EmailMode == 2 || emailSettings.EmailMode == 3) {
            emailAlertFlag = 1;
            emailResults();
        }
        return true;
    }
    return false;
}

// A folder test's files over the passes of one Start.
struct FolderFiles {
    bool prefixBuilt = false;
    bool kept = false;   // the last pass left its files in place (Delete Test File off)
    std::string folder;  // the target folder, without a trailing "\\"
};

// One pass; true when the Start may go on to another.
bool runPass(FolderFiles& files)
{
    testStatus = TestCompleted;
    writeChunksDone = 0;
    readChunksDone = 0;
    packetsStarted = 0;
    packetsTimesStreams = packetsPerStream * streamCount;
    PacketLayout layout = packetLayoutFor(testSettings.PacketSize, testSettings.BinaryDisplay == 1);
    chunksPerPacket = layout.chunksPerPacket;
    if (chunkText.size() != static_cast<std::size_t>(layout.lineLength))
        chunkText = dataLine(layout.lineLength);
    debugTrace("");
    totalChunks = static_cast<long long>(packetsPerStream) * streamCount * (chunksPerPacket > 0 ? chunksPerPacket : 1);

    if (isServerTest) {
        int status = connectStreams();
        if (status != TestCompleted) {
            int both = 3;
            resultsClearFields(both);
            closeConnections();
            editSetText(mainStatusField, statusTextOf(status));
            connectFailureBox(status);
            testStatus = status;
            return passFailedEarly(status);
        }
    } else {
        if (!files.prefixBuilt) {
            files.folder = testTarget;
            while (!files.folder.empty() && files.folder.back() == '\\')
                files.folder.pop_back();
            files.prefixBuilt = true;
        }
        showStatus("Connecting to Shared Directory...");
        // A pass after one that kept its files empties them; any other makes new ones.
        int number = files.kept ? testFilesTouch(true) : testFilesCreate(files.folder);
        files.kept = number == 0 && testSettings.DeleteTestFile != 1;
        if (number) {
            int both = 3;
            resultsClearFields(both);
            std::string text = "Error creating test file..." + errorNumberAndText(number);
            fileFailureBox("Error creating test file...", number);
            editSetText(mainStatusField, text);
            testStatus = TestFilesNotCreated;
            return passFailedEarly(TestFilesNotCreated);
        }
    }

    testPhasesRunning = true;
    openStatusWindow();
    if (testSettings.SimTests == 1)
        statusFormLayoutSimultaneous();
    showStatus("Writing Data...");
    runPhase(true);
    int done = packetsPerStream * streamCount;
    resultsShowWriteProgress(done);

    if (!isServerTest) {
        testFilesCloseAll();
        if (testStatus == TestCompleted) {
            showStatus("Clearing File Cache...");
            runStreamThreads(testCacheDropThread, 10);
        }
        if (testHookOn(kHookLoseFolderBetweenPhases))
            testFolderLose();
        if (int number = testFilesTouch(false)) {
            // A failure of the write phase came first and stays the pass's outcome.
            if (testStatus == TestCompleted || testStatus == TestCancelled)
                testStatus = TestFileReopenFailed;
            testRunFailedStatus = testStatus;
            int both = 3;
            resultsClearFields(both);
            editSetText(mainStatusField, "Error Opening Test File...");
            fileFailureBox("Error opening test file...", number);
            testPhasesRunning = false;
            closeStatusWindow();
            if (testSettings.DeleteTestFile == 1)
                deleteTestFiles();
            return false;  // never logged; ends the Start
        }
    }

    showStatus("Reading Data...");
    packetsStarted = 0;
    runPhase(false);
    if (!isServerTest) {
        testFilesCloseAll();
        if (testSettings.DeleteTestFile == 1) {
            showStatus("Deleting Data...");
            deleteTestFiles();
        }
    }
    testPhasesRunning = false;
    closeStatusWindow();
    passEnd();
    return testStatus != TestCancelled;
}

// The countdown between passes; false when End Testing ended it.
bool countdown()
{
    openStatusWindow();
    statusFormLayoutCountdown(testSettings.WaitTime);
    for (int round = 1; round <= 100 * testSettings.WaitTime && testStopRequest == 0; ++round) {
        pumpMessages();
        Sleep(10);
        if (round % 100 == 0)
            statusFormCountdownText(testSettings.WaitTime - round / 100);
    }
    closeStatusWindow();
    return testStopRequest == 0;
}

} // namespace

LRESULT testRun(HWND)
{
    if (testRunning)
        return 0;
    chunkSize = testSettings.BinaryDisplay == 1 ? kBinaryChunk : kDecimalChunk;
    std::string target = controlGetText(mainTargetBox);
    if (target.empty()) {
        msgBox("Please select a destination folder first", "No Folder Selected", MB_ICONINFORMATION);
        return 0;
    }
    testRunning = true;
    testRunFailedStatus = 0;
    emailResultsFailed = 0;
    logFailedNumber = 0;
    testTarget = targetWithoutHttp(target);
    isServerTest = targetIsServer(target) ? 1 : 0;
    recentTargetsUpdate();
    bool portOk = true;
    if (isServerTest) {
        std::string host;
        portOk = targetServerAndPort(testTarget, host, testPort);
        testTarget = host;
    }
    mainFormShowLocalInfo();
    if (testSettings.SimTests == 1) {
        streamCount = testSettings.Packets;
        packetsPerStream = 1;
    } else {
        streamCount = 1;
        packetsPerStream = testSettings.Packets;
    }
    if (!isServerTest && streamCount > 2) {
        msgBox("Tarnwell currently supports up to two simultaneous streams\r\n"
               "when testing to a folder.  This test will execute with two\r\n"
               "simultaneous streams.",
               "Attention");
        streamCount = 2;
    }
    if (isSimultaneousTest)
        editSetText(mainCountField, std::to_string(streamCount));
    testStopRequest = 0;
    const int minuteLimit = 60 * testSettings.ContTests;
    if (testSettings.ContTests < 25)
        continuousMinutes = 0;
    startButtonsEnable(false);
    int both = 3;
    resultsClearFields(both);

    FolderFiles files;
    for (;;) {
        bool goOn;
        if (!portOk) {
            // A port that cannot be one is a failed connection, never another port.
            editSetText(mainStatusField, statusTextOf(TestConnectFailed));
            connectFailureBox(TestConnectFailed);
            testStatus = TestConnectFailed;
            goOn = passFailedEarly(TestConnectFailed);
        } else {
            goOn = runPass(files);
        }
        if (!goOn || testSettings.ContTests == 0 || testStopRequest != 0)
            break;
        if (testSettings.ContTests < 25 && continuousMinutes >= minuteLimit)
            break;
        if (!countdown())
            break;
    }

    closeConnections();
    closeStatusWindow();
    startButtonsEnable(true);
    controlEnable(mainLogButton);
    if (emailSettings.EmailMode >= 1 && emailSettings.EmailMode <= 9)
        controlEnable(mainEmailButton);
    SendMessageA(mainToolbar, TB_ENABLEBUTTON, IDC_MAIN_TB_SAVE, TRUE);
    controlSetFocus(mainStartButton);
    testRunning = false;
    // A row that never reached the log, and then an alert that never left,
    // are failures, even when every pass completed.
    if (testRunFailedStatus == 0 && logFailedNumber)
        testRunFailedStatus = logFailedNumber;
    if (testRunFailedStatus == 0 && emailResultsFailed)
        testRunFailedStatus = kEmailFailedExitCode;
    if (testRunCloseRequested && IsWindow(mainWindow))
        formClose(mainWindow, unattended() ? testRunFailedStatus : 0);
    return 0;
}
