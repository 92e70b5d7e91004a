/*
 * Inserts each topic under its parent's item, looked up by id, so a parent must come before its
 * children in the table.
 */
#include "helptree.h"

#include "controls.h"

std::map<int, HTREEITEM> helpTreeFill(HWND tree, std::span<const HelpTopicEntry> topics)
{
    treeViewSetBkColor(tree, RGB(255, 255, 225));
    treeViewSetTextColor(tree, RGB(0, 0, 0));
    std::map<int, HTREEITEM> items;
    for (const HelpTopicEntry& t : topics)
        items[t.id] = treeViewInsertItem(tree, t.parentId ? items[t.parentId] : TVI_ROOT, t.title, t.id, 0, 0);
    return items;
}
