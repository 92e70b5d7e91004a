// Naming and pinging hosts: the reverse lookup of a dotted address, the
// forward lookup of a name, the ICMP status texts and one echo with its
// result. The network scan's host threads and its Ping command use them, and
// the test run's trace pings its target. None keeps state between calls.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

// The outcome of one echo, as icmpPing leaves it.
struct PingReply {
    std::int32_t roundTripMs;
    std::int32_t status;       // ICMP status; -1 when the host name does not resolve
    char statusText[24];       // the status's text, cut or filled with blanks to 24; no terminator
};

inline constexpr std::size_t kPingStatusTextLength = sizeof(PingReply::statusText);
inline constexpr std::int32_t kPingNameNotResolved = -1;
inline constexpr std::int32_t kIcmpGeneralFailure = 11050;
// What an echo of the scan window and of the test trace carries.
inline constexpr const char* kPingPayload = "abcdefghijklmnop";

// The 24 characters of a reply's status text as a text.
inline std::string pingStatusText(const PingReply& reply) { return std::string(reply.statusText, kPingStatusTextLength); }
// Puts a text into a reply's status field: cut to 24 characters or filled with blanks.
void pingSetStatusText(PingReply& reply, std::string_view text);

// A text of exactly four parts separated by "." as an address: each part's
// number (0 when it is none), its low eight bits one byte, in order. False
// for any other count of parts.
bool dnsFourPartAddress(std::string_view text, unsigned char bytes[4]);

// The host name of a dotted address; "" when the lookup fails; the text
// itself when it is not four parts. Safe in many threads at once.
std::string dnsReverseLookup(const std::string& text);
// The first IPv4 address of a name as dotted text; "0.0.0.0" when it does not resolve.
std::string dnsResolveHost(const std::string& name);

// "Success", "Req timed out" ... for the ICMP status codes; "Unknown Err "
// and the number for any other.
std::string icmpStatusText(int code);

// The status an echo reports. An ICMP handle that could not be opened sent
// nothing: "General failure". An echo call that failed while the reply
// buffer still says 0 reports the system's error (the failure status when
// the system gives none), so a ping that never happened is never "Success".
std::int32_t icmpEchoStatus(bool handleOpened, DWORD replies, ULONG firstReplyStatus, DWORD lastError);

// One echo to a dotted address or a name, the payload's bytes as its data,
// waiting at most timeoutMs. A name that does not resolve gives status -1
// with "DNS Resolution Failure" and leaves roundTripMs as it was.
void icmpPing(const std::string& host, int timeoutMs, const std::string& payload, PingReply& reply);
