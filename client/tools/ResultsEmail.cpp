#include "ResultsEmail.h"

#include "Results.h"

void emailResults()
{
    // The e-mail class sends the results here once it exists; until then an
    // alert is only noted, and cleared as the sender would clear it.
    emailAlertFlag = 0;
}
