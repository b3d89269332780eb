// The capacity optimiser's report: the inputs of the shown rows, the calculated
// capacities with their investments, and the chosen year's operating income including
// the annuities of the new capacities. Only the optimiser window opens it.
#pragma once

#include "document/KVBaseReportForm.h"

#include <QtCore/QStringList>

namespace kx {

class TOptimizerform;

class TOptimizerReportForm : public TKVBaseReportForm {
public:
    TOptimizerReportForm();
    QString ClassName() const override { return QStringLiteral("TOptimizerReportForm"); }
    void GetData(bool FromNode, bool DoPrintNow) override;
    void ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid) override;

    QStringList InPutSL, ResultCapSL, ResultEcoSL;
    QString YearStr, RatepctStr;
};

// The report's three ";" lists, built from the window's shown rows.
struct TOptimizerReportLists {
    QStringList Inputs, Capacities, Economy;
};
TOptimizerReportLists AssembleOptimizerReport(const TOptimizerform& Form);

// Prints the lists at once through a window that lives for this call (the preview keeps
// its own copy of the printed pages and of the copy-as-data table).
void ShowOptimizerReport(const QString& YearText, const QString& RateText, const QStringList& Inputs,
                         const QStringList& Capacities, const QStringList& Economy);

}  // namespace kx
