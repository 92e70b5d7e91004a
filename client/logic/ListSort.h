// Sorting a report list view by the column whose header was clicked. One
// routine serves every list of the client: the sort state lives in the list
// control's own tags (WNDDATA_TAG the direction, "1" up or "2" down;
// WNDDATA_TAG2 the column sorted last), so the caller keeps nothing.
#pragma once

#include <windows.h>

#include <string>

inline constexpr int kListSortNone = 0;
inline constexpr int kListSortUp = 1;
inline constexpr int kListSortDown = 2;

// The click on a column header (LVN_COLUMNCLICK): the first click on a column
// sorts it ascending, each further click on the same column reverses it; the
// header shows the arrow on that column only. The rows keep their item data.
void listSortByColumn(HWND list, int column);
// Shows kListSortNone, kListSortUp or kListSortDown on a column's header item;
// any other state leaves it as it is.
void listSortHeaderArrow(HWND list, int column, int state);

// The comparison of two cells: negative, 0 or positive, for direction
// kListSortUp; any other direction reverses the sign. Both cells dates: by
// their date keys; both numbers: by value; otherwise as text without regard
// to case, leading blanks ignored.
int listSortCompareCells(const std::string& a, const std::string& b, int direction);
// Only digits and "/", with at least one "/".
bool listSortIsDate(const std::string& text);
// Only characters of "0123456789.,+- %"; an empty text counts as a number.
bool listSortIsNumber(const std::string& text);
// dd/mm/yyyy as yyyymmdd: characters 7 to 10, then 4 and 5, then 1 and 2.
std::string listSortDateKey(const std::string& text);
// What a number cell counts as: blanks removed, a dotted address's three dots
// dropped, then a sign, digits and one point; anything else ends it (a comma
// too), and nothing readable is 0.
double listSortNumberValue(const std::string& text);
