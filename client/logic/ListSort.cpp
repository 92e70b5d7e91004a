#include "ListSort.h"

#include "controls.h"
#include "fw_base.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

namespace {

bool onlyCharactersOf(const std::string& text, const char* allowed)
{
    return text.find_first_not_of(allowed) == std::string::npos;
}

int textCompareNoCase(const std::string& a, const std::string& b)
{
    int r = CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()), b.data(),
                           static_cast<int>(b.size()));
    return r == 0 ? 0 : r - CSTR_EQUAL;
}

std::string withoutLeadingBlanks(const std::string& text)
{
    std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// The column's texts, indexed by the item data that the rows carry while
// the list sorts itself.
struct SortTable {
    const std::vector<std::string>* cells;
    int direction;
};

int CALLBACK listSortCompare(LPARAM item1, LPARAM item2, LPARAM param)
{
    const auto* table = reinterpret_cast<const SortTable*>(param);
    return listSortCompareCells((*table->cells)[static_cast<std::size_t>(item1)],
                                (*table->cells)[static_cast<std::size_t>(item2)], table->direction);
}

LPARAM itemData(HWND list, int row)
{
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    return item.lParam;
}

void setItemData(HWND list, int row, LPARAM value)
{
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    item.lParam = value;
    SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

// The rows in the order of their cells. LVM_SORTITEMSEX would hand the
// comparison row indexes to read the cells by, but Wine's list view leaves
// the rows unsorted when the comparison reads the list during the sort. So
// each row carries its own index as item data while the list sorts by a
// copy of the column, and gets its own item data back afterwards; the order
// is the same on Windows.
void sortRows(HWND list, int column, int direction)
{
    const int rows = listViewItemCount(list);
    std::vector<std::string> cells(static_cast<std::size_t>(rows));
    std::vector<LPARAM> saved(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        cells[static_cast<std::size_t>(row)] = listViewGetCellText(list, row, column);
        saved[static_cast<std::size_t>(row)] = itemData(list, row);
        setItemData(list, row, row);
    }
    SortTable table{&cells, direction};
    SendMessageA(list, LVM_SORTITEMS, reinterpret_cast<WPARAM>(&table), reinterpret_cast<LPARAM>(listSortCompare));
    for (int row = 0; row < rows; ++row) {
        LPARAM was = itemData(list, row);
        if (was >= 0 && was < rows)
            setItemData(list, row, saved[static_cast<std::size_t>(was)]);
    }
}

} // namespace

bool listSortIsDate(const std::string& text)
{
    return text.find('/') != std::string::npos && onlyCharactersOf(text, "0123456789/");
}

bool listSortIsNumber(const std::string& text) { return onlyCharactersOf(text, "0123456789.,+- %"); }

std::string listSortDateKey(const std::string& text)
{
    auto part = [&](std::size_t from, std::size_t count) {
        return from < text.size() ? text.substr(from, count) : std::string();
    };
    return part(6, 4) + part(3, 2) + part(0, 2);
}

double listSortNumberValue(const std::string& text)
{
    std::string s;
    for (char c : text)
        if (c != ' ')
            s += c;
    if (std::count(s.begin(), s.end(), '.') == 3)
        s.erase(std::remove(s.begin(), s.end(), '.'), s.end());
    return numberRead(s);
}

int listSortCompareCells(const std::string& a, const std::string& b, int direction)
{
    int result;
    if (listSortIsDate(a) && listSortIsDate(b)) {
        result = textCompareNoCase(listSortDateKey(a), listSortDateKey(b));
    } else if (listSortIsNumber(a) && listSortIsNumber(b)) {
        double x = listSortNumberValue(a), y = listSortNumberValue(b);
        result = x < y ? -1 : x > y ? 1 : 0;
    } else {
        result = textCompareNoCase(withoutLeadingBlanks(a), withoutLeadingBlanks(b));
    }
    return direction == kListSortUp ? result : -result;
}

void listSortHeaderArrow(HWND list, int column, int state)
{
    HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
    HDITEMA item{};
    item.mask = HDI_FORMAT;
    headerGetItem(header, column, &item);
    switch (state) {
    case kListSortNone:
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        break;
    case kListSortUp:
        item.fmt = (item.fmt & ~HDF_SORTDOWN) | HDF_SORTUP;
        break;
    case kListSortDown:
        item.fmt = (item.fmt & ~HDF_SORTUP) | HDF_SORTDOWN;
        break;
    default:
        break;
    }
    headerSetItem(header, column, &item);
}

void listSortByColumn(HWND list, int column)
{
    int direction = numberReadInt(controlGetTag(list));
    const int previous = numberReadInt(controlGetTag2(list));
    if (column == previous)
        direction = direction == kListSortUp ? kListSortDown : kListSortUp;
    else
        direction = kListSortUp;
    if (previous != -1 && previous != column)
        listSortHeaderArrow(list, previous, kListSortNone);
    sortRows(list, column, direction);
    listSortHeaderArrow(list, column, direction);
    controlSetTag(list, std::to_string(direction));
    controlSetTag2(list, std::to_string(column));
}
