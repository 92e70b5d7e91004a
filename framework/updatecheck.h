// The online update check of both programs: one HTTP/1.0 request for the
// product's version file on the maker's web host, the published version
// compared with the running one, and the outcome shown in a box or the
// new-version window (updatewindow.h).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// What differs between the programs' checks and new-version windows; each
// program gives its own once at start-up (updateProductSet).
struct UpdateProduct {
    std::string runningVersion;  // major.minor: "3.5"
    std::string caption;         // of the boxes and the window: "Tarnwell Online Update"
    std::string versionFile;     // "Tarnwell.ver"
    std::string installerFile;   // "Tarnwell_Setup.exe"
    // The new-version window: its class, width and the places that differ.
    std::string className;       // "FORM_TARNWELL_UPDATETWL_CLASS"
    int width;                   // 449
    std::string headline;        // "A new version of Tarnwell has been released! Version"
    int headlineWidth;           // 294
    int versionX;                // 351
    int availableX;              // 375
    int availableWidth;          // 57
    int downloadWidth;           // 371
    int okX;                     // 189
    bool defaultFace;            // the client's labels take the system's face; the server's keep theirs
};

// The request, in its two sends: the request line with two blanks on each
// side of the version file's address, then the one empty line that ends it.
// No header line, no Host.
std::vector<std::string> updateRequestPieces(const std::string& versionAddress);

// The version text of a reply: what follows its first CR LF CR LF, when its
// status line reads "HTTP/1.x 200"; "" for any other reply.
std::string updateReplyBody(const std::string& reply);

enum class UpdateOutcome { notAvailable, latest, newer };
// Numeric, not textual: 3.51 and 4 are newer than 3.5, 3.5.1 is not; a
// version text that is no number (0) means no version information.
UpdateOutcome updateOutcomeOf(const std::string& versionText, const std::string& runningVersion);

inline constexpr const char* kUpdateNotAvailableText = "Update information not available!";
inline constexpr const char* kUpdateLatestText = "You have the latest update!";

// The whole version request, connect, request and reply, ends within this
// time however slowly the host answers; and how much of its reply is read.
inline constexpr int kUpdateWaitMs = 60000;
inline constexpr std::size_t kUpdateReplyMost = 4096;

// The whole reply to the version request for the address, read until the
// host closes or kUpdateReplyMost bytes are in; "" when the host cannot be
// reached, a send or receive fails, or kUpdateWaitMs pass first.
std::string updateVersionFetch(const std::string& host, const std::string& versionAddress);

// Sets the program's product for the checks and the new-version window; once
// at start-up, before any window or thread.
void updateProductSet(const UpdateProduct& product);
const UpdateProduct& updateProductGet();

// One whole check on the calling thread: the request, then for a newer
// version the new-version window, modal on this thread and owned by what
// owner() gives at that moment; otherwise, when asked, a box without owner.
// Silent checks show only the window.
void updateCheckRun(bool asked, HWND (*owner)());
