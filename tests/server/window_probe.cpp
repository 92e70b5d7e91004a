// Asks a window over and over whether its thread answers, and tells how long
// the slowest answer took: a window whose thread is held up by its own work
// answers late, or not at all.
//   window_probe HWND SECONDS
// Prints "answered N worst MS" once the seconds are over, or as soon as one
// question has waited to their end (or a second, asked near it) without an
// answer ("unanswered" then follows).
// Exit code 0 when every question was answered, 1 when one was not, 2 on bad use.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

constexpr ULONGLONG kLeastWaitMs = 1000;

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    HWND window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::strtoull(argv[1], nullptr, 0)));
    const DWORD seconds = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10));
    if (!IsWindow(window) || seconds == 0)
        return 2;
    const ULONGLONG end = GetTickCount64() + seconds * 1000ULL;
    unsigned answered = 0;
    ULONGLONG worst = 0;
    bool unanswered = false;
    while (GetTickCount64() < end) {
        // A question may wait out the rest of the span, and no longer; one
        // asked near its end may still wait a second, so that a window that
        // answers in time is not taken for one that does not.
        const ULONGLONG asked = GetTickCount64();
        const UINT wait = static_cast<UINT>(end > asked + kLeastWaitMs ? end - asked : kLeastWaitMs);
        DWORD_PTR ignored = 0;
        const bool ok = SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, wait, &ignored) != 0;
        const ULONGLONG took = GetTickCount64() - asked;
        if (took > worst)
            worst = took;
        if (!ok) {
            unanswered = true;
            break;
        }
        ++answered;
        Sleep(50);
    }
    std::printf("answered %u worst %llu%s\n", answered, worst, unanswered ? " unanswered" : "");
    std::fflush(stdout);
    return unanswered ? 1 : 0;
}
