/*
 * Fills the main window's result fields from the test run's per-stream tick counts, and shows the
 * computer's own name, IPv4 address and MAC address. Each result path builds a PassShape from the
 * shared test globals and the checked result-kind radio, pairs it with the per-stream ticks and
 * hands both to resultsPhaseFigures. showPhase writes the figures into the write or read group of
 * fields, and resultsShowInUnit then reads the bits and bytes back out of those fields to form the
 * speed text in the unit chosen in the units box. resultsClearFields zeroes the gross ticks, which
 * makes resultsCompute and resultsAlertDue return without effect until a new pass sets both again.
 * A MAC address is sought first by ARP, then among the computer's own adapters, then in the
 * neighbour table after an empty datagram makes the system resolve the address.
 */
#include "MainWindow.h"

#include "DebugLines.h"
#include "DebugWindow.h"
#include "NetScanLogic.h"
#include "NumberPicture.h"
#include "ResultsMath.h"
#include "Settings.h"
#include "TestState.h"
#include "Timer.h"
#include "Transfer.h"

#include "controls.h"
#include "fw_base.h"
#include "sysinfo.h"

#include <winsock2.h>
#include <iphlpapi.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

// Written only by mainFormShowLocalInfo; empty when the name gave no IPv4 address.
std::string localIpv4Address;
int emailAlertFlag = 0;

namespace {

// The picture of every seconds field, both the total and the per-packet one.
constexpr const char* kSecondsPicture = "##,###.#######";

PassShape currentShape()
{
    PassShape s;
    s.simultaneous = isSimultaneousTest != 0;
    s.server = isServerTest != 0;
    s.packetsPerStream = packetsPerStream;
    s.streams = streamCount;
    s.packetSize = testPacketBytes();
    // Maximum wins over Minimum, and Average is taken when neither is checked, so a form with no
    // radio checked still computes.
    s.kind = radioIsChecked(mainMaximumRadio)   ? ResultKind::Maximum
             : radioIsChecked(mainMinimumRadio) ? ResultKind::Minimum
                                                : ResultKind::Average;
    return s;
}

std::vector<StreamTicks> currentTicks()
{
    // At least one entry even when streamCount is 0 or negative. The tick arrays are indexed from
    // 1, so entry i holds stream i + 1: with 3 streams, entries 0 to 2 come from indexes 1 to 3.
    std::vector<StreamTicks> t(static_cast<std::size_t>(streamCount < 1 ? 1 : streamCount));
    for (std::size_t i = 0; i < t.size(); ++i) {
        std::size_t s = i + 1;
        t[i] = {writeTicksTotal[s], writeTicksMax[s], writeTicksMin[s],
                readTicksTotal[s],  readTicksMax[s],  readTicksMin[s]};
    }
    return t;
}

double ticksToSeconds(long long ticks) { return timerTicksToSeconds(ticks); }

struct PhaseFields {
    HWND total, perPacket, bytes, bits;
};
// The two structs are refilled on each call, so they always hold the current handles, and being
// static the returned reference outlives the call.
const PhaseFields& fieldsOf(bool write)
{
    static PhaseFields w, r;
    w = {mainWriteTimeField, mainWriteTimePerPacketField, mainWriteBytesField, mainWriteBitsField};
    r = {mainReadTimeField, mainReadTimePerPacketField, mainReadBytesField, mainReadBitsField};
    return write ? w : r;
}

PhaseFigures phaseFigures(bool write, int packetsDone, bool progress)
{
    return resultsPhaseFigures(currentShape(), currentTicks(), write ? grossWriteTicks : grossReadTicks, write,
                               packetsDone, progress, ticksToSeconds);
}

PhaseFigures showPhase(bool write, int packetsDone, bool progress)
{
    PhaseFigures f = phaseFigures(write, packetsDone, progress);
    const PhaseFields& fields = fieldsOf(write);
    editSetText(fields.total, pictureText(f.timeToComplete, kSecondsPicture));
    // Without a speed the per-packet, bytes and bits fields are emptied while the total time is
    // still written; the empty per-packet field is what later makes showSpeed empty the speed
    // field.
    editSetText(fields.perPacket, f.hasSpeed ? pictureText(f.timePerPacket, kSecondsPicture) : "");
    editSetText(fields.bytes, f.hasSpeed ? pictureText(static_cast<double>(f.bytesPerSecond), kCountPicture) : "");
    editSetText(fields.bits, f.hasSpeed ? pictureText(static_cast<double>(f.bitsPerSecond), kCountPicture) : "");
    return f;
}

// Drops the thousands separators that the pictures write: "1,234,567" reads as 1234567.
long long fieldNumber(HWND field)
{
    std::string text;
    for (char c : controlGetText(field))
        if (c != ',')
            text += c;
    return numberReadInt64(text);
}

void showSpeed(HWND perPacket, HWND bits, HWND bytes, HWND speed)
{
    if (controlGetText(perPacket).empty()) {
        editSetText(speed, "");
        return;
    }
    editSetText(speed, unitSpeedText(fieldNumber(bits), fieldNumber(bytes), comboGetCurSel(mainUnitsBox),
                                     testSettings.BinaryDisplay == 1));
}

// Each stream's seconds and bits per second, once per pass: the block that
// ends a pass begins with "Date", and a later recompute adds nothing.
void traceStreams()
{
    if (debugWindowOn != 1 || debugTraceLastBegins("Date"))
        return;
    // Eight bits per byte for each packet of one stream: 1024-byte packets, 100 per stream, give
    // 819,200 bits.
    const long long bitsMoved = 8 * testPacketBytes() * packetsPerStream;
    for (bool write : {true, false})
        for (int i = 1; i <= streamCount; ++i)
            debugTrace(traceStreamLine(write, i, ticksToSeconds(write ? writeTicksTotal[i] : readTicksTotal[i]),
                                       bitsMoved));
}

} // namespace

void resultsCompute()
{
    // Both phases must have gross ticks; after resultsClearFields, or before a read phase ends,
    // the fields are left as they are.
    if (grossWriteTicks == 0 || grossReadTicks == 0)
        return;
    traceStreams();
    // All packets of all streams, e.g. 100 per stream over 4 streams is 400.
    int done = packetsPerStream * streamCount;
    showPhase(true, done, false);
    showPhase(false, done, false);
    // Must follow showPhase, since the speeds are read back from the bits and bytes fields it has
    // just written.
    resultsShowInUnit();
}

bool resultsAlertDue()
{
    if (grossWriteTicks == 0 || grossReadTicks == 0)
        return false;
    int done = packetsPerStream * streamCount;
    PhaseFigures w = phaseFigures(true, done, false);
    PhaseFigures r = phaseFigures(false, done, false);
    // An alert needs a speed in both phases; whether the figures fall below the threshold is
    // decided by resultsAlertRaised from the e-mail mode.
    return w.hasSpeed && r.hasSpeed &&
           resultsAlertRaised(emailSettings.EmailMode, emailSettings.AlertThreshold, w.bitsPerSecond, r.bitsPerSecond);
}

void resultsShowInUnit()
{
    showSpeed(mainWriteTimePerPacketField, mainWriteBitsField, mainWriteBytesField, mainWriteSpeedField);
    // The read speed is only rewritten when the read per-packet field has text; an empty one
    // leaves the read speed field as it is.
    if (!controlGetText(mainReadTimePerPacketField).empty())
        showSpeed(mainReadTimePerPacketField, mainReadBitsField, mainReadBytesField, mainReadSpeedField);
}

void resultsShowWriteProgress(int& packetsDone)
{
    showPhase(true, packetsDone, true);
    resultsShowInUnit();
}

void resultsShowReadProgress(int& packetsDone)
{
    showPhase(false, packetsDone, true);
    resultsShowInUnit();
}

void resultsClearFields(int& which)
{
    // which is 1 for the write fields, 2 for the read fields, 3 for both; any other value clears
    // neither group but still does all that follows.
    if (which == 1 || which == 3)
        for (HWND h : {mainWriteTimePerPacketField, mainWriteTimeField, mainWriteBytesField, mainWriteBitsField,
                       mainWriteSpeedField})
            editSetText(h, "");
    if (which == 2 || which == 3)
        for (HWND h : {mainReadTimePerPacketField, mainReadTimeField, mainReadBytesField, mainReadBitsField,
                       mainReadSpeedField})
            editSetText(h, "");
    editSetText(mainStatusField, "");
    editSetText(mainDateField, "");
    streamTimingClear();
    // With zero gross ticks resultsCompute and resultsAlertDue do nothing until the next pass sets
    // them.
    grossWriteTicks = 0;
    grossReadTicks = 0;
    controlDisable(mainLogButton);
    controlDisable(mainEmailButton);
}

void mainFormShowLocalInfo()
{
    std::string name, address;
    if (winsockStartup()) {
        char host[256] = {};
        // One byte short of the buffer, so the zero-filled last byte still ends a truncated name.
        if (gethostname(host, sizeof host - 1) == 0) {
            name = host;
            // Only the first IPv4 address of the name is taken; otherwise the address stays empty
            // and arpLookupMac returns an empty MAC.
            if (hostent* he = gethostbyname(host); he && he->h_addrtype == AF_INET && he->h_addr_list[0]) {
                in_addr a;
                std::memcpy(&a, he->h_addr_list[0], sizeof a);
                address = inet_ntoa(a);
            }
        }
    }
    localIpv4Address = address;
    editSetText(mainComputerNameField, name);
    editSetText(mainIpAddressField, address);
    editSetText(mainMacAddressField, arpLookupMac(address));
    // The count, packet-size and test-type displays are refreshed from the settings in the same
    // step.
    mainFormShowCounts();
    mainFormShowTestType(testSettings.SimTests == 1);
}

namespace {

// Fewer than six bytes give ""; otherwise only the first six, as upper-case hex pairs joined by
// hyphens: 0A 0B 0C 0D 0E 0F gives "0A-0B-0C-0D-0E-0F".
std::string macText(const BYTE* bytes, ULONG length)
{
    if (length < 6)
        return "";
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < 6; ++i) {
        if (i)
            text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

struct AdapterAddress {
    std::string ip, mac;
};

std::vector<AdapterAddress> adapterAddresses()
{
    std::vector<AdapterAddress> found;
    ULONG size = 0;
    // The first call only learns the buffer size; any other answer, or a zero size, gives an empty
    // list.
    if (GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0)
        return found;
    std::vector<BYTE> buffer(size);
    auto* info = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
    if (GetAdaptersInfo(info, &size) != NO_ERROR)
        return found;
    // One entry per IP address of each adapter, each carrying its adapter's MAC text.
    for (IP_ADAPTER_INFO* a = info; a; a = a->Next)
        for (IP_ADDR_STRING* ip = &a->IpAddressList; ip; ip = ip->Next)
            found.push_back({ip->IpAddress.String, macText(a->Address, a->AddressLength)});
    return found;
}

// Where ARP is not offered (it answers "not supported"), the computer's own
// adapters still know their addresses; none when no adapter has this one. A
// reading of the last second serves.
std::optional<std::string> adapterMacFor(const std::string& address)
{
    // Keeps a single reading, taken with adapterAddresses and timed by GetTickCount64.
    static SharedReadings<std::vector<AdapterAddress>> adapters(1);
    for (const AdapterAddress& a : adapters.at(GetTickCount64() - 1000, GetTickCount64, adapterAddresses).rows)
        if (a.ip == address)
            return a.mac;
    return std::nullopt;
}

using NeighbourReading = SharedReadings<std::vector<MIB_IPNETROW>>::Reading;

std::vector<MIB_IPNETROW> neighbourRows()
{
    return neighbourTableRows([](MIB_IPNETTABLE* table, ULONG* size) { return GetIpNetTable(table, size, FALSE); });
}

// The readings of the neighbour table; those kept span many seconds of a
// scan even on a loaded computer.
SharedReadings<std::vector<MIB_IPNETROW>>& neighbourReadings()
{
    static SharedReadings<std::vector<MIB_IPNETROW>> table(32);
    return table;
}

// The MAC address that a reading holds for an address: only an entry learned
// from an answer, or a static one, with six bytes that are not all zeros (an
// address that never answered is listed with zeros).
std::string neighbourMac(const NeighbourReading& reading, IPAddr ip)
{
    for (const MIB_IPNETROW& row : reading.rows) {
        // Invalid and other entry types are passed over.
        const bool learned = row.dwType == MIB_IPNET_TYPE_DYNAMIC || row.dwType == MIB_IPNET_TYPE_STATIC;
        const bool zeros = std::all_of(row.bPhysAddr, row.bPhysAddr + 6, [](BYTE b) { return b == 0; });
        // The first row meeting every test wins; a length other than six bytes never matches.
        if (row.dwAddr == ip && learned && row.dwPhysAddrLen == 6 && !zeros)
            return macText(row.bPhysAddr, row.dwPhysAddrLen);
    }
    return "";
}

// Without ARP of its own, the system still resolves a neighbour's address
// to send it a datagram: one to the discard port, then the neighbour table.
std::string neighbourMacFor(IPAddr ip)
{
    if (!winsockStartup())
        return "";
    NeighbourResolver resolver;
    // The send's own result is ignored; false comes only when no socket could be made.
    resolver.send = [ip] {
        SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        if (s == INVALID_SOCKET)
            return false;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(9);
        to.sin_addr.s_addr = ip;
        sendto(s, "", 0, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        closesocket(s);
        return true;
    };
    // Looks in a reading begun no earlier than since, and reports when that reading began together
    // with any MAC it holds.
    resolver.read = [ip](ULONGLONG since) {
        NeighbourReading reading = neighbourReadings().at(since, GetTickCount64, neighbourRows);
        return NeighbourLook{reading.begunAt, neighbourMac(reading, ip)};
    };
    // True when there is no earlier reading, or the earlier one already held a MAC for this
    // address.
    resolver.heldBefore = [ip](ULONGLONG moment) {
        std::optional<NeighbourReading> reading = neighbourReadings().before(moment);
        return !reading || !neighbourMac(*reading, ip).empty();
    };
    resolver.now = GetTickCount64;
    resolver.sleep = [](ULONGLONG ms) { Sleep(static_cast<DWORD>(ms)); };
    return neighbourResolvedMac(resolver);
}

// Loopback and "this network" (0.x.x.x) have no neighbour to ask.
bool hasNoNeighbour(IPAddr ip)
{
    const unsigned first = ntohl(ip) >> 24;
    return first == 127 || first == 0;
}

} // namespace

std::string arpLookupMac(const std::string& address)
{
    if (trimBlanks(address).empty())
        return "";
    // Text that does not parse gives INADDR_NONE, as does 255.255.255.255.
    IPAddr ip = inet_addr(address.c_str());
    // Two ULONGs give eight bytes of room for the six asked for; on success the length SendARP
    // returns is used.
    ULONG mac[2] = {};
    ULONG length = 6;
    DWORD rc = SendARP(ip, 0, mac, &length);
    if (rc == NO_ERROR)
        return macText(reinterpret_cast<const BYTE*>(mac), length);
    // Only "not supported" goes on to the other lookups; any other failure, or an unparsed
    // address, gives "".
    if (rc != ERROR_NOT_SUPPORTED || ip == INADDR_NONE)
        return "";
    if (std::optional<std::string> own = adapterMacFor(address))
        return *own;
    // An address of the computer's own adapters is answered before the neighbour table is tried.
    return hasNoNeighbour(ip) ? "" : neighbourMacFor(ip);
}
