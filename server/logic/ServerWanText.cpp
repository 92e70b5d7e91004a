/*
 * Lists the three address services and reads the address out of a reply by that service's markers.
 * The build stops unless all three service hosts are defined.
 */
#include "ServerWanText.h"

#include "fw_base.h"

#if !defined(TW_WAN_SERVICE_1) || !defined(TW_WAN_SERVICE_2) || !defined(TW_WAN_SERVICE_3)
#error "TW_WAN_SERVICE_1 to 3 name the what-is-my-address services (server/CMakeLists.txt)"
#endif

const std::array<WanAddressService, 3>& wanAddressServices()
{
    static const std::array<WanAddressService, 3> services = {{
        {TW_WAN_SERVICE_1, "IP Address:", "<"},
        {TW_WAN_SERVICE_2, "IPADDR=", "--"},
        {TW_WAN_SERVICE_3, "Internet Connection", "--"},
    }};
    return services;
}

std::string wanServiceRequest(std::string_view host)
{
    return "GET / HTTP/1.0\r\nHost: " + std::string(host) + "\r\n\r\n";
}

std::string wanAddressFrom(std::string_view reply, std::string_view startMarker, std::string_view endMarker)
{
    std::size_t start = reply.find(startMarker);
    if (start == std::string_view::npos)
        return "";
    std::string_view rest = reply.substr(start + startMarker.size());
    rest = rest.substr(0, rest.find(endMarker));
    // A page may put the address on a line of its own.
    const char* space = " \t\r\n";
    std::size_t b = rest.find_first_not_of(space);
    if (b == std::string_view::npos)
        return "";
    return std::string(rest.substr(b, rest.find_last_not_of(space) + 1 - b));
}

bool wanAddressAccepted(std::string_view address) { return address.size() > 6; }

std::string wanLabelText(std::string_view address) { return "WAN IP: " + std::string(address); }
