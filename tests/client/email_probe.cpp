// One e-mail sent by the client's own e-mail class, with a Timeout of the
// caller's choice: the e-mail tests' peers that hold a connection for as long
// as a wait lasts need a shorter one than the program's minute.
//   email_probe SERVER PORT TIMEOUT_MS USER PASSWORD
// Prints the result of the send, its Status and the milliseconds it took,
// one to a line.
//   email_probe --stored PASSWORD
// Prints the password as the configuration dialog stores it for this user.
#include "App.h"
#include "Email.h"
#include "Settings.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--stored") {
        appInfo.instance = GetModuleHandleA(nullptr);
        appInfoInit();
        appInitGlobals();
        std::printf("%s\n", passwordToSetting(argv[2], passwordScrambleKey).c_str());
        return 0;
    }
    if (argc != 6) {
        std::fprintf(stderr, "usage: email_probe SERVER PORT TIMEOUT_MS USER PASSWORD\n");
        return 2;
    }
    appInfo.instance = GetModuleHandleA(nullptr);
    appInfoInit();
    EmailRef email(clsEmail::emailCreate());
    if (!email)
        return 1;
    email->emailSetServer(argv[1]);
    email->emailSetPort(std::atoi(argv[2]));
    email->emailSetTimeout(std::atoi(argv[3]));
    email->emailSetFrom("probe@lab.test");
    email->emailSetTo("ops@lab.test");
    email->emailSetSubject("Probe");
    email->emailSetPlainBody("Probe");
    email->emailSetAuthenticate(1);
    email->emailSetAuthCommand("AUTH LOGIN");
    email->emailSetUser(argv[4]);
    email->emailSetPassword(argv[5]);
    const ULONGLONG start = GetTickCount64();
    const int result = email->emailSend();
    std::printf("%d\n%s\n%llu\n", result, email->emailGetStatus().c_str(), GetTickCount64() - start);
    return 0;
}
