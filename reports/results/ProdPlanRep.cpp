/*
 * Prints the plan in one pass over the days of the calculation, sending each row both to the
 * canvas and to the copy-as-data table. GetData settles title and page orientation and may start
 * printing; the print callback and FillTable then both end in Run, with and without a canvas. Run
 * first collects the units into a list of columns, and headings, hour rows and events all walk
 * that same list, so its order decides what stands under which name. Powers come from the
 * calculated time series of the units, so a finished calculation is needed before the rows mean
 * anything.
 */
#include "reports/results/ProdPlanRep.h"

#include "document/KVMain.h"
#include "document/KXSingletons.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoKeyFigures.h"
#include "foundation/ReportClipBoardData.h"
#include "formula/KVCTimeValue.h"
#include "platform/report/ReportCanvas.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/StorageDataCalc.h"

#include <cmath>
#include <vector>

namespace kx {

namespace {

// Goes in front of each printed cell to move to the next tab stop. The copy-as-data table gets the
// same text without it, since AddCell already separates the cells.
const QString kPlanTab = QStringLiteral("\t");

// True only when the operation module is selected and none of the other three is; without a
// project or its data the answer is false.
bool OperationModuleOnly()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    return pid && pid->GetData() && pid->OperationModuleSelected() && !pid->BudgetModuleSelected() &&
           !pid->InvestModuleSelected() && !pid->DesignModuleSelected();
}

QString Power(double Value) { return FloatToStrF(Value, ffNumber, 8, 3); }

// A production unit and which of its columns the resource gives it.
struct TPlanUnit {
    // Index among the production units, not the position in the plan list. The two differ as soon
    // as a unit without data has been skipped, and OperFromStart needs this one.
    int32_t Ndx;
    const TEnergyPlant* Unit;
    // Both can be set for the same unit, which then takes two columns, Out before In. With neither
    // set the unit has no column but its events are still listed.
    bool Out, In;
};

}  // namespace

TProductionPlan::TProductionPlan() { SetNeedCalculation(true); }

// The answer turns false as soon as the units or the stores report a time series of their own. A
// missing calculation object counts as having none, so with neither object present the result is
// true.
bool TProductionPlan::NeedCalculationUncond()
{
    const TEnergyPlantCalc* units = GetEnergyPlantCalc();
    const TStorageDataCalc* stores = GetStorageDataCalc();
    return !(units && (units->AnyPowerTimeseriesPresent() || units->AnyInputOutPowerTimeseriesPresent())) &&
           !(stores && stores->AnyInletOutStoreTimeSeriesPresent());
}

void TProductionPlan::GetData(bool FromNode, bool DoPrintNow)
{
    TKVBaseReportForm::GetData(FromNode, DoPrintNow);
    TExtCondCalc* ext = GetExtCondCalc();
    // The title with the period replaces whatever title is there; the plain one further down is
    // only a fallback for an empty title.
    if (ext && OperationModuleOnly()) {
        const QString f = QStringLiteral("dd-mm-yyyy  hh:mm");
        FReportTitle = QStringLiteral("Production Plan  from  ") + FormatDateTime(f, ext->CalcStartTime()) +
                       QStringLiteral("  to  ") + FormatDateTime(f, ext->CalcEndTime());
    } else if (FReportTitle.isEmpty()) {
        FReportTitle = QStringLiteral("Production Plan");
    }
    TKVMain* alt = CurrentKVMain();
    FReportTitle = ReportHeader(FReportTitle, alt ? alt->GetAltName() : QString());
    const TEnergyPlantCalc* units = GetEnergyPlantCalc();
    // Counts all production units, not just those that get a column for the resource: five still
    // print upright, six turn the page.
    FStartOrientation = units && units->ProductionUnitCount() > 5 ? poLandScape : poPortrait;
    if (DoPrintNow) ExecutePrintedReport(FReportTitle, RowPrintEvent(), FStartOrientation, this, true);
}

void TProductionPlan::ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid)
{
    TKVBaseReportForm::ReportRowPrint(ReportPrinter, ReportShell, Valid);
    // Run prints the whole report in this single call, so no further row is announced, whatever
    // the base class put into Valid.
    Valid = false;
    Run(&ReportPrinter);
}

void TProductionPlan::FillTable() { Run(nullptr); }

// ACanvas may be null, and so may the table. The small lambdas below test their own target, which
// lets the layout be written once for both; direct calls on c need their own check.
void TProductionPlan::Run(TReportCanvas* ACanvas)
{
    TReportCanvas* c = ACanvas;
    TReportClipBoardData* clip = ClipBoardData();
    auto print = [c](const QString& S) {
        if (c) c->Print(S);
    };
    auto end = [c] {
        if (c) c->NewLine();
    };
    auto cell = [clip](const QString& S) {
        if (clip) clip->AddCell(S);
    };
    auto commit = [clip] {
        if (clip) clip->CommitLine();
    };
    auto line = [clip](const QString& S) {
        if (clip) clip->AddLine(S);
    };
    auto checkPage = [c](int32_t Lines) {
        if (c) CheckNewPage(*c, Lines);
    };
    auto bold = [c](bool B) {
        if (c) c->SetBold(B);
    };

    TExtCondCalc* ext = GetExtCondCalc();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    TEnergyPlantCalc* units = GetEnergyPlantCalc();
    const int32_t fuelIndex = ReportSetupConfig().FuelIndex;
    // The index comes from the report setup and can be outside the present list, so the range is
    // tested before GetData and a miss ends as a null resource.
    TFuels* resource = fuels && fuelIndex >= 0 && fuelIndex < fuels->FuelCount() ? fuels->GetData(fuelIndex) : nullptr;
    if (c) {
        c->ClearTabs();
        c->SetTab(c->SectionLeft() + 5, pjLeft, 10);
    }
    if (!ext || !units || !resource) {
        // An index left from another project, or a project without resources.
        const QString text = QStringLiteral("Select a resource in Resource setup");
        bold(true);
        print(kPlanTab + text);
        bold(false);
        end();
        line(text);
        return;
    }
    // Units are matched to the resource by name, while their time series are fetched by the unique
    // id.
    const QString name = resource->GetDataName();
    const uint32_t id = resource->UniqueID();
    const QString u = AddSquareBracket(resource->GeteuFuelEnergyStr());
    const TDateTime start = ext->CalcStartTime(), stop = ext->CalcEndTime();
    const int32_t firstDay = int32_t(std::floor(start));
    // Exclusive end of the day loop. A stop at exactly midnight of day 100 leaves 100, so day 99
    // is the last one printed; a stop at 100.5 raises it to 101 and the half day 100 gets its own
    // block.
    int32_t lastDay = int32_t(std::floor(stop));
    if (stop - std::floor(stop) != 0) ++lastDay;

    // The columns: every production unit that produces or takes in the resource.
    std::vector<TPlanUnit> plan;
    // Looks at all units in the list, also those without a column, and decides for the whole
    // report whether the days carry an event table.
    bool anyEvents = false;
    for (int32_t j = 0; j < units->ProductionUnitCount(); ++j) {
        const TEnergyPlantRes* res = units->GetEnergyPlantRes(j, eptProdUnit);
        const TEnergyPlant* unit = res ? res->InData() : nullptr;
        if (!unit) continue;
        plan.push_back({j, unit, unit->CanUseThisOutputEnergyType(name), unit->CanUseThisInputEnergyType(name)});
        anyEvents = anyEvents || !unit->ProdPlan.empty();
    }
    // The calculation year an instant lies in; a day may cross into the next one.
    auto yearOf = [ext, stop](TDateTime At) {
        // An instant exactly on a year's start belongs to that new year. A year starting at or
        // after the calculation's end is never chosen.
        int32_t y = 0;
        while (ext->YearNdxToTime(y + 1) <= At && ext->YearNdxToTime(y + 1) < stop) ++y;
        return y;
    };
    // A unit without a series for the resource in that year counts as zero power, so the row keeps
    // its full number of cells.
    auto mean = [](const TTimeValue* Series, TDateTime From, TDateTime To) {
        return Series ? Series->MeanValue(From, To) : 0.0;
    };

    bold(true);
    line(QString());
    end();
    // Stays true through the whole first block: it controls the income line, the hour the rows
    // start at and the wording of start events.
    bool first = true;
    for (int32_t d = firstDay; d < lastDay; ++d) {
        const TDateTime day = d;
        checkPage(10);
        end();
        if (c) {
            c->ClearTabs();
            c->SetBold(true);
            // Enlarged for the heading only; the division by 1.5 below restores the size, so the
            // two must stay paired or the text would grow from day to day.
            c->SetFontSize(c->FontSize() * 1.5);
        }
        if (c) c->SetTab(c->SectionLeft() + 5, pjLeft, 10);
        if (first) {
            const QString label = QStringLiteral("Operation income in whole operation period: ");
            const QString amount = FloatToStrF(CalcOperationIncome(-1), ffNumber, 15, 0);
            TEconomyDataCalc* eco = GetEconomyDataCalc();
            const QString currency = eco ? eco->GetCurrency() : QString();
            print(kPlanTab + label + amount + QLatin1Char(' ') + currency);
            end();
            end();
            cell(label);
            cell(amount);
            cell(currency);
            commit();
            line(QString());
        }
        print(kPlanTab + name);
        line(name);
        end();
        line(QString());
        line(QString());
        const QString date = FormatDateTime(FormatSettings().LongDateFormat, day);
        print(kPlanTab + QStringLiteral("Production Plan ") + date);
        cell(QStringLiteral("Production Plan"));
        cell(date);
        commit();
        if (c) {
            c->SetFontSize(c->FontSize() / 1.5);
            c->ClearTabs();
            // Stops in print order: the hour, each unit's producing column before its consuming
            // one, then the sum. The name line, the unit line and the hour rows follow the same
            // order and must change together with these stops.
            c->SetTab(c->SectionLeft() + 5, pjRight, 10);
            for (const TPlanUnit& p : plan) {
                if (p.Out) c->SetTab(kTabAfterPrevious, pjRight, 30, 10);
                if (p.In) c->SetTab(kTabAfterPrevious, pjRight, 30, 10);
            }
            c->SetTab(kTabAfterPrevious, pjRight, 30);
        }
        end();
        end();

        bold(true);
        print(kPlanTab + QStringLiteral("Hour"));
        cell(QStringLiteral("Hour"));
        for (const TPlanUnit& p : plan)
            for (const bool column : {p.Out, p.In})
                if (column) {
                    print(kPlanTab + p.Unit->GetDataName());
                    cell(p.Unit->GetDataName());
                }
        print(kPlanTab + QStringLiteral("Sum"));
        cell(QStringLiteral("Sum"));
        end();
        commit();
        // Second heading line with the energy units; its empty first cell keeps them under the
        // names instead of under "Hour".
        print(kPlanTab);
        cell(QString());
        for (const TPlanUnit& p : plan)
            for (const bool column : {p.Out, p.In})
                if (column) {
                    print(kPlanTab + u);
                    cell(u);
                }
        print(kPlanTab + u);
        cell(u);
        bold(false);
        end();
        commit();

        // Hours outside the calculation are left out. With a start at 06:00 the first day begins
        // at row 6-7, and with a stop at 18:00 the last day ends at 17-18. On earlier days toHour
        // is 24 or more and cuts nothing. Rounding is needed because most hours are not exact
        // fractions of a day.
        const double fromHour = first ? std::nearbyint((start - day) * 24) : 0;
        const double toHour = std::nearbyint((stop - day) * 24);
        for (int32_t k = 0; k < 24; ++k) {
            if (k < fromHour || k >= toHour) continue;
            const TDateTime h0 = day + k / 24.0, h1 = day + (k + 1) / 24.0;
            const int32_t year = yearOf(h0);
            print(kPlanTab + QString::number(k) + QLatin1Char('-') + QString::number(k + 1));
            cell(QString::asprintf("%.2d:00-%.2d:00", k, k + 1));
            // Net of the row, summed from unrounded means: one unit producing 10 and another
            // taking in 4 give 6.000. A negative sum means more was taken in than produced.
            double sum = 0;
            for (const TPlanUnit& p : plan) {
                if (p.Out) {
                    const double v = mean(p.Unit->AEnergyTypeProductionTimeSeries(year, id), h0, h1);
                    print(kPlanTab + Power(v));
                    cell(Power(v));
                    sum += v;
                }
                if (p.In) {
                    const double v = mean(p.Unit->AEnergyTypeConsumptionTimeSeries(year, id), h0, h1);
                    print(kPlanTab + Power(v));
                    cell(Power(v));
                    sum -= v;
                }
            }
            print(kPlanTab + Power(sum));
            end();
            cell(Power(sum));
            commit();
        }
        end();
        if (c) c->ClearTabs();
        end();
        line(QString());
        line(QString());

        // The heading appears on each day once any unit has a plan entry, even on a day without
        // events.
        if (anyEvents) {
            checkPage(10);
            if (c) {
                c->SetTab(c->SectionLeft() + 5, pjLeft, 30);
                c->SetTab(kTabAfterPrevious, pjLeft, 30);
                c->SetTab(kTabAfterPrevious, pjLeft, 30);
            }
            bold(true);
            for (const char* head : {"Time", "Production unit", "Event"}) {
                print(kPlanTab + QString::fromLatin1(head));
                cell(QString::fromLatin1(head));
            }
            bold(false);
            end();
            commit();
            const TFormatSettings& fs = FormatSettings();
            const QString when = fs.ShortDateFormat + QStringLiteral("  ") + fs.ShortTimeFormat;
            auto event = [&](TDateTime At, const QString& Unit, const QString& What) {
                checkPage(2);
                const QString at = FormatDateTime(when, At);
                for (const QString& s : {at, Unit, What}) {
                    print(kPlanTab + s);
                    cell(s);
                }
                end();
                commit();
            };
            for (const TPlanUnit& p : plan)
                for (const TProdPlan& e : p.Unit->ProdPlan) {
                    if (day <= e.StartTime && e.StartTime <= day + 1)
                        event(e.StartTime, p.Unit->GetDataName(),
                              first && units->OperFromStart(p.Ndx) ? QStringLiteral("In operation from start")
                                                                   : QStringLiteral("Start begin"));
                    if (day <= e.StopTime && e.StopTime <= day + 1)
                        event(e.StopTime, p.Unit->GetDataName(), QStringLiteral("Shutdown begin"));
                }
            // Cleared only after the events, because their text for a unit running from the start
            // still depends on it.
            first = false;
            // Days with an event table each begin a new page, with none after the last day.
            // Without events the blocks follow one another and only checkPage breaks them.
            if (d < lastDay - 1 && c) c->NewPage();
        } else {
            first = false;
        }
    }
}

}  // namespace kx
