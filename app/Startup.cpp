// SPDX-License-Identifier: MIT
#include "Startup.h"

#include "Unit1.h"
#include "Unit2.h"

// Clicks Button2 first, then has Form2, when there is one, open the path.
void OpenStatisticsFile(TForm1& form1, const QString& path) {
    form1.Button2Click();
    if (TForm2* form2 = form1.Form2(); form2 != nullptr) {
        form2->OpenNamedFile(path);
    }
}
