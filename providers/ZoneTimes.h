// The zone helpers moved to timeseries/ZoneTimes.h, below the trading library, whose text
// readers bring their times onto the grid with them too; this include stays for the files
// that still name it here.
#pragma once

#include "timeseries/ZoneTimes.h"
