// The network scan's rules apart from its window: when a scan has ended, the
// addresses it probes, the entry each host leaves, the Ping box and the
// settings a device row leaves behind.
#pragma once

#include "NameLookup.h"

#include <winsock2.h>
#include <iphlpapi.h>

#include <functional>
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
