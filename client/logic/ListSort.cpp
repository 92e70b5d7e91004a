#include "ListSort.h"

#include "controls.h"
#include "fw_base.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

bool onlyCharactersOf(const std::string& text, const char* allowed)
{
    return text.find_first_not_of(allowed) == std::string::npos;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string withoutBlanks(const std::string& text)
{
    std::string s;
    for (char c : text)
        if (c != ' ')
            s += c;
    return s;
}

std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The locale's case-blind sort key: compared byte by byte, it orders texts
// as CompareString with NORM_IGNORECASE does.
std::string textSortKey(const std::string& text)
{
    if (text.empty())
        return std::string();
    const int size = LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, text.data(),
                                  static_cast<int>(text.size()), nullptr, 0);
    std::string key(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, text.data(), static_cast<int>(text.size()),
                     key.data(), size);
    // The key ends in a zero byte, which must not count.
    while (!key.empty() && key.back() == '\0')
        key.pop_back();
    return key;
}

// "yyyy-mm-dd", optionally followed by a blank and "hh:mm" or "hh:mm:ss", as
// the log stamps are: the digits, which then order as the date and time do.
bool stampDigits(const std::string& text, std::string& digits)
{
    static const char* const shapes[] = {"dddd-dd-dd", "dddd-dd-dd dd:dd", "dddd-dd-dd dd:dd:dd"};
    for (const char* shape : shapes) {
        if (text.size() != std::char_traits<char>::length(shape))
            continue;
        bool fits = true;
        for (std::size_t i = 0; fits && i < text.size(); ++i)
            fits = shape[i] == 'd' ? isDigit(text[i]) : text[i] == shape[i];
        if (fits) {
            digits.clear();
            for (char c : text)
                if (isDigit(c))
                    digits += c;
            return true;
        }
    }
    return false;
}

// Four numbers of at most 255, each of one to three digits, between three dots.
bool addressValue(const std::string& text, double& value)
{
    value = 0;
    int parts = 0;
    std::size_t at = 0;
    while (parts < 4) {
        std::size_t end = at;
        while (end < text.size() && isDigit(text[end]) && end - at < 4)
            ++end;
        if (end == at || end - at > 3)
            return false;
        const int part = std::stoi(text.substr(at, end - at));
        if (part > 255)
            return false;
        value = value * 256 + part;
        ++parts;
        if (parts < 4) {
            if (end >= text.size() || text[end] != '.')
                return false;
            at = end + 1;
        } else if (end != text.size()) {
            return false;
        }
    }
    return true;
}

// A speed as the client shows it: a number, a blank and one of its units
// (an empty number, as in " Mbps", counts as 0).
bool speedValue(const std::string& text, double& value)
{
    static const struct {
        const char* unit;
        double bits;
    } units[] = {{"Gbps", 1e9}, {"Mbps", 1e6}, {"Kbps", 1e3}, {"GBps", 8e9}, {"MBps", 8e6}, {"KBps", 8e3}};
    const std::size_t blank = text.rfind(' ');
    const std::string unit = blank == std::string::npos ? std::string() : text.substr(blank + 1);
    for (const auto& u : units) {
        if (unit != u.unit)
            continue;
        const std::string number = text.substr(0, blank);
        if (!listSortIsNumber(number))
            return false;
        value = listSortNumberValue(number) * u.bits;
        return true;
    }
    return false;
}

// Both kinds compare by value: an empty cell counts as 0 against any of them.
bool byValue(ListSortKey::Kind a, ListSortKey::Kind b)
{
    const auto valued = [](ListSortKey::Kind k) {
        return k == ListSortKey::number || k == ListSortKey::address || k == ListSortKey::speed;
    };
    if (a == ListSortKey::empty || b == ListSortKey::empty)
        return (a == ListSortKey::empty || valued(a)) && (b == ListSortKey::empty || valued(b));
    return a == b && valued(a);
}

// The rows in the order of their cells, the cells of the column read once:
// the order is worked out here and the list is handed the finished ranks.
// The comparison gets each row's own index as item data (Wine's list view
// leaves the rows unsorted by LVM_SORTITEMSEX), and each row gets its own
// item data back afterwards.
struct SortRanks {
    const std::vector<int>* rank;
};

int CALLBACK compareRanks(LPARAM item1, LPARAM item2, LPARAM param)
{
    const auto& rank = *reinterpret_cast<const SortRanks*>(param)->rank;
    return rank[static_cast<std::size_t>(item1)] - rank[static_cast<std::size_t>(item2)];
}

LPARAM itemData(HWND list, int row)
{
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    listViewSendDirect(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    return item.lParam;
}

void setItemData(HWND list, int row, LPARAM value)
{
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    item.lParam = value;
    listViewSendDirect(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

// The comparison is handed the rows' item data: the ranks by item data,
// when every row has its own.
struct SortRanksByData {
    const std::unordered_map<LPARAM, int>* rank;
};

int CALLBACK compareRanksByData(LPARAM item1, LPARAM item2, LPARAM param)
{
    const auto& rank = *reinterpret_cast<const SortRanksByData*>(param)->rank;
    const auto a = rank.find(item1), b = rank.find(item2);
    return (a == rank.end() ? 0 : a->second) - (b == rank.end() ? 0 : b->second);
}

// The rows' places in the sorted order, from a column's cells.
std::vector<int> sortedOrder(int rows, const std::function<const std::string&(int row)>& cell, int direction)
{
    std::vector<ListSortKey> keys(static_cast<std::size_t>(rows));
    std::vector<int> order(static_cast<std::size_t>(rows));
    // Text order only where two cells of the column can meet as texts: a
    // word among them, or two kinds that compare by neither date nor value.
    bool dates = false, words = false;
    int valued = -1;
    for (int row = 0; row < rows; ++row) {
        ListSortKey& key = keys[static_cast<std::size_t>(row)];
        key = listSortKeyOf(cell(row), false);
        order[static_cast<std::size_t>(row)] = row;
        if (key.kind == ListSortKey::date)
            dates = true;
        else if (key.kind == ListSortKey::text)
            words = true;
        else if (key.kind != ListSortKey::empty) {
            words = words || (valued != -1 && valued != key.kind);
            valued = key.kind;
        }
    }
    const bool empties =
        std::any_of(keys.begin(), keys.end(), [](const ListSortKey& k) { return k.kind == ListSortKey::empty; });
    if (words || (dates && (valued != -1 || empties)))
        for (int row = 0; row < rows; ++row)
            keys[static_cast<std::size_t>(row)] = listSortKeyOf(cell(row), true);
    // Stable, and safe with a column that mixes kinds, whose pairs need not order consistently.
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        const int r = listSortCompareKeys(keys[static_cast<std::size_t>(x)], keys[static_cast<std::size_t>(y)]);
        return direction == kListSortUp ? r < 0 : r > 0;
    });
    return order;
}

void sortRows(HWND list, int column, int direction)
{
    const int rows = listViewItemCount(list);
    std::vector<std::string> cells(static_cast<std::size_t>(rows));
    std::vector<LPARAM> saved(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        cells[static_cast<std::size_t>(row)] = listViewCellDirect(list, row, column);
        saved[static_cast<std::size_t>(row)] = itemData(list, row);
    }
    const std::vector<int> order =
        sortedOrder(rows, [&](int row) -> const std::string& { return cells[static_cast<std::size_t>(row)]; }, direction);
    std::vector<int> rank(static_cast<std::size_t>(rows));
    for (int at = 0; at < rows; ++at)
        rank[static_cast<std::size_t>(order[static_cast<std::size_t>(at)])] = at;
    const HCURSOR cursor = SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    std::unordered_map<LPARAM, int> rankByData;
    rankByData.reserve(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row)
        rankByData.emplace(saved[static_cast<std::size_t>(row)], rank[static_cast<std::size_t>(row)]);
    if (static_cast<int>(rankByData.size()) == rows) {
        SortRanksByData ranks{&rankByData};
        SendMessageA(list, LVM_SORTITEMS, reinterpret_cast<WPARAM>(&ranks),
                     reinterpret_cast<LPARAM>(compareRanksByData));
    } else {
        // Rows that share their item data carry their index while the list sorts.
        for (int row = 0; row < rows; ++row)
            setItemData(list, row, row);
        SortRanks ranks{&rank};
        SendMessageA(list, LVM_SORTITEMS, reinterpret_cast<WPARAM>(&ranks), reinterpret_cast<LPARAM>(compareRanks));
        for (int row = 0; row < rows; ++row) {
            const LPARAM was = itemData(list, row);
            if (was >= 0 && was < rows)
                setItemData(list, row, saved[static_cast<std::size_t>(was)]);
        }
    }
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    SetCursor(cursor);
}

} // namespace

LRESULT listViewSendDirect(HWND list, UINT msg, WPARAM wp, LPARAM lp)
{
    static const WNDPROC own = [] {
        WNDCLASSA c{};
        return GetClassInfoA(nullptr, WC_LISTVIEWA, &c) ? c.lpfnWndProc : nullptr;
    }();
    return own ? CallWindowProcA(own, list, msg, wp, lp) : SendMessageA(list, msg, wp, lp);
}

std::string listViewCellDirect(HWND list, int row, int column)
{
    // The control copies at most the room it is given and says how much it
    // copied: a text that fills the room may have more behind it.
    thread_local std::vector<char> buffer(1024);
    for (;;) {
        LVITEMA item{};
        item.iSubItem = column;
        item.pszText = buffer.data();
        item.cchTextMax = static_cast<int>(buffer.size());
        const LRESULT got = listViewSendDirect(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row),
                                               reinterpret_cast<LPARAM>(&item));
        if (got < static_cast<LRESULT>(buffer.size()) - 1 || buffer.size() >= (1u << 24))
            return std::string(item.pszText, strnlen(item.pszText, buffer.size()));
        buffer.resize(buffer.size() * 2);
    }
}

bool listSortIsDate(const std::string& text)
{
    return text.find('/') != std::string::npos && onlyCharactersOf(text, "0123456789/");
}

bool listSortIsNumber(const std::string& text)
{
    const std::string s = withoutBlanks(text);
    std::size_t at = 0, end = s.size();
    if (end > 0 && s[end - 1] == '%')
        --end;
    if (at < end && (s[at] == '+' || s[at] == '-'))
        ++at;
    bool digits = false, point = false;
    for (std::size_t i = at; i < end; ++i) {
        const char c = s[i];
        if (isDigit(c)) {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else if (c == ',' && !point && i > at && isDigit(s[i - 1]) && i + 1 < end && isDigit(s[i + 1])) {
            // a thousands separator, between digits of the whole part
        } else {
            return false;
        }
    }
    return digits || s.empty();
}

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
        if (c != ' ' && c != ',')
            s += c;
    return numberRead(s);
}

ListSortKey listSortKeyOf(const std::string& text, bool withTextOrder)
{
    ListSortKey key;
    const std::string cell = trimmed(text);
    if (cell.empty())
        return key;
    if (listSortIsDate(text)) {
        key.kind = ListSortKey::date;
        key.order = listSortDateKey(text);
    } else if (stampDigits(cell, key.order)) {
        key.kind = ListSortKey::date;
    } else if (addressValue(cell, key.value)) {
        key.kind = ListSortKey::address;
    } else if (listSortIsNumber(text)) {
        key.kind = ListSortKey::number;
        key.value = listSortNumberValue(text);
    } else if (speedValue(text, key.value)) {
        key.kind = ListSortKey::speed;
    } else {
        key.kind = ListSortKey::text;
    }
    if (withTextOrder)
        key.textOrder = textSortKey(text.substr(text.find_first_not_of(' ')));
    return key;
}

int listSortCompareKeys(const ListSortKey& a, const ListSortKey& b)
{
    if (byValue(a.kind, b.kind))
        return a.value < b.value ? -1 : a.value > b.value ? 1 : 0;
    if (a.kind == ListSortKey::date && b.kind == ListSortKey::date)
        return a.order.compare(b.order) < 0 ? -1 : a.order == b.order ? 0 : 1;
    // Otherwise as text: a date or a value against a word, say, by their texts.
    const int r = a.textOrder.compare(b.textOrder);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int listSortCompareCells(const std::string& a, const std::string& b, int direction)
{
    const int result = listSortCompareKeys(listSortKeyOf(a), listSortKeyOf(b));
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

namespace {

// The click: the direction and the arrows from the list's tags, the sort, the tags again.
void sortByClick(HWND list, int column, const std::function<void(int direction)>& sort)
{
    int direction = numberReadInt(controlGetTag(list));
    const int previous = numberReadInt(controlGetTag2(list));
    if (column == previous)
        direction = direction == kListSortUp ? kListSortDown : kListSortUp;
    else
        direction = kListSortUp;
    if (previous != -1 && previous != column)
        listSortHeaderArrow(list, previous, kListSortNone);
    sort(direction);
    listSortHeaderArrow(list, column, direction);
    controlSetTag(list, std::to_string(direction));
    controlSetTag2(list, std::to_string(column));
}

} // namespace

void listSortByColumn(HWND list, int column)
{
    sortByClick(list, column, [&](int direction) { sortRows(list, column, direction); });
}

void listSortByColumn(HWND list, int column, const ListSortRows& rows)
{
    sortByClick(list, column, [&](int direction) {
        std::string cell;
        rows.reorder(sortedOrder(
            rows.count,
            [&](int row) -> const std::string& {
                cell = rows.cell(row, column);
                return cell;
            },
            direction));
    });
}
