#include "EmailTls.h"

#include "netclient.h"

#include <wincrypt.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace {

// No handshake message or record of a real server comes near this: a chain
// of certificates is a few kilobytes and a record at most 16 KiB and its
// framing. A peer that goes past it is broken or hostile.
constexpr std::size_t kReceivedMost = 80 * 1024;
// Rounds of a handshake: a real one takes two or three.
constexpr int kHandshakeRounds = 16;

// The content type of a TLS alert record.
constexpr unsigned char kAlertRecord = 21;

constexpr DWORD kContextFlags = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                                ISC_REQ_EXTENDED_ERROR | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM;

ULONG leftMs(ULONGLONG deadline)
{
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline)
        return 0;
    return static_cast<ULONG>(std::min<ULONGLONG>(deadline - now, LONG_MAX));
}

// A handshake token that the package allocated, sent and freed.
bool sendToken(SOCKET s, SecBuffer& token, ULONGLONG deadline)
{
    bool ok = true;
    if (token.pvBuffer && token.cbBuffer > 0)
        ok = tcpSendAll(s, std::string_view(static_cast<const char*>(token.pvBuffer), token.cbBuffer), deadline);
    if (token.pvBuffer)
        FreeContextBuffer(token.pvBuffer);
    token.pvBuffer = nullptr;
    token.cbBuffer = 0;
    return ok;
}

// What is left of the received bytes once the package took its input: the
// bytes it did not use, which begin the next message.
void keepUnused(std::string& received, const SecBuffer& unused)
{
    if (unused.BufferType == SECBUFFER_EXTRA && unused.cbBuffer > 0 && unused.cbBuffer <= received.size())
        received.erase(0, received.size() - unused.cbBuffer);
    else
        received.clear();
}

std::string hexCode(long code)
{
    char text[16];
    wsprintfA(text, "0x%08lX", static_cast<unsigned long>(code));
    return text;
}

std::wstring wideText(const std::string& text)
{
    const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(n > 0 ? static_cast<std::size_t>(n) : 1, L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), n);
    wide.resize(wcslen(wide.c_str()));
    return wide;
}

// The certificate's failure as the user reads it, with the server it came from.
std::string certificateFault(DWORD error, const std::string& serverName)
{
    switch (error) {
    case static_cast<DWORD>(CERT_E_UNTRUSTEDROOT):
    case static_cast<DWORD>(CERT_E_CHAINING):
    case static_cast<DWORD>(TRUST_E_CERT_SIGNATURE):
        return "E-mail server's certificate is not trusted: " + serverName;
    case static_cast<DWORD>(CERT_E_CN_NO_MATCH):
        return "E-mail server's certificate is for another name: " + serverName;
    case static_cast<DWORD>(CERT_E_EXPIRED):
        return "E-mail server's certificate has expired: " + serverName;
    default:
        return "E-mail server's certificate was refused (" + hexCode(static_cast<long>(error)) + "): " + serverName;
    }
}

// What a chain's error bits say, as the SSL policy would name it; 0 for
// none. Revocation that could not be checked is not an error: a mail server
// on a network of its own has no list to fetch.
DWORD chainFault(DWORD bits)
{
    if (bits & (CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN))
        return static_cast<DWORD>(CERT_E_UNTRUSTEDROOT);
    if (bits & CERT_TRUST_IS_NOT_TIME_VALID)
        return static_cast<DWORD>(CERT_E_EXPIRED);
    if (bits & CERT_TRUST_IS_CYCLIC)
        return static_cast<DWORD>(CERT_E_CHAINING);
    if (bits & CERT_TRUST_IS_NOT_SIGNATURE_VALID)
        return static_cast<DWORD>(TRUST_E_CERT_SIGNATURE);
    if (bits & CERT_TRUST_IS_REVOKED)
        return static_cast<DWORD>(CRYPT_E_REVOKED);
    if (bits & CERT_TRUST_IS_NOT_VALID_FOR_USAGE)
        return static_cast<DWORD>(CERT_E_WRONG_USAGE);
    if (bits & CERT_TRUST_INVALID_BASIC_CONSTRAINTS)
        return static_cast<DWORD>(TRUST_E_BASIC_CONSTRAINTS);
    return 0;
}

// Whether the first certificate of the chain that is out of its time is so
// because its time has not begun: the system's verdict says "expired" for both.
bool notValidYet(PCCERT_CHAIN_CONTEXT chain)
{
    if (chain->cChain == 0)
        return false;
    const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
    for (DWORD i = 0; i < simple->cElement; ++i) {
        const LONG when = CertVerifyTimeValidity(nullptr, simple->rgpElement[i]->pCertContext->pCertInfo);
        if (when != 0)
            return when < 0;
    }
    return false;
}

} // namespace

EmailReceive emailReceiveBy(SOCKET s, std::string& into, std::size_t most, ULONGLONG deadline)
{
    const ULONG left = leftMs(deadline);
    if (left == 0)
        return EmailReceive::timedOut;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval wait{static_cast<long>(left / 1000), static_cast<long>(left % 1000 * 1000)};
    const int ready = select(0, &readable, nullptr, nullptr, &wait);
    if (ready == 0)
        return EmailReceive::timedOut;
    if (ready < 0)
        return EmailReceive::failed;
    const std::size_t had = into.size();
    into.resize(had + std::min<std::size_t>(std::max<std::size_t>(most, 1), INT_MAX));
    const int got = recv(s, into.data() + had, static_cast<int>(into.size() - had), 0);
    into.resize(had + (got > 0 ? static_cast<std::size_t>(got) : 0));
    if (got > 0)
        return EmailReceive::data;
    return got == 0 ? EmailReceive::closed : EmailReceive::failed;
}

EmailTls::~EmailTls()
{
    if (haveContext_)
        DeleteSecurityContext(&context_);
    if (haveCredentials_)
        FreeCredentialsHandle(&credentials_);
}

EmailReceive EmailTls::receiveMore(std::size_t most, ULONGLONG deadline)
{
    if (received_.size() >= most)
        return EmailReceive::failed;
    return emailReceiveBy(socket_, received_, most - received_.size(), deadline);
}

std::string EmailTls::start(SOCKET s, const std::string& serverName, ULONGLONG deadline)
{
    socket_ = s;
    const std::string failed = "Secure connection to E-mail server failed: " + serverName;
    // The certificate is checked here, against the Server setting, rather
    // than by the package, so that a failure can say what was wrong.
    SCHANNEL_CRED wanted{};
    wanted.dwVersion = SCHANNEL_CRED_VERSION;
    wanted.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
    TimeStamp expiry{};
    if (AcquireCredentialsHandleA(nullptr, const_cast<char*>(UNISP_NAME_A), SECPKG_CRED_OUTBOUND, nullptr, &wanted,
                                  nullptr, nullptr, &credentials_, &expiry) != SEC_E_OK)
        return failed;
    haveCredentials_ = true;

    char* target = const_cast<char*>(serverName.c_str());
    ULONG attributes = 0;
    SecBuffer out{0, SECBUFFER_TOKEN, nullptr};
    SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &out};
    SECURITY_STATUS status = InitializeSecurityContextA(&credentials_, nullptr, target, kContextFlags, 0, 0, nullptr,
                                                        0, &context_, &outDesc, &attributes, &expiry);
    if (status != SEC_I_CONTINUE_NEEDED) {
        if (out.pvBuffer)
            FreeContextBuffer(out.pvBuffer);
        return failed;
    }
    haveContext_ = true;
    if (!sendToken(s, out, deadline))
        return failed;

    for (int round = 0; round < kHandshakeRounds;) {
        if (received_.empty() || status == SEC_E_INCOMPLETE_MESSAGE) {
            if (receiveMore(kReceivedMost, deadline) != EmailReceive::data)
                return failed;
        }
        SecBuffer in[2] = {{static_cast<ULONG>(received_.size()), SECBUFFER_TOKEN, received_.data()},
                           {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc inDesc{SECBUFFER_VERSION, 2, in};
        out = {0, SECBUFFER_TOKEN, nullptr};
        status = InitializeSecurityContextA(&credentials_, &context_, target, kContextFlags, 0, 0, &inDesc, 0,
                                            nullptr, &outDesc, &attributes, &expiry);
        if (status == SEC_E_INCOMPLETE_MESSAGE) {
            if (out.pvBuffer)
                FreeContextBuffer(out.pvBuffer);
            continue;
        }
        ++round;
        // A failed handshake may still have an alert to send; it goes, and the send fails.
        if (!sendToken(s, out, deadline) || FAILED(status))
            return failed;
        keepUnused(received_, in[1]);
        if (status == SEC_E_OK) {
            if (QueryContextAttributesA(&context_, SECPKG_ATTR_STREAM_SIZES, &sizes_) != SEC_E_OK)
                return failed;
            return checkCertificate(serverName);
        }
        if (status != SEC_I_CONTINUE_NEEDED && status != SEC_I_INCOMPLETE_CREDENTIALS)
            return failed;
    }
    return failed;
}

std::string EmailTls::checkCertificate(const std::string& serverName)
{
    PCCERT_CONTEXT certificate = nullptr;
    if (QueryContextAttributesA(&context_, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &certificate) != SEC_E_OK || !certificate)
        return "E-mail server sent no certificate: " + serverName;

    char serverAuth[] = szOID_PKIX_KP_SERVER_AUTH;
    LPSTR usages[] = {serverAuth};
    CERT_CHAIN_PARA chainPara{};
    chainPara.cbSize = sizeof chainPara;
    chainPara.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
    chainPara.RequestedUsage.Usage.cUsageIdentifier = 1;
    chainPara.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    if (!CertGetCertificateChain(nullptr, certificate, nullptr, certificate->hCertStore, &chainPara, 0, nullptr,
                                 &chain)) {
        const DWORD error = GetLastError();
        CertFreeCertificateContext(certificate);
        return certificateFault(error, serverName);
    }

    std::wstring name = wideText(serverName);
    HTTPSPolicyCallbackData https{};
    https.cbStruct = sizeof https;
    https.dwAuthType = AUTHTYPE_SERVER;
    https.pwszServerName = name.data();
    CERT_CHAIN_POLICY_PARA policy{};
    policy.cbSize = sizeof policy;
    policy.pvExtraPolicyPara = &https;
    CERT_CHAIN_POLICY_STATUS verdict{};
    verdict.cbSize = sizeof verdict;
    const BOOL checked = CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &verdict);
    DWORD error = checked ? verdict.dwError : GetLastError();
    // The chain's own verdict too: Wine's SSL policy lets a chain pass that
    // ends at an issuer no store holds.
    if (error == 0)
        error = chainFault(chain->TrustStatus.dwErrorStatus);
    const bool early = error == static_cast<DWORD>(CERT_E_EXPIRED) && notValidYet(chain);
    CertFreeCertificateChain(chain);
    CertFreeCertificateContext(certificate);
    if (early)
        return "E-mail server's certificate is not valid yet: " + serverName;
    return error == 0 && checked ? "" : certificateFault(error ? error : static_cast<DWORD>(TRUST_E_FAIL), serverName);
}

bool EmailTls::send(std::string_view text, ULONGLONG deadline)
{
    if (ended_)
        return false;
    std::vector<char> record;
    while (!text.empty()) {
        const std::size_t piece = std::min<std::size_t>(text.size(), sizes_.cbMaximumMessage);
        record.resize(sizes_.cbHeader + piece + sizes_.cbTrailer);
        std::memcpy(record.data() + sizes_.cbHeader, text.data(), piece);
        SecBuffer parts[4] = {
            {sizes_.cbHeader, SECBUFFER_STREAM_HEADER, record.data()},
            {static_cast<ULONG>(piece), SECBUFFER_DATA, record.data() + sizes_.cbHeader},
            {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, record.data() + sizes_.cbHeader + piece},
            {0, SECBUFFER_EMPTY, nullptr},
        };
        SecBufferDesc desc{SECBUFFER_VERSION, 4, parts};
        if (EncryptMessage(&context_, 0, &desc, 0) != SEC_E_OK)
            return false;
        if (!tcpSendAll(socket_,
                        std::string_view(record.data(), parts[0].cbBuffer + parts[1].cbBuffer + parts[2].cbBuffer),
                        deadline))
            return false;
        text.remove_prefix(piece);
    }
    return true;
}

EmailReceive EmailTls::receive(std::string& plain, ULONGLONG deadline)
{
    const std::size_t had = plain.size();
    while (!ended_) {
        if (!received_.empty()) {
            SecBuffer parts[4] = {{static_cast<ULONG>(received_.size()), SECBUFFER_DATA, received_.data()},
                                  {0, SECBUFFER_EMPTY, nullptr},
                                  {0, SECBUFFER_EMPTY, nullptr},
                                  {0, SECBUFFER_EMPTY, nullptr}};
            SecBufferDesc desc{SECBUFFER_VERSION, 4, parts};
            // Up to TLS 1.2 a record's type comes in clear before it.
            const bool alert = static_cast<unsigned char>(received_[0]) == kAlertRecord;
            const SECURITY_STATUS status = DecryptMessage(&context_, &desc, 0, nullptr);
            if (status == SEC_E_OK || status == SEC_I_RENEGOTIATE) {
                std::string extra;
                for (const SecBuffer& part : parts) {
                    if (part.BufferType == SECBUFFER_DATA && part.pvBuffer)
                        plain.append(static_cast<const char*>(part.pvBuffer), part.cbBuffer);
                    else if (part.BufferType == SECBUFFER_EXTRA && part.pvBuffer)
                        extra.assign(static_cast<const char*>(part.pvBuffer), part.cbBuffer);
                }
                received_ = std::move(extra);
                if (status == SEC_I_RENEGOTIATE) {
                    // Messages of the handshake after it (TLS 1.3 tickets) go
                    // back to the package, which may answer them.
                    SecBuffer in[2] = {{static_cast<ULONG>(received_.size()), SECBUFFER_TOKEN, received_.data()},
                                       {0, SECBUFFER_EMPTY, nullptr}};
                    SecBufferDesc inDesc{SECBUFFER_VERSION, 2, in};
                    SecBuffer out{0, SECBUFFER_TOKEN, nullptr};
                    SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &out};
                    ULONG attributes = 0;
                    TimeStamp expiry{};
                    const SECURITY_STATUS again = InitializeSecurityContextA(
                        &credentials_, &context_, nullptr, kContextFlags, 0, 0, &inDesc, 0, nullptr, &outDesc,
                        &attributes, &expiry);
                    if (!sendToken(socket_, out, deadline) || FAILED(again))
                        return EmailReceive::failed;
                    keepUnused(received_, in[1]);
                }
                if (plain.size() > had)
                    return EmailReceive::data;
                // Wine's package takes the server's close_notify as a record
                // without data, where Windows says the context expired: an
                // alert is the session's end either way, and any bytes after
                // it came in clear.
                if (status == SEC_E_OK && alert) {
                    ended_ = true;
                    break;
                }
                if (!received_.empty())
                    continue;
            } else if (status == SEC_I_CONTEXT_EXPIRED) {
                ended_ = true;
                break;
            } else if (status != SEC_E_INCOMPLETE_MESSAGE) {
                return EmailReceive::failed;
            }
        }
        const EmailReceive got = receiveMore(kReceivedMost, deadline);
        if (got != EmailReceive::data)
            return got;
    }
    return EmailReceive::closed;
}
