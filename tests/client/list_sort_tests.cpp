// List-view column sorting: the comparison of two cells as a table of cases,
// and a real list view of this process sorted by header clicks.
#include "ListSort.h"

#include "controls.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>
#include <vector>

namespace {

int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

struct CompareCase {
    const char* a;
    const char* b;
    int expected;  // sign, ascending
};

// The order people get when they click a header, edge cases included.
const CompareCase compareCases[] = {
    {"12/01/2015", "01/12/2015", -1},        // dd/mm/yyyy: by year, month, day
    {"31/12/2014", "01/01/2015", -1},
    {"05/06/2015", "05/06/2015", 0},
    {"2024-05-17 10:11:12", "2024-05-17 09:59:59", 1},  // the log's stamps
    {"2023-12-31", "2024-01-01 00:00", -1},
    {"31/12/2024", "2024-01-01 10:00:00", 1},  // yyyymmdd against yyyymmddhhmmss
    {"127.168.1.9", "127.168.1.10", -1},     // addresses by their four numbers
    {"127.0.0.10", "127.0.1.2", -1},
    {"127.168.2.1", "127.168.1.10", 1},
    {"127.0.0.1", "127.0.0.1", 0},
    {"127.0.0.200", "127.0.1.5", -1},       // each part a number of 0 to 255
    {"127.168.1.99", "127.168.1.100", -1},
    {"127.168.1.255", "127.168.2.0", -1},
    {"127.0.0.100", "127.0.0.99", 1},
    {"", "127.0.0.1", -1},
    {"1,234", "999", 1},                      // thousands separators are part of the number
    {"1,048,576", "1,000,000", 1},
    {"524,288", "1,000,000", -1},
    {"1,234.5", "1234.4", 1},
    {"50%", "49", 1},
    {"", "5", -1},                           // an empty cell is the number 0 ...
    {"", "-1", 1},
    {"", "abc", -1},                         // ... and empty text against text
    {" ", "", 0},
    {" abc", "ABD", -1},                     // leading blanks and case do not count
    {"abc", "ABC", 0},
    {"2.5", "10", -1},                       // by value, not by character
    {"1 000", "999", 1},                     // blanks inside a number are dropped
    {"+7", "7", 0},
    {"-5", "3", -1},
    {"00-11-22-33-44-66", "00-11-22-33-44-55", 1},  // MAC addresses are text
    {"00-1A-2B-3C-4D-5E", "00-1a-2b-3c-4d-5e", 0},
    {"00-0F-00-00-00-01", "00-10-00-00-00-00", -1},
    {"1.2.3", "1.2", 1},                      // two dots: neither address nor number
    {"100.5 Mbps", "94.2 Mbps", 1},           // speeds by bits per second, whatever the unit
    {"1.2 Gbps", "100.5 Mbps", 1},
    {"5 KBps", "39 Kbps", 1},                 // 40,000 bits per second
    {"5 KBps", "41 Kbps", -1},
    {"1 MBps", "8 Mbps", 0},
    {"1,000.5 Kbps", "1 Mbps", 1},
    {" Mbps", "5 Kbps", -1},                  // an empty speed
    {"", "5 Kbps", -1},
    {"1/2/2015", "5", -1},                   // a date and a number: text
    {"Mbps", "Kbps", 1},
    {"1.5 ms", "12 ms", -1},                 // other units stay text
};

TEST(ListSortCompare, CellPairsInBothDirections)
{
    for (const CompareCase& c : compareCases) {
        SCOPED_TRACE(std::string(c.a) + " | " + c.b);
        EXPECT_EQ(sign(listSortCompareCells(c.a, c.b, kListSortUp)), c.expected);
        EXPECT_EQ(sign(listSortCompareCells(c.a, c.b, kListSortDown)), -c.expected);
    }
}

TEST(ListSortCompare, KindsKeysAndValues)
{
    EXPECT_TRUE(listSortIsDate("1/2"));
    EXPECT_FALSE(listSortIsDate(""));
    EXPECT_FALSE(listSortIsDate("2015"));
    EXPECT_FALSE(listSortIsDate("01-12-2015"));
    EXPECT_TRUE(listSortIsNumber(""));
    EXPECT_TRUE(listSortIsNumber(" 1,048,576 "));
    EXPECT_TRUE(listSortIsNumber("-12.5 %"));
    EXPECT_FALSE(listSortIsNumber("1.5 ms"));
    EXPECT_FALSE(listSortIsNumber("00-11-22"));
    EXPECT_FALSE(listSortIsNumber("1.2.3"));
    EXPECT_FALSE(listSortIsNumber(",5"));
    EXPECT_EQ(listSortDateKey("12/01/2015"), "20150112");
    EXPECT_EQ(listSortDateKey("1/2"), "1/");  // positions past the end give nothing
    EXPECT_EQ(listSortDateKey(""), "");
    EXPECT_EQ(listSortNumberValue(" - 4 . 5"), -4.5);
    EXPECT_EQ(listSortNumberValue("1,234.5"), 1234.5);
    EXPECT_EQ(listSortNumberValue("%"), 0.0);
}

// A list view of this process with the given rows, each row's item data 100 + its index.
class SortedList : public ::testing::Test {
protected:
    void SetUp() override
    {
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&icc);
        list = CreateWindowExA(0, WC_LISTVIEWA, "", WS_POPUP | LVS_REPORT, 0, 0, 400, 300, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(list, nullptr);
        for (int c = 0; c < 4; ++c)
            listViewInsertColumn(list, c, "Column " + std::to_string(c), LVCFMT_LEFT, 80);
    }
    void TearDown() override
    {
        controlFreeTags(list);
        DestroyWindow(list);
    }
    void add(const std::vector<std::string>& cells)
    {
        int row = listViewItemCount(list);
        listViewSetItem(list, row, 0, cells[0], 100 + row, 0);
        for (std::size_t c = 1; c < cells.size(); ++c)
            listViewSetSubItemText(list, row, static_cast<int>(c), cells[c]);
    }
    std::vector<std::string> column(int c) const
    {
        std::vector<std::string> cells;
        for (int row = 0; row < listViewItemCount(list); ++row)
            cells.push_back(listViewGetCellText(list, row, c));
        return cells;
    }
    std::vector<LPARAM> itemData() const
    {
        std::vector<LPARAM> data;
        for (int row = 0; row < listViewItemCount(list); ++row) {
            LVITEMA item{};
            item.mask = LVIF_PARAM;
            item.iItem = row;
            SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
            data.push_back(item.lParam);
        }
        return data;
    }
    int arrow(int c) const
    {
        HDITEMA item{};
        item.mask = HDI_FORMAT;
        headerGetItem(reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0)), c, &item);
        return item.fmt & (HDF_SORTUP | HDF_SORTDOWN);
    }
    HWND list = nullptr;
};

TEST_F(SortedList, ClicksOnOneOneThreeSortUpDownThenUpByTheThirdColumn)
{
    const std::string longCell(300, 'z');
    add({"a", "30", "x", "b" + longCell});
    add({"b", "4", "y", "a"});
    add({"c", "200", "x", "c"});
    add({"d", "", "w", "b"});

    listSortByColumn(list, 1);
    EXPECT_EQ(column(1), (std::vector<std::string>{"", "4", "30", "200"}));
    EXPECT_EQ(column(0), (std::vector<std::string>{"d", "b", "a", "c"}));
    EXPECT_EQ(itemData(), (std::vector<LPARAM>{103, 101, 100, 102}));  // each row keeps its own
    EXPECT_EQ(arrow(1), HDF_SORTUP);
    EXPECT_EQ(controlGetTag(list), "1");
    EXPECT_EQ(controlGetTag2(list), "1");

    listSortByColumn(list, 1);
    EXPECT_EQ(column(1), (std::vector<std::string>{"200", "30", "4", ""}));
    EXPECT_EQ(arrow(1), HDF_SORTDOWN);
    EXPECT_EQ(controlGetTag(list), "2");

    listSortByColumn(list, 3);
    EXPECT_EQ(column(3), (std::vector<std::string>{"a", "b", "b" + longCell, "c"}));
    EXPECT_EQ(itemData(), (std::vector<LPARAM>{101, 103, 100, 102}));
    EXPECT_EQ(arrow(1), 0);
    EXPECT_EQ(arrow(3), HDF_SORTUP);
    EXPECT_EQ(controlGetTag(list), "1");
    EXPECT_EQ(controlGetTag2(list), "3");
}

// The columns through a real list: each click's exact order.
TEST_F(SortedList, LengthsAddressesMacsAndSpeedsSortByWhatTheyMean)
{
    const std::vector<std::vector<std::string>> rows = {
        {"1,000,000", "127.0.0.9", "00-11-22-33-44-66", "1.2 Gbps"},
        {"1,048,576", "127.0.1.2", "00-11-22-33-44-55", "100.5 Mbps"},
        {"2,000,000", "127.0.0.10", "00-1A-00-00-00-00", "5 KBps"},
        {"524,288", "", "00-09-FF-00-00-00", "94.2 Mbps"},
        {"999", "127.0.0.1", "", ""},
    };
    for (const auto& r : rows)
        add(r);
    const struct {
        int column;
        std::vector<std::string> order;
    } clicks[] = {
        {0, {"999", "524,288", "1,000,000", "1,048,576", "2,000,000"}},
        {0, {"2,000,000", "1,048,576", "1,000,000", "524,288", "999"}},
        {1, {"", "127.0.0.1", "127.0.0.9", "127.0.0.10", "127.0.1.2"}},
        {2, {"", "00-09-FF-00-00-00", "00-11-22-33-44-55", "00-11-22-33-44-66", "00-1A-00-00-00-00"}},
        {2, {"00-1A-00-00-00-00", "00-11-22-33-44-66", "00-11-22-33-44-55", "00-09-FF-00-00-00", ""}},
        {3, {"", "5 KBps", "94.2 Mbps", "100.5 Mbps", "1.2 Gbps"}},
    };
    for (const auto& click : clicks) {
        listSortByColumn(list, click.column);
        EXPECT_EQ(column(click.column), click.order) << "column " << click.column;
    }
}

TEST_F(SortedList, TheFirstClickOnANewListSortsUpwards)
{
    add({"b"});
    add({"a"});
    add({"c"});
    listSortByColumn(list, 0);  // untagged: column 0 without a direction
    EXPECT_EQ(column(0), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(arrow(0), HDF_SORTUP);
}

} // namespace
