// What driver_target.exe shows, shared with the self-test that reads it back.
#pragma once

inline constexpr char targetClass[] = "DRIVER_TARGET_CLASS";
inline constexpr char targetCaption[] = "Driver Target";

// Control ids; 1 and 2 stay free for IDOK and IDCANCEL.
enum TargetId {
    targetButton = 101, targetEdit, targetList, targetCombo, targetCheck, targetDisabled, targetHidden,
    targetStatus = 110,
    targetListView = 120, targetTreeView, targetTab,
    targetAsk = 130, targetCopy, targetBusy,
};

inline constexpr char targetButtonText[] = "&Hello";
inline constexpr char targetEditText[] = "edit text";
inline constexpr int targetEditLimit = 64;
inline constexpr char targetStatusText[] = "ready";
inline constexpr const char* targetListItems[] = {"alpha", "beta", "gamma"};
inline constexpr int targetListSelected = 1;
inline constexpr const char* targetComboItems[] = {"red", "green", "blue"};
inline constexpr int targetComboSelected = 0;

inline constexpr const char* targetColumns[] = {"Name", "Size"};
inline constexpr int targetRowCount = 3;
inline constexpr const char* targetRows[targetRowCount][2] = {{"one", "1"}, {"two", "22"}, {"three", "333"}};
inline constexpr int targetRowSelected = 1;

struct TargetTreeNode {
    int depth;
    const char* text;
};
inline constexpr TargetTreeNode targetTree[] = {
    {0, "Root"}, {1, "Child A"}, {2, "Grandchild"}, {1, "Child B"}, {0, "Other"},
};
inline constexpr int targetTreeSelected = 3;  // "Child B"

inline constexpr const char* targetTabItems[] = {"First", "Second", "Third"};
inline constexpr int targetTabSelected = 1;

inline constexpr char targetBoxCaption[] = "Driver Question";
inline constexpr char targetBoxText[] = "Proceed with the test?";
inline constexpr char targetClipboardFormat[] = "copied by %d";  // the target's process id

// "Busy" keeps the window's thread from its messages for targetBusyMs; after
// targetBusyLongMs of that it sets the event named targetBusyEvent + its
// process id, so a test can act while the thread has long not asked for one.
inline constexpr char targetBusyEvent[] = "driver_target_busy_";
inline constexpr DWORD targetBusyLongMs = 5500;
inline constexpr DWORD targetBusyMs = 7000;
