/*
 * Builds the client's side of the protocol from plain values: how a packet is cut into data lines,
 * the text of those lines and of commands, the server's version from its reply, and how a target
 * text is read as a server with a port or as a folder.
 */
#include "Protocol.h"

#include "fw_base.h"

#include <algorithm>

PacketLayout packetLayoutFor(long long packetSize, bool binary)
{
    PacketLayout p;
    p.chunkSize = binary ? kBinaryChunk : kDecimalChunk;
    // Example: a 2,500,000-byte packet in decimal mode gives C = 1,000,000, K = 2 and
    // 1,000,000-byte lines; the remainder of 500,000 bytes is not sent, and K is capped at the
    // largest int.
    if (packetSize > p.chunkSize) {
        p.chunksPerPacket = static_cast<int>(std::min<long long>(packetSize / p.chunkSize, 0x7FFFFFFF));
        p.lineLength = p.chunkSize;
    } else {
        p.lineLength = packetSize;
    }
    return p;
}

std::string dataLine(long long length)
{
    // A length of 2 or less still gives CR LF, so every data line ends the way a reply line does.
    std::string line(static_cast<std::size_t>(length > 2 ? length - 2 : 0), '!');
    line += "\r\n";
    return line;
}

std::string commandLine(std::string_view tag, std::string_view parameter)
{
    std::string line(tag);
    line += parameter;
    line += "\r\n";
    return line;
}

int protocolVersionFromReply(const std::string& reply)
{
    return static_cast<int>(roundHalfEven(10.0 * numberRead(reply)));
}

bool greetingIsOld(const std::string& greeting)
{
    return greeting.compare(0, 8, "Welcome!") == 0;
}

std::string targetWithoutHttp(const std::string& text)
{
    std::string t = text;
    for (std::size_t at; (at = t.find("http://")) != std::string::npos;)
        t.erase(at, 7);
    return t;
}

bool targetIsServer(const std::string& text)
{
    const std::string t = targetWithoutHttp(text);
    // Later checks override earlier ones: "host:4456" is a server (one colon, not in second
    // place), "C:" is not (its colon is in second place, like a drive letter), and any backslash
    // makes the target a folder, whatever came before.
    bool server = false;
    if (t.find('.') != std::string::npos)
        server = true;
    if (t.find_first_of(":\\/") == std::string::npos)
        server = true;
    if (std::count(t.begin(), t.end(), ':') == 1 && t.find(':') != 1)
        server = true;
    if (t.find('\\') != std::string::npos)
        server = false;
    return server;
}

bool targetServerAndPort(const std::string& text, std::string& host, int& port)
{
    const std::string t = targetWithoutHttp(text);
    std::size_t colon = t.find(':');
    host = t.substr(0, colon);
    port = kDefaultTestPort;
    // With no colon the whole text is the host and the default test port stands.
    if (colon == std::string::npos)
        return true;
    long long p = numberReadInt64(t.substr(colon + 1));
    // A port outside 1 to 65535 is refused; host is already set and port still holds the default.
    if (p < 1 || p > 65535)
        return false;
    port = static_cast<int>(p);
    return true;
}
