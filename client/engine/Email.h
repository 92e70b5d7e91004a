// clsEmail: one e-mail message sent through an SMTP server over one TCP
// connection, with an optional AUTH LOGIN, a multipart/mixed message of a
// plain-text part, an HTML part or both, and attached files. With a login,
// a server that offers STARTTLS gets the login and the message only inside
// TLS. Its users create one object per message, fill it, call emailSend, read
// the status when it fails, and release it.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <string_view>

class clsEmail {
public:
    // A new object holding one reference, with the construction values:
    // Timeout 60000, Charset "iso-8859-1", BodyFormat "PLAIN" and LocalHost
    // the computer's host name (empty when the system cannot tell).
    static clsEmail* emailCreate();

    ULONG addRef();
    ULONG release();

    // Setters store a copy; those of addresses, login and paths cut the
    // trailing blanks; Subject and the bodies are kept as given.
    std::string emailGetServer() const;
    void emailSetServer(std::string_view value);
    int emailGetPort() const;
    void emailSetPort(int value);
    std::string emailGetFrom() const;
    void emailSetFrom(std::string_view value);
    std::string emailGetTo() const;
    void emailSetTo(std::string_view value);
    std::string emailGetCc() const;
    void emailSetCc(std::string_view value);
    std::string emailGetBcc() const;
    void emailSetBcc(std::string_view value);
    std::string emailGetSubject() const;
    void emailSetSubject(std::string_view value);
    std::string emailGetPlainBody() const;
    void emailSetPlainBody(std::string_view value);
    std::string emailGetHtmlBody() const;
    void emailSetHtmlBody(std::string_view value);
    // The last reply line that Send read, or the error of the address, the
    // connect or the TLS, or the server's close of the secured connection;
    // empty when a wait ran out.
    std::string emailGetStatus() const;
    int emailGetAuthenticate() const;
    void emailSetAuthenticate(int value);
    std::string emailGetAuthCommand() const;
    void emailSetAuthCommand(std::string_view value);
    std::string emailGetUser() const;
    void emailSetUser(std::string_view value);
    std::string emailGetPassword() const;
    void emailSetPassword(std::string_view value);
    // "PLAIN", "HTML" or "BOTH"; stored upper-cased.
    std::string emailGetBodyFormat() const;
    void emailSetBodyFormat(std::string_view value);
    // Files to attach, parted by ";,".
    std::string emailGetAttachments() const;
    void emailSetAttachments(std::string_view value);

    // The whole dialogue: 0 when the server took the message, 1 on any failure.
    int emailSend();

    // Milliseconds allowed for the name's lookup and the connect, each reply,
    // the TLS handshake and each send; the whole dialogue takes at most three
    // times as long.
    int emailGetTimeout() const;
    void emailSetTimeout(int value);
    // The name sent with EHLO or HELO; Send makes an empty or blank one "localhost".
    std::string emailGetLocalHost() const;
    void emailSetLocalHost(std::string_view value);

private:
    clsEmail();
    ~clsEmail() = default;
    clsEmail(const clsEmail&) = delete;
    clsEmail& operator=(const clsEmail&) = delete;

    std::atomic<ULONG> refs_{1};
    std::string Server;
    int Port = 0;
    std::string From;
    std::string ReplyTo;
    std::string To;
    std::string Cc;
    std::string Bcc;
    std::string Subject;
    std::string PlainBody;
    std::string HtmlBody;
    std::string Status;
    int Authenticate = 0;
    std::string AuthCommand;
    std::string User;
    std::string Password;
    std::string BodyFormat = "PLAIN";
    int Timeout = 60000;
    std::string Attachments;
    std::string LocalHost;
    std::string Charset = "iso-8859-1";
};

// Holds one reference and releases it when it goes out of scope.
class EmailRef {
public:
    explicit EmailRef(clsEmail* adopted) : p_(adopted) {}
    EmailRef(const EmailRef&) = delete;
    EmailRef& operator=(const EmailRef&) = delete;
    ~EmailRef()
    {
        if (p_)
            p_->release();
    }
    clsEmail* get() const { return p_; }
    clsEmail* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    clsEmail* p_;
};

// The value of the Date header for the local date and time now: the English
// day and month names, the user's clock and the zone (emailZoneText).
std::string emailDateHeader();
// The mailer named in the X-Mailer header: the product's name and version.
std::string emailMailerName();
