/*
 * Builds one e-mail from the stored e-mail settings and the results the main window shows, then
 * sends it; a failed send sets emailResultsFailed and, in the graphical and /D1 modes, shows the
 * status in a box.
 */
#include "ResultsEmail.h"

#include "CommandLine.h"
#include "Email.h"
#include "MainWindow.h"
#include "ResultsEmailText.h"
#include "Settings.h"

#include "controls.h"
#include "fw_base.h"

int emailResultsFailed = 0;

namespace {

// The labels of the checked result-kind radios, in average, maximum, minimum order; empty when
// none is checked.
std::vector<std::string> checkedKinds()
{
    std::vector<std::string> kinds;
    for (HWND radio : {mainAverageRadio, mainMaximumRadio, mainMinimumRadio})
        if (radioIsChecked(radio))
            kinds.push_back(controlGetText(radio));
    return kinds;
}

} // namespace

void emailResults()
{
    EmailRef email(clsEmail::emailCreate());
    // Without an e-mail object it returns at once, and emailResultsFailed is left unset.
    if (!email)
        return;
    const EmailSettings& e = emailSettings;
    email->emailSetServer(e.Server);
    email->emailSetPort(e.Port);
    email->emailSetFrom(e.From);
    email->emailSetTo(e.To);
    email->emailSetCc("");
    email->emailSetBcc("");
    if (emailAlertFlag) {
        email->emailSetSubject(emailAlertSubject(e.AlertThreshold));
        // Cleared before sending: an alert is not sent twice, even when this one fails.
        emailAlertFlag = 0;
    } else {
        email->emailSetSubject(kResultsSubject);
    }
    // Any nonzero setting is passed on as 1.
    email->emailSetAuthenticate(e.Authenticate != 0 ? 1 : 0);
    email->emailSetAuthCommand("AUTH LOGIN");
    email->emailSetUser(e.User);
    email->emailSetPassword(e.Password);
    email->emailSetBodyFormat("HTML");
    email->emailSetAttachments("");
    const ShownResults shown = mainFormShownResults();
    email->emailSetHtmlBody(
        emailResultsBody(shown, emailUnitLabel(shown.unitText, checkedKinds()), testSettings.PrinterTips == 1));
    // A result of 0 is success; any other value counts as a failure.
    if (email->emailSend() == 0)
        return;
    emailResultsFailed = 1;
    if (displayMode == displayModeGraphical || displayMode == displayModeD1)
        msgBox("Error sending E-mail! " + email->emailGetStatus(), "TWL Emailer");
}
