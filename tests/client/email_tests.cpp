// The e-mail class against a scripted SMTP server in this process on
// 127.0.0.1, and the texts of the messages and of the results e-mail.
#include "App.h"
#include "Email.h"
#include "EmailText.h"
#include "ResultsEmailText.h"
#include "scripted_peer.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <psapi.h>

#include <algorithm>
#include <optional>

#include <regex>
#include <string>
#include <vector>

namespace {

// What the fake server sends for each command: its pieces, each after a
// pause, and sent again and again for forMs when that is given (until the
// client goes away). kSilent sends nothing; kClose ends the connection instead.
struct Piece {
    // Bytes sent as they stand; the "<close>" marker instead ends the reply and the conversation.
    std::string bytes;
    // The sleep comes before each sending of this piece, the repeats included.
    DWORD pauseMs = 0;
    // Zero sends the piece once; otherwise it is sent again, after each pause, until this many
    // milliseconds have passed or a send fails.
    DWORD forMs = 0;
};
using Reply = std::vector<Piece>;
// An empty reply: answer returns true having sent nothing, so the server goes on reading while the
// client waits.
const Reply kSilent = {};
const Reply kClose = {{"<close>"}};
// Each scripted line gets its CR LF here, so a Piece built by hand without one arrives cut off.
Reply says(const std::string& line) { return {{line + "\r\n"}}; }

// The defaults make a complete, successful exchange, so each case changes only the reply it is
// about.
struct SmtpScript {
    Reply greeting = says("220 fake.test ready");
    Reply hello = says("250 fake.test");
    // Because this reply starts with 334, serve takes the next line as the user name; an AUTH
    // reply without 334 keeps the server in command mode.
    Reply auth = says("334 VXNlcm5hbWU6");
    Reply user = says("334 UGFzc3dvcmQ6");
    Reply password = says("235 2.7.0 Authentication successful");
    Reply mail = says("250 2.1.0 OK");
    // Replies to the RCPT lines in the order they come; recipients past its end get a fixed 250.
    std::vector<Reply> rcpt;  // by recipient; "250 OK" past the end
    Reply data = says("354 End data with <CR><LF>.<CR><LF>");
    Reply dot = says("250 2.0.0 Queued");
    Reply quit = says("221 2.0.0 Bye");
};

// The lines the server received (without CR LF) and every byte of them.
struct Heard {
    // Each line with its line feed cut off and a trailing CR removed.
    std::vector<std::string> lines;
    // Every byte received, including any after the last line feed, so a test can check that each
    // line ended with CR LF and nothing else.
    std::string raw;
};

// Sends a reply; false when it closed the connection or the client went away.
bool answer(SOCKET s, const Reply& reply)
{
    // Pieces go in order; a close marker ends the reply at once, whatever pieces follow it.
    for (const Piece& piece : reply) {
        if (piece.bytes == "<close>")
            return false;
        // The deadline counts from before the first pause.
        const ULONGLONG until = GetTickCount64() + piece.forMs;
        // The do-while sends each piece once even when forMs is 0 and the deadline has already
        // passed.
        do {
            if (piece.pauseMs)
                Sleep(piece.pauseMs);  // the pause is what the case is about: the piece arrives late
            if (!sendAll(s, piece.bytes))
                return false;
        } while (GetTickCount64() < until);
    }
    return true;
}

// A small SMTP state machine: one reply per command line, the user and password lines of AUTH
// LOGIN, and the message after DATA read up to its lone dot with no replies in between.
void serve(SOCKET s, const SmtpScript& script, Heard& heard)
{
    if (!answer(s, script.greeting))
        return;
    enum { command, user, password, data } expecting = command;
    std::size_t rcpts = 0;
    std::string pending;
    char buf[4096];
    for (;;) {
        std::size_t lf;
        // Reads until a whole line is buffered; a line may span several receives and one receive
        // may hold several lines, the rest waiting in pending.
        while ((lf = pending.find('\n')) == std::string::npos) {
            int n = recv(s, buf, sizeof buf, 0);
            // A closed or failed connection ends the conversation, even with part of a line still
            // buffered.
            if (n <= 0)
                return;
            heard.raw.append(buf, static_cast<std::size_t>(n));
            pending.append(buf, static_cast<std::size_t>(n));
        }
        std::string line = pending.substr(0, lf);
        pending.erase(0, lf + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        heard.lines.push_back(line);
        const Reply* reply = nullptr;
        // Message lines are recorded but not answered; only the lone dot gets the dot reply and
        // returns to command mode, and a stuffed ".." is not the end.
        if (expecting == data) {
            if (line != ".")
                continue;
            expecting = command;
            reply = &script.dot;
        } else if (expecting == user) {
            // After the user name, a 334 reply leads to a password line; any other reply, such as
            // a 535, returns to command mode.
            expecting = script.user.empty() || script.user[0].bytes.rfind("334", 0) != 0 ? command : password;
            reply = &script.user;
        } else if (expecting == password) {
            // The password line is answered and command mode resumes, whatever the reply.
            expecting = command;
            reply = &script.password;
        } else if (line.rfind("EHLO ", 0) == 0 || line.rfind("HELO ", 0) == 0) {
            reply = &script.hello;
        } else if (line == "AUTH LOGIN") {
            if (!script.auth.empty() && script.auth[0].bytes.rfind("334", 0) == 0)
                expecting = user;
            reply = &script.auth;
        } else if (line.rfind("MAIL FROM:", 0) == 0) {
            reply = &script.mail;
        } else if (line.rfind("RCPT TO:", 0) == 0) {
            static const Reply ok = says("250 2.1.5 OK");
            // rcpts counts every RCPT line, so the second recipient gets script.rcpt[1] however
            // the first was answered.
            reply = rcpts < script.rcpt.size() ? &script.rcpt[rcpts] : &ok;
            ++rcpts;
        } else if (line == "DATA") {
            expecting = data;
            reply = &script.data;
        } else if (line == "QUIT") {
            reply = &script.quit;
        } else {
            // Anything else gets a 500, so an unexpected command shows up both in the reply and in
            // heard.lines.
            static const Reply unknown = says("500 5.5.2 Error: command not recognized");
            reply = &unknown;
        }
        // A reply that closes, or fails to send, ends the conversation.
        if (!answer(s, *reply))
            return;
    }
}

// A message of the usual shape; each case changes what it is about.
void fill(clsEmail& e, int port)
{
    e.emailSetServer("127.0.0.1");
    e.emailSetPort(port);
    e.emailSetFrom("me@x.test");
    e.emailSetTo("you@y.test");
    e.emailSetSubject("Hello");
    e.emailSetPlainBody("Hi");
    e.emailSetAuthCommand("AUTH LOGIN");
    e.emailSetUser("user");
    // The tests compare the heard password line with emailBase64("secret "), so a client that cut
    // the blank would fail them.
    e.emailSetPassword("secret ");  // its trailing blank is part of it
    e.emailSetTimeout(5000);
}

// result starts at -1, which matches no expected result.
struct Sent {
    int result = -1;
    std::string status;
    Heard heard;
};

// Runs one send against a fresh peer serving the script; the change callback adjusts the message
// after fill and before emailSend.
template <typename Change>
Sent sendThrough(const SmtpScript& script, Change change)
{
    Sent sent;
    {
        // serve writes into sent.heard through this reference from the peer's thread, and sent is
        // returned only after the block closes.
        ScriptedPeer peer([&](SOCKET s) { serve(s, script, sent.heard); });
        EmailRef email(clsEmail::emailCreate());
        fill(*email.get(), peer.port());
        change(*email.get());
        sent.result = email->emailSend();
        sent.status = email->emailGetStatus();
    }  // the connection is closed: the peer has heard everything
    return sent;
}

// Matches whole lines only, so a line with more text after it does not count.
bool heardLine(const Sent& s, const std::string& line)
{
    for (const std::string& l : s.heard.lines)
        if (l == line)
            return true;
    return false;
}

// The high-water mark of this process's memory: a reply grown without bound raises it.
SIZE_T peakMemory()
{
    PROCESS_MEMORY_COUNTERS m{};
    m.cb = sizeof m;
    GetProcessMemoryInfo(GetCurrentProcess(), &m, sizeof m);
    // The peak rather than the current size, so growth that was freed again before the check is
    // still seen.
    return m.PeakWorkingSetSize;
}

// How far the peak has risen since `before`. Wine's peak can read a page
// lower than an earlier reading, which is no growth.
SIZE_T peakGrowthSince(SIZE_T before)
{
    const SIZE_T now = peakMemory();
    return now > before ? now - before : 0;
}

// The empty string stands for no line heard, as when the client gives up at a refused greeting.
std::string lastHeard(const Sent& s) { return s.heard.lines.empty() ? "" : s.heard.lines.back(); }

// Sets the program's instance and its global information once, before the first test, as
// email_probe does before it creates an e-mail object.
class EmailEnv : public ::testing::Environment {
public:
    void SetUp() override
    {
        appInfo.instance = GetModuleHandleA(nullptr);
        appInfoInit();
    }
};
// Registering at namespace scope happens before the tests run; googletest owns the environment and
// deletes it.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new EmailEnv);

} // namespace

// The encoder works on bytes and pads to a multiple of four characters, so the three high bytes
// come out as four characters.
TEST(EmailText, Base64)
{
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},          {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe\x80", "//6A"},
    };
    for (const auto& [in, out] : vectors)
        EXPECT_EQ(emailBase64(in), out) << in;
    // 100 bytes make ceil(100 / 3) × 4 = 136 characters, split into one line of 76 and the
    // remaining 60.
    const std::vector<std::string> lines = emailBase64Lines(emailBase64(std::string(100, 'x')));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 76u);
    EXPECT_EQ(lines[1].size(), 60u);
    EXPECT_TRUE(emailBase64Lines("").empty());
}

// emailZoneText adds the active bias to the base bias and flips the sign, since a bias is the
// minutes added to local time to give UTC.
TEST(EmailText, DateZone)
{
    // What the time-zone query gives (Wine follows TZ): state, bias, standard and daylight bias.
    struct Case {
        const char* where;
        DWORD state;
        LONG bias, standard, daylight;
        const char* zone;
    } cases[] = {
        {"UTC", TIME_ZONE_ID_UNKNOWN, 0, 0, 0, "+0000"},
        {"India", TIME_ZONE_ID_UNKNOWN, -330, 0, 0, "+0530"},
        {"Berlin, winter", TIME_ZONE_ID_STANDARD, -60, 0, -60, "+0100"},
        {"Berlin, summer", TIME_ZONE_ID_DAYLIGHT, -60, 0, -60, "+0200"},
        {"New York, winter", TIME_ZONE_ID_STANDARD, 300, 0, -60, "-0500"},
        {"New York, summer", TIME_ZONE_ID_DAYLIGHT, 300, 0, -60, "-0400"},
        {"Newfoundland, winter", TIME_ZONE_ID_STANDARD, 210, 0, -60, "-0330"},
        {"failed query", TIME_ZONE_ID_INVALID, -60, 0, -60, "-0000"},
    };
    // Berlin in summer: -60 + -60 = -120 minutes of bias, shown as +0200; Newfoundland's 210
    // minutes are 3 h 30 min, shown as -0330; a failed query gives -0000 whatever the bias.
    for (const Case& c : cases)
        EXPECT_EQ(emailZoneText(c.state, c.bias, c.standard, c.daylight), c.zone) << c.where;
    // Only the shape of the live header can be checked: day name, two-digit day, month name,
    // four-digit year, time, and a signed four-digit zone.
    EXPECT_TRUE(std::regex_match(emailDateHeader(),
                                 std::regex("(Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d\\d (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|"
                                            "Sep|Oct|Nov|Dec) \\d{4} \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}")))
        << emailDateHeader();
}

TEST(EmailText, RecipientsAndBodyLines)
{
    using Lines = std::vector<std::string>;
    // Addresses split at ; and , with blanks cut and empty entries dropped, and To, Cc and Bcc
    // come out in that order as one list.
    EXPECT_EQ(emailRecipients("a@x;;b@y, c@z", "", ""), (Lines{"a@x", "b@y", "c@z"}));
    EXPECT_EQ(emailRecipients("a@x;;b@y,", "", ""), (Lines{"a@x", "b@y"}));
    EXPECT_EQ(emailRecipients(" a@x ", "c@x", " , d@x"), (Lines{"a@x", "c@x", "d@x"}));
    EXPECT_TRUE(emailRecipients("", "", "").empty());
    // The header list joins the same split with ", ", and a list made only of separators becomes
    // empty.
    EXPECT_EQ(emailAddressList("a@x;;b@y,, c@z"), "a@x, b@y, c@z");
    EXPECT_EQ(emailAddressList(" ; ,"), "");

    // 998 characters is the longest a line may be on the wire before its CR LF; the cases sit just
    // at it and just past it.
    const std::string q998(998, 'q');
    const struct {
        std::string body;
        UINT codePage;
        bool eightBitTaken;
        const char* charset;
        const char* encoding;
    } parts[] = {
        {"plain ASCII ~\x7f", 1252, false, "iso-8859-1", "7bit"},
        {"plain ASCII ~\x7f", 1252, true, "iso-8859-1", "7bit"},
        {"caf\xe9", 1252, true, "windows-1252", "8bit"},
        {"caf\xe9", 1252, false, "windows-1252", "quoted-printable"},
        {"\x8a\xe1", 1250, true, "windows-1250", "8bit"},
        {"\x82\xa0", 932, false, "shift_jis", "quoted-printable"},
        // A line longer than the wire takes goes quoted-printable, 8BITMIME or not.
        {q998 + "\r\n" + q998, 1252, false, "iso-8859-1", "7bit"},
        {"a\r\n" + q998 + "q", 1252, false, "iso-8859-1", "quoted-printable"},
        {"." + q998.substr(1), 1252, false, "iso-8859-1", "quoted-printable"},  // one longer once stuffed
        {"caf\xe9 " + q998, 1252, true, "windows-1252", "quoted-printable"},
        {"caf\xe9\n" + q998, 1252, true, "windows-1252", "8bit"},
    };
    // Text with no byte above 127 takes the default charset, iso-8859-1 here, as 7bit even when
    // 8BITMIME is taken; a higher byte takes the code page's charset and goes 8bit only when
    // 8BITMIME was taken, else quoted-printable. Any line over 998, counted after dot-stuffing,
    // forces quoted-printable: "." plus 997 is 998 before stuffing and 999 after.
    for (const auto& p : parts) {
        const EmailPartLabel label = emailPartLabel(p.body, "iso-8859-1", p.codePage, p.eightBitTaken);
        EXPECT_EQ(label.charset, p.charset) << p.body.substr(0, 60);
        EXPECT_EQ(label.encoding, p.encoding) << p.body.substr(0, 60);
    }

    // Lines break at CR LF, bare LF or bare CR; a CR before a CR LF makes an empty line between
    // them, a trailing break makes a final empty line, and every line that starts with a dot gets
    // one more.
    const std::pair<const char*, Lines> bodies[] = {
        {"a\r\nb\n.", {"a", "b", ".."}},
        {"", {""}},
        {"x\r\n", {"x", ""}},
        {".\r..\r\n.x", {"..", "...", "..x"}},
        {"a\r\r\nb", {"a", "", "b"}},
    };
    for (const auto& [text, lines] : bodies)
        EXPECT_EQ(emailBodyLines(text), lines) << text;

    // Quoted-printable: every line within 76 characters, soft breaks where a
    // line is longer, and dot-stuffing after the encoding.
    const std::string a75(75, 'a'), a74(74, 'a');
    // Quoted-printable encodes "=" as =3D, a blank or tab at a line's end, and control bytes; a
    // line of 76 stays whole, one of 77 breaks after 75 with a soft "=", and an encoded byte that
    // would pass 76 moves whole to the next line, as a74 followed by =E9 shows.
    const std::pair<std::string, Lines> printable[] = {
        {"caf\xe9 = cost\r\n", {"caf=E9 =3D cost", ""}},
        {"tail blank \ntab\t\n\x01", {"tail blank=20", "tab=09", "=01"}},
        {a75 + "b", {a75 + "b"}},
        {a75 + "bc", {a75 + "=", "bc"}},
        {a74 + "\xe9", {a74 + "=", "=E9"}},
        {a74 + "\xe9x", {a74 + "=", "=E9x"}},
        {".\xe9", {"..=E9"}},
        {"", {""}},
    };
    for (const auto& [text, lines] : printable) {
        EXPECT_EQ(emailBodyLines(text, true), lines) << text;
        for (const std::string& line : emailBodyLines(text, true))
            EXPECT_LE(line.size(), 77u) << line;  // 76 and the stuffed dot
    }

    // The second path keeps its ';', and the empty piece between ";" and "," is dropped.
    EXPECT_EQ(emailAttachmentPaths("C:\\a.txt;,D:\\b;c.txt"), (Lines{"C:\\a.txt", "D:\\b;c.txt"}));
    // The name is what follows the last backslash, or the drive's colon when there is no
    // backslash.
    EXPECT_EQ(emailAttachmentName("C:\\dir\\report.csv"), "report.csv");
    EXPECT_EQ(emailAttachmentName("C:report.csv"), "report.csv");
}

namespace {

// A small decoder for checking: each alphabet character adds six bits, and once eight or more are
// held the top eight of them become a byte, so four characters yield three bytes.
std::string base64Decoded(std::string_view text)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0;
    int held = 0;
    for (char c : text) {
        const std::size_t v = alphabet.find(c);
        if (v == std::string::npos)
            break;  // the padding
        // bits keeps every bit shifted in; only the eight just below held are taken, by the shift
        // and the mask, so the upper bits that spill off do not matter.
        bits = bits << 6 | static_cast<unsigned>(v);
        held += 6;
        if (held >= 8) {
            held -= 8;
            out += static_cast<char>((bits >> held) & 0xFF);
        }
    }
    return out;
}

// What a mail reader shows of a Subject header's lines: the folds undone,
// or its encoded words decoded and joined without the blanks between them
// (their charset into `charset`).
std::string readerSubject(const std::vector<std::string>& lines, std::string* charset = nullptr)
{
    static const std::regex word("=\\?([^?]+)\\?B\\?([A-Za-z0-9+/=]*)\\?=");
    const std::string head = "Subject: ";
    // A first line without "Subject: " returns a marker text that no expected subject equals.
    if (lines.empty() || lines[0].rfind(head, 0) != 0)
        return "(no Subject header)";
    // A subject that does not open with an encoded word was only folded: joining the lines as they
    // are keeps each fold's leading blank, which gives back the unfolded text.
    if (lines[0].rfind(head + "=?", 0) != 0) {
        std::string joined;
        for (const std::string& line : lines)
            joined += line;
        return joined.substr(head.size());
    }
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Continuation lines start with the single blank of the fold, which is dropped before
        // matching.
        const std::string piece = lines[i].substr(i == 0 ? head.size() : 1);
        std::smatch m;
        // Every line must hold exactly one encoded word; anything else returns a marker text.
        if (!std::regex_match(piece, m, word))
            return "(not an encoded word: " + piece + ")";
        if (charset)
            *charset = m[1];
        // Each word decodes on its own and the results join with nothing between them.
        text += base64Decoded(m[2].str());
    }
    return text;
}

// What a mail reader shows of a text part's lines: the dot-stuffing undone
// and, quoted-printable, the soft breaks joined and each "=XX" decoded.
std::string readerBody(const std::vector<std::string>& lines, bool quotedPrintable)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // One leading dot is removed, undoing the stuffing the client adds to every line that
        // starts with a dot.
        std::string line = lines[i].rfind('.', 0) == 0 ? lines[i].substr(1) : lines[i];
        bool soft = false;
        if (quotedPrintable) {
            std::string decoded;
            for (std::size_t j = 0; j < line.size(); ++j) {
                if (line[j] != '=') {
                    decoded += line[j];
                } else if (j + 1 == line.size()) {
                    soft = true;
                } else {
                    // Two hex digits give one byte, and j skips past them.
                    decoded += static_cast<char>(std::stoi(line.substr(j + 1, 2), nullptr, 16));
                    j += 2;
                }
            }
            line = decoded;
        }
        text += line;
        if (!soft && i + 1 < lines.size())
            text += "\r\n";
    }
    return text;
}

// A message as the server heard it after DATA: the lines of its Subject, and
// each part's Content-Transfer-Encoding and body lines.
struct HeardMessage {
    std::vector<std::string> subject;
    std::vector<std::pair<std::string, std::vector<std::string>>> parts;
};

// Walks the heard lines from just after DATA: first the top header block up to its blank line,
// taking the Subject with its folded continuations, then each part between boundary lines.
HeardMessage heardMessage(const std::vector<std::string>& heard)
{
    HeardMessage m;
    auto at = std::find(heard.begin(), heard.end(), "DATA");
    auto folded = [](const std::string& line) { return !line.empty() && (line[0] == ' ' || line[0] == '\t'); };
    // With no DATA heard the loops start at the end and the result is empty.
    for (at = at == heard.end() ? at : at + 1; at != heard.end() && !at->empty(); ++at) {
        if (at->rfind("Subject: ", 0) != 0)
            continue;
        m.subject.push_back(*at);
        while (at + 1 != heard.end() && folded(*(at + 1)))
            m.subject.push_back(*++at);
    }
    const std::string boundary = "--Boundary.";
    const std::string encodingHeader = "Content-Transfer-Encoding: ";
    while (at != heard.end()) {
        // Lines outside a part, and the closing boundary that ends in "--", are skipped.
        if (at->rfind(boundary, 0) != 0 || at->substr(at->size() - 2) == "--") {
            ++at;
            continue;
        }
        std::string encoding;
        // Part headers run up to the first empty line; only the transfer encoding is kept.
        for (++at; at != heard.end() && !at->empty(); ++at)
            if (at->rfind(encodingHeader, 0) == 0)
                encoding = at->substr(encodingHeader.size());
        std::vector<std::string> body;
        // The body is every line after that empty line up to the next boundary.
        for (at = at == heard.end() ? at : at + 1; at != heard.end() && at->rfind(boundary, 0) != 0; ++at)
            body.push_back(*at);
        m.parts.emplace_back(encoding, body);
    }
    return m;
}

} // namespace

// Thirty addresses, as the dialog takes and stores them: more than the
// standard's 998 characters of one line.
std::string thirtyRecipients()
{
    std::string to;
    for (int i = 0; i < 30; ++i) {
        char address[64];
        wsprintfA(address, "recipient-number-%02d.of.the.operations.team@lab.test", i);
        to += (to.empty() ? "" : ", ") + std::string(address);
    }
    return to;
}

TEST(EmailText, HeaderLines)
{
    using Lines = std::vector<std::string>;
    const std::string to = "To: " + thirtyRecipients();
    ASSERT_GT(to.size(), 1500u);
    // Folds go only before blanks, so joining the lines unchanged must rebuild the field; each
    // line stays within 78.
    const Lines folded = emailHeaderLines(to);
    std::string unfolded;
    for (const std::string& line : folded) {
        EXPECT_LE(line.size(), 78u) << line;
        unfolded += line;
    }
    EXPECT_EQ(unfolded, to);  // a fold is only a line break before a blank
    ASSERT_GT(folded.size(), 20u);
    // The first line keeps the field name with the first address, and each later line starts with
    // the blank before an address, so no address is split.
    EXPECT_EQ(folded[0].rfind("To: recipient-number-00", 0), 0u) << folded[0];
    for (std::size_t i = 1; i < folded.size(); ++i)
        EXPECT_EQ(folded[i].rfind(" recipient-number-", 0), 0u) << folded[i];

    const std::string word(120, 'w');
    // Line breaks in a value become blanks, two for CR LF and one for LF, so the value never
    // starts a line of its own; a 120-character word cannot be folded, so its line passes 78.
    // Between a and b the fold takes only the last of the 80 blanks, leaving 79 on the first line
    // and no line of blanks alone.
    const std::pair<std::string, Lines> cases[] = {
        {"Subject: Hello", {"Subject: Hello"}},
        {"Subject: two\r\nlines\nand RCPT TO:<x@y>", {"Subject: two  lines and RCPT TO:<x@y>"}},
        // A word longer than a line stays whole; the fold comes after it.
        {"Subject: " + word + " tail", {"Subject: " + word, " tail"}},
        {"X-Long:" + word, {"X-Long:" + word}},
        // Blanks stay as they were; no line is only blanks.
        {"Subject:    " + word, {"Subject:    " + word}},
        {"Subject: a" + std::string(80, ' ') + "b", {"Subject: a" + std::string(79, ' '), " b"}},
    };
    for (const auto& [field, lines] : cases)
        EXPECT_EQ(emailHeaderLines(field), lines) << field;

    // A Subject goes folded where it can; what no fold brings within 998
    // characters goes as encoded words, in lines of at most 76.
    std::string words;
    while (words.size() < 2000)
        words += "word ";
    // 989 x's plus "Subject: " make 998 characters, the longest line allowed; one x more needs
    // encoded words, since there is no blank to fold at.
    const std::string x989(989, 'x');
    std::string kana;
    for (int i = 0; i < 600; ++i)
        kana += "\x82\xa0";  // a character of two bytes
    const struct {
        const char* what;
        std::string subject;
        UINT codePage;
        const char* charset;  // of the encoded words; none when folded as it is
    } subjects[] = {
        {"short", "Hello", 1252, nullptr},
        {"2,000 characters in words", words, 1252, nullptr},
        {"998 characters with its name", x989, 1252, nullptr},
        {"999 characters with its name", x989 + "x", 1252, "iso-8859-1"},
        {"2,000 characters without blanks", std::string(2000, 'x'), 1252, "iso-8859-1"},
        {"a run of 1,000 blanks", "a" + std::string(1000, ' ') + "b", 1252, "iso-8859-1"},
        {"a byte above 127", "caf\xe9" + std::string(1500, 'y'), 1252, "windows-1252"},
        {"double-byte characters after a single-byte one", "a" + kana, 932, "shift_jis"},
    };
    // Every subject, folded or encoded, must read back unchanged, and a folded one must equal
    // plain header folding.
    for (const auto& c : subjects) {
        SCOPED_TRACE(c.what);
        const Lines lines = emailSubjectLines(c.subject, "iso-8859-1", c.codePage);
        std::string charset = "(none)";
        EXPECT_EQ(readerSubject(lines, &charset), c.subject);
        if (!c.charset) {
            EXPECT_EQ(lines, emailHeaderLines("Subject: " + c.subject));
            continue;
        }
        EXPECT_EQ(charset, c.charset);
        EXPECT_GT(lines.size(), 1u);
        // Encoded lines are at most 76 characters, and each must decode to whole characters:
        // stepping by lead bytes from the start must land exactly on the end, so no two-byte
        // character is split between words.
        for (const std::string& line : lines) {
            EXPECT_LE(line.size(), 76u) << line;
            // No word ends inside a character of two bytes.
            const std::size_t word = line.find("=?");
            if (word == std::string::npos)
                continue;  // not encoded: failed above
            const std::string piece = readerSubject({"Subject: " + line.substr(word)});
            std::size_t at = 0;
            while (at < piece.size())
                at += IsDBCSLeadByteEx(c.codePage, static_cast<BYTE>(piece[at])) ? 2 : 1;
            EXPECT_EQ(at, piece.size()) << line;
        }
    }
}

TEST(EmailText, AddressesAndExtensions)
{
    const struct {
        std::string from, to;
        std::optional<std::string> broken;
    } addresses[] = {
        {"me@x.test", "a@x, b@y;c@z", std::nullopt},
        {"me@x.test", "a@x, evil@y\r\nRCPT TO:<other@z>", "evil@y  RCPT TO:<other@z>"},
        {"me@x.test>\nRSET", "a@x", "me@x.test> RSET"},
        {"me@x.test", "a@x;\r", ""},
        {"me@x.test", std::string("a@x, b@y\0c@z", 13), "b@y c@z"},
    };
    // emailBrokenAddress gives the address holding a CR, LF or NUL, each such character turned
    // into a blank and the address trimmed, so one that is only a CR comes back empty; with none
    // broken it gives nothing.
    for (const auto& a : addresses)
        EXPECT_EQ(emailBrokenAddress({a.from, a.to, "", ""}), a.broken) << a.to;

    // Extensions match without regard to case, as the first word after "250-" or "250 ", so AUTH
    // is found in "AUTH LOGIN PLAIN".
    const std::vector<std::string> ehlo = {"250-mail.test greets you", "250-8BITMIME", "250-starttls",
                                           "250 AUTH LOGIN PLAIN"};
    EXPECT_TRUE(emailReplyOffers(ehlo, "8BITMIME"));
    EXPECT_TRUE(emailReplyOffers(ehlo, "STARTTLS"));
    EXPECT_TRUE(emailReplyOffers(ehlo, "AUTH"));
    EXPECT_FALSE(emailReplyOffers(ehlo, "SIZE"));
    // The first line is the server's name and greeting, not an extension.
    EXPECT_FALSE(emailReplyOffers({"250 STARTTLS"}, "STARTTLS"));
    // STARTTLSX is a different word and does not count as STARTTLS.
    EXPECT_FALSE(emailReplyOffers({"250-x", "250 STARTTLSX"}, "STARTTLS"));
}

// A new object has a 60,000 ms Timeout, PLAIN format, port 0, an empty server and Status, and the
// machine's host name as its local host.
TEST(EmailClass, ConstructionAndSetters)
{
    EmailRef e(clsEmail::emailCreate());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->emailGetTimeout(), 60000);
    EXPECT_EQ(e->emailGetBodyFormat(), "PLAIN");
    EXPECT_EQ(e->emailGetPort(), 0);
    EXPECT_EQ(e->emailGetServer(), "");
    EXPECT_EQ(e->emailGetStatus(), "");
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(e->emailGetLocalHost(), host);

    // The server loses its trailing spaces and the format is trimmed and upper-cased, while the
    // subject and the password keep every blank.
    e->emailSetServer("mail.test  ");
    EXPECT_EQ(e->emailGetServer(), "mail.test");
    e->emailSetTo("\ta@x\t  ");
    EXPECT_EQ(e->emailGetTo(), "\ta@x\t");  // only spaces are cut
    e->emailSetBodyFormat("html ");
    EXPECT_EQ(e->emailGetBodyFormat(), "HTML");
    e->emailSetBodyFormat("Plain");
    EXPECT_EQ(e->emailGetBodyFormat(), "PLAIN");
    e->emailSetSubject("  Hi  ");
    EXPECT_EQ(e->emailGetSubject(), "  Hi  ");
    e->emailSetPassword("pw  ");
    EXPECT_EQ(e->emailGetPassword(), "pw  ");
}

// The result is 0 for a sent message and 1 for a failure; Status holds the reply to the last
// command when one came, and is empty when the wait ran out or the connection closed first.
TEST(EmailSend, RepliesAndRefusals)
{
    struct Case {
        const char* what;
        SmtpScript script;
        int authenticate;
        std::string to;
        int result;
        std::string status;
        std::string lastLine;  // the last line the server heard; "" for none
    };
    std::vector<Case> cases;
    // Each case starts from the default script and its change lambda alters one reply; the
    // recipients default to one address.
    auto add = [&](const char* what, auto change, int authenticate, int result, std::string status,
                   std::string last, std::string to = "you@y.test") {
        Case c{what, {}, authenticate, std::move(to), result, std::move(status), std::move(last)};
        change(c.script);
        cases.push_back(std::move(c));
    };
    // A multi-line greeting whose last line comes 200 ms later must be read to its end before EHLO
    // goes.
    add("greeting in two pieces",
        [](SmtpScript& s) { s.greeting = {{"220-fake.test first\r\n"}, {"220 fake.test ready\r\n", 200}}; }, 0, 0,
        "221 2.0.0 Bye", "QUIT");
    add("EHLO reply in two pieces",
        [](SmtpScript& s) { s.hello = {{"250-fake.test\r\n250-AUTH LOGIN\r\n"}, {"250 SIZE 10240000\r\n", 200}}; },
        1, 0, "221 2.0.0 Bye", "QUIT");
    // A 421 greeting fails the send at once: the client sends nothing, not even EHLO or QUIT, so
    // the server hears no line.
    add("421 greeting", [](SmtpScript& s) { s.greeting = says("421 4.3.2 Busy"); }, 0, 1, "421 4.3.2 Busy", "");
    add("550 to MAIL", [](SmtpScript& s) { s.mail = says("550 5.7.1 Not you"); }, 0, 1, "550 5.7.1 Not you",
        "MAIL FROM:<me@x.test>");
    // The first recipient is accepted and the second refused, so the client stops there and the
    // third is never offered.
    add("550 to the second RCPT", [](SmtpScript& s) { s.rcpt = {says("250 OK"), says("550 5.1.1 No such user")}; },
        0, 1, "550 5.1.1 No such user", "RCPT TO:<b@y>", "a@x,b@y,c@z");
    add("554 after the message", [](SmtpScript& s) { s.dot = says("554 5.6.0 Rejected"); }, 0, 1,
        "554 5.6.0 Rejected", ".");
    // A 502 to AUTH does not fail the send: the client goes on without logging in and the message
    // is still sent.
    add("AUTH answered 502", [](SmtpScript& s) { s.auth = says("502 5.5.1 Not implemented"); }, 1, 0,
        "221 2.0.0 Bye", "QUIT");
    add("535 to the password", [](SmtpScript& s) { s.password = says("535 5.7.8 Bad credentials"); }, 1, 1,
        "535 5.7.8 Bad credentials", emailBase64("secret "));
    add("535 to the user name", [](SmtpScript& s) { s.user = says("535 5.7.8 No such user"); }, 1, 1,
        "535 5.7.8 No such user", emailBase64("user"));
    add("silence after the password", [](SmtpScript& s) { s.password = kSilent; }, 1, 1, "",
        emailBase64("secret "));
    // A close in place of the QUIT reply leaves the send a success with an empty Status; a 500 to
    // QUIT is a success too.
    add("QUIT answered by a close", [](SmtpScript& s) { s.quit = kClose; }, 0, 0, "", "QUIT");
    add("QUIT answered 500", [](SmtpScript& s) { s.quit = says("500 what"); }, 0, 0, "500 what", "QUIT");
    // Silence fails the send only after the whole Timeout, with an empty Status.
    add("silence after MAIL, logged in", [](SmtpScript& s) { s.mail = kSilent; }, 1, 1, "", "MAIL FROM:<me@x.test>");
    add("silence after the greeting's first line",
        [](SmtpScript& s) { s.greeting = {{"220-fake.test first\r\n"}}; }, 0, 1, "", "");
    // Cut off before its line end, the server's word on the message is not known.
    add("a reply to the message without its line end, then a close",
        [](SmtpScript& s) { s.dot = {{"250 2.0.0 Queued"}, {"<close>"}}; }, 0, 1, "", ".");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The silent cases wait out the whole Timeout of 5 s: with a shorter one,
        // a loaded machine's peer thread once took longer than 700 ms to greet,
        // and the send ended before the step that the case is about.
        Sent sent = sendThrough(c.script, [&](clsEmail& e) {
            e.emailSetAuthenticate(c.authenticate);
            e.emailSetTo(c.to);
        });
        EXPECT_EQ(sent.result, c.result);
        EXPECT_EQ(sent.status, c.status);
        EXPECT_EQ(lastHeard(sent), c.lastLine);
        // User name and password go only after a 334 to AUTH, and only then.
        const std::string user = emailBase64("user"), password = emailBase64("secret ");
        // loggedIn means AUTH got a 334 and the exchange reached MAIL or QUIT, so both credential
        // lines must have been heard; otherwise each appears only when the exchange ended on it or
        // on the line after it.
        const bool loggedIn = c.authenticate && c.script.auth[0].bytes.rfind("334", 0) == 0 &&
                              (c.lastLine == "QUIT" || c.lastLine.rfind("MAIL", 0) == 0);
        EXPECT_EQ(heardLine(sent, user), loggedIn || c.lastLine == user || c.lastLine == password);
        EXPECT_EQ(heardLine(sent, password), loggedIn || c.lastLine == password);
        // AUTH LOGIN is sent whenever authentication is on and the server was heard from at all.
        EXPECT_EQ(heardLine(sent, "AUTH LOGIN"), c.authenticate != 0 && !c.lastLine.empty());
    }
}

// Peers that would hold the client for ever or grow its memory without end:
// each must end the send, within a few times Timeout and without growing.
TEST(EmailSend, HostilePeers)
{
    // A small Timeout, and bounds a few times it: the whole send may take 3.
    constexpr int kTimeout = 1500;
    // Eight Timeouts, 12,000 ms, leaves room above the three a send may take.
    constexpr ULONGLONG kTimeBound = 8 * kTimeout;
    // 48 MiB of peak growth over all cases together, since before is read only once.
    constexpr SIZE_T kMemoryBound = 48u << 20;
    // A flood needs no Timeout to end: with one of a minute it must still end at once.
    constexpr int kLongTimeout = 60000;
    // A 76-byte continuation line of a greeting that never ends; sent for 30 s, it would pile up
    // in memory if the client kept all of it.
    const std::string flood = "220-fake.test " + std::string(60, 'x') + "\r\n";
    struct Case {
        const char* what;
        SmtpScript script;
        int timeout;
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, int timeout, auto change) {
        Case c{what, {}, timeout};
        change(c.script);
        cases.push_back(std::move(c));
    };
    add("an endless multi-line greeting", kLongTimeout, [&](SmtpScript& s) { s.greeting = {{flood, 0, 30000}}; });
    add("an endless EHLO reply after a good greeting", kLongTimeout,
        [&](SmtpScript& s) { s.hello = {{"250-" + flood.substr(4), 0, 30000}}; });
    // A single line of 200,004 characters before its CR LF.
    add("one greeting line longer than any reply", kLongTimeout,
        [](SmtpScript& s) { s.greeting = says("220 " + std::string(200000, 'x')); });
    // No line end ever comes, so only the Timeout can end the wait.
    add("a greeting line cut by the wait", kTimeout, [](SmtpScript& s) { s.greeting = {{"220 slow se"}}; });
    add("a reply to EHLO cut by the wait", kTimeout, [](SmtpScript& s) { s.hello = {{"250 fake.te"}}; });
    // A new line every 500 ms keeps each single wait inside Timeout, so only a bound on the whole
    // reply can end it.
    add("a greeting trickled one line at a time, each inside Timeout", kTimeout,
        [](SmtpScript& s) { s.greeting = {{"220-fake.test slow\r\n", kTimeout / 3, 30000}}; });
    // Each reply is 1,000 ms late, inside the 1,500 ms Timeout; the seven replies from greeting to
    // QUIT add up to more than the 4,500 ms the whole send may take, so it must fail although no
    // single wait runs out.
    add("every reply just inside Timeout", kTimeout, [](SmtpScript& s) {
        for (Reply* r : {&s.greeting, &s.hello, &s.mail, &s.data, &s.dot, &s.quit})
            r->front().pauseMs = kTimeout * 2 / 3;
        // rcpt gets one late reply, for the only recipient.
        s.rcpt = {{{"250 OK\r\n", kTimeout * 2 / 3}}};
    });

    // Read once, so growth from every case counts together against the bound.
    const SIZE_T before = peakMemory();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ULONGLONG start = GetTickCount64();
        Sent sent = sendThrough(c.script, [&](clsEmail& e) { e.emailSetTimeout(c.timeout); });
        const ULONGLONG took = GetTickCount64() - start;
        EXPECT_EQ(sent.result, 1);
        EXPECT_TRUE(sent.status.empty()) << "no whole reply came, yet Status is " << sent.status.substr(0, 60);
        EXPECT_LT(took, kTimeBound);
        EXPECT_LT(peakGrowthSince(before), kMemoryBound);
    }

    // A host that drops the connection's first packets: here a listener whose
    // queue is full, so that the system answers no further request.
    int port = 0;
    // The listener is never accepted from; the four connects below fill its queue.
    SOCKET full = loopbackListener(1, port);
    std::vector<SOCKET> queued;
    for (int i = 0; i < 4; ++i) {
        SOCKET q = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        u_long nonBlocking = 1;
        ioctlsocket(q, FIONBIO, &nonBlocking);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<u_short>(port));
        // Non-blocking, connect returns at once and the attempt stays pending in the queue.
        connect(q, reinterpret_cast<sockaddr*>(&a), sizeof a);
        queued.push_back(q);
    }
    EmailRef e(clsEmail::emailCreate());
    e->emailSetServer("127.0.0.1");
    e->emailSetPort(port);
    e->emailSetTimeout(kTimeout);
    const ULONGLONG start = GetTickCount64();
    // Timeout must also bound the connect: no answer comes, and the send must fail within the time
    // bound.
    EXPECT_EQ(e->emailSend(), 1);
    EXPECT_LT(GetTickCount64() - start, kTimeBound);
    EXPECT_EQ(e->emailGetStatus(), "Cannot connect to E-mail server: 127.0.0.1");
    for (SOCKET q : queued)
        closesocket(q);
    closesocket(full);
}

TEST(EmailSend, ExactBytes)
{
    const std::string folder = testTempFolder("email_attach");
    const std::string attachment = folder + "results.bin";
    std::string content;
    // Bytes i × 7 for i from 0 to 99, wrapping past 255 as char, so the file holds high and
    // control bytes that can only go base64.
    for (int i = 0; i < 100; ++i)
        content += static_cast<char>(i * 7);
    writeFile(attachment, content);
    // 100 bytes make 136 base64 characters, sent as lines of 76 and 60.
    const std::string encoded = emailBase64(content);
    // The HTML body has a byte above 127: it goes as 8bit in the window's own character set.
    const std::string ansi = "Content-Type: text/html; charset=\"" + emailCodePageCharset(GetACP()) + "\"";

    const Reply eightBit = says("250-fake.test\r\n250 8BITMIME");
    struct Case {
        const char* what;
        Reply hello;
        int authenticate;
        std::string format, cc, attachments;
        std::vector<std::string> expected;  // B stands for the boundary, D for the date
    } cases[] = {
        {"both parts, a Cc, a Bcc and a file, logged in, 8BITMIME", eightBit, 1, "both", "cc@z.test;", attachment,
         {"EHLO localhost", "AUTH LOGIN", "dXNlcg==", "c2VjcmV0IA==", "MAIL FROM:<me@x.test>", "RCPT TO:<a@x>",
          "RCPT TO:<b@y>", "RCPT TO:<c@z>", "RCPT TO:<cc@z.test>", "RCPT TO:<hidden@z.test>", "DATA", "Date: D",
          "From: me@x.test", "To: a@x, b@y, c@z", "Cc: cc@z.test", "Subject: Hello", "X-Mailer: Tarnwell 3.5.0",
          "MIME-Version: 1.0", "Content-Type: multipart/mixed;", " boundary=\"B\"", "", "--B",
          "Content-Type: text/plain; charset=\"iso-8859-1\"", "Content-Transfer-Encoding: 7bit", "", "a", "b",
          "..", "--B", ansi, "Content-Transfer-Encoding: 8bit", "", "<p>x\xE9</p>", "", "--B",
          "Content-Type: application/octet-stream; name=\"results.bin\"",
          "Content-Transfer-Encoding: base64", "", encoded.substr(0, 76), encoded.substr(76), "--B--", ".",
          "QUIT"}},
        {"the HTML part to a server that did not list 8BITMIME", says("250-fake.test\r\n250 SIZE 1000"), 1,
         "html", "", "",
         {"EHLO localhost", "AUTH LOGIN", "dXNlcg==", "c2VjcmV0IA==", "MAIL FROM:<me@x.test>", "RCPT TO:<a@x>",
          "RCPT TO:<b@y>", "RCPT TO:<c@z>", "RCPT TO:<hidden@z.test>", "DATA", "Date: D", "From: me@x.test",
          "To: a@x, b@y, c@z", "Subject: Hello", "X-Mailer: Tarnwell 3.5.0", "MIME-Version: 1.0",
          "Content-Type: multipart/mixed;", " boundary=\"B\"", "", "--B", ansi,
          "Content-Transfer-Encoding: quoted-printable", "", "<p>x=E9</p>", "", "--B--", ".", "QUIT"}},
        {"the plain part, HELO: no extensions are known", says("250 fake.test"), 0, "plain", "", "",
         {"HELO localhost", "MAIL FROM:<me@x.test>", "RCPT TO:<a@x>", "RCPT TO:<b@y>", "RCPT TO:<c@z>",
          "RCPT TO:<hidden@z.test>", "DATA", "Date: D", "From: me@x.test", "To: a@x, b@y, c@z",
          "Subject: Hello", "X-Mailer: Tarnwell 3.5.0", "MIME-Version: 1.0",
          "Content-Type: multipart/mixed;", " boundary=\"B\"", "", "--B",
          "Content-Type: text/plain; charset=\"" + emailCodePageCharset(GetACP()) + "\"",
          "Content-Transfer-Encoding: quoted-printable", "", "caf=E9 =3D 1", "..", "--B--", ".", "QUIT"}},
        {"no text part, a missing file skipped, HELO", says("250 fake.test"), 0, "TEXT", "", folder + "missing.bin",
         {"HELO localhost", "MAIL FROM:<me@x.test>", "RCPT TO:<a@x>", "RCPT TO:<b@y>", "RCPT TO:<c@z>",
          "RCPT TO:<hidden@z.test>", "DATA", "Date: D", "From: me@x.test", "To: a@x, b@y, c@z",
          "Subject: Hello", "X-Mailer: Tarnwell 3.5.0", "MIME-Version: 1.0",
          "Content-Type: multipart/mixed;", " boundary=\"B\"", "", "--B--", ".", "QUIT"}},
    };
    // The boundary is "Boundary." with 32 hex digits and changes with each send, so it is masked
    // to B, as the date is to "Date: D".
    const std::regex boundary("Boundary\\.[0-9A-F]{32}");
    const std::regex date("^Date: .+$");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmtpScript script;
        script.hello = c.hello;
        Sent sent = sendThrough(script, [&](clsEmail& e) {
            e.emailSetAuthenticate(c.authenticate);
            // A local host made only of a blank makes EHLO or HELO name localhost.
            e.emailSetLocalHost(" ");
            e.emailSetTo("a@x;;b@y, c@z");
            e.emailSetCc(c.cc);
            // The Bcc address gets its RCPT line but appears in no header.
            e.emailSetBcc("hidden@z.test");
            // The plain-format case has a byte above 127 and no 8BITMIME, so its part goes
            // quoted-printable; the other plain body ends with a lone dot that must be stuffed.
            e.emailSetPlainBody(c.format == "plain" ? "caf\xe9 = 1\r\n." : "a\r\nb\n.");
            e.emailSetHtmlBody("<p>x\xE9</p>\r\n");
            // With "TEXT" neither text part is sent, and the missing attachment is skipped, so
            // only the closing boundary remains.
            e.emailSetBodyFormat(c.format);
            e.emailSetAttachments(c.attachments);
        });
        EXPECT_EQ(sent.result, 0);
        std::string joined;
        for (const std::string& line : sent.heard.lines)
            joined += line + "\r\n";
        EXPECT_EQ(sent.heard.raw, joined);  // every line ends with CR LF, nothing else
        std::vector<std::string> masked;
        for (const std::string& line : sent.heard.lines)
            masked.push_back(std::regex_match(line, date) ? std::string("Date: D")
                                                          : std::regex_replace(line, boundary, "B"));
        EXPECT_EQ(masked, c.expected);
    }
}

// Text that no line of the wire could hold as it stands: no line passes
// 998 characters, and a mail reader gets back what was set.
TEST(EmailSend, LongLines)
{
    const Reply plainHello = says("250-fake.test\r\n250 SIZE 10240000");
    const Reply eightBit = says("250-fake.test\r\n250 8BITMIME");
    std::string words;
    while (words.size() < 2000)
        words += "a word ";
    const std::string longest(988, 'r');  // "RCPT TO:<" and ">" make it 998
    // Each case sends both parts with authentication, and names the encodings the heard parts must
    // carry and whether the subject must arrive as encoded words.
    const struct {
        const char* what;
        Reply hello;
        std::string subject, plain, html, to;
        const char* plainEncoding;
        const char* htmlEncoding;
        bool subjectEncoded;
    } cases[] = {
        {"a subject of 2,000 characters without blanks", plainHello, std::string(2000, 's'), "Hi", "<p>Hi</p>",
         "a@x", "7bit", "7bit", true},
        {"a subject of 2,000 characters in words", plainHello, words, "Hi", "<p>Hi</p>", "a@x", "7bit", "7bit",
         false},
        {"a plain line of 5,000 characters", plainHello, "Hello", "first\r\n" + std::string(5000, 'p') + "\r\n.end",
         "<p>Hi</p>", "a@x", "quoted-printable", "7bit", false},
        {"an HTML line of 5,000 with a byte above 127, to a server with 8BITMIME", eightBit, "Hello", "caf\xe9",
         "<p>" + std::string(5000, 'h') + "\xe9</p>", "a@x", "8bit", "quoted-printable", false},
        {"lines of 998 on the wire", plainHello, "Hello",
         std::string(998, 'p') + "\r\n." + std::string(996, 'p'), "<p>Hi</p>", "a@x", "7bit", "7bit", false},
        {"an address that just fits its line", plainHello, "Hello", "Hi", "<p>Hi</p>", "a@x, " + longest, "7bit",
         "7bit", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SmtpScript script;
        script.hello = c.hello;
        Sent sent = sendThrough(script, [&](clsEmail& e) {
            e.emailSetAuthenticate(1);
            e.emailSetTo(c.to);
            e.emailSetSubject(c.subject);
            e.emailSetPlainBody(c.plain);
            e.emailSetHtmlBody(c.html);
            e.emailSetBodyFormat("BOTH");
        });
        EXPECT_EQ(sent.result, 0);
        // Every case must be accepted and end with the default QUIT reply.
        EXPECT_EQ(sent.status, "221 2.0.0 Bye");
        // No line on the wire may pass 998 characters, however long the subject, the body or an
        // address.
        for (const std::string& line : sent.heard.lines)
            EXPECT_LE(line.size(), 998u) << line.substr(0, 60);
        // The longest recipient must still reach the server as its own RCPT line, exactly 998
        // characters long.
        EXPECT_EQ(heardLine(sent, "RCPT TO:<" + emailRecipients(c.to, "", "").back() + ">"), true);
        const HeardMessage m = heardMessage(sent.heard.lines);
        EXPECT_EQ(readerSubject(m.subject), c.subject);
        // Encoded means more than one line and a first line that opens with an encoded word.
        EXPECT_EQ(m.subject.size() > 1 && m.subject[0].rfind("Subject: =?", 0) == 0, c.subjectEncoded);
        // Format BOTH must give two parts; any other count skips the checks that index them.
        if (m.parts.size() != 2) {
            ADD_FAILURE() << m.parts.size() << " parts";
            continue;
        }
        EXPECT_EQ(m.parts[0].first, c.plainEncoding);
        EXPECT_EQ(m.parts[1].first, c.htmlEncoding);
        // Decoding the heard parts as a mail reader would must give back the exact text that was
        // set, CR LF breaks included.
        EXPECT_EQ(readerBody(m.parts[0].second, m.parts[0].first == kQuotedPrintable), c.plain);
        EXPECT_EQ(readerBody(m.parts[1].second, m.parts[1].first == kQuotedPrintable), c.html);
    }
}

// Every case must fail with the same Status naming the server: ports out of range, port 0, a port
// that refuses, and an empty server.
TEST(EmailSend, NoConnection)
{
    // 70000 is 4464 once cut to 16 bits: nothing may reach that port.
    int port = 0;
    SOCKET wrapped = INVALID_SOCKET;
    {
        winsockStartup();
        wrapped = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(4464);
        // With another program on 4464 a wrapped connect could not be told apart, so the test
        // stops.
        ASSERT_EQ(bind(wrapped, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << "port 4464 is taken";
        ASSERT_EQ(listen(wrapped, 4), 0);
    }
    int closedPort = 0;
    SOCKET refusing = loopbackListener(0, closedPort);
    struct Case {
        std::string server;
        int port;
    } cases[] = {{"127.0.0.1", 70000}, {"127.0.0.1", -65072}, {"127.0.0.1", 0}, {"127.0.0.1", closedPort}, {"", 25}};
    for (const Case& c : cases) {
        EmailRef e(clsEmail::emailCreate());
        e->emailSetServer(c.server);
        e->emailSetPort(c.port);
        EXPECT_EQ(e->emailSend(), 1) << c.port;
        EXPECT_EQ(e->emailGetStatus(), "Cannot connect to E-mail server: " + c.server) << c.port;
    }
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(wrapped, &ready);
    timeval none{0, 0};
    // A zero-timeout select on the listener: a queued connection would make it readable.
    EXPECT_EQ(select(0, &ready, nullptr, nullptr, &none), 0) << "a connection reached port 4464";
    closesocket(wrapped);
    closesocket(refusing);
    (void)port;
}

// Whether a connection waits on the listener.
bool connectionWaiting(SOCKET listener)
{
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(listener, &ready);
    timeval none{0, 0};
    return select(0, &ready, nullptr, nullptr, &none) > 0;
}

// Every broken address must fail the send before any connection is made, with a Status naming the
// address as emailBrokenAddress gives it.
TEST(EmailSend, AddressWithLineBreak)
{
    int port = 0;
    // The listener is never accepted from, so any connection the client made would stay queued and
    // be seen.
    SOCKET listener = loopbackListener(4, port);
    const struct {
        const char* what;
        std::string from, to, cc, bcc, status;
    } cases[] = {
        {"a second command in To", "me@x.test", "a@x, evil@y\r\nRCPT TO:<other@z>", "", "",
         "Bad E-mail address: evil@y  RCPT TO:<other@z>"},
        {"a line feed in From", "me@x.test>\nRSET", "a@x", "", "", "Bad E-mail address: me@x.test> RSET"},
        {"a CR in Cc", "me@x.test", "a@x", "c@x\rQUIT", "", "Bad E-mail address: c@x QUIT"},
        {"a line feed in Bcc", "me@x.test", "a@x", "", "\nDATA", "Bad E-mail address: DATA"},
        // A server that reads the line as a C string would see the address end there.
        {"a NUL in From", std::string("me@x.test\0>", 11), "a@x", "", "", "Bad E-mail address: me@x.test >"},
        {"a NUL in To", "me@x.test", std::string("a@x, b@y\0@z", 12), "", "", "Bad E-mail address: b@y @z"},
        {"a NUL in Cc", "me@x.test", "a@x", std::string("\0c@x", 4), "", "Bad E-mail address: c@x"},
        {"a NUL in Bcc", "me@x.test", "a@x", "", std::string("d@x\0", 4), "Bad E-mail address: d@x"},
        // One character more than "MAIL FROM:<>" and "RCPT TO:<>" leave of a line's 998.
        {"a From too long for its line", std::string(987, 'f'), "a@x", "", "", "Bad E-mail address: " +
                                                                                std::string(987, 'f')},
        {"a Cc address too long for its line", "me@x.test", "a@x", "c@x, " + std::string(989, 'c'), "",
         "Bad E-mail address: " + std::string(989, 'c')},
    };
    // 987 f's with the 12 characters of "MAIL FROM:<" and ">" make 999, and 989 c's with the 10 of
    // "RCPT TO:<" and ">" make 999 too, each one past 998.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EmailRef e(clsEmail::emailCreate());
        fill(*e.get(), port);
        e->emailSetFrom(c.from);
        e->emailSetTo(c.to);
        e->emailSetCc(c.cc);
        e->emailSetBcc(c.bcc);
        EXPECT_EQ(e->emailSend(), 1);
        EXPECT_EQ(e->emailGetStatus(), c.status);
        EXPECT_FALSE(connectionWaiting(listener)) << "the server was reached";
    }
    closesocket(listener);
}

// A resolver that never answers: the test's environment has the system's
// resolver wait 30 s a try, twice, so that only a lookup bounded by Timeout
// ends in time.
TEST(EmailSend, NameLookupThatHangs)
{
    winsockStartup();
    // A bound UDP socket on port 53 that receives queries and answers none.
    SOCKET resolver = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(53);
    ASSERT_EQ(bind(resolver, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << "port 53 is taken";
    int port = 0;
    SOCKET listener = loopbackListener(4, port);
    constexpr int kTimeout = 1500;
    EmailRef e(clsEmail::emailCreate());
    fill(*e.get(), port);
    // A name that needs a lookup, so the wait falls in the resolver and not in the connect.
    e->emailSetServer("mail.unanswered.test");
    e->emailSetTimeout(kTimeout);
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(e->emailSend(), 1);
    // Eight Timeouts, 12,000 ms, is well short of the resolver's two 30 s tries.
    EXPECT_LT(GetTickCount64() - start, 8u * kTimeout);
    EXPECT_EQ(e->emailGetStatus(), "Cannot connect to E-mail server: mail.unanswered.test");
    // A readable socket shows a query was sent, so the failure came from the bounded wait and not
    // from skipping the lookup.
    EXPECT_TRUE(connectionWaiting(resolver)) << "the lookup never asked the resolver";
    closesocket(listener);
    closesocket(resolver);
}

TEST(ResultsEmailText, SubjectAndUnitLabel)
{
    // The bps threshold is printed with thousands separators.
    EXPECT_EQ(emailAlertSubject(100000), "Tarnwell ALERT!!  Results are below 100,000 bps");
    EXPECT_EQ(emailAlertSubject(1000000000), "Tarnwell ALERT!!  Results are below 1,000,000,000 bps");
    // The unit's first word and the averaging name make the label: "Mbps (Default)" with Average
    // gives " Mbps (Average)".
    EXPECT_EQ(emailUnitLabel("Mbps (Default)", {"Average"}), " Mbps (Average)");
    EXPECT_EQ(emailUnitLabel("KBps", {"Average", "Minimum"}), " KBps (Average)Minimum)");
    // Zero or negative counts give no spaces.
    EXPECT_EQ(htmlSpaces(0), "");
    EXPECT_EQ(htmlSpaces(-3), "");
    EXPECT_EQ(htmlSpaces(2), "&nbsp;&nbsp;");
}

// Values go into fixed columns, padded with &nbsp;: the packet size to 16 shown characters, so
// "123,456,789,012" (15) gets one and "1<2" (3 shown) gets 13, while a value of 16 or more gets
// none; the writing column pads to 23 the same way.
TEST(ResultsEmailText, Body)
{
    const std::string b = "<span style=\"font-weight: bold;\">";
    auto s = [](int n) { return htmlSpaces(n); };
    // Every shown field has a value of its own, so that no two can change places unseen;
    // texts with &, < and > go in escaped, padded by their length as shown.
    struct Case {
        std::string packetSize, countLabel, writePerPacket;
        std::string line7, line8, line12;
        // The default Status, which the Status line shows unchanged.
        std::string status = "Finished", line10 = "Finished";
    } cases[] = {
        {"123,456,789,012", "Packets:", "1.5",
         b + "Packet Size" + s(2) + ": </span>123,456,789,012" + s(1) + " ", b + "Packets:</span> 10<br>",
         b + "Time / Packet" + s(4) + ": </span>1.5" + s(20) + "0.25<br>"},
        {"1,234,567,890,12", "Packets:", "12345678901234567890123",
         b + "Packet Size" + s(2) + ": </span>1,234,567,890,12 ", b + "Packets:</span> 10<br>",
         b + "Time / Packet" + s(4) + ": </span>123456789012345678901230.25<br>"},
        {"1,234,567,890,123", "Streams:", "12345678901234567890123456",
         b + "Packet Size" + s(2) + ": </span>1,234,567,890,123 ", b + "Streams:</span> 10<br>",
         b + "Time / Packet" + s(4) + ": </span>123456789012345678901234560.25<br>"},
        {"1<2", "Packets:", "a&b",
         b + "Packet Size" + s(2) + ": </span>1&lt;2" + s(13) + " ", b + "Packets:</span> 10<br>",
         b + "Time / Packet" + s(4) + ": </span>a&amp;b" + s(20) + "0.25<br>",
         // A failed pass's Status holds the system's text and the path it names.
         "Error creating test file...(76) <C:\\R&D> not found",
         "Error creating test file...(76) &lt;C:\\R&amp;D&gt; not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packetSize);
        ShownResults r;
        // The computer name, the folder and one Status contain &, < or >, which must come out as
        // entities.
        r.computerName = "PC&1";
        r.ipAddress = "127.0.0.2";
        r.macAddress = "00-1A-2B-3C-4D-5E";
        r.packetSize = c.packetSize;
        r.countLabel = c.countLabel;
        r.count = "10";
        r.target = "R&D <b>x</b>";
        r.status = c.status;
        r.writePerPacket = c.writePerPacket;
        r.readPerPacket = "0.25";
        r.writeTime = "3.5";
        r.readTime = "2.75";
        r.writeBytes = "5,714,285";
        r.readBytes = "7,272,727";
        r.writeBits = "45,714,280";
        r.readBits = "58,181,816";
        r.writeSpeed = "94.2";
        r.readSpeed = "100.5";
        r.date = "2026-01-02 03:04:05";
        // false leaves the tips section out.
        const std::string body = emailResultsBody(r, " Mbps (Average)", false);
        std::vector<std::string> lines;
        // Splits at CR LF; the empty text after the final CR LF is not pushed, so the last line
        // checked is "</html>".
        for (std::size_t at = 0, end; (end = body.find("\r\n", at)) != std::string::npos; at = end + 2)
            lines.push_back(body.substr(at, end - at));
        EXPECT_EQ(body.substr(body.size() - 2), "\r\n");
        const std::vector<std::string> expected = {
            "<html>",
            "<body>",
            "<span Style=\"font-family: monospace;\">" + b + s(18) + "Tarnwell Results (2026-01-02 03:04:05)<br><br>",
            "Computer Name: </span>PC&amp;1<br>",
            b + "IP Address" + s(3) + ": </span>127.0.0.2<br>",
            b + "MAC Address" + s(2) + ": </span>00-1A-2B-3C-4D-5E<br>",
            c.line7,
            c.line8,
            b + "Folder" + s(7) + ": </span>R&amp;D &lt;b&gt;x&lt;/b&gt;<br>",
            b + "Status" + s(7) + ": </span>" + c.line10 + "<br><br>",
            s(19) + "------Writing------" + s(4) + "------Reading------<br>",
            c.line12,
            b + "Time to complete" + s(1) + ": </span>3.5" + s(20) + "2.75<br>",
            b + "Bytes per second" + s(1) + ": </span>5,714,285" + s(14) + "7,272,727<br>",
            b + "Bits per second" + s(2) + ": </span>45,714,280" + s(13) + "58,181,816<br>",
            s(19) + "-------------------" + s(4) + "-------------------<br>",
            b + " Mbps (Average)" + s(3) + ": 94.2" + s(19) + "100.5</span><br>",
            "</span>",
            "</body>",
            "</html>",
        };
        EXPECT_EQ(lines, expected);
    }
    // With true, the tips follow the results after a rule of 90 dashes, and the body still ends
    // with the closing tags and CR LF, even for empty results.
    const std::string tips = emailResultsBody(ShownResults{}, " Mbps (Average)", true);
    EXPECT_NE(tips.find("\r\n<br>" + std::string(90, '-') + "<br><br>\r\nWhat Do my results mean?<br><br>\r\n"),
              std::string::npos);
    EXPECT_NE(tips.find(s(5) + "802.11g (54 Mbps wireless) -> 30-50 Mbps<br>\r\n</span>\r\n</body>\r\n</html>\r\n"),
              std::string::npos);
}
