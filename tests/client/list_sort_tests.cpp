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

// The order people get when they click a header, edge cases included: a
// number is read up to its first comma, dotted addresses compare as the
// digits left without their dots, and a speed with its unit is text.
const CompareCase compareCases[] = {
    {"12/01/2015", "01/12/2015", -1},        // dd/mm/yyyy: by year, month, day
    {"31/12/2014", "01/01/2015", -1},
    {"05/06/2015", "05/06/2015", 0},
    {"127.168.1.9", "127.168.1.10", -1},
    {"127.168.2.1", "127.168.1.10", -1},     // 1271682 1 against 12716811 0
    {"1,234", "999", -1},                     // 1 against 999
    {"999", "1,234", 1},
    {"50%", "49", 1},
    {"", "5", -1},                           // an empty cell is the number 0 ...
    {"", "-1", 1},
    {"", "abc", -1},                         // ... and empty text against text
    {" abc", "ABD", -1},                     // leading blanks and case do not count
    {"abc", "ABC", 0},
    {"2.5", "10", -1},                       // by value, not by character
    {"1 000", "999", 1},                     // blanks inside a number are dropped
    {"+7", "7", 0},
    {"-5", "3", -1},
    {"100.5 Mbps", "94.2 Mbps", -1},         // text: "1" before "9"
    {"1/2/2015", "5", -1},                   // a date and a number: text
    {"Mbps", "Kbps", 1},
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
    EXPECT_EQ(listSortDateKey("12/01/2015"), "20150112");
    EXPECT_EQ(listSortDateKey("1/2"), "1/");  // positions past the end give nothing
    EXPECT_EQ(listSortDateKey(""), "");
    EXPECT_EQ(listSortNumberValue("127.168.1.10"), 127168110.0);
    EXPECT_EQ(listSortNumberValue("1.2.3"), 1.2);  // two dots are no address
    EXPECT_EQ(listSortNumberValue(" - 4 . 5"), -4.5);
    EXPECT_EQ(listSortNumberValue("1,234.5"), 1.0);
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
