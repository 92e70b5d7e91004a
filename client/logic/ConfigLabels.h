// The value labels of the configuration pages: the packet-size and alert
// threshold tables with their two-way lookups, the texts the four General
// bars and the threshold bar show, and how the dialog turns settings into
// labels and thumbs when it opens and labels back into settings at Ok. The
// labels, not the thumbs, are what Ok reads. No windows here.
#pragma once

#include <string>

// Kilo, mega and giga in the units that follow BinaryDisplay.
struct UnitFactors {
    long long kilo = 1000;
    long long mega = 1000000;
    long long giga = 1000000000;
};
UnitFactors configUnitFactors(bool binary);

// A number as the settings file and the labels carry it: whole numbers as
// their digits, others with their decimals (15 significant digits).
std::string configNumberText(double value);

// packetSizeLabels: 63 texts from "1 KB" to "9 GB", numbered from 1;
// alertThresholdLabels: 55 texts from "1 Kbps" to "1 Gbps". Any other
// number gives "".
inline constexpr int kPacketSizeEntries = 63;
inline constexpr int kAlertThresholdEntries = 55;
std::string packetSizeLabelsEntry(int number);
std::string alertThresholdLabelsEntry(int number);

// The two-way lookups: a position text gives its label, a label gives its
// position text; anything else gives "1 MB" or "100 Kbps".
std::string packetSizeLabel(const std::string& text);
std::string alertThresholdLabel(const std::string& text);

// ---- opening the dialog -------------------------------------------------------

// The packet-size label of a size in bytes: whole kilo, mega or giga units.
// A size below one kilo shows "1 KB", so that Ok never stores a size of 0.
std::string packetSizeLabelFor(long long bytes, const UnitFactors& units);
// The threshold label of bits per second: whole Kbps, Mbps or Gbps.
std::string alertThresholdLabelFor(long long bitsPerSecond, const UnitFactors& units);
// Where the thumb stands for a label: its table entry; for a label the table
// does not hold (15 MB, 150 Kbps) the largest entry not above it, else 1, so
// that one click moves to a neighbouring size rather than to the first one.
int packetSizeThumbFor(const std::string& label);
int alertThresholdThumbFor(const std::string& label);
// Packets or streams: the label is the count; the thumb is the count up to
// 100, then 100 plus a tenth of the rest, rounded.
int packetCountThumbFor(int count);
// Wait time: seconds below a minute as "n Secs" at position n; longer waits
// in minutes ("1.5 Mins") at position 59 + minutes, rounded.
std::string waitTimeLabelFor(int seconds);
int waitTimeThumbFor(int seconds);

// ---- the bars -----------------------------------------------------------------

// The bar's new position for a scroll code (before the bar keeps it within
// its range): line and page steps, and the dragged thumb; every other code
// leaves it where it is.
int scrollNewPosition(int code, int position, int page, int thumb);
// The labels of the General page's bars for a position.
std::string packetCountLabel(int position);        // 1-100, then 110 ... 1000
std::string continuousModeLabel(int value);        // "Off", "n Hrs", "Infinite"
std::string waitTimeLabel(int position);           // "2 Secs" ... "59 Secs", "1 Mins" ... "60 Mins"

// ---- Ok -----------------------------------------------------------------------

// Each returns the setting a label stands for; a label of another form
// leaves the current value.
long long packetSizeFromLabel(const std::string& label, const UnitFactors& units, long long current);
int packetCountFromLabel(const std::string& label);
int waitTimeFromLabel(const std::string& label);
int continuousModeFromLabel(const std::string& label, int current);
// In 64 bits, held at 2,147,483,647: "2 Gbps" read in binary units would not fit.
int alertThresholdFromLabel(const std::string& label, const UnitFactors& units, int current);

enum class EmailKind { None, Manual, Always, Below };
// 1, 2 or 3 with notifications enabled, 11, 12 or 13 without; no kind
// chosen leaves the current mode.
int emailModeFrom(bool enabled, EmailKind kind, int current);

// The General page's width once the dialog has loaded it: 2 % wider on
// Windows 7 and 8, as the edition text names them.
int configGeneralPageWidthFor(const std::string& editionText, int width);
