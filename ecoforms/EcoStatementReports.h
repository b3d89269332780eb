// The printed income statements, balance sheets and the operation income of the
// economy: "Income Statement" (10060, one report per calculation year), "Income
// Statement, summary" (10080, a column per year), "Balance Sheet" (10100, as on the end
// of the year before the selected one; the first node "Opening Balance" is the
// calculation start), "Balance Sheet, summary" (10110, the opening balance and each
// year end) and "Operation Income" (10030, the whole period of the design and operation
// modules). The rows come from the economy report routines of economy/.
#pragma once

#include "economy/KVBaseReportEcoForm.h"

namespace kx {

class TEcoIncomeStatfrm : public TKVBaseReportEcoForm {
public:
    TEcoIncomeStatfrm() { SetNeedCalculation(true); }
    QString ClassName() const override { return QStringLiteral("TEcoIncomeStatfrm"); }
    TReportType ReportType() override { return ISA; }
    void GetData(bool FromNode, bool DoPrintNow) override;
    void ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid) override;
    int32_t Indent = 0;
};

class TEcoIncomeStatementSummaryFrm : public TKVBaseReportEcoForm {
public:
    TEcoIncomeStatementSummaryFrm() { SetNeedCalculation(true); }
    QString ClassName() const override { return QStringLiteral("TEcoIncomeStatementSummaryFrm"); }
    TReportType ReportType() override { return ISS; }
    void GetData(bool FromNode, bool DoPrintNow) override;
    void ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid) override;
    int32_t Indent = 0;
};

class TecoBalanceSheetAnnual : public TKVBaseReportEcoForm {
public:
    TecoBalanceSheetAnnual() { SetNeedCalculation(true); }
    QString ClassName() const override { return QStringLiteral("TecoBalanceSheetAnnual"); }
    TReportType ReportType() override { return BSA; }
    // The node's year index k shows the balance at the end of year index k - 1.
    void GetData(bool FromNode, bool DoPrintNow) override;
    void ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid) override;
    // The year index whose end the sheet shows (-1: the opening balance).
    int32_t SheetYear() const { return FSheetYear; }

private:
    int32_t FSheetYear = -1;
};

class TecoBalanceSheetSummaryfrm : public TKVBaseReportEcoForm {
public:
    TecoBalanceSheetSummaryfrm() { SetNeedCalculation(true); }
    QString ClassName() const override { return QStringLiteral("TecoBalanceSheetSummaryfrm"); }
    TReportType ReportType() override { return BSS; }
    void GetData(bool FromNode, bool DoPrintNow) override;
    void ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid) override;
};

class TEcoOperationIncomeform : public TKVBaseReportEcoForm {
public:
    TEcoOperationIncomeform() { SetNeedCalculation(true); }
    QString ClassName() const override { return QStringLiteral("TEcoOperationIncomeform"); }
    TReportType ReportType() override { return ISA; }
    bool IncludedInKaloriMarkt() override { return true; }
    void GetData(bool FromNode, bool DoPrintNow) override;
    void ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid) override;
};

// The summaries' saved-font slot: the smaller one from 14 columns on.
inline int32_t StatementFontSlot(int32_t Columns) { return Columns > 13 ? 2 : 3; }

}  // namespace kx
