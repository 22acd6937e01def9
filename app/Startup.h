// SPDX-License-Identifier: MIT
#pragma once
// What start-up does with a statistics file named on the command line.

#include <QString>

class TForm1;

// Shows the statistics window of the main window and loads the file into it, as pressing
// "Statistics" and then "Load" with that file chosen would: the counts read before a failure
// stand, and the failure is shown in the error box, which names the file.
void OpenStatisticsFile(TForm1& form1, const QString& path);
