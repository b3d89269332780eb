// Printing a generated report on a QPrinter: every page in its own size and
// orientation, the copies and the page range asked, and the printer text of the
// preview's print buttons.
#pragma once

#include "platform/report/ReportDocument.h"

#include <QtCore/QString>

class QPrinter;

namespace kx {

class TReportSystem;

// Prints the pages FirstPage..LastPage (1-based; LastPage 0 or past the end: to the last)
// Copies times on Printer in one print job. When Printer makes its copies itself (or
// one copy is asked) each page goes once; otherwise the pages are repeated, collated
// (1..n, 1..n) or not (1, 1, 2, 2). False when the printer could not be started.
bool PrintReportPages(QPrinter& Printer, const TReportDocument& Doc, int32_t Copies, bool Collate,
                      int32_t FirstPage = 1, int32_t LastPage = 0);

// "<name> @ <port>", or the name alone when the port is empty.
QString PrinterText(const QString& Name, const QString& Port);
// True when the system lists at least one printer.
bool PrintersListed();
// The printer text of the current printer, empty when no printer is listed.
QString CurrentPrinterText();

// The printer destination of a report run: the system's printer (the default one when it
// names none), copies, collation, duplex and pages. Without a printer: a message, false.
bool PrintReportOnPrinter(const TReportDocument& Doc, TReportSystem& System);

}  // namespace kx
