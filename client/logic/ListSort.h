// Sorting a report list view by the column whose header was clicked. One
// routine serves every list of the client: the sort state lives in the list
// control's own tags (WNDDATA_TAG the direction, "1" up or "2" down;
// WNDDATA_TAG2 the column sorted last), so the caller keeps nothing.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

inline constexpr int kListSortNone = 0;
inline constexpr int kListSortUp = 1;
inline constexpr int kListSortDown = 2;

// A message to the list view's own procedure, past the subclass of the
// window framework: that one looks up its window data (a round trip to the
// wineserver under Wine) on every message, which a bulk operation on many
// thousands of rows cannot afford. For messages that the subclass does not handle.
LRESULT listViewSendDirect(HWND list, UINT msg, WPARAM wp, LPARAM lp);
// A cell's whole text, read past the subclass.
std::string listViewCellDirect(HWND list, int row, int column);

// The click on a column header (LVN_COLUMNCLICK): the first click on a column
// sorts it ascending, each further click on the same column reverses it; the
// header shows the arrow on that column only. The rows keep their item data.
void listSortByColumn(HWND list, int column);
// The same for a list whose rows its owner keeps (an owner-data list): the
// cells come from the owner, and the owner puts its rows in the new order,
// where order[k] is the row that goes to place k.
struct ListSortRows {
    int count;
    std::function<std::string(int row, int column)> cell;
    std::function<void(const std::vector<int>& order)> reorder;
};
void listSortByColumn(HWND list, int column, const ListSortRows& rows);
// Shows kListSortNone, kListSortUp or kListSortDown on a column's header item;
// any other state leaves it as it is.
void listSortHeaderArrow(HWND list, int column, int state);

// The comparison of two cells: negative, 0 or positive, for direction
// kListSortUp; any other direction reverses the sign. Both cells dates: as
// dates; both numbers: by value (thousands separators are part of the
// number); both dotted IPv4 addresses: by their four numbers; both speeds
// with their unit: by bits per second; an empty cell counts as 0 against any
// of these. Otherwise as text without regard to case, leading blanks ignored.
int listSortCompareCells(const std::string& a, const std::string& b, int direction);
// Only digits and "/", with at least one "/".
bool listSortIsDate(const std::string& text);
// Blanks aside: an optional sign, digits (with "," between them) and at most
// one ".", then an optional "%"; an empty text counts as a number.
bool listSortIsNumber(const std::string& text);
// dd/mm/yyyy as yyyymmdd: characters 7 to 10, then 4 and 5, then 1 and 2.
std::string listSortDateKey(const std::string& text);
// What a number cell counts as: blanks and thousands separators dropped;
// nothing readable is 0.
double listSortNumberValue(const std::string& text);

// What a cell sorts by, worked out once per cell so that a sort of many rows
// does not classify the same texts again at each comparison.
struct ListSortKey {
    enum Kind { empty, date, number, address, speed, text } kind = empty;
    double value = 0;
    std::string order;      // dates: the date key
    std::string textOrder;  // the text without its leading blanks, as the locale's sort key
};
// The text order is worked out only when asked for: a column of one kind compares without it.
ListSortKey listSortKeyOf(const std::string& text, bool withTextOrder = true);
// negative, 0 or positive, ascending.
int listSortCompareKeys(const ListSortKey& a, const ListSortKey& b);
