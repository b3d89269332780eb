/*
 * Writes the operation strategy section to a canvas and, when one is given, matching rows to a
 * clipboard table. PrintOperationStrategy gathers the production units once and reuses that list
 * in its blocks. The partial load block is written for every report type; the priority block needs
 * net production cost mode, the main-market block needs the market module as well, and the
 * rejection block needs a nonzero blow-off count. Canvas rows are tabbed text, so a block sets its
 * tab stops before it prints rows.
 */
#include "reports/assumptions/OperationStrategyText.h"

#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "economy/EcoAssumptionsText.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoReportPrint.h"
#include "foundation/ReportClipBoardData.h"
#include "platform/report/ReportCanvas.h"
#include "platform/rtl/FormatSettings.h"
#include "sites/ConnectedMarket.h"
#include "sites/FuelDataCalc.h"
#include "sites/StrategyData.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/PowerCurveData.h"
#include "units/PriorityPeriodsCalc.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kx {

namespace {
const QString kSTab = QStringLiteral("\t");

// Pairs the two outputs so that the printing code needs no null test of its own: with T null,
// Line, Cell and Commit do nothing. It holds only a reference and a pointer, so neither output may
// go away while it is in use.
struct TLines {
    TReportCanvas& C;
    TReportClipBoardData* T;
    void Line(const QString& S) { if (T) T->AddLine(S); }
    void Cell(const QString& S) { if (T) T->AddCell(S); }
    void Commit() { if (T) T->CommitLine(); }
    // A new line, an empty copied line and a page check for 3 lines.
    void Close()
    {
        C.NewLine();
        Line(QString());
        NewReportPageIfNeeded(C, 3);
    }
    // Prints on the canvas alone; the caller adds the table's title line itself. It replaces the
    // tab stops, so the stops for the rows must be set after this call. The leading tab moves the
    // title to the first stop.
    void BoldTitle(const QString& S)
    {
        SetTabsForTabsType(C, 0);
        C.SetBold(true);
        C.Print(kSTab + S);
        C.SetBold(false);
    }
};

QString MarketName(uint32_t Id)
{
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    // A unit without a market (or with one deleted since) shows "-", not an id.
    return markets && markets->UidToData(Id) ? markets->UidToDataName(Id) : QStringLiteral("-");
}
}  // namespace

void PrintOperationStrategy(TReportCanvas& C, TReportType ReportType, TReportClipBoardData* Table, int32_t Chapter,
                            int32_t Section)
{
    TLines out{C, Table};
    TEnergyPlantCalc* calc = GetEnergyPlantCalc();
    std::vector<TEnergyPlant*> units;
    // Null entries and units of other types are left out. Without a calculator the list stays
    // empty and the unit loops below print nothing.
    for (int32_t i = 0; calc && i < calc->GetDataCount(); ++i)
        if (TEnergyPlant* u = calc->GetData(i); u && u->EnergyPlantType() == eptProdUnit) units.push_back(u);
    const int32_t prodCount = calc ? calc->ProductionUnitCount() : 0;
    if (ReportType == TAS) {
        // Room for the heading and the unit rows is asked for together, so that the heading is not
        // parted from them: 4 units ask for 10 lines.
        NewReportPageIfNeeded(C, prodCount + 6);
        PrintNumberedHeading(C, QStringLiteral("Operation strategy"), 1, Chapter, Section);
        C.NewLine();
        out.Line(QString());
        NewReportPageIfNeeded(C, prodCount);
    }
    // A needed name length of 30 gives a column of 48; without a calculator the width is 0.
    const double nameWidth = std::nearbyint((calc ? calc->NeededNameLength() : 0) * 1.6);
    // Clears the old stops and sets a name column and a value column 16 wide, both boxed. The
    // second stop is placed relative to the first, so the order of the two calls matters.
    auto boxedTabs = [&] {
        C.ClearTabs();
        C.SetTab(C.SectionLeft() + 5, pjLeft, nameWidth, 2, BOXLINEALL);
        C.SetTab(kTabAfterPrevious, pjRight, 16, 2, BOXLINEALL);
    };
    // A unit with several operating states gets a trailing comma and blank on the canvas; the
    // table cells take the bare name.
    auto label = [](const TEnergyPlant& U) {
        return U.OperState().Count() > 1 ? U.GetDataName() + QStringLiteral(", ") : U.GetDataName();
    };

    NewReportPageIfNeeded(C, 3);
    out.BoldTitle(QStringLiteral("Partial load allowed"));
    out.Line(QStringLiteral("Partial load allowed"));
    boxedTabs();
    C.NewLine();
    for (TEnergyPlant* u : units) {
        NewReportPageIfNeeded(C, 1);
        // One row for each operating state, since the flag belongs to the state: a unit with three
        // states gives three rows with the same name, and one with none gives no row.
        for (int32_t s = 0; s < u->OperState().Count(); ++s) {
            const bool partial = (u->OperState().Items(s).ControlFlags() & kCtrlPartialLoad) != 0;
            const QString yes = partial ? QStringLiteral("Yes") : QStringLiteral("No");
            C.Println(kSTab + label(*u) + kSTab + yes);
            out.Cell(QString());
            out.Cell(u->GetDataName());
            out.Cell(yes);
            out.Commit();
        }
    }
    out.Close();

    TStrategyDataCalc* sc = GetStrategyDataCalc();
    TStrategyData* strategy = sc ? sc->GetData() : nullptr;
    // Missing strategy data counts as this mode, so the blocks below are still printed. They
    // handle a null strategy themselves.
    const bool npc = !strategy || strategy->StrategyMode() == smMinimizeNPC;
    if (npc) {
        out.Close();
        out.BoldTitle(QStringLiteral("Operation strategy mode"));
        boxedTabs();
        C.NewLine();
        out.Line(QStringLiteral("Operation strategy mode"));
        for (TEnergyPlant* u : units) {
            NewReportPageIfNeeded(C, 1);
            const QString cls = u->AutoPrioType() == aptHigh  ? QStringLiteral("High")
                                : u->AutoPrioType() == aptLow ? QStringLiteral("Low")
                                                              : QStringLiteral("Calculated");
            C.Println(kSTab + u->GetDataName() + kSTab + cls);
            out.Cell(QString());
            out.Cell(u->GetDataName());
            out.Cell(cls);
            out.Commit();
        }
    }
    TProjectIDCalc* pid = GetProjectIDCalc();
    const bool marketModule = pid && pid->GetData() && pid->GetData()->MarketModuleSelected();
    if (marketModule && npc) {
        out.Close();
        out.BoldTitle(QStringLiteral("Main markets"));
        out.Line(QStringLiteral("Main markets"));
        // The title and the unit lines share these columns: unit, market, bidding price.
        C.ClearTabs();
        C.SetTab(C.SectionLeft() + 5, pjLeft, 25);
        C.SetTab(kTabAfterPrevious, pjRight, 30);
        C.SetTab(kTabAfterPrevious, pjLeft, 15);
        C.SetTab(kTabAfterPrevious, pjRight, 40);
        C.SetTab(kTabAfterPrevious, pjRight, 40);
        C.NewLine();
        out.Line(QString());
        NewReportPageIfNeeded(C, 3);
        const QString days = QString::number(strategy ? strategy->OptiDaysAhead() : 0);
        C.Println(QStringLiteral("\tOptimizing days ahead\t") + days);
        out.Cell(QStringLiteral("Optimizing days ahead"));
        out.Cell(days);
        out.Commit();
        NewReportPageIfNeeded(C, 3);
        const TBiddingType bidding = strategy ? strategy->SpotBiddingPriceMethod() : btCalculated;
        // A method other than these two leaves the text empty, while its row is still written to
        // both outputs.
        const QString method = bidding == btCalculated ? QStringLiteral("Calculated")
                               : bidding == btFixed    ? QStringLiteral("Fixed price")
                                                       : QString();
        C.Print(QStringLiteral("\tBidding Price\t") + method);
        C.NewLine();
        C.NewLine();
        out.Cell(QStringLiteral("Bidding Price"));
        out.Cell(method);
        out.Commit();
        const TEconomyDataCalc* eco = GetEconomyDataCalc();
        const TSettings* settings = Settings();
        // With EUR and MWh the heading reads Bidding Price EUR/MWh. If the currency or the
        // settings are missing, the slash stays and that side is empty.
        const QString price = QStringLiteral("Bidding Price ") + (eco ? eco->GetCurrency() : QString()) + QLatin1Char('/') +
                              (settings ? settings->euElectricityStr : QString());
        C.ClearTabs();
        // Names get at least 40 here: a computed width of 32 is raised to 40, and 48 is kept.
        C.SetTab(C.SectionLeft() + 5, pjLeft, std::max(40.0, nameWidth), 2, BOXLINEALL);
        C.SetTab(kTabAfterPrevious, pjLeft, 40, 2, BOXLINEALL);
        C.SetTab(kTabAfterPrevious, pjLeft, 50, 2, BOXLINEALL);
        C.SetBold(true);
        C.Print(QStringLiteral("\t\tElectricity market\t") + price);
        C.SetBold(false);
        C.NewLine();
        // Two empty cells put the headings over the third and fourth cells of the unit rows, which
        // start with an empty cell and the name.
        out.Cell(QString());
        out.Cell(QString());
        out.Cell(QStringLiteral("Electricity market"));
        out.Cell(price);
        out.Commit();
        NewReportPageIfNeeded(C, int32_t(units.size()) + 1);
        for (TEnergyPlant* u : units) {
            // Units that neither produce nor consume electricity have no place in a table of
            // electricity markets.
            if (!u->Elproduction() && !u->ElConsumption()) continue;
            const TConnectedMarket* connected = u->ConnectedMarketByMainMarket(mmtWholesale);
            const QString market = MarketName(u->ElectricityMarketID());
            // Stored formulas keep a tab as their decimal mark; printed it would move to a tab stop.
            QString formula = connected ? connected->BiddingPriceAsFormula() : QString();
            formula.replace(QLatin1Char('\t'), FormatSettings().DecimalSeparator);
            C.Println(kSTab + label(*u) + kSTab + market + kSTab + formula);
            out.Cell(QString());
            out.Cell(u->GetDataName());
            out.Cell(market);
            out.Cell(formula);
            out.Commit();
        }
    }
    out.Close();

    if (calc && calc->BlowOffCount() > 0)
        if (TFuelDataCalc* fuels = GetFuelDataCalc()) {
            C.ClearTabs();
            C.SetTab(C.SectionLeft() + 5, pjLeft, std::max(40.0, nameWidth));
            for (int32_t f = 0; f < fuels->FuelCount(); ++f) C.SetTab(kTabAfterPrevious, pjLeft, 20);
            for (int32_t f = 0; f < fuels->FuelCount(); ++f) {
                const uint32_t id = fuels->NdxToUid(f);
                if (!calc->BlowOffAtSite(id, 0)) continue;
                const QString title = fuels->IndexToDataName(f) + QStringLiteral(" Rejection");
                C.SetBold(true);
                C.Print(kSTab + title + kSTab);
                C.SetBold(false);
                C.NewLine();
                out.Cell(title);
                out.Cell(QString());
                out.Commit();
                for (TEnergyPlant* u : units) {
                    NewReportPageIfNeeded(C, 1);
                    QString line = kSTab + u->GetDataName();
                    out.Cell(QStringLiteral(" "));
                    out.Cell(u->GetDataName());
                    const TOperState* st = u->State0();
                    // Only the first power curve of State0 is consulted. A unit without that state
                    // or without curves still prints its name, with nothing after it.
                    const TPowerCurve* p0 = st && st->PowerCurve().Count() > 0 ? &st->PowerCurve().Items(0) : nullptr;
                    for (int32_t g = 0; p0 && g < fuels->FuelCount(); ++g)
                        if (p0->CanUseThisOutputType(fuels->IndexToDataName(g))) {
                            line += QStringLiteral("\tAlways");
                            out.Cell(QStringLiteral("Always"));
                        }
                    C.Println(line);
                    out.Commit();
                }
            }
        }
}

}  // namespace kx
