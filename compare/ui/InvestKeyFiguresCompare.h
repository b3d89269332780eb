// "Compare key financial figures" (22200): the printed comparison of every alternative
// after the reference with the reference by the difference of their monthly cash flows:
// the present values of the payment kinds with a bar graph of all payments, the
// discounted pay-back period, the accumulated present value month by month as a chart,
// and the internal rate of return with its bar graph. The three comparison graphs hang
// below its node in the report tree. Main thread only.
#pragma once

#include "economy/KVBaseReportEcoForm.h"

#include <vector>

namespace kx {

// Years from which an alternative's accumulated present value (one value per month)
// stays at 0 or above to the end: the first such month's index / 12; -1 when even the
// last month is negative (or there is no month).
double DiscountedPayBackYears(const std::vector<double>& Row);
// The discounted pay-back period as the report prints it: "<name>:  <years> years", or
// "Not found" when there is none or it is the first month.
QString PayBackLine(const QString& Name, double Years);

class TecoInvestmentKeynumbersCompare : public TKVBaseReportEcoForm {
public:
    TecoInvestmentKeynumbersCompare();
    QString ClassName() const override { return QStringLiteral("TecoInvestmentKeynumbersCompare"); }
    TReportType ReportType() override { return IKC; }
    bool NeedCalculationUncond() override { return false; }
    void GetData(bool FromNode, bool DoPrintNow) override;
    void ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid) override;

    // Per compared alternative, per month: the accumulated present value of the
    // difference (all payments after printing), times the value factor.
    std::vector<std::vector<double>> MyAccNPVAr;
    // Per alternative (the reference's entry -1): the discounted pay-back period in years.
    std::vector<double> MyPayPacktimeArr;
};

void RegisterInvestKeyFiguresCompare();
void UnregisterInvestKeyFiguresCompare();

}  // namespace kx
