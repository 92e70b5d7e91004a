// The timer: the high-resolution counter, or a millisecond clock where the
// computer has none, and the conversions between ticks and time.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

// The timer's information, set once by timerSetup before the main window is
// shown; read by the test run, the results and the debug window.
extern long long timerFrequency;      // counts per second; 0 without a counter
extern long long timerOverhead;       // counts between two back-to-back reads; shown only
extern int highResolutionTimer;       // non-zero when the counter is in use
extern int timerPrecisionDigits;      // decimals of seconds; 3 with the compatible clock
// Written by timerProbeThread, read by the test run and the debug window.
extern std::atomic<double> sleep10Ms;
std::string timerProbeTextGet();

// The smallest whole number not below log10(frequency); 3 without a frequency.
int timerDigitsFor(long long frequency);

// Asks the system for the counter and sets the four values above. The test
// build may choose the compatible clock (TestSeam.h).
void timerSetup();
// Sets them for a given counter (frequency 0 or no counter: compatible clock).
void timerSetupWith(int hasCounter, long long frequency, long long overhead);
// The length of the main window's minute in ms: 60,000. A test build may
// set another (TW_MINUTE_MS), so that a test can hold the continuous mode's
// clock still and advance it minute by minute itself.
UINT timerMinuteMs();
// Starts the probe thread (1 MiB stack, highest priority, handle closed).
void timerProbeStart();
DWORD WINAPI timerProbeThread(LPVOID argument);
// Returns once the probe has measured its sleeps (at most 3 s; at once when no
// probe runs), so that a phase that takes out the staggered starts has the
// measured 10 ms sleep and not 0 or the length of a shorter one. The wait
// calls pump every 10 ms, so that the windows stay answering.
void timerProbeWait(bool (*pump)());

// A reading of the timer in use: a counter value, or milliseconds of the
// compatible clock. The start of a span reads twice and keeps the second.
long long timerStart();
long long timerStop();
double timerElapsedMs(long long start, long long stop);
long long timerTicksBetween(long long start, long long stop);
long long timerTicksFromMs(double ms);
double timerTicksToSeconds(const long long& ticks);

// "Timer Response = ... ms     Sleep 0 = ... ms ..." pieces, for the clock in use.
std::string timerProbeResponseText(double ms);
std::string timerProbeSleepText(int sleepMs, double ms);

// "yyyy-MM-dd HH:mm:ss" in local time.
std::string timestampText();
std::string timestampTextFrom(const SYSTEMTIME& time);
