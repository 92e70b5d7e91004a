// The WAN address lookup's services and what is read from their replies,
// apart from any socket or window.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// A what-is-my-address web service: its host (a setting of the build) and
// the markers that enclose the address in its reply.
struct WanAddressService {
    const char* host;
    const char* startMarker;
    const char* endMarker;
};

// The three services, in the order they are asked.
const std::array<WanAddressService, 3>& wanAddressServices();

// The whole exchange with one service (connect, request and reply), the
// piece one receive takes, and the most of a reply that is kept: a service
// that never stops sending is cut off there.
inline constexpr int kWanWaitMs = 15000;
inline constexpr std::size_t kWanPiece = 64;
inline constexpr std::size_t kWanReplyMost = 65536;

// "GET / HTTP/1.0", "Host: " + host and an empty line, each ended by CR LF.
std::string wanServiceRequest(std::string_view host);

// The text after the first start marker, cut before the first end marker
// after it (none: the rest), blanks, CR and LF trimmed; "" without a start
// marker.
// Markers match byte for byte.
std::string wanAddressFrom(std::string_view reply, std::string_view startMarker, std::string_view endMarker);

// Only an address longer than 6 characters is taken.
bool wanAddressAccepted(std::string_view address);

inline constexpr const char* kWanAcquiringText = "WAN IP: Acquiring...";
inline constexpr const char* kWanNoneText = "WAN IP: None";
// "WAN IP: " + the address.
std::string wanLabelText(std::string_view address);
