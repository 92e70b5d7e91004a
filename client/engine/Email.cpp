#include "Email.h"

#include "EmailText.h"
#include "Version.h"

#include "fw_base.h"
#include "inifile.h"
#include "linereader.h"
#include "netclient.h"
#include "sysinfo.h"

#include <objbase.h>

#include <new>
#include <vector>

namespace {

constexpr std::size_t kLineBytes = 65536;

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

// One SMTP connection: lines out with CR LF, replies in as whole replies.
class SmtpLink {
public:
    SmtpLink() : reader_(kLineBytes, kLineBytes) {}
    SmtpLink(const SmtpLink&) = delete;
    SmtpLink& operator=(const SmtpLink&) = delete;
    ~SmtpLink()
    {
        if (socket_ != INVALID_SOCKET)
            closesocket(socket_);
    }

    bool open(const std::string& host, int port, int waitMs)
    {
        if (tcpOpen(host, port, waitMs, socket_) != 0)
            return false;
        reader_.attach(socket_);
        return true;
    }

    bool send(std::string_view text) { return tcpSendAll(socket_, text); }
    bool sendLine(const std::string& line) { return send(line + "\r\n"); }

    // One reply: lines up to the first whose fourth character is not "-",
    // however its bytes arrive. Empty when a wait ran out, or the connection
    // ended, before the reply's last line.
    std::vector<std::string> readReply()
    {
        std::vector<std::string> lines;
        for (;;) {
            std::string line;
            LineReader::Limits limits;
            limits.room = kLineBytes;
            LineReader::Taken taken;
            LineReader::Read read = reader_.readLine(&line, limits, taken);
            if (read != LineReader::Read::line && !taken.any)
                return {};
            lines.push_back(line);
            if (!emailReplyContinues(line))
                return lines;
            if (read != LineReader::Read::line)
                return {};
        }
    }

private:
    SOCKET socket_ = INVALID_SOCKET;
    LineReader reader_;
};

bool codeIs(const std::string& status, const char* code) { return status.compare(0, 3, code) == 0; }

std::string firstLine(const std::vector<std::string>& reply) { return reply.empty() ? "" : reply.front(); }
std::string lastLine(const std::vector<std::string>& reply) { return reply.empty() ? "" : reply.back(); }

void addLine(std::string& text, const std::string& line) { text += line + "\r\n"; }

void addPart(std::string& text, const std::string& boundary, const char* type, const std::string& charset,
             const std::string& body)
{
    addLine(text, "--" + boundary);
    addLine(text, std::string("Content-Type: ") + type + "; charset=\"" + charset + "\"");
    addLine(text, "Content-Transfer-Encoding: 7bit");
    addLine(text, "");
    for (const std::string& line : emailBodyLines(body))
        addLine(text, line);
}

void addAttachments(std::string& text, const std::string& boundary, const std::string& attachments)
{
    for (const std::string& path : emailAttachmentPaths(attachments)) {
        std::string content;
        if (!fileExists(path) || !fileReadAll(path, content))
            continue;
        addLine(text, "--" + boundary);
        addLine(text, "Content-Type: application/octet-stream; name=\"" + emailAttachmentName(path) + "\"");
        addLine(text, "Content-Transfer-Encoding: base64");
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
void clsEmail::emailSetPassword(std::string_view value) { Password = emailTrimTrailing(value); }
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
    const std::string boundary = newBoundary();
    SmtpLink link;
    Status = "Cannot connect to E-mail server: " + Server;
    if (!link.open(Server, Port, Timeout))
        return 1;

    // Each step: send its line, read its reply into Status, check the code.
    // A failed send leaves nothing to read: the step fails with an empty Status.
    auto step = [&](const std::string& line, const char* code) {
        std::vector<std::string> reply = link.sendLine(line) ? link.readReply() : std::vector<std::string>{};
        Status = firstLine(reply);
        return codeIs(Status, code);
    };

    Status = lastLine(link.readReply());
    if (!codeIs(Status, "220"))
        return 1;
    if (trimBlanks(LocalHost).empty())
        LocalHost = "localhost";
    if (!step((Authenticate != 0 ? "EHLO " : "HELO ") + LocalHost, "250"))
        return 1;

    if (Authenticate != 0) {
        // A refused login shows as the refusal of MAIL FROM; what the
        // server says in between never becomes Status.
        std::vector<std::string> scratch = link.sendLine(AuthCommand) ? link.readReply() : std::vector<std::string>{};
        if (emailReplyCode(lastLine(scratch)) == 334) {
            scratch = link.sendLine(emailBase64(User)) ? link.readReply() : std::vector<std::string>{};
            if (emailReplyCode(lastLine(scratch)) == 334 && link.sendLine(emailBase64(Password)))
                link.readReply();
        }
    }

    if (!step("MAIL FROM:<" + From + ">", "250"))
        return 1;
    for (const std::string& recipient : emailRecipients(To, Cc, Bcc))
        if (!step("RCPT TO:<" + recipient + ">", "250"))
            return 1;
    if (!step("DATA", "354"))
        return 1;

    std::string text;
    addLine(text, "Date: " + emailDateHeader());
    addLine(text, "From: " + From);
    addLine(text, "To: " + To);
    if (!ReplyTo.empty())
        addLine(text, "Reply-To: " + ReplyTo);
    if (!Cc.empty())
        addLine(text, "Cc: " + Cc);
    addLine(text, "Subject: " + Subject);
    addLine(text, "X-Mailer: " + emailMailerName());
    addLine(text, "MIME-Version: 1.0");
    addLine(text, "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"");
    addLine(text, "");
    if (BodyFormat == "PLAIN" || BodyFormat == "BOTH")
        addPart(text, boundary, "text/plain", Charset, PlainBody);
    if (BodyFormat == "HTML" || BodyFormat == "BOTH")
        addPart(text, boundary, "text/html", Charset, HtmlBody);
    if (!Attachments.empty())
        addAttachments(text, boundary, Attachments);
    addLine(text, "--" + boundary + "--");
    if (!link.send(text) || !step(".", "250"))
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
