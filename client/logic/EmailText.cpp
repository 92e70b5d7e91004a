/*
 * Builds the text pieces of an SMTP message and reads the server's replies. It provides Base64 in
 * 76-character lines, the time-zone offset, recipient lists split on ";" and ",", body lines with
 * dot-stuffing and optional quoted-printable encoding, folded header lines, and a subject that
 * falls back to Base64 encoded words. emailPartLabel chooses the charset and transfer encoding
 * from the body bytes, and the chosen encoding decides how emailBodyLines is called. Addresses are
 * checked for line-ending bytes and for length against kEmailLineMost. Reply lines are read for
 * their code, their continuation mark and the keywords they offer.
 */
#include "EmailText.h"

#include "fw_base.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The pieces of a text between its separators; cutAt(text, from) gives the
// next separator's place (npos for none) and its length.
template <typename CutAt>
std::vector<std::string_view> splitWhere(std::string_view text, CutAt cutAt)
{
    // There is always at least one piece: "a;;b" gives "a", "", "b", and a trailing separator
    // gives an empty last piece.
    std::vector<std::string_view> pieces;
    std::size_t from = 0;
    for (;;) {
        auto [cut, length] = cutAt(text, from);
        if (cut == std::string_view::npos) {
            pieces.push_back(text.substr(from));
            return pieces;
        }
        pieces.push_back(text.substr(from, cut - from));
        from = cut + length;
    }
}

} // namespace

std::string emailBase64(std::string_view bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Each three bytes form a 24-bit value, which is cut into four 6-bit indexes into the
    // alphabet.
    for (; i + 3 <= bytes.size(); i += 3) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                     static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[v >> 18];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    const std::size_t left = bytes.size() - i;
    // One leftover byte gives two characters and "=="; two give three characters and "=". So four
    // bytes give eight characters.
    if (left > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (left == 2)
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += alphabet[v >> 18];
        out += alphabet[(v >> 12) & 63];
        out += left == 2 ? alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::vector<std::string> emailBase64Lines(std::string_view encoded)
{
    std::vector<std::string> lines;
    // The last line may be shorter, and empty input gives no lines at all.
    for (std::size_t i = 0; i < encoded.size(); i += 76)
        lines.emplace_back(encoded.substr(i, 76));
    return lines;
}

std::string emailZoneText(DWORD zoneState, LONG bias, LONG standardBias, LONG daylightBias)
{
    LONG total;
    // The bias is the minutes added to local time to reach UTC, so a positive total means behind
    // UTC. For example, 300 gives "-0500", -330 gives "+0530", and 0 gives "+0000".
    switch (zoneState) {
    case TIME_ZONE_ID_DAYLIGHT:
        total = bias + daylightBias;
        break;
    case TIME_ZONE_ID_STANDARD:
        total = bias + standardBias;
        break;
    case TIME_ZONE_ID_UNKNOWN:
        // UTC, India and every zone without daylight saving: the bias holds.
        total = bias;
        break;
    default:
        // Any other state, such as a failed zone query, gives "-0000".
        return "-0000";
    }
    const LONG minutes = total < 0 ? -total : total;
    char text[16];
    wsprintfA(text, "%c%02ld%02ld", total <= 0 ? '+' : '-', minutes / 60, minutes % 60);
    return text;
}

std::string emailTrimTrailing(std::string_view text)
{
    std::size_t end = text.size();
    // Only blanks are trimmed; tabs stay.
    while (end > 0 && text[end - 1] == ' ')
        --end;
    return std::string(text.substr(0, end));
}

std::string emailBodyFormatText(std::string_view text)
{
    return upperCase(emailTrimTrailing(text));
}

std::vector<std::string> emailRecipients(const std::string& to, const std::string& cc, const std::string& bcc)
{
    // The three lists are joined with ";", so an empty list only adds empty pieces, which are
    // dropped below. For example, " a@x ,b@y;" gives "a@x" and "b@y".
    const std::string all = to + ";" + cc + ";" + bcc;
    std::vector<std::string> pieces;
    for (std::string_view piece : splitWhere(all, [](std::string_view t, std::size_t from) {
             return std::pair{t.find_first_of(";,", from), std::size_t{1}};
         })) {
        while (!piece.empty() && piece.front() == ' ')
            piece.remove_prefix(1);
        std::string kept = emailTrimTrailing(piece);
        if (!kept.empty())
            pieces.push_back(kept);
    }
    return pieces;
}

std::string emailAddressList(const std::string& addresses)
{
    std::string list;
    for (const std::string& address : emailRecipients(addresses, "", ""))
        list += (list.empty() ? "" : ", ") + address;
    return list;
}

EmailPartLabel emailPartLabel(std::string_view body, const std::string& charset, UINT ansiCodePage,
                              bool eightBitTaken)
{
    bool longLine = false;
    // A line counts as long when it passes kEmailLineMost as split by emailBodyLines.
    for (const std::string& line : emailBodyLines(body))
        longLine = longLine || line.size() > kEmailLineMost;
    // Any byte above 127 takes the charset of the ANSI code page. The encoding is 8bit only when
    // the server takes it and no line is long; otherwise it is quoted-printable. Plain ASCII keeps
    // the given charset and is 7bit unless a line is long.
    for (char c : body)
        if (static_cast<unsigned char>(c) > 127)
            return {emailCodePageCharset(ansiCodePage), eightBitTaken && !longLine ? "8bit" : kQuotedPrintable};
    return {charset, longLine ? kQuotedPrintable : "7bit"};
}

std::string emailCodePageCharset(UINT codePage)
{
    switch (codePage) {
    case 874:
        return "windows-874";
    case 932:
        return "shift_jis";
    case 936:
        return "gbk";
    case 949:
        return "ks_c_5601-1987";
    case 950:
        return "big5";
    default:
        // Code pages not named above get "windows-" plus their number, such as "windows-1252" for
        // 1252.
        return "windows-" + std::to_string(codePage);
    }
}

namespace {

// One line of text as quoted-printable lines: "=" and bytes outside the
// printable ones as "=XX", a blank or tab that ends the line too, and a soft
// break ("=" at the end) wherever the line would pass 76 characters.
void quotedPrintableLines(const std::string& line, std::vector<std::string>& out)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string current;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        const bool last = i + 1 == line.size();
        std::string piece(1, static_cast<char>(c));
        // A byte that must be escaped becomes a whole "=XX" piece, so a soft break never splits an
        // escape: "a=b" gives "a=3Db".
        if (c == '=' || c > 126 || (c < 32 && c != '\t') || ((c == ' ' || c == '\t') && last))
            piece = std::string("=") + hex[c >> 4] + hex[c & 15];
        // Room for the soft break's "=", unless this is the line's end.
        if (current.size() + piece.size() > (last ? 76u : 75u)) {
            out.push_back(current + "=");
            current.clear();
        }
        current += piece;
    }
    // An empty input line still gives one empty output line.
    out.push_back(current);
}

} // namespace

std::vector<std::string> emailBodyLines(std::string_view text, bool quotedPrintable)
{
    // Starting with one empty line means empty text gives one line. CR, LF and CR LF each end a
    // line, so "a\r\n" gives "a" and "".
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    if (quotedPrintable) {
        std::vector<std::string> encoded;
        for (const std::string& line : lines)
            quotedPrintableLines(line, encoded);
        lines.swap(encoded);
    }
    // A line starting with "." gets a second one, so no body line can be the lone "." that ends
    // SMTP data. This runs after quoted-printable encoding, which leaves "." unescaped, so encoded
    // lines are covered too.
    for (std::string& line : lines)
        if (!line.empty() && line[0] == '.')
            line.insert(line.begin(), '.');
    return lines;
}

std::vector<std::string> emailHeaderLines(std::string_view field)
{
    constexpr std::size_t kFoldAt = 78;
    std::string text(field);
    // CR and LF become blanks, so the field cannot start a new header line on its own.
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    auto blank = [&](std::size_t i) { return text[i] == ' ' || text[i] == '\t'; };
    // Nothing folds inside the field's name.
    const std::size_t colon = text.find(':');
    const std::size_t first = colon == std::string::npos ? 0 : colon + 1;
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Only a remainder longer than 78 characters is folded again.
    while (text.size() - start > kFoldAt) {
        // A fold goes before the last blank of a run that has text before it
        // on this line and text after it, so that no line is only blanks:
        // the last such place within the limit, or else the first past it.
        std::size_t cut = std::string::npos;
        bool textBefore = false;
        for (std::size_t i = start; i + 1 < text.size(); ++i) {
            if (!blank(i)) {
                // Text in the field's name does not count as text before a fold.
                textBefore = textBefore || i >= first;
                continue;
            }
            // Skipped places are: the line's first position, any place inside the name, a blank
            // with no value text before it, and a blank that another blank follows.
            if (i <= start || i < first || !textBefore || blank(i + 1))
                continue;
            // Past the limit, an earlier place within it is kept; only when there is none is the
            // first place past the limit taken.
            if (i - start > kFoldAt && cut != std::string::npos)
                break;
            cut = i;
            if (i - start > kFoldAt)
                break;
        }
        // With no place to fold, the rest stays as one long line.
        if (cut == std::string::npos)
            break;
        lines.push_back(text.substr(start, cut - start));
        // The next line starts with the blank, which marks it as a continuation of the header.
        start = cut;
    }
    lines.push_back(text.substr(start));
    return lines;
}

std::vector<std::string> emailSubjectLines(std::string_view subject, const std::string& charset, UINT ansiCodePage)
{
    std::vector<std::string> lines = emailHeaderLines("Subject: " + std::string(subject));
    bool fits = true;
    for (const std::string& line : lines)
        fits = fits && line.size() <= kEmailLineMost;
    if (fits)
        return lines;
    // Line breaks become blanks here too: the subject stays one line when read.
    std::string text(subject);
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    // eightBitTaken is false, so any byte above 127 picks the code page's charset for the encoded
    // words.
    const std::string open = "=?" + emailPartLabel(text, charset, ansiCodePage, false).charset + "?B?";
    const std::string close = "?=";
    // A line with encoded words holds at most 76 characters; each word holds
    // whole groups of three bytes, and whole characters of a double-byte code page.
    constexpr std::size_t kLineMost = 76;
    const std::size_t frame = open.size() + close.size();
    lines.clear();
    for (std::size_t at = 0; at < text.size();) {
        // The first line carries "Subject: " (9 characters), and each later line a single leading
        // blank.
        const std::size_t used = (lines.empty() ? std::strlen("Subject: ") : 1) + frame;
        // Room is the bytes per word, as whole Base64 groups, and at least 3. With "windows-1252",
        // the frame is 17 + 2 = 19. The first line then holds (76 - 28) / 4 = 12 groups, 36 bytes;
        // later lines hold 14 groups, 42 bytes. The first line comes to exactly 76 characters.
        const std::size_t room = std::max<std::size_t>(kLineMost > used ? (kLineMost - used) / 4 : 0, 1) * 3;
        std::size_t end = at;
        while (end < text.size()) {
            // A lead byte takes its trail byte with it, so a double-byte character is never split;
            // a lead byte at the very end counts alone. Since the room is at least 3, each word
            // takes at least one character and the loop always moves on.
            const bool lead = IsDBCSLeadByteEx(ansiCodePage, static_cast<BYTE>(text[end])) && end + 1 < text.size();
            const std::size_t width = lead ? 2 : 1;
            if (end - at + width > room)
                break;
            end += width;
        }
        lines.push_back((lines.empty() ? "Subject: " : " ") + open + emailBase64(text.substr(at, end - at)) + close);
        at = end;
    }
    return lines;
}

// A CR or LF ends an SMTP line; a NUL ends it where a server reads the line
// as a C string, and the rest of the address goes unseen.
constexpr std::string_view kLineEnders("\r\n\0", 3);

std::optional<std::string> emailBrokenAddress(std::initializer_list<std::string_view> texts)
{
    for (std::string_view text : texts) {
        for (std::string_view piece : splitWhere(text, [](std::string_view t, std::size_t from) {
                 return std::pair{t.find_first_of(";,", from), std::size_t{1}};
             })) {
            // The first piece that holds a CR, LF or NUL is returned, with those bytes shown as
            // blanks and the ends trimmed; the texts are checked in the order given.
            if (piece.find_first_of(kLineEnders) == std::string_view::npos)
                continue;
            std::string shown(piece);
            for (char& c : shown)
                if (kLineEnders.find(c) != std::string_view::npos)
                    c = ' ';
            return trimBlanks(shown);
        }
    }
    return std::nullopt;
}

std::optional<std::string> emailOverlongAddress(const std::string& from, const std::vector<std::string>& recipients)
{
    // The sender is checked before the recipients, and the first address whose SMTP command would
    // pass the limit is returned.
    if (from.size() + std::string_view("MAIL FROM:<>").size() > kEmailLineMost)
        return from;
    for (const std::string& recipient : recipients)
        if (recipient.size() + std::string_view("RCPT TO:<>").size() > kEmailLineMost)
            return recipient;
    return std::nullopt;
}

std::vector<std::string> emailAttachmentPaths(const std::string& text)
{
    std::vector<std::string> paths;
    for (std::string_view path : splitWhere(text, [](std::string_view t, std::size_t from) {
             // Paths are separated by the two-character sequence ";,", so a lone ";" or "," stays
             // inside a path. Empty pieces are dropped.
             return std::pair{t.find(";,", from), std::size_t{2}};
         }))
        if (!path.empty())
            paths.emplace_back(path);
    return paths;
}

std::string emailAttachmentName(const std::string& path)
{
    // The name follows the last backslash or colon: "C:\a\b.txt" gives "b.txt", and "C:x.txt"
    // gives "x.txt".
    std::size_t cut = path.find_last_of("\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

int emailReplyCode(const std::string& line)
{
    return numberReadInt(line.substr(0, 3));
}

bool emailReplyContinues(const std::string& line)
{
    // "250-" marks a line that more reply lines follow; "250 " marks the last one.
    return line.size() >= 4 && line[3] == '-';
}

bool emailReplyOffers(const std::vector<std::string>& reply, std::string_view keyword)
{
    // The first line is skipped. On each later line, the keyword runs from column 4 to the next
    // blank and is compared in upper case: "250-8BITMIME" offers "8BITMIME", and "250 SIZE 1000"
    // offers "SIZE".
    for (std::size_t i = 1; i < reply.size(); ++i) {
        const std::string& line = reply[i];
        if (line.size() < 4)
            continue;
        const std::size_t end = line.find(' ', 4);
        if (upperCase(line.substr(4, end == std::string::npos ? std::string::npos : end - 4)) == upperCase(keyword))
            return true;
    }
    return false;
}
