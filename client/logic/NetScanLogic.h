// The network scan's rules apart from its window: when a scan has ended, the
// addresses it probes, how a host's MAC address is found without ARP, the
// entry each host leaves, the Ping box and the settings a device row leaves
// behind.
#pragma once

#include "NameLookup.h"

#include <winsock2.h>
#include <iphlpapi.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

inline constexpr int kNetScanHosts = 254;
inline constexpr const char* kNetScanUnknownDevice = "[Unknown Device]";

// A scan has ended when the loop that starts its host threads has ended and
// every thread it started has counted. Threads that could not be started are
// not waited for.
bool netScanIsComplete(bool startLoopEnded, int threadsStarted, int threadsDone);

// Host n of the computer's /24 network, "a.b.c.n"; an address that is not
// four parts counts as 0.0.0.0.
std::string netScanHostAddress(const std::string& localAddress, int host);

// What a host that answered leaves: ip + "," + mac + "," + name, the name
// "[Unknown Device]" when the reverse lookup gave none.
std::string netScanEntry(const std::string& ip, const std::string& mac, const std::string& name);

struct NetScanDevice {
    std::string ip;
    std::string mac;
    std::string name;   // all that follows the second comma
};
NetScanDevice netScanParseEntry(const std::string& entry);

// The Ping box of a row: its caption and its text for the reply of an echo
// that waited at most timeoutMs.
std::string netScanPingCaption(const std::string& ip);
std::string netScanPingText(const std::string& ip, const PingReply& reply, int timeoutMs);

// The rows of the neighbour table, asked for through `ask` (the system's
// GetIpNetTable, given a table and its room in bytes); none when it cannot
// be read. While a scan runs the table grows by hundreds of rows, many of
// them between two questions on a busy computer: so the first question has
// room for two /24 networks, each further one twice the room the last answer
// named, and a size past 65,536 rows is not believed.
using NeighbourTableAsk = std::function<DWORD(MIB_IPNETTABLE* table, ULONG* size)>;
std::vector<MIB_IPNETROW> neighbourTableRows(const NeighbourTableAsk& ask);

// Readings of a system table shared by the threads that ask for it: a scan's
// 254 threads would otherwise each send their own requests to the system's
// one network-information service, which under that load can stop answering
// for good (every later lookup of every program then fails). The last few
// readings are kept, and a thread is given the earliest one begun no earlier
// than the moment it names: while it waited for its turn, others may have
// taken newer ones, and the newest may come too late to show what the system
// knew just after that moment.
template <typename Rows>
class SharedReadings {
public:
    struct Reading {
        ULONGLONG begunAt = 0;
        Rows rows;
    };
    explicit SharedReadings(std::size_t kept) : kept_(kept ? kept : 1) {}
    // `now` gives the time in milliseconds, `read` the rows.
    template <typename Now, typename Read>
    Reading at(ULONGLONG since, Now now, Read read)
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (const Reading& r : readings_)
            if (r.begunAt >= since)
                return r;
        if (readings_.size() == kept_)
            readings_.pop_front();
        Reading& r = readings_.emplace_back();
        r.begunAt = now();
        r.rows = read();
        return r;
    }
    // The latest kept reading begun before `moment`, if any.
    std::optional<Reading> before(ULONGLONG moment)
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (auto r = readings_.rbegin(); r != readings_.rend(); ++r)
            if (r->begunAt < moment)
                return *r;
        return std::nullopt;
    }

private:
    std::mutex lock_;
    std::size_t kept_;
    std::deque<Reading> readings_;  // oldest first
};

// Finding a neighbour's MAC address without ARP of its own: a datagram makes
// the system resolve the address, and its neighbour table, read every 100 ms,
// shows the answer. The system sends three requests a second apart, so a
// neighbour that answers late, as a busy one does, is still found, and a
// reading begun this long after the datagram that lacks it means no answer.
inline constexpr ULONGLONG kNeighbourResolveMs = 3000;
// A neighbour that the table held already may be dropped from a crowded table
// some seconds after its last change (Linux: 5 s), even while a datagram is
// on its way to it; one that answers the datagram stays for many seconds
// more. So when the table held the neighbour before the datagram, and the
// first reading after it began this late and lacks it, the datagram is sent
// again, up to kNeighbourAsks times in all: on a loaded computer a thread's
// readings can come late.
inline constexpr ULONGLONG kNeighbourKeptMs = 4000;
inline constexpr int kNeighbourAsks = 3;

struct NeighbourLook {
    ULONGLONG begunAt = 0;  // when the reading began
    std::string mac;        // the neighbour's MAC address in it, or empty
};
struct NeighbourResolver {
    std::function<bool()> send;  // the datagram; false when none could be sent
    std::function<NeighbourLook(ULONGLONG since)> read;  // a reading begun no earlier than since
    // Whether the last reading begun before that moment held the neighbour;
    // true when no reading tells.
    std::function<bool(ULONGLONG moment)> heldBefore;
    std::function<ULONGLONG()> now;
    std::function<void(ULONGLONG ms)> sleep;
};
// The MAC address found, or empty.
std::string neighbourResolvedMac(const NeighbourResolver& r);

// The keys of a device in the "Network Scan" section of the settings file.
inline std::string netScanNameKey(const std::string& mac) { return mac + "_Name"; }
inline std::string netScanNoteKey(const std::string& mac) { return mac + "_Note"; }

// One key after an edit: the value to write, or none when the key goes.
struct NetScanSetting {
    std::string key;
    std::optional<std::string> value;
};
// A name other than the found one is stored, else its key goes; a note that
// is not empty is stored, else its key goes. A missing key reads as the
// default, so an emptied note or a name set back stays so at the next scan.
std::vector<NetScanSetting> netScanDeviceSettings(const std::string& mac, const std::string& name,
                                                  const std::string& originalName, const std::string& note);

// The cells of a row that the device note editor changed.
struct NetScanEditedRow {
    std::string mac, name, originalName, note;
};
// The keys that an Ok of the editor leaves: only the edited rows', each MAC
// address's once, from its first edited row. Another row of the same device
// (one MAC address, two IP addresses) keeps the cells it had and must not
// undo the edit.
std::vector<NetScanSetting> netScanEditedSettings(const std::vector<NetScanEditedRow>& edited);
