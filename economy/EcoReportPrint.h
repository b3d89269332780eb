// Printing the rows of the economy reports on the report canvas: a row list with its
// formats, the tab layouts of each report kind, the header line, headings, bold lines
// and page breaks that keep bold rows with what follows them.
#pragma once

#include "economy/EcoReportRows.h"

namespace kx {

class TReportCanvas;

// Prints every line of the list (a "\r" line starts a new page). The row formats are
// used once: they are removed from the list as their rows are printed.
void PrintReportLines(TEcoReportList& List, TReportCanvas& Canvas);
// The current report kind's tab layout (30 % shading), or without shading.
void SetReportTabs(TReportCanvas& Canvas, uint8_t BoxLines);
void SetReportTabsPlain(TReportCanvas& Canvas, uint8_t BoxLines);
// The column-header line of the current report kind, also into the copy table when
// WithCopy.
void PrintReportHeaderLine(TReportCanvas& Canvas, bool WithCopy);
// A new page unless at least MinLines lines are left (MinLines 0: always); pen,
// position, tabs and font go on on the new page; a title is printed there.
void NewReportPageIfNeeded(TReportCanvas& Canvas, int32_t MinLines, const QString& Title = QString());
// Level 0 and 3: the title; 1: "number title"; 2: "number.sub title".
void PrintNumberedHeading(TReportCanvas& Canvas, const QString& Title, int32_t Level, int32_t Number,
                          int32_t SubNumber);
// Size -1 keeps the font size, -11 enlarges it by a fifth, a positive size sets it.
void PrintBoldLine(TReportCanvas& Canvas, const QString& Text, int32_t Size);

}  // namespace kx
