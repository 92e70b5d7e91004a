/*
 * Helpers shared by both programs for rounding and range-holding numbers, reading numbers out of
 * free text, trimming, upper-casing and splitting text, copying into fixed fields, showing the
 * standard message box and turning system and socket failures into numbered error texts.
 * numberReadInt chains numberRead, roundHalfEven and heldToInt, so the same text gives the same
 * value at every width. None of the functions keeps any state between calls.
 */
#include "fw_base.h"

#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

// NaN gives 0 and values beyond the 64-bit range are held at its limits, because casting such a
// double to long long is undefined; 2.5 gives 2 and 3.5 gives 4.
long long roundHalfEven(double value)
{
    if (std::isnan(value))
        return 0;
    // nearbyint follows the current rounding mode, which is to-nearest-even.
    double r = std::nearbyint(value);
    // The literal becomes 2^63 as a double, one past the largest long long, so this catches
    // exactly the values that would overflow.
    if (r >= 9223372036854775807.0)
        return std::numeric_limits<long long>::max();
    if (r <= -9223372036854775808.0)
        return std::numeric_limits<long long>::min();
    return static_cast<long long>(r);
}

static bool isBlank(char c) { return c == ' ' || c == '\t'; }
static bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Copies only sign, digits and one point into a new string before strtod, so strtod never sees
// exponents, hex or words: "  -12.5kg" reads -12.5, "1e3" reads 1, "0x10" reads 0 and "1.2.3"
// reads 1.2.
double numberRead(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    std::string number;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        number += text[i++];
    bool digits = false;
    while (i < text.size() && isDigit(text[i])) {
        number += text[i++];
        digits = true;
    }
    // A point counts only with digits on at least one side: ".5" gives 0.5 and "5." gives 5, while
    // "." or "-" alone gives 0.
    if (i < text.size() && text[i] == '.') {
        std::size_t j = i + 1;
        std::string fraction;
        while (j < text.size() && isDigit(text[j]))
            fraction += text[j++];
        if (!fraction.empty() || digits) {
            number += '.';
            number += fraction;
            digits = digits || !fraction.empty();
        }
    }
    if (!digits)
        return 0.0;
    return std::strtod(number.c_str(), nullptr);
}

long long numberReadInt64(std::string_view text)
{
    return roundHalfEven(numberRead(text));
}

int numberReadInt(std::string_view text)
{
    return heldToInt(numberReadInt64(text));
}

// 3000000000 gives 2147483647 rather than a wrapped negative value.
int heldToInt(long long v)
{
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Only spaces and tabs are removed, not line ends; an all-blank text gives "".
std::string trimBlanks(std::string_view text)
{
    std::size_t b = 0, e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    return std::string(text.substr(b, e - b));
}

std::string upperCase(std::string_view text)
{
    std::string s(text);
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// "a,,b" gives "a", "", "b", and "a," gives "a" and "".
std::vector<std::string> splitCommas(std::string_view text)
{
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        std::size_t comma = text.find(',', start);
        parts.emplace_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            return parts;
        start = comma + 1;
    }
}

// A null destination or a capacity of 0 writes nothing; with capacity 5, "abcdef" becomes "abcd".
void copyCut(char* dst, std::size_t capacity, std::string_view src)
{
    if (!dst || capacity == 0)
        return;
    std::size_t n = src.size() < capacity - 1 ? src.size() : capacity - 1;
    if (n)
        std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

int msgBox(const std::string& text, const std::string& caption, UINT extraFlags, HWND owner)
{
    // The extra flags are OR-ed onto the fixed ones, so a caller can add an icon but cannot drop
    // OK, task-modal or foreground.
    return MessageBoxA(owner, text.c_str(), caption.c_str(), MB_OK | MB_TASKMODAL | MB_SETFOREGROUND | extraFlags);
}

const char* errorText(int number)
{
    switch (number) {
    case 0: return "No Error";
    case 5: return "Illegal function call";
    case 6: return "Overflow";
    case 7: return "Out of memory";
    case 9: return "Subscript/Pointer out of range";
    case 11: return "Division by zero";
    case 24: return "Device timeout";
    case 51: return "Internal error";
    case 52: return "Bad file name or number";
    case 53: return "File not found";
    case 54: return "Bad file mode";
    case 55: return "File is open";
    case 57: return "Device I/O error";
    case 58: return "File already exists";
    case 61: return "Disk full";
    case 62: return "Input past end";
    case 63: return "Bad record number";
    case 64: return "Bad file name";
    case 67: return "Too many files";
    case 68: return "Device unavailable";
    case 69: return "Comm error";
    case 70: return "Permission denied";
    case 71: return "Disk not ready";
    case 72: return "Disk media error";
    case 74: return "Rename across disks";
    case 75: return "Path/file access error";
    case 76: return "Path not found";
    default: return "Application-defined or object-defined error";
    }
}

// Listed codes map to numbers that errorText names, such as 2 to 53, "File not found"; unlisted
// codes of 40 and above give 75 and unlisted lower ones give 51.
int errorNumberFromSystem(DWORD code)
{
    switch (code) {
    case 0: return 0;
    case 2: case 18: return 53;
    case 3: return 76;
    case 4: return 67;
    case 5: case 19: case 32: case 33: case 36: return 70;
    case 6: case 11: case 12: case 13: case 22: case 24: return 51;
    case 8: case 14: return 7;
    case 15: case 20: return 68;
    case 16: case 37: return 75;
    case 17: return 74;
    case 21: return 71;
    case 23: case 25: case 26: case 27: case 28: case 29: case 30: case 31: case 34: case 35: return 72;
    case 38: return 62;
    case 39: case 112: return 61;
    case 87: return 5;
    default: return code >= 40 ? 75 : 51;
    }
}

int errorNumberFromSocket(int socketCode)
{
    // 10036 gives 70, "Permission denied"; every other socket code gives 57, "Device I/O error".
    return socketCode == 10036 ? 70 : 57;
}

std::string errorNumberAndText(int number)
{
    std::string s = "(";
    s += std::to_string(number);
    s += ") ";
    s += errorText(number);
    return s;
}

std::string systemErrorText(DWORD systemCode)
{
    char* text = nullptr;
    // With the allocate flag the system allocates the text itself and stores its address in text,
    // hence the cast of &text and the LocalFree that follows.
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   systemCode, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string reason = text ? text : "";
    LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
        reason.pop_back();
    // The trailing line end and spaces are dropped first, so a text of only those also falls back
    // to "Error " and the code.
    return reason.empty() ? "Error " + std::to_string(systemCode) : reason;
}
