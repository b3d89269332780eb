// The report window "Energy conversion, annual" (report id 200; "Energy conversion" in the
// trading module): for one calculated year, carrier by carrier, where the energy came from
// and where it went (the balance lists with shares, "Total" and missing energy), the
// inlet/outlet storages, the exchange with the wholesale markets, the CO2 of the units and
// markets and the key figures of every production unit. The rows are built as one line
// list with row formats, copied into the copy-as-data table and printed in one pass.
#pragma once

#include <QtCore/QString>

#include "document/KVBaseReportForm.h"
#include "economy/EcoReportRows.h"
#include "reports/results/EnergyBalanceLists.h"

namespace kx {

class TMainResultForm : public TKVBaseReportForm {
public:
    TMainResultForm();
    QString ClassName() const override { return QStringLiteral("TMainResultForm"); }
    bool IncludedInKaloriMarkt() override { return true; }
    void GetData(bool FromNode, bool DoPrintNow) override;
    void ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid) override;

    // The rows into the copy-as-data table only, without a canvas.
    void FillTable();
    // The lines of the last run (their formats are used up once printed).
    const TEcoReportList& Lines() const { return FLines; }
    // The CO2 of the markets that show their factor, summed by the last run.
    double CO2GrandTotal() const { return FCO2GrandTotal; }

    // The sections without balances, each appended to AList.
    void PrintInletOutletStore(TEcoReportList& AList);
    void PrintMarketExhange(TEcoReportList& AList);
    void PrintVariousKeyfiguresNew(TEcoReportList& AList);

private:
    void Run(TReportCanvas* ACanvas);
    QString PeriodText();
    void PrintFuelBalance(int32_t AFuelNdx);
    void PrintFuelCO2(int32_t AFuelNdx);
    void PrintEnergyTable(int32_t ASite, bool ADemandSide, int32_t AFuelNdx, bool ACO2);
    void PrintMarketCO2();
    void Add(const QString& AText, bool ABold, int32_t AFont, TTabsType ATabs = ttRepDef);

    TEcoReportList FLines;
    TEnergyRecList FList;
    bool FHeadingDone = false;
    QString FBlockCaption;
    QString FFuelCaption;
    double FCO2GrandTotal = 0;  // of this run only
};

}  // namespace kx
