// The printed environment reports: "Environment, summary" (report 900, one column per
// calendar year), "Environment, monthly" (report 890, one report per calculation year
// with a total and twelve month columns from the calculation's start month) and
// "Environment, annual" (report 892, the year's sums). Each lists the emissions of the
// economy's environment tree and the factors of its environment methods.
#pragma once

#include "economy/KVBaseReportEcoForm.h"

#include <array>

namespace kx {

class TEnvironmentsummaryReport : public TKVBaseReportEcoForm {
public:
    TEnvironmentsummaryReport() { SetNeedCalculation(true); }
    QString ClassName() const override { return QStringLiteral("TEnvironmentsummaryReport"); }
    TReportType ReportType() override { return EnS; }
    void GetData(bool FromNode, bool DoPrintNow) override;
    void ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid) override;
    int32_t Indent = 0;
    int32_t NoofYears = 0;
};

class TenvMonthlyRepForm : public TKVBaseReportEcoForm {
public:
    TenvMonthlyRepForm() { SetNeedCalculation(true); }
    QString ClassName() const override { return QStringLiteral("TenvMonthlyRepForm"); }
    TReportType ReportType() override { return ENM; }
    void GetData(bool FromNode, bool DoPrintNow) override;
    void ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid) override;
};

class TEnvironmentAnnualReport : public TKVBaseReportEcoForm {
public:
    TEnvironmentAnnualReport() { SetNeedCalculation(true); }
    QString ClassName() const override { return QStringLiteral("TEnvironmentAnnualReport"); }
    TReportType ReportType() override { return ENA; }
    void GetData(bool FromNode, bool DoPrintNow) override;
    void ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid) override;
};

// The twelve column names of a report year that starts in month StartMonth (1 to 12):
// the short month names from that month on, wrapping after December.
std::array<QString, 12> ReportYearMonthNames(int32_t StartMonth);

}  // namespace kx
