// The end-user licence agreement that both programs' help windows show, one
// as rich text and one as plain text.
#pragma once

#include <span>

struct LicenceSection {
    const char* heading;  // "" for a paragraph without one
    const char* text;
};

std::span<const LicenceSection> licenceSections();
