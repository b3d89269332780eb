// The calculation-log report (report id 20500): the three lists of the last calculation
// log as the project identification keeps them (general lines, the MILP table, the
// warnings), printed as three tables on portrait pages and copied cell by cell into the
// report's copy-as-data table. Reached from the report tree and, through
// ShowCalculationLogReport, from the main window's "Calculation Log" button.
#pragma once

#include "document/KVBaseReportForm.h"

#include <QtCore/QStringList>

#include <memory>

namespace kx {

class TKXCalculationReportForm : public TKVBaseReportForm {
public:
    TKXCalculationReportForm();
    QString ClassName() const override { return QStringLiteral("TKXCalculationReportForm"); }
    void GetData(bool FromNode, bool DoPrintNow) override;
    void ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid) override;

    // The lists of one print run; absent outside it (a window from the report tree then
    // fills them from the project identification).
    std::unique_ptr<QStringList> SL, SLMilp, SLWarning;

private:
    void PrintLines(TReportCanvas& C, const QStringList& Lines, bool CheckPage);
};

// Prints copies of the three lists at once through a window that lives for this call.
void ShowCalculationLogReport(const QStringList& General, const QStringList& Milp, const QStringList& Warnings);

// Makes the report window known to the report tree (id 20500 "CalculationLog").
void RegisterCalculationLogReport();
void UnregisterCalculationLogReport();

}  // namespace kx
