// The help window's topics: the tree in the order it is filled, and each
// topic's text, a complete RTF document (ANSI, Tahoma 8 point).
#pragma once

#include "helptree.h"

#include <span>
#include <string>
#include <string_view>

// Every topic, in insertion order: each item is the last child of its parent.
std::span<const HelpTopicEntry> helpTopicTree();

inline constexpr int kHelpTopicOverview = 100;
inline constexpr int kHelpTopicInstructions = 200;
inline constexpr int kHelpTopicConfigGeneral = 237;
inline constexpr int kHelpTopicConfigEmail = 238;
inline constexpr int kHelpTopicTypical = 240;
inline constexpr int kHelpTopicCommandLine = 245;
inline constexpr int kHelpTopicLicence = 900;

// The topic that a window opening on the request selects: the overview for
// 0, the topic itself for the topics that callers ask for, 0 (nothing) otherwise.
int helpTopicToSelect(int requested);

// The topic's RTF text; "" for an id that is no topic.
std::string helpTopicRtf(int id);

// How most topics begin: the document, its one font and the bold first line.
inline constexpr const char* kHelpRtfPrefix =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}}"
    "\\viewkind4\\uc1\\pard\\li40\\b\\f0\\fs16 ";

// A text as RTF shows it: backslashes and braces escaped, characters above
// 127 as hexadecimal escapes.
std::string helpRtfEscape(std::string_view text);
