// The server help window's topics: the tree in the order it is filled, and
// each topic's plain text (CR LF line ends).
#pragma once

#include "helptree.h"

#include <span>
#include <string>

std::span<const HelpTopicEntry> serverHelpTopicTree();

inline constexpr int kServerHelpOverview = 100;
inline constexpr int kServerHelpInstructions = 200;

// The topic's text; "" for an id that is no topic.
std::string serverHelpTopicText(int id);
