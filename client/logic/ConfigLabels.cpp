/*
 * Builds and reads the labels of the configuration pages. The packet-size and threshold tables are
 * not stored: runsEntry computes each entry from its number. tableLookup maps positions to labels
 * and labels back to positions, and thumbFor places a bar's thumb even for a label the table
 * lacks. The *LabelFor functions turn settings into labels when the dialog opens. The *FromLabel
 * functions parse labels back at Ok, clamping products with heldProduct so that large sizes do not
 * overflow.
 */
#include "ConfigLabels.h"

#include "fw_base.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// Entry n of a table built from runs of nine numbers per unit: 1-9, 10-90
// and 100-900 for each unit in turn.
std::string runsEntry(int number, const char* const* units, int unitCount)
{
    // Each unit has 27 entries. For example, number 30 gives index 29, within 2 and value 3 with
    // no multiplication, so "3 MB". Number 19 gives within 18, value 1 multiplied twice, so "100
    // KB".
    if (number < 1 || number > unitCount * 27)
        return "";
    int index = number - 1;
    int within = index % 27;
    long long value = within % 9 + 1;
    for (int run = within / 9; run > 0; --run)
        value *= 10;
    return std::to_string(value) + " " + units[index / 27];
}

// The two-way lookup shared by both tables: a position text below 64 gives
// its entry, an entry gives the number of the last equal one among 1 to 63.
std::string tableLookup(const std::string& text, std::string (*entry)(int), const char* noMatch)
{
    // Only a text that is exactly a whole number's own digits counts as a position ("5", not "05"
    // or "5.0"). "0" or "-1" reaches the entry function and gives "". A position from 56 to 63
    // also gives "" in the threshold table.
    long long a = roundHalfEven(numberRead(text));
    if (a < 64 && std::to_string(a) == text)
        return entry(static_cast<int>(a));
    // When labels repeat, the last position that matches wins.
    int last = 0;
    for (int i = 1; i <= 63; ++i)
        if (entry(i) == text)
            last = i;
    return last ? std::to_string(last) : noMatch;
}

// A label's size in its own units, for ordering: "15 MB" lies between
// "10 MB" and "20 MB" whatever a megabyte is.
double magnitudeOf(const std::string& label)
{
    // The first K, M or G in the label picks the power of ten. The powers are only used to order
    // labels, so binary units do not matter here: "15 MB" gives 1.5e7.
    double n = numberRead(label);
    for (char c : label) {
        if (c == 'K')
            return n * 1e3;
        if (c == 'M')
            return n * 1e6;
        if (c == 'G')
            return n * 1e9;
    }
    return n;
}

int thumbFor(const std::string& label, std::string (*entry)(int), int entries)
{
    const double wanted = magnitudeOf(label);
    int below = 1;
    // An exact match wins at once. Otherwise, because the tables ascend, the last entry not above
    // the label is the largest one below it. For example, "15 MB" lands on entry 37, "10 MB",
    // since entry 38 is "20 MB".
    for (int i = 1; i <= entries; ++i) {
        std::string e = entry(i);
        if (e == label)
            return i;
        if (magnitudeOf(e) <= wanted)
            below = i;
    }
    return below;
}

// Quotient rounded toward minus infinity.
long long floorDiv(long long a, long long b)
{
    long long q = a / b;
    // C++ division truncates toward zero, so a negative quotient with a remainder is moved down
    // one: -1 / 1000 gives 0, then -1.
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

std::string withoutChars(const std::string& text, const char* chars)
{
    std::string out;
    // A NUL byte in the text is dropped too, because strchr finds the set's terminating NUL.
    for (char c : text)
        if (!std::strchr(chars, c))
            out += c;
    return out;
}

std::string withoutEvery(std::string text, const std::string& piece)
{
    // Each search starts again from the front, so a piece that is formed by an earlier removal is
    // removed as well.
    for (std::size_t at; (at = text.find(piece)) != std::string::npos;)
        text.erase(at, piece.size());
    return text;
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// n x factor, held at the 64-bit limits.
long long heldProduct(long long n, long long factor)
{
    // The bounds are checked before multiplying, so no signed overflow occurs. For example, 10^10
    // × 10^9 gives the largest long long.
    if (factor != 0 && n > std::numeric_limits<long long>::max() / factor)
        return std::numeric_limits<long long>::max();
    if (factor != 0 && n < std::numeric_limits<long long>::min() / factor)
        return std::numeric_limits<long long>::min();
    return n * factor;
}

} // namespace

UnitFactors configUnitFactors(bool binary)
{
    if (binary)
        return {1024, 1048576, 1073741824};
    return {1000, 1000000, 1000000000};
}

std::string configNumberText(double value)
{
    char buf[64];
    // Zero is returned directly, so -0.0 prints as "0" and not as "-0".
    if (value == 0)
        return "0";
    // Whole values below 1e15 print as plain digits; others print with up to 15 significant
    // digits, so 1.5 gives "1.5" and 1e20 gives "1e+20".
    if (std::floor(value) == value && std::fabs(value) < 1e15)
        std::snprintf(buf, sizeof buf, "%.0f", value);
    else
        std::snprintf(buf, sizeof buf, "%.15g", value);
    return buf;
}

std::string packetSizeLabelsEntry(int number)
{
    static const char* const units[] = {"KB", "MB", "GB"};
    // Gigabytes run to 9 only.
    return number > kPacketSizeEntries ? "" : runsEntry(number, units, 3);
}

std::string alertThresholdLabelsEntry(int number)
{
    static const char* const units[] = {"Kbps", "Mbps"};
    // Two units give 54 computed entries, and entry 55 is this fixed label. Numbers 56 and above
    // give "" from runsEntry.
    if (number == kAlertThresholdEntries)
        return "1 Gbps";
    return runsEntry(number, units, 2);
}

std::string packetSizeLabel(const std::string& text) { return tableLookup(text, packetSizeLabelsEntry, "1 MB"); }

std::string alertThresholdLabel(const std::string& text)
{
    return tableLookup(text, alertThresholdLabelsEntry, "100 Kbps");
}

std::string packetSizeLabelFor(long long bytes, const UnitFactors& u)
{
    // Sizes between units are floored, so 1572864 bytes in binary units shows "1 MB".
    if (bytes < u.mega) {
        long long n = floorDiv(bytes, u.kilo);
        return std::to_string(n < 1 ? 1 : n) + " KB";
    }
    if (bytes < u.giga)
        return std::to_string(floorDiv(bytes, u.mega)) + " MB";
    return std::to_string(floorDiv(bytes, u.giga)) + " GB";
}

std::string alertThresholdLabelFor(long long bps, const UnitFactors& u)
{
    // Unlike the packet size, a rate below one kilo shows "0 Kbps".
    if (bps < u.mega)
        return std::to_string(floorDiv(bps, u.kilo)) + " Kbps";
    if (bps < u.giga)
        return std::to_string(floorDiv(bps, u.mega)) + " Mbps";
    return std::to_string(floorDiv(bps, u.giga)) + " Gbps";
}

int packetSizeThumbFor(const std::string& label) { return thumbFor(label, packetSizeLabelsEntry, kPacketSizeEntries); }

int alertThresholdThumbFor(const std::string& label)
{
    return thumbFor(label, alertThresholdLabelsEntry, kAlertThresholdEntries);
}

int packetCountThumbFor(int count)
{
    if (count <= 100)
        return count;
    // The count 550 gives 45 + 100 = 145. The count 105 gives 100.5, which rounds half to even to
    // 100.
    return heldToInt(roundHalfEven((count - 100) / 10.0 + 100));
}

std::string waitTimeLabelFor(int seconds)
{
    if (seconds < 60)
        return std::to_string(seconds) + " Secs";
    // Minutes may carry decimals: 90 seconds gives "1.5 Mins".
    return configNumberText(seconds / 60.0) + " Mins";
}

int waitTimeThumbFor(int seconds)
{
    if (seconds < 60)
        return seconds;
    // 90 seconds gives 59 + 1.5 = 60.5, which rounds to 60; 150 seconds gives 61.5, which rounds
    // to 62.
    return heldToInt(roundHalfEven(59 + seconds / 60.0));
}

int scrollNewPosition(int code, int position, int page, int thumb)
{
    // The result may fall outside the bar's range; the caller clamps it.
    switch (code) {
    case 0: return position - 1;     // SB_LINELEFT
    case 1: return position + 1;     // SB_LINERIGHT
    case 2: return position - page;  // SB_PAGELEFT
    case 3: return position + page;  // SB_PAGERIGHT
    case 5: return thumb;            // SB_THUMBTRACK
    default: return position;        // the thumb let go, top, bottom, end: the value already stands
    }
}

std::string packetCountLabel(int position)
{
    if (position <= 100)
        return std::to_string(position);
    // Position 101 gives 110, and position 190 gives 1000.
    return std::to_string(10LL * (position - 100) + 100);
}

std::string continuousModeLabel(int value)
{
    if (value == 0)
        return "Off";
    if (value == 25)
        return "Infinite";
    return std::to_string(value) + " Hrs";
}

std::string waitTimeLabel(int position)
{
    if (position < 60)
        return std::to_string(position) + " Secs";
    // Position 60 gives "1 Mins", and position 119 gives "60 Mins".
    return std::to_string(position - 59) + " Mins";
}

long long packetSizeFromLabel(const std::string& label, const UnitFactors& u, long long current)
{
    // Blanks and the letters K, M, G and B are stripped before the number is read, and the suffix
    // picks the factor. "1.5 MB" reads 1.5, which rounds half to even to 2 and so gives 2
    // megabytes.
    long long n = roundHalfEven(numberRead(withoutChars(label, " KMGB")));
    if (endsWith(label, "KB"))
        return heldProduct(n, u.kilo);
    if (endsWith(label, "MB"))
        return heldProduct(n, u.mega);
    if (endsWith(label, "GB"))
        return heldProduct(n, u.giga);
    return current;
}

int packetCountFromLabel(const std::string& label) { return numberReadInt(label); }

int waitTimeFromLabel(const std::string& label)
{
    // Any label that does not end in "Secs" is read as minutes, so "1.5 Mins" gives 90 seconds.
    if (endsWith(label, "Secs"))
        return numberReadInt(withoutEvery(label, " Secs"));
    return heldToInt(roundHalfEven(60 * numberRead(withoutEvery(label, " Mins"))));
}

int continuousModeFromLabel(const std::string& label, int current)
{
    if (label == "Off")
        return 0;
    if (label == "Infinite")
        return 25;
    if (endsWith(label, "Hrs"))
        return numberReadInt(withoutEvery(label, " Hrs"));
    return current;
}

int alertThresholdFromLabel(const std::string& label, const UnitFactors& u, int current)
{
    // Blanks and the letters of "KMGbps" are stripped, so the number stands alone before the
    // suffix picks its factor.
    long long n = roundHalfEven(numberRead(withoutChars(label, " KMGbps")));
    if (endsWith(label, "Kbps"))
        return heldToInt(heldProduct(n, u.kilo));
    if (endsWith(label, "Mbps"))
        return heldToInt(heldProduct(n, u.mega));
    if (endsWith(label, "Gbps"))
        return heldToInt(heldProduct(n, u.giga));
    return current;
}

int emailModeFrom(bool enabled, EmailKind kind, int current)
{
    int base;
    switch (kind) {
    case EmailKind::Manual: base = 1; break;
    case EmailKind::Always: base = 2; break;
    case EmailKind::Below: base = 3; break;
    default: return current;
    }
    // Without notifications, 10 is added: Below gives 3 when enabled and 13 when not.
    return enabled ? base : base + 10;
}

int configGeneralPageWidthFor(const std::string& editionText, int width)
{
    // Only the first 19 characters are compared, so "Microsoft Windows 8.1" matches but "Microsoft
    // Windows 10" does not. A width of 500 becomes 510.
    std::string e19 = editionText.substr(0, 19);
    if (e19 == "Microsoft Windows 7" || e19 == "Microsoft Windows 8")
        return static_cast<int>(roundHalfEven(width * 1.02));
    return width;
}
