// The report window "Energy conversion, monthly" (report id 300; the program's report
// register lists it): for one year of the
// calculated period, month by month and as a year total, the demands, the wholesale
// markets' sales and purchases, the energy conversion units, heat rejection, unmet
// energy, storage losses, transmissions, the inlet/outlet storages and the resources.
// Every row goes to the
// report canvas and to the copy-as-data table at once. Fetched for an export instead,
// it writes the month/year table or the conversion export and prints nothing.
#pragma once

#include <QtCore/QString>

#include <array>
#include <functional>
#include <optional>

#include "document/InternalHourlyValues.h"
#include "document/KVBaseReportForm.h"

namespace kx {

class TMonthReport : public TKVBaseReportForm, public IInternalHourlyValues {
public:
    TMonthReport();
    QString ClassName() const override { return QStringLiteral("TMonthReport"); }
    // Not for an export, and only while no unit has power series yet.
    bool NeedCalculationUncond() override;
    void GetData(bool FromNode, bool DoPrintNow) override;
    void ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid) override;

    // Headings of the month columns: the first is the month in which the year begins.
    std::array<QString, 12> TheMonths;

    // The rows without a canvas (the copy-as-data table only); for callers that want the
    // table without printing.
    void FillTable();

    // The conversion export of [AStartDt, AEndDt] as the process-wide export settings
    // say (callers set them first), then the status window hidden.
    bool CopyValuesToCsvFile(TDateTime AStartDt, TDateTime AEndDt);
    // The conversion export of the project into SL (see ConversionExport.h).
    void ExtractInternalHourlyValues(QStringList& SL, TResolution ARes) override;

private:
    enum TLabelForm { lfNone, lfIndented, lfPlain };
    void PrintHeading();
    void TitleLine(const QString& ATitle);
    // ATableLabel: the table's label where it differs from the printed one.
    void ValueRow(TLabelForm AForm, const QString& ALabel, const QString& AFormat, double ATotal,
                  const std::function<double(int32_t)>& AMonth, const std::optional<QString>& ATableLabel = {});
    // A printed line "\t" + AText and the table line of an empty cell and AText.
    void CellLine(const QString& AText, bool ABold);
    void EmptyLines(int32_t APrinted, int32_t ATable);
    void BlockEnd();
    void NewPageCheck(int32_t ALines);
    void SectionDemands();
    void SectionMarkets(bool ASales);
    void SectionUnits();
    void SectionRejection();
    void SectionMissing(bool AMissingDemand);
    void SectionStorageLosses();
    void SectionTransmissions();
    void SectionInletOutletStores();
    void SectionResources();
    void ClosingNotes();
    void PrintRows();

    TReportCanvas* FCanvas = nullptr;  // nullptr: the table only
    int32_t FM0 = 0;                   // month index before the year's first month
};

}  // namespace kx
