// The report window of a project report: one printout that holds every usable entry
// of the project report, each printed by its own report's window with the entry's
// options, on fresh pages in the entry's own orientation.
#pragma once

#include "document/KVBaseReportForm.h"

#include <QtCore/QHash>

#include <functional>

namespace kx {

class TCombinedReportCollection;
class TProjectReportData;
class TSingleReportItem;

// How a window whose data depends on entry options beyond the year (the production
// graphs, the duration curves) takes an entry's options and fetches its data; by the
// window's class name. A window class listed in NeedsEntryPreparer without a preparer
// here is skipped in the printout.
using TCombinedEntryPreparer = std::function<void(TKVBaseReportForm& Form, const TSingleReportItem& Entry)>;
QHash<QString, TCombinedEntryPreparer>& CombinedReportEntryPreparers();
bool NeedsEntryPreparer(const QString& FormClassName);

class TCombinedReportForm : public TKVBaseReportForm {
public:
    TCombinedReportForm();
    QString ClassName() const override { return QStringLiteral("TCombinedReportForm"); }
    void GetData(bool FromNode, bool DoPrintNow) override;
    void ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid) override;
    bool NeedCalculationUncond() override;
    bool HasAnyCompareReports();

    // The project report at the window's year index; null beyond the last one.
    TProjectReportData* ProjectReport() const;

    // Whether the entry goes into the printout: valid, with a window that can print it.
    static bool IsPrintable(const TSingleReportItem& Entry);

private:
    // Sets the entry's options on its window and lets it gather its data.
    void PrepareEntry(TKVBaseReportForm& F, const TSingleReportItem& Entry);
    TCombinedReportCollection* FReportCol = nullptr;  // the project report's own list
};

// The economy reports' value factor of a currency index: 1, 0.001, 0.000001; another
// index leaves Current as it is.
double CombinedValueFactor(int32_t CurrencyIndex, double Current);
// The economy print design of an entry's design: 0 → 0, 1 → 2; another leaves Current.
int32_t CombinedPrintDesign(int32_t EcoReportDesign, int32_t Current);

// The window's class in the report windows' factory, the child list of its register
// row, and the project report classes in the class registry.
void RegisterProjectReportUnits();
void FinalizeProjectReportUnits();

}  // namespace kx
