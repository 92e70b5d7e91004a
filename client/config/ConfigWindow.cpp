/*
 * Runs the Advanced Configuration dialog. Ok, Cancel and a tab control are created from a table,
 * and then configBuildExtra creates both pages as children of the dialog, stores each page's
 * window in its tab item's lParam and adds Help last. Tab notifications and any move or resize of
 * the tab lay both pages over the tab's display area and show the selected page.
 * configFormOnCreate copies testSettings, emailSettings and debugWindowOn into the page controls.
 * configFormOkClick reads the controls back into those settings, gathers both sections' keys into
 * one change list, writes that list if the file is writable, refreshes the main window and closes
 * the dialog.
 */
#include "ConfigWindow.h"

#include "ConfigEmailPage.h"
#include "ConfigGeneralPage.h"
#include "ConfigLabels.h"
#include "DebugWindow.h"
#include "HelpTopics.h"
#include "HelpWindow.h"
#include "MainWindow.h"
#include "Settings.h"

#include "controls.h"
#include "form.h"
#include "fw_base.h"
#include "inifile.h"
#include "sysinfo.h"

#include <commctrl.h>

// Its address is in configFormSpec, so the form fills it in for as long as the dialog exists.
HWND configWindow = nullptr;

namespace {

HWND configOkButton, configCancelButton, configTab, configHelpButton;

constexpr const char* k8 = "Tahoma,8,0";
constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_CENTER | BS_VCENTER | BS_NOTIFY;

// Creation order is tab order: Ok, which is the default button, then Cancel, then the tab control.
const ControlSpec configControls[] = {
    {"BUTTON", &configOkButton, IDC_CONFIG_OK, "Ok", 240, 378, 62, 29, kButton | BS_DEFPUSHBUTTON, 0, k8, true, kNoColours, "", ""},
    {"BUTTON", &configCancelButton, IDC_CONFIG_CANCEL, "Cancel", 313, 378, 62, 29, kButton | BS_PUSHBUTTON, 0, k8, true, kNoColours, "", ""},
    {WC_TABCONTROLA, &configTab, IDC_CONFIG_TAB, "", 6, 8, 371, 363, WS_VISIBLE | WS_TABSTOP | TCS_RAGGEDRIGHT, 0, k8, true, kNoColours, "", ""},
};
// Help comes after the pages.
const ControlSpec configHelpControl[] = {
    {"BUTTON", &configHelpButton, IDC_CONFIG_HELP, "Help", 6, 378, 62, 29, kButton | BS_PUSHBUTTON, 0, k8, true, kNoColours, "", ""},
};

// Declared ahead because configBuildExtra needs configFormSpec to add the Help button, and
// configFormSpec in turn names configBuildExtra.
extern const FormSpec configFormSpec;

// Returns the page window stored in the item's lParam. It returns null for a negative index, which
// tabGetCurSel returns when nothing is selected, for a failed lookup, and for an item stored with
// 0.
HWND pageOf(int item)
{
    TCITEMA t{};
    t.mask = TCIF_PARAM;
    if (item < 0 || !tabGetItem(configTab, item, &t))
        return nullptr;
    return reinterpret_cast<HWND>(t.lParam);
}

// Both pages over the tab's display area, on top.
void configPlacePages()
{
    // The pages are children of the dialog, not of the tab. So the tab's screen rectangle is
    // shrunk to its display area (FALSE converts a window rectangle to a display rectangle) and
    // then mapped into the dialog's client coordinates.
    RECT r;
    if (!GetWindowRect(configTab, &r))
        return;
    tabAdjustRect(configTab, FALSE, &r);
    MapWindowPoints(nullptr, configWindow, reinterpret_cast<POINT*>(&r), 2);
    // HWND_TOP puts each page above the tab control, which is also a child of the dialog, so the
    // tab does not cover the page. IsWindow skips any item that has no page.
    for (int item : {0, 1})
        if (HWND page = pageOf(item); IsWindow(page))
            SetWindowPos(page, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
}

// TCN_SELCHANGING arrives while the old item is still selected, so it hides the old page.
// TCN_SELCHANGE arrives after the change, so it shows the new page. Both are placed again first,
// in case the tab has moved.
void configTabNotified(UINT code)
{
    configPlacePages();
    HWND page = pageOf(static_cast<int>(tabGetCurSel(configTab)));
    if (code == TCN_SELCHANGING) {
        controlShow(page, SW_HIDE);
    } else if (code == TCN_SELCHANGE) {
        controlShow(page, SW_SHOW);
        controlSetFocus(configTab);
    }
}

// A show result of -1 is stored as 0, so pageOf returns null for that item and the page placing
// skips it.
void tabAddPage(int item, const char* text, INT_PTR page)
{
    TCITEMA t{};
    t.mask = TCIF_TEXT | TCIF_PARAM;
    t.pszText = const_cast<char*>(text);
    t.lParam = page == -1 ? 0 : page;
    tabInsertItem(configTab, item, &t);
}

void configBuildExtra(HWND form, CWindow& cw)
{
    // Item size and padding are given in unscaled units and scaled by the window's own X and Y
    // factors.
    tabSetItemSize(configTab, cwindowScale(50, cw.cwindowGetScaleX()), cwindowScale(22, cw.cwindowGetScaleY()));
    tabSetPadding(configTab, cwindowScale(6, cw.cwindowGetScaleX()), cwindowScale(4, cw.cwindowGetScaleY()));
    // General is selected and shown before Email is added, so tab 0 is the current item when the
    // two notifications below run.
    tabAddPage(0, "General", configGeneralPageShow(form, 0, 0));
    tabSetCurSel(configTab, 0);
    controlShow(configGeneralPage, SW_SHOW);
    tabAddPage(1, "Email", configEmailPageShow(form, 0, 0));
    // As if the first tab had been chosen: both pages placed, the General one shown.
    for (UINT code : {TCN_SELCHANGING, TCN_SELCHANGE}) {
        // The header carries the tab's handle and id, as a real notification from the tab would.
        NMHDR n{configTab, IDC_CONFIG_TAB, code};
        SendMessageA(form, WM_NOTIFY, IDC_CONFIG_TAB, reinterpret_cast<LPARAM>(&n));
    }
    // Help is created only after both pages, so it follows them in creation order.
    formBuildControlList(configFormSpec, form, cw, configHelpControl, 0);
    controlSetFocus(configOkButton);
}

LRESULT configOnEvent(const FormEvent& e)
{
    // WM_NOTIFY from any control other than the tab is ignored.
    if (e.msg == WM_NOTIFY) {
        if (e.control == configTab)
            configTabNotified(static_cast<UINT>(e.code));
        return 0;
    }
    if (e.msg != WM_COMMAND || e.code != BN_CLICKED)
        return 0;
    switch (e.id) {
    case IDC_CONFIG_HELP: return configFormHelpClick();
    case IDC_CONFIG_OK: return configFormOkClick();
    case IDC_CONFIG_CANCEL: return configFormCancelClick();
    }
    return 0;
}

// The dialog is resizable (WS_THICKFRAME), so whenever the tab is moved or resized the pages are
// placed over it again.
LRESULT configOnControlMessage(int, HWND, HWND control, UINT msg, WPARAM, LPARAM)
{
    if (control == configTab && (msg == WM_SIZE || msg == WM_MOVE))
        configPlacePages();
    return 0;
}

const FormSpec configFormSpec = {
    "FORM_TARNWELL_CONFIGTWL_CLASS", "Advanced Configuration", 0, 0, 391, 447,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN |
        WS_CLIPSIBLINGS,
    WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE, nullptr, true, SW_SHOWNORMAL, configControls, &configWindow,
    configFormWndProc, configFormControlProc, configBuildExtra, configFormOnCreate, configOnEvent, nullptr,
    configOnControlMessage,
};

void setBar(HWND bar, int position) { scrollBarSetPos(bar, position, TRUE); }

// Checks the buttons in the order Manual, Always, Below and returns the first one ticked, or None
// when none is ticked. None happens, for example, when the stored mode picked no kind.
EmailKind emailKindChecked()
{
    if (radioIsChecked(emailManualRadio))
        return EmailKind::Manual;
    if (radioIsChecked(emailAlwaysRadio))
        return EmailKind::Always;
    if (radioIsChecked(emailBelowRadio))
        return EmailKind::Below;
    return EmailKind::None;
}

// Appends one section, key and value entry per pair, in the order given, to the shared change
// list.
void addKeys(std::vector<IniChange>& changes, const char* section,
             std::initializer_list<std::pair<const char*, std::string>> values)
{
    for (const auto& [key, value] : values)
        changes.push_back({section, key, value});
}

} // namespace

INT_PTR configFormShow(HWND parent, int modal, INT_PTR userValue)
{
    return formShow(configFormSpec, parent, modal, userValue);
}

LRESULT CALLBACK configFormWndProc(HWND h, UINT m, WPARAM w, LPARAM l) { return formWindowProc(configFormSpec, h, m, w, l); }
LRESULT CALLBACK configFormControlProc(HWND h, UINT m, WPARAM w, LPARAM l) { return formControlProc(configFormSpec, h, m, w, l); }

// Runs after configBuildExtra, so both pages and all their controls already exist. The General
// page keeps its height, and only its width is recomputed from the Windows edition text.
LRESULT configFormOnCreate(HWND, INT_PTR)
{
    const TestSettings& t = testSettings;
    const EmailSettings& m = emailSettings;

    RECT page;
    if (GetWindowRect(configGeneralPage, &page)) {
        int width = configGeneralPageWidthFor(windowsEditionText(), page.right - page.left);
        SetWindowPos(configGeneralPage, nullptr, 0, 0, width, page.bottom - page.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // Only exactly 1 opens in binary units.
    const UnitFactors units = configUnitFactors(t.BinaryDisplay == 1);
    controlSetCheck(generalBinaryBox, t.BinaryDisplay == 1);
    // Each box is ticked only when its stored value is exactly 1.
    for (auto [box, on] : {std::pair{generalDeleteBox, t.DeleteTestFile == 1}, {generalPrintBox, t.PrinterTips == 1},
                           {generalDebugBox, debugWindowOn == 1}, {generalCacheBox, t.DiskCache == 1},
                           {generalUpdateBox, t.UpdateCheck == 1}})
        controlSetCheck(box, on);

    // The bar's thumb is derived from the formatted label, not from the raw size, so the bar and
    // the label always agree.
    std::string size = packetSizeLabelFor(t.PacketSize, units);
    controlSetText(generalPacketSizeLabel, size);
    setBar(generalPacketSizeBar, packetSizeThumbFor(size));

    // The combo index is SimTests itself. Index 1 gets the same caption and 1..25 range that
    // testTypeSelChange applies, without the question. The range is set before the position so the
    // thumb is clamped against the right limits.
    comboSetCurSel(generalTestTypeBox, t.SimTests);
    if (t.SimTests == 1) {
        controlSetText(generalPacketsCaption, kStreamsCaption);
        scrollBarSetRange(generalPacketsBar, 1, 25, TRUE);
    }
    setBar(generalPacketsBar, packetCountThumbFor(t.Packets));
    controlSetText(generalPacketsLabel, std::to_string(t.Packets));

    // The continuous bar's position is ContTests itself. At 0 the wait controls are disabled, as
    // continuousModeScroll does.
    setBar(generalContinuousBar, t.ContTests);
    controlSetText(generalContinuousLabel, continuousModeLabel(t.ContTests));
    if (t.ContTests == 0) {
        controlDisable(generalWaitBar);
        controlDisable(generalWaitLabel);
    }
    setBar(generalWaitBar, waitTimeThumbFor(t.WaitTime));
    controlSetText(generalWaitLabel, waitTimeLabelFor(t.WaitTime));

    // Modes 2 and 12 tick Always, and modes 3 and 13 tick Below; any other mode leaves the group
    // unticked. Only modes 1 to 9 tick the enable box, so 12 and 13 choose a kind while the box
    // stays unticked.
    if (m.EmailMode == 2 || m.EmailMode == 12)
        radioGroupCheck(configEmailPage, IDC_EMAIL_MANUAL, IDC_EMAIL_BELOW, IDC_EMAIL_ALWAYS);
    else if (m.EmailMode == 3 || m.EmailMode == 13)
        radioGroupCheck(configEmailPage, IDC_EMAIL_MANUAL, IDC_EMAIL_BELOW, IDC_EMAIL_BELOW);
    if (m.EmailMode >= 1 && m.EmailMode <= 9) {
        controlSetCheck(emailEnableBox, 1);
        // Setting the check from code sends no BN_CLICKED, so the box's click handling is run here
        // directly.
        emailEnableToggle();
    }
    controlSetCheck(emailAuthenticateBox, m.Authenticate != 0);
    editSetText(emailServerEdit, m.Server);
    editSetText(emailPortEdit, std::to_string(m.Port));
    editSetText(emailFromEdit, m.From);
    editSetText(emailToEdit, m.To);
    editSetText(emailUserEdit, m.User);
    editSetText(emailPasswordEdit, m.Password);

    std::string threshold = alertThresholdLabelFor(m.AlertThreshold, units);
    controlSetText(emailThresholdLabel, threshold);
    setBar(emailThresholdBar, alertThresholdThumbFor(threshold));

    controlSetFocus(configOkButton);
    return 0;
}

LRESULT configFormOkClick()
{
    TestSettings& t = testSettings;
    EmailSettings& m = emailSettings;

    // The binary box first: the unchanged labels are read in its units.
    t.BinaryDisplay = checkBoxIsChecked(generalBinaryBox);
    const UnitFactors units = configUnitFactors(t.BinaryDisplay == 1);
    // The labels are read in the units chosen by the binary box as it stands now.
    t.PacketSize = packetSizeFromLabel(controlGetText(generalPacketSizeLabel), units, t.PacketSize);
    t.SimTests = comboGetCurSel(generalTestTypeBox);
    t.Packets = packetCountFromLabel(controlGetText(generalPacketsLabel));
    t.WaitTime = waitTimeFromLabel(controlGetText(generalWaitLabel));
    t.ContTests = continuousModeFromLabel(controlGetText(generalContinuousLabel), t.ContTests);
    t.DeleteTestFile = checkBoxIsChecked(generalDeleteBox);
    t.DiskCache = checkBoxIsChecked(generalCacheBox);
    t.UpdateCheck = checkBoxIsChecked(generalUpdateBox);
    t.PrinterTips = checkBoxIsChecked(generalPrintBox);
    // Both sections in one write of the file, once every value is read.
    std::vector<IniChange> changes;
    // Sizes are written in thousands of the chosen unit: a PacketSize of 2048 with kilo 1024 is
    // written as 2.
    addKeys(changes, kDefaultSection, {
        {"PacketSize(KB)", configNumberText(static_cast<double>(t.PacketSize) / static_cast<double>(units.kilo))},
        {"Packets", std::to_string(t.Packets)},
        {"BinaryDisplay", std::to_string(t.BinaryDisplay)},
        {"Delete Test File", std::to_string(t.DeleteTestFile)},
        {"PrinterTips", std::to_string(t.PrinterTips)},
        {"SimTests", std::to_string(t.SimTests)},
        {"ContTests", std::to_string(t.ContTests)},
        {"DiskCache", std::to_string(t.DiskCache)},
        {"UpdateCheck", std::to_string(t.UpdateCheck)},
        {"WaitTime", std::to_string(t.WaitTime)},
    });

    int both = 3;
    resultsClearFields(both);
    mainFormShowCounts();
    // In any mode other than simultaneous, the main window's Average to Minimum group is reset to
    // Average.
    mainFormShowTestType(t.SimTests == 1);
    if (t.SimTests != 1)
        radioGroupCheck(mainWindow, IDC_MAIN_AVERAGE, IDC_MAIN_MINIMUM, IDC_MAIN_AVERAGE);

    // The new mode is worked out from the enable box, the ticked kind and the mode stored before.
    m.EmailMode = emailModeFrom(checkBoxIsChecked(emailEnableBox) != 0, emailKindChecked(), m.EmailMode);
    m.AlertThreshold = alertThresholdFromLabel(controlGetText(emailThresholdLabel), units, m.AlertThreshold);
    m.Authenticate = checkBoxIsChecked(emailAuthenticateBox);
    m.Server = editGetText(emailServerEdit);
    m.From = editGetText(emailFromEdit);
    m.To = editGetText(emailToEdit);
    m.User = editGetText(emailUserEdit);
    m.Password = editGetText(emailPasswordEdit);
    m.Port = numberReadInt(editGetText(emailPortEdit));
    addKeys(changes, kEmailSection, {
        {"Notifications", std::to_string(m.EmailMode)},
        {"Alert(Kb)", configNumberText(static_cast<double>(m.AlertThreshold) / static_cast<double>(units.kilo))},
        {"Server", m.Server},
        {"Port", std::to_string(m.Port)},
        {"From", m.From},
        {"To", m.To},
        {"Authenticate", std::to_string(m.Authenticate)},
        {"User", m.User},
        // The current user's protected form, never the old scramble.
        {"Password", passwordToSetting(m.Password, passwordScrambleKey)},
    });
    // When the file is not writable, the in-memory settings and the main window still change, but
    // nothing is written.
    if (settingsWritable)
        settingsWriteOrTell(changes);

    formClose(configWindow, 0);
    return 0;
}

LRESULT configFormCancelClick()
{
    formClose(configWindow, 0);
    return 0;
}

LRESULT configFormHelpClick()
{
    // Any tab other than 0 opens the Email help topic.
    helpTopicId = tabGetCurSel(configTab) == 0 ? kHelpTopicConfigGeneral : kHelpTopicConfigEmail;
    helpFormShow(mainWindow, 0, 0);
    return 0;
}
