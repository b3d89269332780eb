// The printed cash-flow reports of the economy: "Cash flow, summary" (report 10010, one
// column per calendar year of the calculation) and "Cash flow, annual" (report 10005,
// one report per calculation year with its total). Both list revenues, operating
// expenditures, the net cash from operation, investments, financing, grants and taxes,
// and close with the interest on the cash account, the cash surplus and the cash
// account from the economy's annual report rows.
#pragma once

#include "economy/KVBaseReportEcoForm.h"

namespace kx {

class TEcoReportList;

class TCashFlowSummary : public TKVBaseReportEcoForm {
public:
    TCashFlowSummary() { SetNeedCalculation(true); }
    QString ClassName() const override { return QStringLiteral("TCashFlowSummary"); }
    TReportType ReportType() override { return CFS; }
    void GetData(bool FromNode, bool DoPrintNow) override;
    void ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid) override;
    // The saved-font slot of the body: the smaller one from 14 calendar years on.
    static int32_t BodyFontSlot(int32_t Years) { return Years > 13 ? 2 : 3; }
};

class TecoCashFlowAnnualform : public TKVBaseReportEcoForm {
public:
    TecoCashFlowAnnualform() { SetNeedCalculation(true); }
    QString ClassName() const override { return QStringLiteral("TecoCashFlowAnnualform"); }
    TReportType ReportType() override { return CFA; }
    void GetData(bool FromNode, bool DoPrintNow) override;
    void ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid) override;
    int32_t Indent = 0;
};

// The cash-flow sections both reports share, into List; Years columns.
void AddCashFlowSections(TEcoReportList& List, int32_t YearNdx, int32_t TaxYearNdx, size_t Columns,
                         std::vector<double>& Total, std::vector<double>& Section, std::vector<double>& Values);

// "<title> from July 1, 2024 to June 30, 2025": the report year YearNdx of the
// calculation, its last day the day before twelve months later.
QString AnnualReportTitle(const QString& Title, int32_t YearNdx);

}  // namespace kx
