#include "Settings.h"

#include "fw_base.h"
#include "inifile.h"

#include <windows.h>
#include <wincrypt.h>

#include <algorithm>
#include <cstdint>


TestSettings testSettings;
EmailSettings emailSettings;
std::string settingsFilePath;
int settingsWritable = 0;
std::string logFilePath;
std::string passwordScrambleKey;
std::string settingsVersionText;

namespace {

int readNumber(std::string_view text, const char* section, const char* key, int current)
{
    return numberReadInt(iniTextRead(text, section, key, std::to_string(current)));
}

std::string hexText(const unsigned char* bytes, std::size_t n)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The value of a hexadecimal piece, reading up to the first non-digit.
int hexPieceValue(std::string_view piece)
{
    int v = 0;
    for (char c : piece) {
        int d = hexDigit(c);
        if (d < 0)
            break;
        v = v * 16 + d;
    }
    return v;
}

// The bytes of a text of hex digits, two to a byte (an even number of digits).
std::string hexBytes(std::string_view hex)
{
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(hexDigit(hex[i]) * 16 + hexDigit(hex[i + 1]));
    return bytes;
}

std::string keyedXor(std::string bytes, const std::string& key)
{
    if (key.empty())
        return bytes;
    for (std::size_t i = 1; i <= bytes.size(); ++i)
        bytes[i - 1] = static_cast<char>(bytes[i - 1] ^ key[i % key.size()]);
    return bytes;
}

// The start of every blob of the system's data protection: its version and
// its provider's identifier, 20 bytes, taken from a blob made here.
const std::string& protectedBlobHeader()
{
    static const std::string header = [] {
        char sample[] = "x";
        DATA_BLOB in{1, reinterpret_cast<BYTE*>(sample)};
        DATA_BLOB out{};
        if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
            return std::string();
        std::string h(reinterpret_cast<const char*>(out.pbData), std::min<DWORD>(out.cbData, 20));
        LocalFree(out.pbData);
        return h;
    }();
    return header;
}

std::uint32_t littleEndianAt(const std::string& bytes, std::size_t at)
{
    std::uint32_t v = 0;
    for (std::size_t i = 4; i-- > 0;)
        v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

// Whether a blob ends as the system's protection ends every blob: the
// encrypted data, whole cipher blocks of 8 bytes or more, then the
// signature of one of its hashes, each after its length.
bool endsAsProtected(const std::string& blob)
{
    for (std::size_t sign : {20u, 32u, 48u, 64u}) {
        if (blob.size() < sign + 4 || littleEndianAt(blob, blob.size() - sign - 4) != sign)
            continue;
        const std::size_t dataEnd = blob.size() - sign - 4;
        for (std::size_t data = 8; data + 4 <= dataEnd; data += 8)
            if (littleEndianAt(blob, dataEnd - data - 4) == data)
                return true;
    }
    return false;
}

// A protected value, whole or changed, is told apart from the old scramble
// by its header and by the structure of its end; one changed byte can spoil
// one of the two, never both. The end is looked at only from this length on:
// the system's blobs are longer still.
constexpr std::size_t kProtectedShortest = 100;

bool isProtectedForm(const std::string& blob)
{
    const std::string& header = protectedBlobHeader();
    // A blob cut short keeps what it has of the header. An old value that is
    // all of it a start of the header would be the scramble of a password of
    // just those characters (digits the key gives, then letters above 127).
    const std::size_t begins = std::min(blob.size(), header.size());
    if (begins >= 2 && blob.compare(0, begins, header, 0, begins) == 0)
        return true;
    return blob.size() >= kProtectedShortest && endsAsProtected(blob);
}

// The shape of what the old scrambler wrote for a password typed into the
// dialog: two upper-case hex digits a byte, which unscramble to text as an
// edit control holds it (no NUL, no control character but tab and line
// breaks). The bytes of a protected blob, or of a damaged one, unscramble to
// such text only by a chance far below one in a hundred thousand.
bool isOldScrambleShape(const std::string& stored, const std::string& key)
{
    if (stored.empty() || stored.size() % 2 != 0)
        return false;
    for (char c : stored)
        if (!(c >= '0' && c <= '9') && !(c >= 'A' && c <= 'F'))
            return false;
    for (unsigned char c : keyedXor(hexBytes(stored), key))
        if ((c < 32 && c != '\t' && c != '\r' && c != '\n') || c == 127)
            return false;
    return true;
}

} // namespace

std::string settingsLocate(const std::string& programFolder, const std::string& appDataFolder)
{
    return iniFileLocate(programFolder, appDataFolder, "Kestrova\\Tarnwell", kSettingsFileName);
}

std::string settingsNotWritableText(const std::string& settingsPath)
{
    return "The Folder '" + fileFolderOf(settingsPath) + "' is not writable.\r\n\r\n"
           "If you want your settings saved you must have read/write access to this folder.";
}

int settingsWritableTest(const std::string& settingsPath)
{
    if (fileAppendOpen(settingsPath))
        return 1;
    msgBox(settingsNotWritableText(settingsPath), kSettingsNotWritableCaption);
    return 0;
}

bool settingsSectionKept(const std::string& name)
{
    const std::string n = upperCase(trimBlanks(name));
    return n == upperCase(kDefaultSection) || n == upperCase(kRegistrationSection) ||
           n == upperCase(kNetworkScanSection);
}

std::string settingsWithoutEmptyLines(const std::string& text)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t cr = text.find('\r', i);
        std::size_t end = cr == std::string::npos ? text.size() : cr;
        if (end > i)
            out += text.substr(i, end - i) + "\r\n";
        i = end + 1;
        if (cr != std::string::npos && i < text.size() && text[i] == '\n')
            ++i;
    }
    return out + "\r\n";
}

bool settingsWrite(const std::vector<IniChange>& changes)
{
    // Only a file that start-up found current (and so writable) is current
    // still; an older one written in a command-line mode waits for its migration.
    const bool current = settingsWritable && !settingsVersionText.empty();
    return iniRewrite(settingsFilePath, [&](std::string text) {
        // An older file whose upgrade at start-up could not be written gets it
        // now, before its version would make it current without it.
        if (current && settingsIsOlder(text))
            text = settingsMigrated(text);
        for (const IniChange& c : changes)
            text = iniTextChange(text, c);
        if (current && !iniTextKeyExists(text, kRegistrationSection, "Version"))
            text = iniTextChange(text, {kRegistrationSection, "Version", settingsVersionText});
        return text;
    }) != 0;
}

std::string settingsNotWrittenText(const std::string& settingsPath, DWORD systemCode)
{
    // Only a matter of access rights (or a failure of no known cause) is told
    // as a folder that is not writable.
    if (systemCode == 0 || systemCode == ERROR_ACCESS_DENIED || systemCode == ERROR_WRITE_PROTECT)
        return settingsNotWritableText(settingsPath);
    return "The settings could not be written to '" + settingsPath + "'.\r\n\r\n(" + std::to_string(systemCode) +
           ") " + systemErrorText(systemCode);
}

void settingsTellNotWritten(DWORD systemCode)
{
    msgBox(settingsNotWrittenText(settingsFilePath, systemCode), kSettingsNotWritableCaption);
}

bool settingsWriteOrTell(const std::vector<IniChange>& changes)
{
    if (settingsWrite(changes))
        return true;
    settingsTellNotWritten(GetLastError());
    return false;
}

bool settingsIsOlder(std::string_view text)
{
    return !iniTextKeyExists(text, kRegistrationSection, "Version") && iniTextSectionExists(text, kDefaultSection);
}

std::string settingsMigrated(std::string text)
{
    if (iniTextKeyExists(text, kDefaultSection, "PacketSize(MB)")) {
        long long kb = roundHalfEven(1000.0 * numberRead(iniTextRead(text, kDefaultSection, "PacketSize(MB)", "1")));
        text = iniTextChange(text, {kDefaultSection, "PacketSize(KB)", std::to_string(kb)});
        text = iniTextChange(text, {kDefaultSection, "PacketSize(MB)", std::nullopt});
    }
    for (const char* old : {"ReportedProcSpeed", "Delete_File"})
        text = iniTextChange(text, {kDefaultSection, old, std::nullopt});
    int n = numberReadInt(iniTextRead(text, kDefaultSection, "DisplaySpeed", "0"));
    text = iniTextChange(text, {kDefaultSection, "DisplaySpeed", std::to_string(n < 2 ? n + 1LL : n + 2LL)});

    const std::string names = iniTextSectionNames(text);
    std::size_t start = 0;
    while (start <= names.size()) {
        std::size_t end = names.find("\r\n", start);
        std::string name = names.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!name.empty() && !settingsSectionKept(name))
            text = iniTextDeleteSection(text, name);
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    return settingsWithoutEmptyLines(text);
}

std::string settingsWithFirstRun(std::string text, const TestSettings& s)
{
    const std::pair<const char*, std::string> values[] = {
        {"Delete Test File", std::to_string(s.DeleteTestFile)},
        {"TestFolder", " "},
        {"PacketSize(KB)", "1000"},
        {"Packets", std::to_string(s.Packets)},
        {"PrinterTips", std::to_string(s.PrinterTips)},
        {"BinaryDisplay", std::to_string(s.BinaryDisplay)},
        {"DisplaySpeed", "1"},
        {"LogFile", std::to_string(s.LogFile)},
        {"SimTests", std::to_string(s.SimTests)},
        {"ContTests", std::to_string(s.ContTests)},
        {"DiskCache", std::to_string(s.DiskCache)},
        {"UpdateCheck", std::to_string(s.UpdateCheck)},
        {"WaitTime", std::to_string(s.WaitTime)},
    };
    for (const auto& [key, value] : values)
        text = iniTextChange(text, {kDefaultSection, key, value});
    return text;
}

std::string settingsUpgraded(std::string text, const TestSettings& current, const std::string& version)
{
    if (settingsIsOlder(text))
        text = settingsMigrated(text);
    else if (!iniTextKeyExists(text, kRegistrationSection, "Version"))
        text = settingsWithFirstRun(text, current);
    return iniTextChange(text, {kRegistrationSection, "Version", version});
}

std::string settingsFileText(const std::string& file)
{
    std::string text;
    return fileReadAll(file, text) ? text : std::string();
}

std::string settingsVersionUpdate(const std::string& file, const TestSettings& current, const std::string& version)
{
    std::string text;
    if (!fileReadAll(file, text)) {
        // Not known to be empty: nothing is written, and it is tried again at the next start.
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) {
            settingsTellNotWritten(error);
            return "";
        }
    }
    // The whole upgrade in one replacement, so that no step of it is kept
    // without the others, nor applied twice at the next start.
    std::string upgraded = settingsUpgraded(text, current, version);
    if (upgraded != text && !fileReplaceWhole(file, upgraded))
        settingsTellNotWritten(GetLastError());
    return upgraded;
}

TestSettings settingsBounded(const TestSettings& loaded)
{
    const TestSettings defaults;
    TestSettings s = loaded;
    const int packetsMax = s.SimTests == 1 ? 25 : 1000;
    if (s.Packets < 1 || s.Packets > packetsMax)
        s.Packets = defaults.Packets;
    if (s.PacketSize < 1000 || s.PacketSize > kPacketSizeMax)
        s.PacketSize = s.BinaryDisplay ? 1048576 : 1000000;
    if (s.ContTests < 0 || s.ContTests > 25)
        s.ContTests = defaults.ContTests;
    if (s.WaitTime < 1 || s.WaitTime > 3600)
        s.WaitTime = defaults.WaitTime;
    return s;
}

TestSettingsLoad settingsLoadTest(std::string_view text, const TestSettings& current)
{
    TestSettingsLoad r;
    TestSettings& s = r.settings;
    s = current;
    r.targets.push_back(iniTextRead(text, kDefaultSection, "TestFolder", ""));
    for (int d = 1; d <= 9; ++d) {
        std::string key = "TestFolder";
        key += std::to_string(d);
        std::string t = iniTextRead(text, kDefaultSection, key, "");
        if (!t.empty())
            r.targets.push_back(t);
    }
    s.BinaryDisplay = readNumber(text, kDefaultSection, "BinaryDisplay", s.BinaryDisplay);
    if (s.BinaryDisplay != 0) {
        long long bytes =
            roundHalfEven(numberRead(iniTextRead(text, kDefaultSection, "PacketSize(KB)", "1024")) * 1024.0);
        s.PacketSize = bytes < 1024 ? 1024 : bytes > kPacketSizeMax ? kPacketSizeMax : bytes;
    } else {
        long long bytes =
            roundHalfEven(numberRead(iniTextRead(text, kDefaultSection, "PacketSize(KB)", "1000")) * 1000.0);
        s.PacketSize = bytes < 1000 ? 1000 : bytes > 9000000000LL ? 9000000000LL : bytes;
    }
    s.Packets = readNumber(text, kDefaultSection, "Packets", s.Packets);
    s.DeleteTestFile = readNumber(text, kDefaultSection, "Delete Test File", s.DeleteTestFile);
    r.displaySpeed = numberReadInt(iniTextRead(text, kDefaultSection, "DisplaySpeed", "1"));
    s.PrinterTips = readNumber(text, kDefaultSection, "PrinterTips", s.PrinterTips);
    s.SimTests = readNumber(text, kDefaultSection, "SimTests", s.SimTests);
    s.ContTests = readNumber(text, kDefaultSection, "ContTests", s.ContTests);
    s.DiskCache = readNumber(text, kDefaultSection, "DiskCache", s.DiskCache);
    s.UpdateCheck = readNumber(text, kDefaultSection, "UpdateCheck", s.UpdateCheck);
    s.WaitTime = readNumber(text, kDefaultSection, "WaitTime", s.WaitTime);
    s.LogFile = readNumber(text, kDefaultSection, "LogFile", s.LogFile);
    s = settingsBounded(s);
    return r;
}

void settingsLoadEmail(std::string_view text, EmailSettings& e, int binaryDisplay, const std::string& key)
{
    e.EmailMode = readNumber(text, kEmailSection, "Notifications", e.EmailMode);
    if (binaryDisplay == 0 || binaryDisplay == 1) {
        double unit = binaryDisplay == 0 ? 1000.0 : 1024.0;
        e.AlertThreshold =
            heldToInt(roundHalfEven(numberRead(iniTextRead(text, kEmailSection, "Alert(Kb)", "1")) * unit));
    }
    e.Server = iniTextRead(text, kEmailSection, "Server", "");
    e.Port = numberReadInt(iniTextRead(text, kEmailSection, "Port", "25"));
    e.From = iniTextRead(text, kEmailSection, "From", "");
    e.To = iniTextRead(text, kEmailSection, "To", "");
    e.Authenticate = numberReadInt(iniTextRead(text, kEmailSection, "Authenticate", "0"));
    e.User = iniTextRead(text, kEmailSection, "User", "");
    e.Password = passwordFromSetting(iniTextRead(text, kEmailSection, "Password", e.Password), key);
}

std::string passwordScramble(const std::string& text, const std::string& key)
{
    if (text.empty())
        return "";
    std::string bytes = keyedXor(text, key);
    return hexText(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string passwordUnscramble(const std::string& text, const std::string& key)
{
    if (text.empty())
        return "";
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 2)
        bytes += static_cast<char>(hexPieceValue(std::string_view(text).substr(i, 2)));
    return keyedXor(bytes, key);
}

std::string passwordToSetting(const std::string& plain, const std::string& key)
{
    if (plain.empty())
        return "";
    DATA_BLOB in{static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(const_cast<char*>(plain.data()))};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return passwordScramble(plain, key);
    std::string hex = hexText(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return hex;
}

std::string passwordFromSetting(const std::string& stored, const std::string& key)
{
    bool hex = !stored.empty() && stored.size() % 2 == 0;
    for (char c : stored)
        hex = hex && hexDigit(c) >= 0;
    std::string blob = hex ? hexBytes(stored) : std::string();
    if (hex) {
        DATA_BLOB in{static_cast<DWORD>(blob.size()), reinterpret_cast<BYTE*>(blob.data())};
        DATA_BLOB out{};
        if (CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
            std::string plain(reinterpret_cast<const char*>(out.pbData), out.cbData);
            LocalFree(out.pbData);
            return plain;
        }
    }
    // Whatever else does not open (changed, cut, added to, or another user's)
    // is no password: the old unscrambling makes some password of any text,
    // and that would go to the mail server.
    if ((hex && isProtectedForm(blob)) || !isOldScrambleShape(stored, key))
        return "";
    return passwordUnscramble(stored, key);
}
