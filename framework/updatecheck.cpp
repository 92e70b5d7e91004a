#include "updatecheck.h"

#include "fw_base.h"
#include "helplinks.h"
#include "netclient.h"
#include "updatewindow.h"

namespace {

UpdateProduct product{};

bool statusIs200(const std::string& reply)
{
    // "HTTP/1.0 200 OK", "HTTP/1.1 200": a version and the code, then a
    // blank or the line's end.
    const std::string line = reply.substr(0, reply.find("\r\n"));
    if (line.size() < 12 || line.compare(0, 7, "HTTP/1.") != 0 || line[7] < '0' || line[7] > '9')
        return false;
    return line.compare(8, 4, " 200") == 0 && (line.size() == 12 || line[12] == ' ');
}

} // namespace

std::vector<std::string> updateRequestPieces(const std::string& versionAddress)
{
    // One empty line more would be left unread by a host that answers and
    // closes at once; its reset can then throw the reply away.
    return {"GET  " + versionAddress + "  HTTP/1.0\r\n", "\r\n"};
}

std::string updateReplyBody(const std::string& reply)
{
    std::size_t end = reply.find("\r\n\r\n");
    if (end == std::string::npos || !statusIs200(reply))
        return "";
    return reply.substr(end + 4);
}

UpdateOutcome updateOutcomeOf(const std::string& versionText, const std::string& runningVersion)
{
    double published = numberRead(versionText);
    if (published == 0)
        return UpdateOutcome::notAvailable;
    return published > numberRead(runningVersion) ? UpdateOutcome::newer : UpdateOutcome::latest;
}

std::string updateVersionFetch(const std::string& host, const std::string& versionAddress)
{
    // One deadline for the whole exchange: a host that trickles its reply
    // would keep every wait of its own alive.
    const ULONGLONG deadline = tcpDeadlineIn(kUpdateWaitMs);
    SOCKET s;
    if (tcpOpenBy(host, 80, deadline, s) != 0)
        return "";
    // A send that fails does not lose an answer already on its way.
    for (const std::string& piece : updateRequestPieces(versionAddress))
        if (!tcpSendAll(s, piece, deadline))
            break;
    // A reply often comes in several pieces, the headers first: it is read
    // until the host closes or resets the connection, or the room is full.
    std::string reply;
    TcpReceiveEnd end = tcpReceiveAll(s, kUpdateReplyMost, kUpdateReplyMost, reply, deadline);
    closesocket(s);
    return end == TcpReceiveEnd::closed || end == TcpReceiveEnd::reset || end == TcpReceiveEnd::full ? reply : "";
}

void updateProductSet(const UpdateProduct& p)
{
    product = p;
    updateFormSpecBuild(product);
}

const UpdateProduct& updateProductGet() { return product; }

void updateCheckRun(bool asked, HWND (*owner)())
{
    const std::string reply = updateVersionFetch(makerHost(), makerVersionFileAddress(product.versionFile));
    // This check's own copy, which its window shows: another check running
    // at the same time keeps its own.
    std::string versionText = updateReplyBody(reply);
    switch (updateOutcomeOf(versionText, product.runningVersion)) {
    case UpdateOutcome::newer:
        updateFormShow(owner ? owner() : nullptr, 1, reinterpret_cast<INT_PTR>(&versionText));
        break;
    case UpdateOutcome::latest:
        if (asked)
            MessageBoxA(nullptr, kUpdateLatestText, product.caption.c_str(), MB_OK | MB_ICONINFORMATION);
        break;
    case UpdateOutcome::notAvailable:
        if (asked)
            MessageBoxA(nullptr, kUpdateNotAvailableText, product.caption.c_str(), MB_OK | MB_ICONINFORMATION);
        break;
    }
}
