// Folidex: the school viewer, started on the folidex.ini of a school export (the file or its
// folder named on the command line, else the one beside the program).
#include "folidex/window/FolidexApp.h"

wxIMPLEMENT_APP(FolidexAppWin);
