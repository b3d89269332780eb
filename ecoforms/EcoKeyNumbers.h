// "Key financial figures" (report 10040) of one alternative: the internal rates of
// return of the project seen as a green field project, the net present values of its
// payment groups at the economy's calculation rate with an optional warning on how they
// relate to the comparison of alternatives (the blocks the report set-up selects), and
// the user's annual key figures when the economy base lists them.
#pragma once

#include "economy/KVBaseReportEcoForm.h"

#include <QtCore/QString>

namespace kx {

class TecoInvestmentKeynumbers : public TKVBaseReportEcoForm {
public:
    TecoInvestmentKeynumbers() { SetNeedCalculation(true); }
    QString ClassName() const override { return QStringLiteral("TecoInvestmentKeynumbers"); }
    TReportType ReportType() override { return IKN; }
    bool NeedCalculationUncond() override { return false; }
    void GetData(bool FromNode, bool DoPrintNow) override;
    void ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid) override;

    // The two rates of return of the last run, in percent or a marker.
    double Internalrate = 0;
    double InternalrateOper = 0;
};

// The text of a rate of return: "12,34%    ", "> 100 %", "< -100 %" or "Not found".
QString KeyFigureRateText(double Rate);
// The text of a ratio's year value: "NA" for the not-available marker 987654321, a
// percentage x 100 with one decimal, a number without decimals above 100 in absolute
// value, else with one.
QString KeyFigureRatioText(double Value, bool Percentage);

}  // namespace kx
