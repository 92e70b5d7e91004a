// The client's name and version, fixed at build time: the program's file
// information, the version label, the help and debug windows, the update
// check and the e-mail's X-Mailer header all read them here.
#pragma once

#include <string>

struct AppVersion {
    int major;
    int minor;
    int revision;
    int build;
};

inline constexpr const char* kProductName = "Tarnwell";
inline constexpr AppVersion kProductVersion{3, 5, 0, 0};

// The product version as major.minor.revision ("3.5.0").
inline std::string appVersionDots()
{
    const AppVersion& v = kProductVersion;
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.revision);
}

// "Version 3.5.0", as the windows show it.
inline std::string appVersionText() { return "Version " + appVersionDots(); }
