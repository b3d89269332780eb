// The report window "Operation strategy calculation" (report id 20000): for one month,
// how the automatic strategy that minimises the net production cost ranks the units.
// It prints the operation-strategy rows of the assumptions catalogue, on automatic spot
// markets the electricity balance prices (the prices at which two heat producers cost
// the same, start costs excluded and included; once for exporting electricity and,
// with an electricity demand, once for covering it), and one page per production unit
// with its net heat production cost per balance price or tariff period.
#pragma once

#include "economy/EcoReportRows.h"
#include "economy/KVBaseReportEcoForm.h"
#include "units/StrategyPriorities.h"

#include <QtCore/QStringList>

#include <vector>

namespace kx {

class TPriorityPeriods;
class TEnergyPlant;

class TEcoNPCStrategyForm : public TKVBaseReportEcoForm {
public:
    TEcoNPCStrategyForm();
    QString ClassName() const override { return QStringLiteral("TEcoNPCStrategyForm"); }
    bool NeedCalculationUncond() override;
    void GetData(bool FromNode, bool DoPrintNow) override;
    void ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid) override;
    bool IncludedInKaloriMarkt() override { return true; }
    TReportType ReportType() override { return NPC; }

    // Fills the balance-price lists of every wholesale market and leaves every unit's
    // balance prices (start costs excluded) and per-price payment costs filled.
    void CalculateBalancePrices(bool ACoveringOwnDemand);
    void PrintBalancePriceTabel(TReportCanvas& ReportPrinter);

    // The label of a heat pair: "other = this", from the entry's unit names when it
    // has them (a name may hold a "/"), else from the stored "other/this" name.
    static QString PairLabel(const QString& Name, const QString& OtherUnit, const QString& OwnUnit);

    // One slot per wholesale market (at least one).
    std::vector<QStringList> BalNamesExStartCost, BalNamesInclStartCost, BalPriceExStartCost, BalPriceInclStartCost;
    // The pairs' labels in the order of the excluded lists.
    std::vector<QStringList> BalLabelsExStartCost;
    int32_t fmarketCount = 1;
    int32_t fMaxPeriodCount = 1;
    TDateTime dt = 0;

private:
    void Recalculate(int32_t Variant);
    void UnitPage(TReportCanvas& C, int32_t UnitNdx, int32_t Variant, bool HasElDemand);
    void CostTable(int32_t UnitNdx, const TPriorityPeriods& M, bool Spot);
    TNPCFormulaSet FFormulas;
    TEcoReportList* FPendingList = nullptr;  // the unit pages' line list while it is built
};

// The strategy report's month (the calculation start plus the month index), as the
// title and the set-up dialog show it: "mmmm yyyy".
QString NPCReportMonthText(int32_t MonthNdx);

}  // namespace kx
