#include "ServerWan.h"

#include "ServerWanText.h"
#include "ServerWindow.h"

#include "controls.h"
#include "netclient.h"

#include <atomic>

namespace {

// Whether a lookup runs: the timer starts no second one beside it.
std::atomic<bool> lookupRunning{false};

} // namespace

std::string wanServiceReply(const char* host)
{
    // One deadline for the whole exchange: a service that trickles its reply
    // would keep every wait of its own alive, and the next one never asked.
    const ULONGLONG deadline = tcpDeadlineIn(kWanWaitMs);
    SOCKET s;
    if (tcpOpenBy(host, 80, deadline, s) != 0)
        return "";
    std::string reply;
    // A reply that pauses between its pieces is still read to its end; only
    // its first kWanReplyMost bytes are kept.
    if (tcpSendAll(s, wanServiceRequest(host), deadline))
        tcpReceiveAll(s, kWanReplyMost, kWanPiece, reply, deadline);
    closesocket(s);
    return reply;
}

DWORD WINAPI wanAddressLookupThread(LPVOID)
{
    std::string text = kWanNoneText;
    for (const WanAddressService& service : wanAddressServices()) {
        std::string address = wanAddressFrom(wanServiceReply(service.host), service.startMarker, service.endMarker);
        if (wanAddressAccepted(address)) {
            text = wanLabelText(address);
            break;
        }
    }
    controlSetText(serverWanLabel, text);
    lookupRunning = false;
    return 0;
}

void wanAddressLookupStart()
{
    if (lookupRunning.exchange(true))
        return;
    HANDLE t = CreateThread(nullptr, 1 << 20, wanAddressLookupThread, reinterpret_cast<LPVOID>(1),
                            STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (t)
        CloseHandle(t);
    else
        lookupRunning = false;
}
