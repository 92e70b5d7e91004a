#include "NumberPicture.h"

#include "fw_base.h"

#include <cmath>
#include <cstdio>

namespace {

struct PictureShape {
    int decimals = 0;          // positions after the point
    int requiredDecimals = 0;  // leading "0" positions after the point
    int requiredIntegers = 0;  // "0" positions before the point
    bool thousands = false;
    bool point = false;
};

PictureShape shapeOf(std::string_view picture)
{
    PictureShape s;
    std::size_t dot = picture.find('.');
    std::string_view integer = picture.substr(0, dot);
    for (char c : integer) {
        if (c == ',')
            s.thousands = true;
        else if (c == '0')
            ++s.requiredIntegers;
    }
    if (dot != std::string_view::npos) {
        s.point = true;
        bool leading = true;
        for (char c : picture.substr(dot + 1)) {
            if (c != '#' && c != '0')
                continue;
            ++s.decimals;
            if (c == '0' && leading)
                ++s.requiredDecimals;
            else
                leading = false;
        }
    }
    return s;
}

// The digits of |value| rounded at the given decimals, as integer and
// fraction digit strings.
void splitDigits(double value, int decimals, std::string& integer, std::string& fraction, bool& negative)
{
    char buf[512];
    // %.*f rounds the exact binary value to the nearest, an exact half (0.125
    // at two decimals) to even. A decimal half such as 1.005 lies a little
    // below in binary and goes down.
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    std::string text = buf;
    negative = !text.empty() && text[0] == '-';
    if (negative)
        text.erase(0, 1);
    std::size_t dot = text.find('.');
    integer = text.substr(0, dot);
    fraction = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    if (negative && integer.find_first_not_of('0') == std::string::npos &&
        fraction.find_first_not_of('0') == std::string::npos)
        negative = false;  // no "-0"
}

std::string groupThousands(const std::string& digits)
{
    std::string out;
    int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += ',';
        out += digits[static_cast<std::size_t>(i)];
    }
    return out;
}

} // namespace

std::string pictureText(double value, std::string_view picture)
{
    PictureShape s = shapeOf(picture);
    std::string integer, fraction;
    bool negative;
    splitDigits(value, s.decimals, integer, fraction, negative);
    // "#" positions print only the digits the number has.
    std::size_t firstSignificant = integer.find_first_not_of('0');
    integer = firstSignificant == std::string::npos ? std::string() : integer.substr(firstSignificant);
    while (static_cast<int>(integer.size()) < s.requiredIntegers)
        integer.insert(integer.begin(), '0');
    while (static_cast<int>(fraction.size()) > s.requiredDecimals && !fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    std::string out = negative ? "-" : "";
    out += s.thousands ? groupThousands(integer) : integer;
    if (!fraction.empty())
        out += "." + fraction;
    if (out.empty() || out == "-")
        out += "0";
    return out;
}

std::string pictureFixed(double value, std::string_view picture)
{
    PictureShape s = shapeOf(picture);
    std::string integer, fraction;
    bool negative;
    splitDigits(value, s.decimals, integer, fraction, negative);
    std::string out = negative ? "-" : "";
    out += s.thousands ? groupThousands(integer) : integer;
    if (s.decimals > 0)
        out += "." + fraction;
    if (out.size() < picture.size())
        out.insert(0, picture.size() - out.size(), ' ');
    return out;
}

std::string pictureFixedTrimmed(double value, std::string_view picture)
{
    return trimBlanks(pictureFixed(value, picture));
}
