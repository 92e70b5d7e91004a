// The status window, shown for real in this process.
#include "StatusWindow.h"
#include "TestState.h"

#include "controls.h"
#include "form.h"

#include <gtest/gtest.h>

namespace {

// These helpers read the live controls of the shared statusWindow by dialog id. The progress
// position comes from PBM_GETPOS.
int barPos(int id) { return static_cast<int>(SendMessageA(GetDlgItem(statusWindow, id), PBM_GETPOS, 0, 0)); }
std::string text(int id) { return controlGetText(GetDlgItem(statusWindow, id)); }
bool visible(int id) { return IsWindowVisible(GetDlgItem(statusWindow, id)) != 0; }

// Each test shows the status form against a fresh visible owner window. TearDown closes the form,
// destroys the owner and pumps messages so the destruction completes before the next test. It then
// zeroes the shared testStatus and testStopRequest, which the buttons set.
class StatusWindowTest : public ::testing::Test {
protected:
    HWND owner = nullptr;
    void SetUp() override
    {
        owner = CreateWindowExA(0, "STATIC", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 80, 300, 300, nullptr,
                                nullptr, nullptr, nullptr);
        ASSERT_NE(statusFormShow(owner, 0, 0), -1);
        ASSERT_TRUE(IsWindow(statusWindow));
    }
    void TearDown() override
    {
        formClose(statusWindow, 0);
        DestroyWindow(owner);
        pumpMessages();
        testStatus = 0;
        testStopRequest = 0;
    }
};

} // namespace

// Halves round to even: 2.5 % becomes 2 and 3.5 % becomes 4. A zero total gives 0 instead of
// dividing by zero.
TEST(StatusPercent, RoundsHalvesToEven)
{
    EXPECT_EQ(statusPercent(3, 10), 30);
    EXPECT_EQ(statusPercent(1, 40), 2);   // 2.5 %
    EXPECT_EQ(statusPercent(7, 200), 4);  // 3.5 %
    EXPECT_EQ(statusPercent(5, 0), 0);
    EXPECT_EQ(statusPercent(10, 10), 100);
}

TEST_F(StatusWindowTest, CreatedBesideTheMainWindow)
{
    char cls[256] = {};
    GetClassNameA(statusWindow, cls, sizeof cls);
    EXPECT_EQ(std::string(cls).rfind("FORM_TARNWELL_STATUSTWL_CLASS:", 0), 0u);
    RECT o, s;
    GetWindowRect(owner, &o);
    GetWindowRect(statusWindow, &s);
    // The form is placed 50 pixels right of and 30 below the owner's corner.
    EXPECT_EQ(s.left, o.left + 50);
    EXPECT_EQ(s.top, o.top + 30);
    EXPECT_EQ(controlGetText(statusWindow), "Status");
    EXPECT_TRUE(visible(IDC_STATUS_CANCEL));
    EXPECT_FALSE(visible(IDC_STATUS_END_TESTING));
    EXPECT_FALSE(visible(IDC_STATUS_COUNTDOWN));
}

TEST_F(StatusWindowTest, ShowsProgressAndCancels)
{
    totalChunks = 10;
    writeChunksDone = 3;
    readChunksDone = 0;
    packetsStarted = 3;
    packetsTimesStreams = 10;
    // 3 of 10 chunks written puts the write bar at 30 %. The packet label shows 3 of the 10
    // packets times streams.
    statusProgressUpdate();
    EXPECT_EQ(barPos(IDC_STATUS_WRITE_BAR), 30);
    EXPECT_EQ(barPos(IDC_STATUS_READ_BAR), 0);
    EXPECT_EQ(text(IDC_STATUS_PACKET), "3");
    EXPECT_EQ(text(IDC_STATUS_OF), " of 10");

    SendMessageA(GetDlgItem(statusWindow, IDC_STATUS_CANCEL), BM_CLICK, 0, 0);
    EXPECT_EQ(testStatus, 1);
    // A second Cancel click leaves testStatus at 1.
    SendMessageA(GetDlgItem(statusWindow, IDC_STATUS_CANCEL), BM_CLICK, 0, 0);
    EXPECT_EQ(testStatus, 1);
}

TEST_F(StatusWindowTest, SimultaneousAndCountdownLayouts)
{
    statusFormLayoutSimultaneous();
    EXPECT_FALSE(visible(IDC_STATUS_OF));
    EXPECT_EQ(text(IDC_STATUS_PACKET_LABEL), "Streams:");

    // The countdown layout hides every progress control and Cancel, and shows End testing in their
    // place. Clicking End testing sets testStopRequest.
    statusFormLayoutCountdown(10);
    for (int id : {IDC_STATUS_CANCEL, IDC_STATUS_WRITE_LABEL, IDC_STATUS_READ_LABEL, IDC_STATUS_WRITE_BAR,
                   IDC_STATUS_READ_BAR, IDC_STATUS_PACKET, IDC_STATUS_PACKET_LABEL})
        EXPECT_FALSE(visible(id)) << id;
    EXPECT_TRUE(visible(IDC_STATUS_END_TESTING));
    EXPECT_EQ(text(IDC_STATUS_COUNTDOWN), "Begin new test in 10 seconds...");
    statusFormCountdownText(0);
    EXPECT_EQ(text(IDC_STATUS_COUNTDOWN), "Begin new test in 0 seconds...");
    SendMessageA(GetDlgItem(statusWindow, IDC_STATUS_END_TESTING), BM_CLICK, 0, 0);
    EXPECT_EQ(testStopRequest, 1);
}
