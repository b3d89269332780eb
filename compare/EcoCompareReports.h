// The economy and environment of every alternative side by side, one value column per
// alternative in the project's order: "Compare income statement" (22100, budget module),
// "Compare cash flow" (22000) and "Compare environment" (21500), each for one year of
// the planning period. They build their rows with the economy report routines of
// economy/ (the merged payment trees and the per-alternative sections), print them and
// copy them into the copy-as-data table. Main thread only.
#pragma once

#include "economy/KVBaseReportEcoForm.h"

#include <vector>

namespace kx {

class TEcoReportList;

class TecoIncomeStatementCompareForm : public TKVBaseReportEcoForm {
public:
    TecoIncomeStatementCompareForm();
    QString ClassName() const override { return QStringLiteral("TecoIncomeStatementCompareForm"); }
    TReportType ReportType() override { return ISC; }
    void GetData(bool FromNode, bool DoPrintNow) override;
    void ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid) override;
};

class TCashFlowCompareForm : public TKVBaseReportEcoForm {
public:
    TCashFlowCompareForm();
    QString ClassName() const override { return QStringLiteral("TCashFlowCompareForm"); }
    TReportType ReportType() override { return CFC; }
    void GetData(bool FromNode, bool DoPrintNow) override;
    void ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid) override;
};

class TEnvironmentCompareForm : public TKVBaseReportEcoForm {
public:
    TEnvironmentCompareForm();
    QString ClassName() const override { return QStringLiteral("TEnvironmentCompareForm"); }
    TReportType ReportType() override { return ENC; }
    void GetData(bool FromNode, bool DoPrintNow) override;
    void ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid) override;
};

// The totals of a merged tree that PrintTree appended to List from line First on: the
// value cells of its own total line (thousands separators removed), divided by the value
// factor, one per alternative; 0 for every alternative when the tree printed no total.
std::vector<double> MergedTreeTotals(const TEcoReportList& List, int32_t First, int32_t Alternatives);

void RegisterEcoCompareReports();
void FinalizeEcoCompareReports();

}  // namespace kx
