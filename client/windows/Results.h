// The result fields of the main window: computed from the last pass's
// ticks, shown in the chosen unit, cleared before a test; and the
// computer's own name, address and MAC address.
#pragma once

#include <string>

void resultsCompute();
void resultsShowInUnit();
void resultsShowWriteProgress(int& packetsDone);
void resultsShowReadProgress(int& packetsDone);
void resultsClearFields(int& which);
void mainFormShowLocalInfo();
std::string arpLookupMac(const std::string& address);

// The first IPv4 address of the computer's name; kept for the network scan.
extern std::string localIpv4Address;
// Set when a speed falls below the alert threshold in e-mail mode 3, cleared by the results e-mail.
extern int emailAlertFlag;
