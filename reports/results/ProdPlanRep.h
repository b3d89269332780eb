// The report window "Production Plan" (report id 1000, operation module): for the
// resource chosen in the preview's "Resource setup" (TReportSetupConfig::FuelIndex), one
// block per day of the calculation with every production unit's mean power in each hour
// (a column for producing the resource and one for taking it in), the hourly net sum and
// the starts and shutdowns of the units' production plans on that day.
#pragma once

#include <QtCore/QString>

#include "document/KVBaseReportForm.h"

namespace kx {

class TProductionPlan : public TKVBaseReportForm {
public:
    TProductionPlan();
    QString ClassName() const override { return QStringLiteral("TProductionPlan"); }
    bool NeedCalculationUncond() override;
    void GetData(bool FromNode, bool DoPrintNow) override;
    void ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid) override;

    // The rows into the copy-as-data table only, without a canvas.
    void FillTable();

private:
    void Run(TReportCanvas* ACanvas);
};

}  // namespace kx
