// The result fields of the main window: computed from the last pass's
// ticks, shown in the chosen unit, cleared before a test; and the
// computer's own name, address and MAC address.
#pragma once

#include <string>

void resultsCompute();
// Whether the pass's figures of the result kind checked now fall below the
// alert threshold (e-mail mode 3). The test run asks once per pass, with the
// kind that is e-mailed checked; a re-display of the results never does.
bool resultsAlertDue();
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
