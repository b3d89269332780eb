// The report window "Energy conversion, summary" (report id 350, investment and budget
// modules): one column per calculation year and one row per energy quantity of the whole
// plant: demands, wholesale-market exchange, every production unit's inputs, outputs and
// key figures, missing energy, storage losses, inlet/outlet stores, transmission lines
// and the resources, closed by two footnotes. Every row goes to the canvas and, in step,
// to the copy-as-data table (three text cells, then one cell per year column).
#pragma once

#include <QtCore/QString>

#include "document/KVBaseReportForm.h"

namespace kx {

class TEnergyConversionSummary : public TKVBaseReportForm {
public:
    TEnergyConversionSummary();
    QString ClassName() const override { return QStringLiteral("TEnergyConversionSummary"); }
    void GetData(bool FromNode, bool DoPrintNow) override;
    void ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid) override;

    // The rows into the copy-as-data table only, without a canvas.
    void FillTable();

    // The calculation years from Start to the exclusive End: twelve-month steps from the
    // start while before the end, so a partial last year has its own column.
    static int32_t YearColumnCount(TDateTime Start, TDateTime End);
    // The saved-font slot of the body: the smaller font from 13 year columns on.
    static int32_t BodyFontSlot(int32_t Columns) { return Columns >= 13 ? 2 : 3; }
    // The four rows of an inlet/outlet store from its year's charge, discharge, the
    // efficiencies in percent and its standing loss: charging, discharging (negative),
    // content change, losses (InletOutletStoreFlows).
    struct TStoreRows {
        double Charging, Discharging, Change, Losses;
    };
    static TStoreRows StoreRows(double In, double Out, double InletEfficiency, double OutletEfficiency,
                                double StandingLoss = 0);
    // Whether a resource with these period sums of consumption and production is listed.
    static bool ResourceListed(double Consumption, double Production);

private:
    class TWriter;
    void Run(TReportCanvas* ACanvas);
};

}  // namespace kx
