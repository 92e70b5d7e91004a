// The texts of one e-mail message, free of sockets and windows: base64, the
// Date header's zone, the recipients, a body's lines on the wire and the
// setters' blank rule.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Standard base64 (RFC 4648 alphabet, "=" padding), without line breaks.
std::string emailBase64(std::string_view bytes);
// An encoded text in lines of 76 characters, the last holding what is left.
std::vector<std::string> emailBase64Lines(std::string_view encoded);

// The zone of the Date header from what the time-zone query gave: "+hhmm"
// or "-hhmm" for UTC minus the bias in force. A zone without daylight-saving
// rules still has its bias; "-0000" is kept for a query that failed.
std::string emailZoneText(DWORD zoneState, LONG bias, LONG standardBias, LONG daylightBias);

// The text without its trailing space characters (tabs stay).
std::string emailTrimTrailing(std::string_view text);
// BodyFormat as stored: trailing blanks cut, letters upper-cased.
std::string emailBodyFormatText(std::string_view text);

// The RCPT TO addresses of To, Cc and Bcc: the text split at every ";" and
// ",", each piece without blanks at either end (typed lists have one after
// each comma), empty pieces left out.
std::vector<std::string> emailRecipients(const std::string& to, const std::string& cc, const std::string& bcc);

// The recipients of one address header as RCPT TO names them, joined by ", ".
std::string emailAddressList(const std::string& addresses);

inline constexpr const char* kQuotedPrintable = "quoted-printable";

// The most characters that one line of a command or of the message may hold
// before its CR LF.
inline constexpr std::size_t kEmailLineMost = 998;

// How a text part is declared: 7-bit text keeps the object's charset; text
// with bytes above 127 is in the character set of the ANSI code page, which
// is what the window's texts are, and goes as 8bit to a server that listed
// 8BITMIME, else quoted-printable. A part with a line too long for the wire
// goes quoted-printable whatever its bytes: its soft breaks keep every line
// short, and a reader joins them again; 8BITMIME allows no longer lines.
struct EmailPartLabel {
    std::string charset;
    std::string encoding;  // "7bit", "8bit" or "quoted-printable"
};
EmailPartLabel emailPartLabel(std::string_view body, const std::string& charset, UINT ansiCodePage,
                              bool eightBitTaken);
// The MIME name of a Windows ANSI code page's character set.
std::string emailCodePageCharset(UINT codePage);

// A body's lines as sent: CR LF and lone LF both end a line, so a text that
// ends with a line break ends with an empty line and an empty text is one
// empty line; quoted-printable, each line is encoded and cut by soft breaks
// into lines of at most 76 characters; a line that begins with "." gets one
// more in front.
std::vector<std::string> emailBodyLines(std::string_view text, bool quotedPrintable = false);

// A header field ("Name: value") as the lines it goes out in: folded before
// a blank wherever the line would pass 78 characters and a blank that comes
// before more text allows it, and a line break in the value made a blank, so
// that no value can end its header early.
std::vector<std::string> emailHeaderLines(std::string_view field);

// The Subject header as the lines it goes out in: folded as any header
// (emailHeaderLines), or, where a word is still too long for one line, as
// encoded words (base64, in the charset that emailPartLabel gives the text),
// one to a line, which a reader joins again without the breaks between them.
std::vector<std::string> emailSubjectLines(std::string_view subject, const std::string& charset, UINT ansiCodePage);

// The first address of these texts (parted as RCPT TO parts them) that holds
// a CR, LF or NUL, with each made a blank; none when no address does.
std::optional<std::string> emailBrokenAddress(std::initializer_list<std::string_view> texts);

// The first address whose command would not fit on one line: From as MAIL
// FROM names it, then each recipient as RCPT TO does; none when all fit.
std::optional<std::string> emailOverlongAddress(const std::string& from, const std::vector<std::string>& recipients);

// The paths of an Attachments text, parted by ";,".
std::vector<std::string> emailAttachmentPaths(const std::string& text);
// The file's name and extension: the text after the last "\" or ":".
std::string emailAttachmentName(const std::string& path);

// The code of a reply line: the numeric value of its first three characters.
int emailReplyCode(const std::string& line);
// Whether a reply line has more lines after it: its fourth character is "-".
bool emailReplyContinues(const std::string& line);
// Whether an EHLO reply lists the extension: a line after the first whose
// keyword, in any case, it is.
bool emailReplyOffers(const std::vector<std::string>& reply, std::string_view keyword);
