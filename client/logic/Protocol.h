// The client's side of the test protocol: command texts, the data line, the
// packet layout, the version reply and the target text. No sockets here.
#pragma once

#include <string>
#include <string_view>

inline constexpr int kDefaultTestPort = 4456;
inline constexpr int kBinaryChunk = 1048576;
inline constexpr int kDecimalChunk = 1000000;
// The longest reply line the client accepts; a data line is never read as a reply.
inline constexpr std::size_t kMaxReplyLength = 65536;
// The most a reply may carry, line ends not counted: no data line is longer
// than the largest chunk, so a peer that sends more is not speaking the protocol.
inline constexpr long long kMaxMessageLength = kBinaryChunk;

// The chunk size C, and how a packet crosses: K whole chunks, or one line of
// the packet size when K is 0.
struct PacketLayout {
    int chunkSize = 0;         // C
    int chunksPerPacket = 0;   // K
    long long lineLength = 0;  // bytes of one data line, CR LF included
};
PacketLayout packetLayoutFor(long long packetSize, bool binary);

// A data line of n bytes: n - 2 "!" and CR LF.
std::string dataLine(long long length);

// "<TEST>" + P on a stream's first packet, "<TEST>" afterwards, and so on.
std::string commandLine(std::string_view tag, std::string_view parameter = {});

// 10 x the reply's number, rounded ("1.3" gives 13); 0 when the reply holds no number.
int protocolVersionFromReply(const std::string& reply);
// A greeting of a server too old for "<VERS>" and for several streams.
bool greetingIsOld(const std::string& greeting);

// The target text with every "http://" taken out.
std::string targetWithoutHttp(const std::string& text);
// Target kinds: a server name or address (with an optional ":port"), or a folder.
bool targetIsServer(const std::string& text);
// Splits "host:port"; false when the port is not 1 to 65535.
bool targetServerAndPort(const std::string& text, std::string& host, int& port);
