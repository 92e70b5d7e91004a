// The topic tree of both programs' help windows, filled from the program's
// table of topics.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <map>
#include <span>

struct HelpTopicEntry {
    int id;              // the tree item's value
    const char* title;   // the tree item's text
    int parentId;        // 0 for a root item
};

// Black on light yellow, every topic in table order as the last child of its
// parent, its id as the item's value. The items by id.
std::map<int, HTREEITEM> helpTreeFill(HWND tree, std::span<const HelpTopicEntry> topics);
