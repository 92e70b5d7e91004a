#include "ServerWan.h"

#include "ServerWanText.h"
#include "ServerWindow.h"

#include "controls.h"
#include "netclient.h"

std::string wanServiceReply(const char* host)
{
    SOCKET s;
    if (tcpOpen(host, 80, kWanWaitMs, s) != 0)
        return "";
    std::string reply;
    // A reply that pauses between its pieces is still read to its end; only
    // its first kWanReplyMost bytes are kept.
    if (tcpSendAll(s, wanServiceRequest(host)))
        tcpReceiveAll(s, kWanReplyMost, kWanPiece, reply);
    closesocket(s);
    return reply;
}

DWORD WINAPI wanAddressLookupThread(LPVOID)
{
    for (const WanAddressService& service : wanAddressServices()) {
        std::string address = wanAddressFrom(wanServiceReply(service.host), service.startMarker, service.endMarker);
        if (wanAddressAccepted(address)) {
            controlSetText(serverWanLabel, wanLabelText(address));
            return 0;
        }
    }
    controlSetText(serverWanLabel, kWanNoneText);
    return 0;
}

void wanAddressLookupStart()
{
    HANDLE t = CreateThread(nullptr, 1 << 20, wanAddressLookupThread, reinterpret_cast<LPVOID>(1),
                            STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (t)
        CloseHandle(t);
}
