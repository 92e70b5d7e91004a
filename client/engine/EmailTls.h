// The TLS that an SMTP connection turns to after STARTTLS: the system's own
// (Schannel, through the Security Support Provider Interface), with the
// server's certificate checked against the name the user gave.
#pragma once

#include <winsock2.h>

#ifndef SECURITY_WIN32
#define SECURITY_WIN32
#endif
#include <schannel.h>
#include <security.h>

#include <string>
#include <string_view>

// What one wait for bytes from the connection ended with.
enum class EmailReceive { data, closed, timedOut, failed };

// One receive onto `into`, waiting at most until the deadline, and taking at
// most `most` bytes.
EmailReceive emailReceiveBy(SOCKET s, std::string& into, std::size_t most, ULONGLONG deadline);

class EmailTls {
public:
    EmailTls() = default;
    EmailTls(const EmailTls&) = delete;
    EmailTls& operator=(const EmailTls&) = delete;
    ~EmailTls();

    // The handshake over a connected socket, then the certificate check for
    // serverName. Empty when the connection is secured, else why it is not,
    // in the words of the e-mail error.
    std::string start(SOCKET s, const std::string& serverName, ULONGLONG deadline);
    // The text encrypted and sent whole by the deadline.
    bool send(std::string_view text, ULONGLONG deadline);
    // Decrypted bytes onto `plain`, receiving as needed until at least one
    // came, the peer ended the session or the deadline passed.
    EmailReceive receive(std::string& plain, ULONGLONG deadline);
    // Whether the peer ended the session: nothing more comes from it inside TLS.
    bool ended() const { return ended_; }

private:
    std::string checkCertificate(const std::string& serverName);
    EmailReceive receiveMore(std::size_t most, ULONGLONG deadline);

    SOCKET socket_ = INVALID_SOCKET;
    CredHandle credentials_{};
    CtxtHandle context_{};
    bool haveCredentials_ = false;
    bool haveContext_ = false;
    SecPkgContext_StreamSizes sizes_{};
    std::string received_;  // bytes from the connection not yet decrypted
    bool ended_ = false;    // the peer closed the session
};
