/*
 * Measures time with the performance counter when the system has one, else with the millisecond
 * tick clock. timerSetup chooses once and fills the globals that every reading and conversion
 * consults, so it must run before any timerStart, timerStop or conversion. A background probe,
 * started after setup, times sleeps and publishes its text under a mutex and the last sleep in
 * sleep10Ms; timerProbeWait lets a phase wait for it.
 */
#include "Timer.h"

#include "NumberPicture.h"
#include "TestSeam.h"
#include "fw_base.h"

#include <limits>
#include <mutex>

long long timerFrequency = 0;
long long timerOverhead = 0;
int highResolutionTimer = 0;
int timerPrecisionDigits = 3;
std::atomic<double> sleep10Ms{0.0};

namespace {

// 1 while the probe thread runs; 0 before it starts and after it ends.
std::atomic<int> probeRunning{0};

std::mutex probeTextLock;
std::string probeText;

void probeTextSet(const std::string& text)
{
    std::lock_guard<std::mutex> hold(probeTextLock);
    probeText = text;
}

long long counterNow()
{
    LARGE_INTEGER v;
    QueryPerformanceCounter(&v);
    return v.QuadPart;
}

// The compatible clock counts milliseconds since the system started: unlike
// the time of day it never jumps with a clock change or at midnight.
long long compatibleNow() { return static_cast<long long>(GetTickCount64()); }

long long powerOfTen(int n)
{
    long long p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

} // namespace

std::string timerProbeTextGet()
{
    std::lock_guard<std::mutex> hold(probeTextLock);
    return probeText;
}

int timerDigitsFor(long long frequency)
{
    if (frequency <= 0)
        return 3;
    int digits = 0;
    long long p = 1;
    // Counts powers of ten until one reaches the frequency: 10,000,000 gives 7, 3,579,545 also 7,
    // 1 gives 0; the cap of 18 keeps powerOfTen within a long long.
    while (p < frequency && digits < 18) {
        p *= 10;
        ++digits;
    }
    return digits;
}

void timerSetupWith(int hasCounter, long long frequency, long long overhead)
{
    highResolutionTimer = hasCounter;
    timerFrequency = hasCounter ? frequency : 0;
    // A frequency of 0 could not turn ticks into time, so that case falls back to the compatible
    // clock with 3 decimals.
    if (hasCounter && frequency != 0) {
        timerPrecisionDigits = timerDigitsFor(frequency);
        timerOverhead = overhead;
    } else {
        highResolutionTimer = 0;
        timerFrequency = 0;
        timerPrecisionDigits = 3;
        timerOverhead = 0;
    }
}

void timerSetup()
{
    LARGE_INTEGER f{};
    int has = QueryPerformanceFrequency(&f) ? 1 : 0;
    if (testHookOn(kHookCompatibleClock))
        has = 0;
    long long overhead = 0;
    if (has && f.QuadPart != 0) {
        // The first read is thrown away, so the overhead is the gap between two reads made right
        // after another.
        counterNow();
        long long a = counterNow();
        long long b = counterNow();
        overhead = b - a;
    }
    timerSetupWith(has, f.QuadPart, overhead);
}

UINT timerMinuteMs()
{
    if (int ms = testHookNumber(kHookMinuteMs))
        return static_cast<UINT>(ms);
    return 60000;
}

void timerProbeStart()
{
    HANDLE t = CreateThread(nullptr, 1 << 20, timerProbeThread, reinterpret_cast<LPVOID>(1),
                            STACK_SIZE_PARAM_IS_A_RESERVATION | CREATE_SUSPENDED, nullptr);
    if (!t)
        return;
    // Set before the suspended thread is resumed, so a timerProbeWait just after this call sees
    // the probe running even before it begins; a failed CreateThread leaves it 0.
    probeRunning = 1;
    SetThreadPriority(t, THREAD_PRIORITY_HIGHEST);
    ResumeThread(t);
    CloseHandle(t);
}

long long timerStart()
{
    if (!highResolutionTimer)
        return compatibleNow();
    counterNow();
    return counterNow();
}

long long timerStop() { return highResolutionTimer ? counterNow() : compatibleNow(); }

double timerElapsedMs(long long start, long long stop)
{
    if (highResolutionTimer)
        return 1000.0 * static_cast<double>(stop - start) / static_cast<double>(timerFrequency);
    return static_cast<double>(stop - start);
}

long long timerTicksBetween(long long start, long long stop)
{
    // Compatible ticks are the milliseconds themselves (10^3 per second).
    return stop - start;
}

long long timerTicksFromMs(double ms)
{
    if (highResolutionTimer)
        return roundHalfEven(ms * static_cast<double>(timerFrequency) / 1000.0);
    return roundHalfEven(ms);
}

double timerTicksToSeconds(const long long& ticks)
{
    const int digits = timerPrecisionDigits > 18 ? 18 : timerPrecisionDigits;
    const long long perSecond = highResolutionTimer && timerFrequency > 0 ? timerFrequency : powerOfTen(digits);
    const long long scale = powerOfTen(digits);
    // Whole seconds and the rest apart, so the rounding at the last decimal is exact.
    long long whole = ticks / perSecond;
    long long rest = ticks % perSecond;
    // Division truncates toward zero, so negative ticks give a negative whole and rest; the rest
    // is made positive and its fraction subtracted, e.g. -3 compatible ticks give -0.003.
    bool negative = rest < 0;
    if (negative)
        rest = -rest;
    long long units, remainder;
    // rest × scale fits only up to LLONG_MAX / scale; beyond that the long double path gives the
    // units and an approximate remainder.
    if (rest <= std::numeric_limits<long long>::max() / scale) {
        long long scaled = rest * scale;
        units = scaled / perSecond;
        remainder = scaled % perSecond;
    } else {
        long double exact = static_cast<long double>(rest) * scale / perSecond;
        units = static_cast<long long>(exact);
        remainder = static_cast<long long>((exact - units) * perSecond);
    }
    // Half to even at the last decimal: at 3,579,545 Hz with 7 digits, 1 tick gives units 2 and
    // remainder 2,840,910; twice that exceeds the frequency, so the result is 0.0000003 s.
    if (2 * remainder > perSecond || (2 * remainder == perSecond && (units & 1)))
        ++units;
    double fraction = static_cast<double>(units) / static_cast<double>(scale);
    return static_cast<double>(whole) + (negative ? -fraction : fraction);
}

std::string timerProbeResponseText(double ms)
{
    return "Timer Response = " + pictureText(ms, highResolutionTimer ? "####.00" : "####") + " ms";
}

std::string timerProbeSleepText(int sleepMs, double ms)
{
    return "     Sleep " + std::to_string(sleepMs) + " = " + pictureText(ms, highResolutionTimer ? "##.00" : "##") +
           " ms";
}

DWORD WINAPI timerProbeThread(LPVOID)
{
    // A probe held by the test build never reports: a phase waits its full 3 s for it.
    if (testHookOn(kHookHoldTimerProbe))
        return 0;
    Sleep(200);
    long long start = timerStart();
    Sleep(500);
    std::string text = timerProbeResponseText(timerElapsedMs(start, timerStop()));
    probeTextSet(text);
    // sleep10Ms is overwritten on each pass, so after the loop it holds the 10 ms sleep; the text
    // grows and is republished after every sleep.
    for (int ms : {0, 1, 10}) {
        start = timerStart();
        Sleep(static_cast<DWORD>(ms));
        double elapsed = timerElapsedMs(start, timerStop());
        sleep10Ms = elapsed;
        text += timerProbeSleepText(ms, elapsed);
        probeTextSet(text);
    }
    probeRunning = 0;
    return 0;
}

void timerProbeWait(bool (*pump)())
{
    // At most 300 rounds of 10 ms, 3 s in all; pump's result is not looked at.
    for (int waited = 0; probeRunning.load() && waited < 3000; waited += 10) {
        pump();
        Sleep(10);
    }
}

std::string timestampTextFrom(const SYSTEMTIME& time)
{
    char date[64] = {}, clock[64] = {};
    GetDateFormatA(LOCALE_USER_DEFAULT, 0, &time, "yyyy'-'MM'-'dd' '", date, sizeof date);
    GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &time, "HH':'mm':'ss", clock, sizeof clock);
    return std::string(date) + clock;
}

std::string timestampText()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    return timestampTextFrom(now);
}
