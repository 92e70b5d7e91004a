/*
 * Holds the network scan's logic apart from its window. It builds each host's address from the
 * local address's first three parts and fetches the neighbour table in a growing buffer. It waits
 * on a resolver's callbacks for a MAC and writes and parses the "ip,mac,name" entry of a device.
 * It also turns a ping's reply into the message text and gives the settings that edited devices
 * are saved as.
 */
#include "NetScanLogic.h"

#include "fw_base.h"

#include <algorithm>
#include <cstddef>

bool netScanIsComplete(bool startLoopEnded, int threadsStarted, int threadsDone)
{
    // At least as many done as started, so a count of done threads that runs past the started
    // count still ends the scan.
    return startLoopEnded && threadsDone >= threadsStarted;
}

std::string netScanHostAddress(const std::string& localAddress, int host)
{
    unsigned char bytes[4] = {};
    if (!dnsFourPartAddress(localAddress, bytes))
        bytes[0] = bytes[1] = bytes[2] = 0;
    return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
           std::to_string(host);
}

std::vector<MIB_IPNETROW> neighbourTableRows(const NeighbourTableAsk& ask)
{
    // No computer's table comes near this; a size past it is not believed.
    constexpr std::size_t kRoomMost = sizeof(MIB_IPNETTABLE) + 65536 * sizeof(MIB_IPNETROW);
    // The first room holds twice the scan's hosts, enough for most tables in one call.
    std::vector<BYTE> buffer(sizeof(MIB_IPNETTABLE) + 2 * kNetScanHosts * sizeof(MIB_IPNETROW));
    for (int attempt = 0; attempt < 8; ++attempt) {
        ULONG size = static_cast<ULONG>(buffer.size());
        auto* table = reinterpret_cast<MIB_IPNETTABLE*>(buffer.data());
        const DWORD rc = ask(table, &size);
        if (rc == NO_ERROR) {
            // Never more rows than the room holds, whatever the count says.
            const std::size_t fits = (buffer.size() - offsetof(MIB_IPNETTABLE, table)) / sizeof(MIB_IPNETROW);
            const std::size_t rows = std::min<std::size_t>(table->dwNumEntries, fits);
            return std::vector<MIB_IPNETROW>(table->table, table->table + rows);
        }
        // Doubles the larger of the size the call asked for and the room it had. Up to eight calls
        // are made, and any error other than a short buffer, or a room past the limit, gives an
        // empty list.
        const std::size_t room = 2 * std::max<std::size_t>(size, buffer.size());
        if (rc != ERROR_INSUFFICIENT_BUFFER || room > kRoomMost)
            break;
        buffer.resize(room);
    }
    return {};
}

std::string neighbourResolvedMac(const NeighbourResolver& r)
{
    for (int ask = 1;; ++ask) {
        if (!r.send())
            return "";
        const ULONGLONG sent = r.now();
        // Polls the table. Each reading begins at least 100 ms after the last one began, and it
        // waits out the rest when a reading ended sooner.
        for (ULONGLONG since = sent;;) {
            const NeighbourLook look = r.read(since);
            if (!look.mac.empty())
                return look.mac;
            // How late the reading began after the request was sent; 0 when the clock shows no
            // gap.
            const ULONGLONG after = look.begunAt > sent ? look.begunAt - sent : 0;
            // A first reading this late may have come after the table dropped it.
            if (since == sent && after >= kNeighbourKeptMs && ask < kNeighbourAsks && r.heldBefore(sent))
                break;
            // Gives up once a reading begins kNeighbourResolveMs or more after the send, whichever
            // request it is.
            if (after >= kNeighbourResolveMs)
                return "";
            since = look.begunAt + 100;
            const ULONGLONG now = r.now();
            if (since > now)
                r.sleep(since - now);
        }
    }
}

std::string netScanEntry(const std::string& ip, const std::string& mac, const std::string& name)
{
    // An empty name is written as kNetScanUnknownDevice, so a parsed entry never has an empty name
    // field.
    return ip + "," + mac + "," + (name.empty() ? std::string(kNetScanUnknownDevice) : name);
}

NetScanDevice netScanParseEntry(const std::string& entry)
{
    NetScanDevice d;
    std::size_t first = entry.find(',');
    d.ip = entry.substr(0, first);
    // An entry without a comma gives only the address; with one comma the rest is the MAC and the
    // name stays empty.
    if (first == std::string::npos)
        return d;
    std::size_t second = entry.find(',', first + 1);
    d.mac = entry.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    // A reverse name may hold a comma of its own.
    if (second != std::string::npos)
        d.name = entry.substr(second + 1);
    return d;
}

std::string netScanPingCaption(const std::string& ip) { return "Results for Ping Test to " + ip; }

std::string netScanPingText(const std::string& ip, const PingReply& reply, int timeoutMs)
{
    std::string text = "Pinging " + ip + "\r\nStatus: " + trimBlanks(pingStatusText(reply));
    // A failed ping shows its code and the whole timeout as its time, whatever roundTripMs holds.
    if (reply.status != 0)
        return text + " (Error Code:" + std::to_string(reply.status) + ")\r\nTime: " + std::to_string(timeoutMs) +
               " ms";
    // A time over the timeout shows the timeout, and 0 shows "< 1"; with roundTripMs 0 the text
    // ends "Time: < 1 ms".
    std::string time = reply.roundTripMs > timeoutMs ? std::to_string(timeoutMs)
                       : reply.roundTripMs == 0      ? std::string("< 1")
                                                     : std::to_string(reply.roundTripMs);
    return text + "\r\nTime: " + time + " ms";
}

std::vector<NetScanSetting> netScanDeviceSettings(const std::string& mac, const std::string& name,
                                                  const std::string& originalName, const std::string& note)
{
    std::vector<NetScanSetting> settings;
    // The name gets a value only when the user changed it from the original name, and the note
    // only when it is not empty; otherwise each is nullopt.
    settings.push_back({netScanNameKey(mac), name != originalName ? std::optional(name) : std::nullopt});
    settings.push_back({netScanNoteKey(mac), !note.empty() ? std::optional(note) : std::nullopt});
    return settings;
}

std::vector<NetScanSetting> netScanEditedSettings(const std::vector<NetScanEditedRow>& edited)
{
    std::vector<NetScanSetting> settings;
    std::vector<std::string> macs;
    for (const NetScanEditedRow& r : edited) {
        // Only the first edited row of each MAC counts; later rows with the same MAC are skipped,
        // so each MAC gives exactly two settings, name then note.
        if (std::find(macs.begin(), macs.end(), r.mac) != macs.end())
            continue;
        macs.push_back(r.mac);
        for (NetScanSetting& s : netScanDeviceSettings(r.mac, r.name, r.originalName, r.note))
            settings.push_back(std::move(s));
    }
    return settings;
}
