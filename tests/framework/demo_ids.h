// What the demo program shows, shared with the tests that read it back.
#pragma once

// Ids, texts and exit codes that the demo program puts on its forms, kept in one place so the
// tests that drive it can look for the same values; toolSpecRef hands the tool form's spec to code
// that comes before that spec's definition.
struct FormSpec;
const FormSpec* toolSpecRef();

enum : int {
    IDC_DEMO_LABEL = 1000,
    IDC_DEMO_EDIT,
    IDC_DEMO_COMBO,
    IDC_DEMO_LIST,
    IDC_DEMO_LISTVIEW,
    IDC_DEMO_TREE,
    IDC_DEMO_TAB,
    IDC_DEMO_CHECK,
    IDC_DEMO_OPEN_TOOL,
    IDC_DEMO_COUNT,
    IDC_DEMO_DISABLE_CANCEL,
    // Reuses 1000 because the tool label sits on its own form, where no demo control id can clash
    // with it.
    IDC_TOOL_LABEL = 1000,
};

inline constexpr int kDemoOkResult = 7;
inline constexpr int kDemoCancelResult = 2;
inline constexpr const char* kDemoCaption = "Framework Demo";
inline constexpr const char* kToolCaption = "Demo Tool";
inline constexpr const char* kDemoLabelText = "Demo label";
inline constexpr const char* kToolLabelText = "Tool label";
inline constexpr const char* kDemoEditText = "edit text";
inline constexpr const char* kDemoComboItems[] = {"first", "second", "third"};
inline constexpr const char* kDemoListItems[] = {"alpha", "beta"};
inline constexpr const char* kDemoColumns[] = {"Name", "Value"};
inline constexpr const char* kDemoCells[2][2] = {{"row one", "1"}, {"row two", "2"}};
inline constexpr const char* kDemoTree[] = {"root", "child a", "child b"};
inline constexpr const char* kDemoTabs[] = {"General", "Email", "Other"};
