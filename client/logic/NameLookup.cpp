/*
 * Looks up hosts in both directions and sends ICMP echoes. icmpPing resolves a name through
 * dnsResolveHost when the text is not a dotted address, sends one echo and fills a PingReply. Its
 * status comes from icmpEchoStatus and its text from icmpStatusText, written by pingSetStatusText.
 * dnsFourPartAddress checks and splits a dotted text for dnsReverseLookup. Nothing is shared
 * between calls except the Winsock start that winsockStartup gives.
 */
#include "NameLookup.h"

#include "fw_base.h"
#include "sysinfo.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <icmpapi.h>

#include <algorithm>

namespace {

// The ICMP handle, closed on every way out of the ping.
struct IcmpHandle {
    HANDLE h = IcmpCreateFile();
    // Closes the handle only when IcmpCreateFile opened it, so every return from icmpPing after
    // the handle is made releases it.
    ~IcmpHandle()
    {
        if (h != INVALID_HANDLE_VALUE)
            IcmpCloseHandle(h);
    }
    bool open() const { return h != INVALID_HANDLE_VALUE; }
};

std::string dotted(const unsigned char bytes[4])
{
    return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
           std::to_string(bytes[3]);
}

} // namespace

void pingSetStatusText(PingReply& reply, std::string_view text)
{
    // Blanks come first so that a text shorter than the field leaves no old bytes behind; the
    // field gets no terminator.
    std::fill(std::begin(reply.statusText), std::end(reply.statusText), ' ');
    std::copy_n(text.begin(), std::min(text.size(), kPingStatusTextLength), reply.statusText);
}

bool dnsFourPartAddress(std::string_view text, unsigned char bytes[4])
{
    // Exactly three dots, so "1.2.3" and "1.2.3.4.5" are refused before any byte is written.
    if (std::count(text.begin(), text.end(), '.') != 3)
        return false;
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        std::size_t dot = text.find('.', at);
        std::string_view part = text.substr(at, dot == std::string_view::npos ? std::string_view::npos : dot - at);
        bytes[i] = static_cast<unsigned char>(numberReadInt64(part) & 0xFF);
        // After the fourth part dot is npos, and at wraps to 0, but the loop ends there and at is
        // not read again.
        at = dot + 1;
    }
    return true;
}

std::string dnsReverseLookup(const std::string& text)
{
    unsigned char bytes[4];
    // A text that is not four parts goes back unchanged, so a name given in place of an address is
    // shown as it is.
    if (!dnsFourPartAddress(text, bytes))
        return text;
    if (!winsockStartup())
        return "";
    // getnameinfo fills the caller's buffer, so 254 scan threads may ask at once.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    std::copy_n(bytes, 4, reinterpret_cast<unsigned char*>(&address.sin_addr));
    char name[NI_MAXHOST] = {};
    // NI_NAMEREQD makes the call fail when no name is found, instead of giving back the dotted
    // form, so that case gives "".
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof address, name, sizeof name, nullptr, 0,
                    NI_NAMEREQD) != 0)
        return "";
    return name;
}

std::string dnsResolveHost(const std::string& name)
{
    unsigned char bytes[4] = {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (winsockStartup() && getaddrinfo(name.c_str(), nullptr, &hints, &found) == 0) {
        for (addrinfo* a = found; a; a = a->ai_next)
            if (a->ai_family == AF_INET) {
                const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
                std::copy_n(reinterpret_cast<const unsigned char*>(&in->sin_addr), 4, bytes);
                break;
            }
        // Freed only when getaddrinfo succeeded, the only case in which found was filled.
        freeaddrinfo(found);
    }
    return dotted(bytes);
}

std::string icmpStatusText(int code)
{
    switch (code) {
    case 0: return "Success";
    case 11001: return "Buffer too small";
    case 11002: return "Dest net unreachable";
    case 11003: return "Dest host unreachable";
    case 11004: return "Dest prot unreachable";
    case 11005: return "Dest port unreachable";
    case 11006: return "No resources";
    case 11007: return "Bad option";
    case 11008: return "HW Error";
    case 11009: return "Packet too big";
    case 11010: return "Req timed out";
    case 11011: return "Bad req";
    case 11012: return "Bad route";
    case 11013: return "TTL expired transit";
    case 11014: return "TTL expired reassem";
    case 11015: return "Param problem";
    case 11016: return "Source quench";
    case 11017: return "Option too big";
    case 11018: return "Bad destination";
    case 11019: return "Addr deleted";
    case 11020: return "Spec MTU change";  // the specified MTU of the path changed
    case 11021: return "MTU change";
    case 11022: return "Unload";
    case 11023: return "Addr added";
    case 11050: return "General failure";
    case 11255: return "Pending";
    case 3000: return "Ping timeout";
    default: return "Unknown Err " + std::to_string(code);
    }
}

std::int32_t icmpEchoStatus(bool handleOpened, DWORD replies, ULONG firstReplyStatus, DWORD lastError)
{
    if (!handleOpened)
        return kIcmpGeneralFailure;
    // Both zero means the call failed before anything was written into the zeroed buffer. For
    // example, replies 0, status 0 and lastError 0 give 11050, not 0 ("Success").
    if (replies == 0 && firstReplyStatus == 0)
        return lastError != 0 ? static_cast<std::int32_t>(lastError) : kIcmpGeneralFailure;
    return static_cast<std::int32_t>(firstReplyStatus);
}

void icmpPing(const std::string& host, int timeoutMs, const std::string& payload, PingReply& reply)
{
    IPAddr address = inet_addr(host.c_str());
    if (address == INADDR_NONE) {
        address = inet_addr(dnsResolveHost(host).substr(0, 15).c_str());
        if (address == INADDR_NONE || address == 0) {
            reply.status = kPingNameNotResolved;
            pingSetStatusText(reply, "DNS Resolution Failure");
            return;
        }
    }
    IcmpHandle icmp;
    if (!icmp.open()) {
        reply.status = icmpEchoStatus(false, 0, 0, GetLastError());
        pingSetStatusText(reply, icmpStatusText(reply.status));
        return;
    }
    // Room for the reply structure, the echoed data and an ICMP error, all zeros before the call.
    alignas(ICMP_ECHO_REPLY) unsigned char buffer[278] = {};
    DWORD replies = IcmpSendEcho(icmp.h, address, const_cast<char*>(payload.data()),
                                 static_cast<WORD>(payload.size()), nullptr, buffer, sizeof buffer,
                                 static_cast<DWORD>(timeoutMs));
    // The error is taken right after the call, before any other call can change it, and only when
    // no reply came.
    const DWORD lastError = replies ? 0 : GetLastError();
    const auto* first = reinterpret_cast<const ICMP_ECHO_REPLY*>(buffer);
    // The status is read from the buffer even when no reply came; the buffer was zeroed
    // beforehand, so it then holds 0 and icmpEchoStatus falls back to the error.
    reply.status = icmpEchoStatus(true, replies, first->Status, lastError);
    pingSetStatusText(reply, icmpStatusText(reply.status));
    reply.roundTripMs = static_cast<std::int32_t>(first->RoundTripTime);
}
