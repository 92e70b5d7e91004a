// Reads the newest lines of a list box in another program, where reading every
// line through the driver would take minutes.
//   list_tail HWND ID N
// Prints the number of lines, then the last N lines, one a line.
// Exit code 0 when the list answered, 1 when it did not, 2 on bad use.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr UINT kWaitMs = 10000;

// Wide, as only the wide messages carry an item's text across processes
// under Wine.
bool ask(HWND list, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result)
{
    DWORD_PTR r = 0;
    if (!SendMessageTimeoutW(list, msg, wp, lp, SMTO_NORMAL, kWaitMs, &r))
        return false;
    result = static_cast<LRESULT>(r);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    HWND window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::strtoull(argv[1], nullptr, 0)));
    HWND list = IsWindow(window) ? GetDlgItem(window, std::atoi(argv[2])) : nullptr;
    const long wanted = std::atol(argv[3]);
    if (!list || wanted < 0)
        return 2;
    LRESULT count = 0;
    if (!ask(list, LB_GETCOUNT, 0, 0, count) || count < 0)
        return 1;
    std::printf("%ld\n", static_cast<long>(count));
    for (LRESULT i = count > wanted ? count - wanted : 0; i < count; ++i) {
        LRESULT length = 0;
        if (!ask(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0, length) || length < 0)
            return 1;
        std::wstring wide(static_cast<std::size_t>(length) + 1, L'\0');
        LRESULT got = 0;
        if (!ask(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(wide.data()), got) || got < 0)
            return 1;
        wide.resize(static_cast<std::size_t>(got));
        std::string text(static_cast<std::size_t>(got) * 2 + 1, '\0');
        int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), text.data(),
                                    static_cast<int>(text.size()), nullptr, nullptr);
        text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        std::printf("%s\n", text.c_str());
    }
    std::fflush(stdout);
    return 0;
}
