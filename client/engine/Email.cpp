#include "Email.h"

#include "EmailText.h"
#include "EmailTls.h"
#include "Version.h"

#include "fw_base.h"
#include "inifile.h"
#include "linereader.h"
#include "netclient.h"
#include "sysinfo.h"

#include <objbase.h>

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace {

constexpr std::size_t kLineBytes = 65536;
// No SMTP server's reply comes near these; a peer that goes past them is
// broken or hostile, and reading on would only grow the reply.
constexpr std::size_t kReplyBytes = 4096;
constexpr std::size_t kReplyLines = 64;
// The whole dialogue, connect included, may take this many times Timeout,
// however its replies are paced.
constexpr ULONGLONG kSendTimeouts = 3;

// "Boundary." and a new GUID as 32 upper-case hexadecimal digits.
std::string newBoundary()
{
    GUID g{};
    CoCreateGuid(&g);
    char text[40];
    wsprintfA(text, "%08lX%04X%04X", static_cast<unsigned long>(g.Data1), g.Data2, g.Data3);
    std::string hex = text;
    for (unsigned char b : g.Data4) {
        wsprintfA(text, "%02X", b);
        hex += text;
    }
    return "Boundary." + hex;
}

// One SMTP connection: lines out with CR LF, replies in as whole replies,
// each within Timeout and all within a few times Timeout, in clear or, after
// STARTTLS, inside TLS.
class SmtpLink {
public:
    explicit SmtpLink(int timeoutMs)
        : timeout_(timeoutMs > 0 ? static_cast<ULONGLONG>(timeoutMs) : 0),
          end_(GetTickCount64() + kSendTimeouts * timeout_)
    {
    }
    SmtpLink(const SmtpLink&) = delete;
    SmtpLink& operator=(const SmtpLink&) = delete;
    ~SmtpLink()
    {
        tls_.reset();
        if (socket_ != INVALID_SOCKET)
            closesocket(socket_);
    }

    bool open(const std::string& host, int port) { return tcpOpenBy(host, port, waitEnd(), socket_) == 0; }

    // The TLS handshake and the certificate check for serverName; empty when
    // done, else why not.
    std::string secure(const std::string& serverName)
    {
        // Bytes that came after the reply to STARTTLS came in clear: whoever
        // put them there, they must not pass for the server's.
        if (!received_.empty())
            return "Secure connection to E-mail server failed: " + serverName;
        tls_ = std::make_unique<EmailTls>();
        return tls_->start(socket_, serverName, waitEnd());
    }

    bool send(std::string_view text)
    {
        // A peer that takes the bytes slowly is held to what is left of the dialogue's time.
        return tls_ ? tls_->send(text, waitEnd()) : tcpSendAll(socket_, text, waitEnd());
    }
    bool sendLine(const std::string& line) { return send(line + "\r\n"); }

    // One reply: lines up to the first whose fourth character is not "-",
    // however its bytes arrive. Empty when the reply did not end within
    // Timeout (or the dialogue's time), when the connection ended before its
    // last line's end, or when it ran past the size of any real reply.
    std::vector<std::string> readReply()
    {
        const ULONGLONG by = waitEnd();
        std::vector<std::string> lines;
        std::size_t kept = 0;
        while (lines.size() < kReplyLines) {
            std::string line;
            if (!readLine(line, kReplyBytes - kept, by))
                return {};
            kept += line.size();
            lines.push_back(line);
            if (!emailReplyContinues(line))
                return lines;
        }
        return {};
    }

    // Whether the server ended the connection once it was secured: by
    // closing TLS, whatever it sent in clear after that, or by closing it
    // outright. Either way no reply can come.
    bool closedInsideTls() const { return tls_ && (tls_->ended() || closed_); }

    // The line sent and its reply; no reply when the line could not be sent.
    std::vector<std::string> exchange(const std::string& line)
    {
        return sendLine(line) ? readReply() : std::vector<std::string>{};
    }

private:
    // The end of the next wait: Timeout from now, or the dialogue's end if sooner.
    ULONGLONG waitEnd() const { return std::min(GetTickCount64() + timeout_, end_); }

    // A line counts once its LF came; the CRs are dropped. False for a line
    // cut by the wait's end or the connection's, or longer than `most`.
    bool readLine(std::string& line, std::size_t most, ULONGLONG by)
    {
        for (;;) {
            const LineScan scan = lineScan(received_.data(), received_.size());
            if (scan.endsAtLf) {
                if (scan.body - scan.crs > most)
                    return false;
                for (std::size_t i = 0; i < scan.body; ++i)
                    if (received_[i] != '\r')
                        line += received_[i];
                received_.erase(0, scan.body + 1);
                return true;
            }
            if (received_.size() - scan.crs > most)
                return false;
            const EmailReceive got =
                tls_ ? tls_->receive(received_, by) : emailReceiveBy(socket_, received_, kLineBytes, by);
            if (got != EmailReceive::data) {
                closed_ = closed_ || got == EmailReceive::closed;
                return false;
            }
        }
    }

    SOCKET socket_ = INVALID_SOCKET;
    std::unique_ptr<EmailTls> tls_;
    std::string received_;  // bytes of replies not yet taken, decrypted when in TLS
    bool closed_ = false;   // a receive found the connection closed
    ULONGLONG timeout_;
    ULONGLONG end_;
};

bool codeIs(const std::string& status, const char* code) { return status.compare(0, 3, code) == 0; }

std::string firstLine(const std::vector<std::string>& reply) { return reply.empty() ? "" : reply.front(); }
std::string lastLine(const std::vector<std::string>& reply) { return reply.empty() ? "" : reply.back(); }

void addLine(std::string& text, const std::string& line) { text += line + "\r\n"; }

// A header line folded where it is long, before a blank: lines of a long
// recipient list stay within what every server takes.
void addHeader(std::string& text, const std::string& field)
{
    for (const std::string& line : emailHeaderLines(field))
        addLine(text, line);
}

// A text part; bytes above 127 go as 8bit only to a server that said it
// takes them, else quoted-printable.
void addPart(std::string& text, const std::string& boundary, const char* type, const std::string& charset,
             const std::string& body, bool eightBit)
{
    const EmailPartLabel label = emailPartLabel(body, charset, GetACP(), eightBit);
    addLine(text, "--" + boundary);
    addHeader(text, std::string("Content-Type: ") + type + "; charset=\"" + label.charset + "\"");
    addHeader(text, "Content-Transfer-Encoding: " + label.encoding);
    addLine(text, "");
    for (const std::string& line : emailBodyLines(body, label.encoding == kQuotedPrintable))
        addLine(text, line);
}

void addAttachments(std::string& text, const std::string& boundary, const std::string& attachments)
{
    for (const std::string& path : emailAttachmentPaths(attachments)) {
        std::string content;
        if (!fileExists(path) || !fileReadAll(path, content))
            continue;
        addLine(text, "--" + boundary);
        addHeader(text, "Content-Type: application/octet-stream; name=\"" + emailAttachmentName(path) + "\"");
        addHeader(text, "Content-Transfer-Encoding: base64");
        addLine(text, "");
        for (const std::string& line : emailBase64Lines(emailBase64(content)))
            addLine(text, line);
    }
}

std::string localHostName()
{
    char name[256] = {};
    if (!winsockStartup() || gethostname(name, sizeof name - 1) != 0)
        return "";
    return name;
}

} // namespace

clsEmail::clsEmail() : LocalHost(localHostName()) {}

clsEmail* clsEmail::emailCreate() { return new (std::nothrow) clsEmail(); }

ULONG clsEmail::addRef() { return ++refs_; }

ULONG clsEmail::release()
{
    ULONG left = --refs_;
    if (left == 0)
        delete this;
    return left;
}

std::string clsEmail::emailGetServer() const { return Server; }
void clsEmail::emailSetServer(std::string_view value) { Server = emailTrimTrailing(value); }
int clsEmail::emailGetPort() const { return Port; }
void clsEmail::emailSetPort(int value) { Port = value; }
std::string clsEmail::emailGetFrom() const { return From; }
void clsEmail::emailSetFrom(std::string_view value) { From = emailTrimTrailing(value); }
std::string clsEmail::emailGetTo() const { return To; }
void clsEmail::emailSetTo(std::string_view value) { To = emailTrimTrailing(value); }
std::string clsEmail::emailGetCc() const { return Cc; }
void clsEmail::emailSetCc(std::string_view value) { Cc = emailTrimTrailing(value); }
std::string clsEmail::emailGetBcc() const { return Bcc; }
void clsEmail::emailSetBcc(std::string_view value) { Bcc = emailTrimTrailing(value); }
std::string clsEmail::emailGetSubject() const { return Subject; }
void clsEmail::emailSetSubject(std::string_view value) { Subject = value; }
std::string clsEmail::emailGetPlainBody() const { return PlainBody; }
void clsEmail::emailSetPlainBody(std::string_view value) { PlainBody = value; }
std::string clsEmail::emailGetHtmlBody() const { return HtmlBody; }
void clsEmail::emailSetHtmlBody(std::string_view value) { HtmlBody = value; }
std::string clsEmail::emailGetStatus() const { return Status; }
int clsEmail::emailGetAuthenticate() const { return Authenticate; }
void clsEmail::emailSetAuthenticate(int value) { Authenticate = value; }
std::string clsEmail::emailGetAuthCommand() const { return AuthCommand; }
void clsEmail::emailSetAuthCommand(std::string_view value) { AuthCommand = emailTrimTrailing(value); }
std::string clsEmail::emailGetUser() const { return User; }
void clsEmail::emailSetUser(std::string_view value) { User = emailTrimTrailing(value); }
std::string clsEmail::emailGetPassword() const { return Password; }
// Kept as typed: a blank at the end of a password is part of it.
void clsEmail::emailSetPassword(std::string_view value) { Password = value; }
std::string clsEmail::emailGetBodyFormat() const { return BodyFormat; }
void clsEmail::emailSetBodyFormat(std::string_view value) { BodyFormat = emailBodyFormatText(value); }
std::string clsEmail::emailGetAttachments() const { return Attachments; }
void clsEmail::emailSetAttachments(std::string_view value) { Attachments = emailTrimTrailing(value); }
int clsEmail::emailGetTimeout() const { return Timeout; }
void clsEmail::emailSetTimeout(int value) { Timeout = value; }
std::string clsEmail::emailGetLocalHost() const { return LocalHost; }
void clsEmail::emailSetLocalHost(std::string_view value) { LocalHost = value; }

int clsEmail::emailSend()
{
    // An address with a line break would end its command early and the rest
    // would reach the server as commands of its own; one with a NUL would be
    // cut short there, and one too long for its command's line refused or
    // cut: nothing goes out.
    std::optional<std::string> bad = emailBrokenAddress({From, To, Cc, Bcc});
    if (!bad)
        bad = emailOverlongAddress(From, emailRecipients(To, Cc, Bcc));
    if (bad) {
        Status = "Bad E-mail address: " + *bad;
        return 1;
    }
    const std::string boundary = newBoundary();
    SmtpLink link(Timeout);
    Status = "Cannot connect to E-mail server: " + Server;
    if (!link.open(Server, Port))
        return 1;

    // What Status holds for a reply: the line of it that counts; for none,
    // an empty text, unless the server closed the secured connection, which
    // no reply will follow.
    auto replyStatus = [&](const std::vector<std::string>& lines, bool last) {
        if (lines.empty() && link.closedInsideTls())
            return "E-mail server closed the connection: " + Server;
        return last ? lastLine(lines) : firstLine(lines);
    };
    // Each step: send its line, read its reply into Status, check the code.
    // A failed send leaves nothing to read: the step fails with an empty Status.
    std::vector<std::string> reply;
    auto step = [&](const std::string& line, const char* code) {
        reply = link.exchange(line);
        Status = replyStatus(reply, false);
        return codeIs(Status, code);
    };

    Status = lastLine(link.readReply());
    if (!codeIs(Status, "220"))
        return 1;
    if (trimBlanks(LocalHost).empty())
        LocalHost = "localhost";
    if (!step((Authenticate != 0 ? "EHLO " : "HELO ") + LocalHost, "250"))
        return 1;

    if (Authenticate != 0 && emailReplyOffers(reply, "STARTTLS")) {
        // The login and the message go only inside TLS with a server whose
        // certificate holds for the name the user gave; the server's
        // extensions are asked for again inside it.
        if (!step("STARTTLS", "220"))
            return 1;
        const std::string refused = link.secure(Server);
        if (!refused.empty()) {
            Status = refused;
            return 1;
        }
        if (!step("EHLO " + LocalHost, "250"))
            return 1;
    }
    const bool eightBit = Authenticate != 0 && emailReplyOffers(reply, "8BITMIME");

    if (Authenticate != 0) {
        // A server that does not take AUTH LOGIN may still take the message;
        // once the login has begun, a refusal ends the dialogue with its own reply.
        std::vector<std::string> answer = link.exchange(AuthCommand);
        if (emailReplyCode(lastLine(answer)) == 334) {
            answer = link.exchange(emailBase64(User));
            if (emailReplyCode(lastLine(answer)) == 334)
                answer = link.exchange(emailBase64(Password));
            if (emailReplyCode(lastLine(answer)) / 100 != 2) {
                Status = replyStatus(answer, true);
                return 1;
            }
        }
    }

    if (!step("MAIL FROM:<" + From + ">", "250"))
        return 1;
    for (const std::string& recipient : emailRecipients(To, Cc, Bcc))
        if (!step("RCPT TO:<" + recipient + ">", "250"))
            return 1;
    if (!step("DATA", "354"))
        return 1;

    // The address headers name the recipients as RCPT gave them, so that
    // mail readers parse what was typed with doubled or mixed separators.
    const std::string ccList = emailAddressList(Cc);
    std::string text;
    addHeader(text, "Date: " + emailDateHeader());
    addHeader(text, "From: " + From);
    addHeader(text, "To: " + emailAddressList(To));
    if (!ReplyTo.empty())
        addHeader(text, "Reply-To: " + ReplyTo);
    if (!ccList.empty())
        addHeader(text, "Cc: " + ccList);
    for (const std::string& line : emailSubjectLines(Subject, Charset, GetACP()))
        addLine(text, line);
    addHeader(text, "X-Mailer: " + emailMailerName());
    addHeader(text, "MIME-Version: 1.0");
    addHeader(text, "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"");
    addLine(text, "");
    if (BodyFormat == "PLAIN" || BodyFormat == "BOTH")
        addPart(text, boundary, "text/plain", Charset, PlainBody, eightBit);
    if (BodyFormat == "HTML" || BodyFormat == "BOTH")
        addPart(text, boundary, "text/html", Charset, HtmlBody, eightBit);
    if (!Attachments.empty())
        addAttachments(text, boundary, Attachments);
    addLine(text, "--" + boundary + "--");
    if (!link.send(text)) {
        Status = replyStatus({}, false);
        return 1;
    }
    if (!step(".", "250"))
        return 1;

    // The message is delivered: QUIT's reply is read and kept, but it cannot
    // make a delivered message a failure.
    step("QUIT", "221");
    return 0;
}

std::string emailDateHeader()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char date[64] = {}, time[64] = {};
    GetDateFormatA(1033, 0, &now, "ddd',' dd MMM yyyy", date, sizeof date);
    GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &now, "HH':'mm':'ss", time, sizeof time);
    TIME_ZONE_INFORMATION zone{};
    DWORD state = GetTimeZoneInformation(&zone);
    return std::string(date) + " " + time + " " + emailZoneText(state, zone.Bias, zone.StandardBias, zone.DaylightBias);
}

std::string emailMailerName()
{
    return std::string(kProductName) + " " + appVersionDots();
}
