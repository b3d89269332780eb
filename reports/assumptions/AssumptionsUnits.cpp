// The energy units and storages chapters: one section per production unit (with its
// kind's rows and the power-curve table), one block per rejection unit and one section
// per storage.
#include "reports/assumptions/AssumptionsForm.h"

#include "document/ConversionUnits.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "economy/EcoAssumptionsText.h"
#include "economy/EcoReportPrint.h"
#include "foundation/DynamicArrays.h"
#include "platform/report/ReportCanvas.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/NonAvailableTimesData.h"
#include "sites/RejectionData.h"
#include "sites/WindFarmData.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/ElectrolyzerData.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/HeatPumpData.h"
#include "units/PowerCurveData.h"
#include "units/SolarIAMChart.h"
#include "units/SolarUnitData.h"
#include "units/StStorageFuelData.h"
#include "units/StorageDataCalc.h"
#include "units/UnitFormulaRefresh.h"

#include <cmath>
#include <exception>
#include <vector>

namespace kx {

namespace {
// Each printed column starts after one of these. The line is laid out on the canvas's tab stops,
// so the number of tabs in a string decides which column the next text lands in.
const QString kTab = QStringLiteral("\t");
const QString kNotFound = QStringLiteral("(not found)");

// Pattern is read as Latin-1, so a unit or label outside that range has to be joined on by the
// caller. It takes exactly one double.
QString Fmt(const char* Pattern, double Value) { return Format(QString::fromLatin1(Pattern), {Value}); }

// A fuel's name, or "(not found)" for an id no fuel has: a bare id would read as a name.
QString FuelNameOf(uint32_t Id)
{
    // Without fuel data the lookup is skipped and the result is the same text as for an unknown
    // id, so callers need no null check.
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    const TFuels* f = fuels ? fuels->GetDataUID(Id) : nullptr;
    return f ? f->GetDataName() : kNotFound;
}

// Id 0 is not looked up at all. It gives "(not found)", just like an id with no series behind it,
// so a caller that wants no row for 0 has to test for that itself, as PrintStorage does for the
// driving demand.
QString SeriesNameOf(uint32_t Id)
{
    const TExtCondCalc* ext = GetExtCondCalc();
    const TExtCondWeather* w = ext && Id != 0 ? ext->GetWeatherUID(Id) : nullptr;
    return w ? w->GetDataName() : kNotFound;
}

// The unit texts of the first power-curve point of the first operation state.
QString FirstPointUnit(const TEnergyPlant& U, TPowerValue PV)
{
    // A unit without an operation state or without curve points gives an empty text. The rows that
    // use it then still print their value, with nothing in the unit column.
    const TOperState* st = U.State0();
    return st && st->PowerCurve().Count() > 0 ? st->PowerCurve().Items(0).ColumnUnit(PV) : QString();
}

// Used to reserve page space before the curve table is printed. A missing operation state counts
// as zero points.
int32_t PointCount(const TEnergyPlant& U)
{
    const TOperState* st = U.State0();
    return st ? st->PowerCurve().Count() : 0;
}

// A tab left in a formula text would push the rest of it into the next printed column. It is
// replaced by the current decimal separator, so with "." in force a text holding 3, a tab and 5
// prints as 3.5. Every expression text in these chapters goes through here before it is printed.
QString NoTabs(const QString& Formula)
{
    QString s = Formula;
    return s.replace(QLatin1Char('\t'), FormatSettings().DecimalSeparator);
}

// Rounded to the nearest integer, halves to the even neighbour.
double RoundHalfEven(double V) { return std::nearbyint(V); }
}  // namespace

// --- rows ---------------------------------------------------------------------------------------

void TTAssumptionsForm::ValueRow(TReportCanvas& C, const QString& Label, const QString& Value, const QString& Unit)
{
    // Every row is written twice: once as a tabbed line on the canvas and once as cells of the
    // copied table. The cells collect until CommitLine closes the row, so a missing CommitLine
    // would let them run into the next row.
    C.Println(kTab + Label + kTab + Value + kTab + Unit);
    AddCell(Label);
    AddCell(Value);
    AddCell(Unit);
    CommitLine();
}

// Commits two cells instead of three, so the copied row ends after the value rather than with an
// empty unit cell.
void TTAssumptionsForm::ValueRowNoUnit(TReportCanvas& C, const QString& Label, const QString& Value)
{
    C.Println(kTab + Label + kTab + Value);
    AddCell(Label);
    AddCell(Value);
    CommitLine();
}

// Bold is switched off before the line is ended, so a bold title does not carry over into the rows
// below it. The table copy gets the plain title as one line.
void TTAssumptionsForm::TitleLine(TReportCanvas& C, const QString& Title, bool Bold)
{
    C.SetBold(Bold);
    C.Print(kTab + Title);
    C.SetBold(false);
    C.NewLine();
    AddLine(Title);
}

// Adds the empty line to both outputs. Places that call C.NewLine() alone add space on paper
// without a row in the copied table.
void TTAssumptionsForm::BlankLine(TReportCanvas& C)
{
    C.NewLine();
    AddLine(QString());
}

// --- the chapters -------------------------------------------------------------------------------

void TTAssumptionsForm::PrintEnergyUnitsAndStorages(TReportCanvas& C)
{
    TEnergyPlantCalc* units = GetEnergyPlantCalc();
    TStorageDataCalc* stores = GetStorageDataCalc();
    NewReportPageIfNeeded(C, 10);
    PrintNumberedHeading(C, QStringLiteral("Energy units"), 1, Pnum, Snum);
    BlankLine(C);
    // Without a plant calculation object both unit counts become 0, so the loops do nothing while
    // the two chapter headings still print.
    const int32_t prod = units ? units->ProductionUnitCount() : 0;
    for (int32_t i = 0; i < prod; ++i) PrintProductionUnit(C, i);
    BlankLine(C);
    BlankLine(C);
    const int32_t rejection = units ? units->BlowOffCount() : 0;
    // Asks for one line per rejection unit plus three, so 4 units need 7 free lines here.
    // PrintRejectionUnit makes its own check for each block as well.
    if (C.LinesLeft() < rejection + 3) NewReportPageIfNeeded(C, 0);
    for (int32_t i = 0; i < rejection; ++i) PrintRejectionUnit(C, i);
    NewReportPageIfNeeded(C, 10);
    PrintNumberedHeading(C, QStringLiteral("Storages"), 1, Pnum, Snum);
    BlankLine(C);
    // The -1 has to match the one PrintStorage passes to GetStore, because the index counted here
    // is looked up there under the same selection.
    const int32_t count = stores ? stores->GetNumberOfStores(-1) : 0;
    for (int32_t i = 0; i < count; ++i) PrintStorage(C, i);
}

// Index counts within the rejection units, not within all plants. The block is placed with
// PrintLeft at a fixed position, so it does not depend on the tab stops the production units left
// behind. If the unit cannot be found, the method returns before it prints anything.
void TTAssumptionsForm::PrintRejectionUnit(TReportCanvas& C, int32_t Index)
{
    TEnergyPlantCalc* units = GetEnergyPlantCalc();
    TEnergyPlantRes* res = units ? units->GetEnergyPlantRes(Index, eptRejection) : nullptr;
    TEnergyPlant* unit = res ? res->InData() : nullptr;
    if (!unit) return;
    const TRejectionData& r = unit->RejectionData();
    const double left = C.SectionLeft() + 5;
    NewReportPageIfNeeded(C, 8);
    const QString title = units->BlowOffName(Index);
    C.SetBold(true);
    C.PrintLeft(title, left);
    C.SetBold(false);
    C.NewLine();
    AddLine(title);
    const QString fuel = FuelNameOf(r.FuelID());
    const QString resource = QStringLiteral("Resource: ") + fuel;
    C.PrintLeft(resource, left);
    C.NewLine();
    AddLine(resource);
    // The fuel name becomes part of the label. A fuel id that is not found therefore reads "(not
    // found) rejection capacity".
    const QString label = QStringLiteral("%1 rejection capacity").arg(fuel);
    const double capacity = r.BlowOffCapacity();
    // On paper label, number and unit form one text, for example "... rejection capacity: 12.5
    // kW". The copied table gets them as three cells, so the number stands in a column of its own.
    C.PrintLeft(label + QStringLiteral(": ") + Format(QStringLiteral("%.1n %s"), {capacity, r.RejectionPowerUnitStr()}), left);
    C.NewLine();
    AddCell(label + QLatin1Char(':'));
    AddCell(Fmt("%.1n", capacity));
    AddCell(r.RejectionPowerUnitStr());
    CommitLine();
    // Both branches print their text and add three cells but leave the line open. The shared
    // NewLine and CommitLine after them finish the row, so a new branch must not close it itself.
    if (r.HasElConsumption()) {
        // The consumption is either a share of the rejection capacity, shown with a percent sign,
        // or a fixed power shown in its own unit. The label tells the reader which of the two the
        // number is.
        if (r.ElecStateType() == estPct) {
            const QString l = QStringLiteral("Electric consumption (In percentage of rejection capacity)");
            const QString v = Fmt("%.1n", r.ElecConsumptionPct());
            C.PrintLeft(l + QStringLiteral(": ") + v + QLatin1Char('%'), left);
            AddCell(l);
            AddCell(v);
            AddCell(QStringLiteral("%"));
        } else {
            const QString l = QStringLiteral("Electric consumption: (Fixed value)");
            C.PrintLeft(l + QLatin1Char(' ') + Format(QStringLiteral("%.1n %s"), {r.ElecConsumption(), r.ElecConsPowerUnitStr()}),
                        left);
            AddCell(l);
            AddCell(Fmt("%.1n", r.ElecConsumption()));
            AddCell(r.ElecConsPowerUnitStr());
        }
        C.NewLine();
        CommitLine();
    }
    C.NewLine();
}

// --- production units ---------------------------------------------------------------------------

void TTAssumptionsForm::PrintProductionUnit(TReportCanvas& C, int32_t Index)
{
    // Index counts within the production units. Name, kind-specific rows, non-availability and
    // dependencies follow in that order, and a unit that cannot be found leaves no trace, not even
    // its name.
    TEnergyPlantCalc* units = GetEnergyPlantCalc();
    TEnergyPlantRes* res = units ? units->GetEnergyPlantRes(Index, eptProdUnit) : nullptr;
    TEnergyPlant* unit = res ? res->InData() : nullptr;
    if (!unit) return;
    const double left = C.SectionLeft() + 5;
    NewReportPageIfNeeded(C, 8);
    const QString name = units->EnergyPlantName(Index);
    C.SetBold(true);
    C.PrintLeft(name, left);
    C.SetBold(false);
    C.NewLine();
    AddLine(name);
    // Each kind chooses its own rows. Of these methods, PrintOrdinaryRows and
    // PrintElectrolyzerRows go on to the general power-curve table, and a kind not listed here
    // falls to the ordinary rows. The wind farm also needs Index, because it asks the plant
    // calculation by index which energy types the unit can deliver.
    switch (unit->PUType()) {
    case puElectrolyzer: PrintElectrolyzerRows(C, *unit); break;
    case puSolarCollector:
    case puSolarPV:
    case puTubeSolarCollector: PrintSolarRows(C, *unit); break;
    case puElHeatPump: PrintHeatPumpRows(C, *unit); break;
    case puWindfarm: PrintWindFarmRows(C, *unit, Index); break;
    default: PrintOrdinaryRows(C, *unit); break;
    }
    PrintNonAvailability(C, *unit);
    // Shared by the two dependency lists below, which differ in their ids and the sentence in
    // front of each name.
    auto dependencies = [&](const TLongintAr& Ids, const QString& Text) {
        // A list that is empty or holds nothing but zeros means no dependency, so it prints
        // nothing, not even the separating blank line.
        bool any = false;
        for (int32_t i = 0; i < Ids.Count(); ++i) any = any || Ids[i] != 0;
        if (!any) return;
        C.NewLine();
        for (int32_t i = 0; i < Ids.Count(); ++i) {
            // The ids are stored signed but looked up as unsigned UIDs. A negative index means no
            // unit has that UID, and the line then says "(not found)" instead of using the index.
            const int32_t ndx = units->UIDToNdx(uint32_t(Ids[i]));
            const QString other = ndx >= 0 ? units->EnergyPlantName(ndx) : kNotFound;
            const QString line = Text + QLatin1Char(' ') + other;
            C.PrintLeft(line, left);
            C.NewLine();
            // In the copied table an empty line precedes each dependency, while on paper one blank
            // line stands before the whole list.
            AddLine(QString());
            AddLine(line);
        }
    };
    if (const TOperState* st = unit->State0()) {
        dependencies(st->OperOnlyNoProdIDs(), QStringLiteral("Operation only allowed when no Production on unit:"));
        dependencies(st->OperOnlyProdIDs(), QStringLiteral("Operation only allowed when Production on unit:"));
    }
    BlankLine(C);
    BlankLine(C);
}

void TTAssumptionsForm::PrintOrdinaryRows(TReportCanvas& C, TEnergyPlant& U)
{
    // The matrix counts as holding periods when it has both rows and columns. If it does, a blank
    // line separates the unit name from what follows.
    const TDoubleMat& periods = U.NonAvailableTimes().StartEndTimes();
    if (periods.Rows() > 0 && periods.Cols() > 0) BlankLine(C);
    TProjectIDCalc* pid = GetProjectIDCalc();
    // Start-up and shut-down periods belong to the process module, so they are left out when it is
    // not selected or no project data is loaded.
    if (pid && pid->GetData() && pid->ProcessModuleSelected()) {
        NewReportPageIfNeeded(C, 4);
        for (auto [label, minutes] : {std::pair{QStringLiteral("Start up period:"), U.StartUpPeriod()},
                                      std::pair{QStringLiteral("Shut down period:"), U.ShutDownPeriod()}}) {
            const QString value = Format(QStringLiteral("%d "), {minutes}) + QStringLiteral("Minutes");
            C.Println(kTab + label + kTab + value);
            // The empty first cell shifts label and value one column to the right in the copied
            // table. It has no counterpart on paper.
            AddCell(QString());
            AddCell(label);
            AddCell(value);
            CommitLine();
        }
    }
    // Zero means no minimum is set, and the row is left out along with its tab stops.
    if (U.MinimumOperatingTime() != 0) {
        C.ClearTabs();
        C.SetTab(C.SectionLeft() + 5, pjLeft, 20);
        C.SetTab(kTabAfterPrevious, pjRight, 20, 2);
        // The minimum time is held as a number of calculation periods and printed in minutes. With
        // 3 periods of 15 minutes the row says 45. Without project data a period counts as 60
        // minutes, and the same 3 would give 180.
        const int32_t period = pid && pid->GetData() ? pid->GetData()->CalcPeriodLengthMinutes() : 60;
        const QString value = Fmt("%2.0f ", double(U.MinimumOperatingTime()) * period) + QStringLiteral("Minutes");
        const QString label = QStringLiteral("Min. Operation time:");
        C.Println(kTab + label + kTab + value);
        AddCell(QString());
        AddCell(label);
        AddCell(value);
        CommitLine();
        AddLine(QString());
    }
    // Reserves one line per point and two more, so a curve of 4 points asks for 6 lines. This
    // keeps a short table together with its titles.
    NewReportPageIfNeeded(C, PointCount(U) + 2);
    PrintPowerCurveTable(C, U);
}

void TTAssumptionsForm::PrintElectrolyzerRows(TReportCanvas& C, TEnergyPlant& U)
{
    TElectrolyzerData& e = U.Electrolyzer();
    NewReportPageIfNeeded(C, 5);
    SetTabsForTabsType(C, 13);
    BlankLine(C);
    // Takes the printed columns and the table cells separately because the two layouts differ:
    // several rows below have more empty cells in the copied table than on paper. When a row
    // changes, both lists have to be changed.
    auto row = [&](const QStringList& Printed, const QStringList& Cells) {
        C.Println(kTab + Printed.join(kTab));
        for (const QString& c : Cells) AddCell(c);
        CommitLine();
    };
    // Two types are told apart here: whatever is not alkaline is reported as polymer electrolyte
    // membrane. A further type would need its own text.
    const QString type = e.ElectrolyzerType() == eltAlkaline ? QStringLiteral("Alkaline") : QStringLiteral("Polymer electrolyte membrane");
    row({QStringLiteral("Electrolyzer type"), type}, {QStringLiteral("Electrolyzer type"), type});
    const QString hydrogen = FuelNameOf(e.HydrogenOutputUID());
    row({QStringLiteral("Hydrogen output"), hydrogen}, {QStringLiteral("Hydrogen output"), hydrogen});
    if (e.WaterInputChecked()) {
        // The ratio comes from a static function that is given nothing from this unit, so it is
        // the same for every electrolyzer. Only the fuel name depends on the unit.
        const QString f = FuelNameOf(e.WaterInputID()), v = Fmt("%8.3f", TElectrolyzerData::CalcWaterIn());
        row({QStringLiteral("Water Input"), f, v, QStringLiteral("kg/kg")}, {QStringLiteral("Water Input"), f, v, QStringLiteral("kg/kg")});
    }
    if (e.OxygenOutputChecked()) {
        const QString f = FuelNameOf(e.OxygenOutputID()), v = Fmt("%8.3f", TElectrolyzerData::CalcO2Out());
        row({QStringLiteral("Oxygen output"), f, v, QStringLiteral("kg/kg")},
            {QStringLiteral("Oxygen output"), f, v, QStringLiteral("kg/kg")});
    }
    // The capacity and minimal load rows take their unit from the first curve point. With an empty
    // curve the numbers stand without a unit.
    const QString elUnit = FirstPointUnit(U, pvElCon);
    // The capacity is a text that may hold a formula, so it is cleaned of tabs and printed as
    // entered rather than formatted as a number. The heat output below is handled the same way.
    const QString capacity = NoTabs(e.ElectricCapacity());
    row({QStringLiteral("Electric capacity"), QString(), capacity, elUnit},
        {QStringLiteral("Electric capacity"), QString(), QString(), QString(), capacity});
    const QString eff = Fmt("%8.1f", e.ElecToHydrogenEff());
    row({QStringLiteral("Electricity to hydrogen efficiency"), QString(), eff, QStringLiteral("%")},
        {QStringLiteral("Electricity to hydrogen efficiency"), QString(), QString(), eff, QStringLiteral("%")});
    if (e.HeatOutputChecked()) {
        const QString heatUnit = FirstPointUnit(U, pvHeatProd);
        const QString heat = NoTabs(e.HeatOutPutStr());
        row({QStringLiteral("Heat output"), QString(), heat, heatUnit},
            {QStringLiteral("Heat output"), QString(), QString(), QString(), heat, heatUnit});
    }
    if (e.MinimalElecLoadChecked()) {
        const QString v = Fmt("%8.1f", e.MinimalElecLoad());
        row({QStringLiteral("Minimal load"), QString(), v, elUnit},
            {QStringLiteral("Minimal load"), QString(), QString(), v, elUnit});
    }
    NewReportPageIfNeeded(C, PointCount(U) + 2);
    PrintPowerCurveTable(C, U);
}

void TTAssumptionsForm::PrintSolarRows(TReportCanvas& C, TEnergyPlant& U)
{
    TSolarUnitData& s = U.SolarUnit();
    const TProductionUnitType kind = U.PUType();
    // Splits the method in two: flat and tube collectors get area, loss coefficients and
    // temperatures, while the remaining kind that reaches this method, PV, gets installed capacity
    // and panel data.
    const bool collector = kind == puSolarCollector || kind == puTubeSolarCollector;
    // Two tabs after the label put the series name in the third printed column. The copied table
    // has no empty cell for that gap and leaves out the colon.
    auto series = [&](const QString& Label, uint32_t Id) {
        const QString name = SeriesNameOf(Id);
        C.Println(kTab + Label + QStringLiteral(":\t\t") + name);
        AddCell(Label);
        AddCell(name);
        CommitLine();
    };
    const QString degrees = QStringLiteral("[°]");
    NewReportPageIfNeeded(C, 5);
    SetTabsForTabsType(C, 5);
    TitleLine(C, QStringLiteral("Area and orientation"), true);
    if (collector)
        ValueRow(C, QStringLiteral("Total collector area"), Fmt("%8.0f ", s.TotalArea()),
                 QLatin1Char('[') + UnitDisplayText(s.TotalAreaUnitStr(), QString()) + QLatin1Char(']'));
    else
        ValueRow(C, QStringLiteral("Installed capacity"), Fmt("%8.1f ", s.InstalledElecCapacity()), FirstPointUnit(U, pvElProd));
    ValueRow(C, QStringLiteral("Latitude: "), Fmt("%3.0f ", s.GetLatitude()), degrees);
    // Inclination and orientation are texts that may hold formulas, so they go through NoTabs. The
    // latitude is a plain number and is formatted.
    ValueRow(C, QStringLiteral("Inclination: "), NoTabs(s.InclinationEx()) + QLatin1Char(' '), degrees);
    ValueRow(C, QStringLiteral("Orientation: "), NoTabs(s.OrientationEx()) + QLatin1Char(' '), degrees);
    BlankLine(C);
    TitleLine(C, QStringLiteral("Time series"), true);
    // One id serves both cases: with the flag set it is the aggregated radiation, otherwise the
    // direct part. The diffuse series is listed in the second case alone, since the aggregate has
    // no separate diffuse part.
    if (s.AggregatedRadFlag()) {
        series(QStringLiteral("Aggregated radiation"), uint32_t(s.DirectOrAggregatedRadTSID()));
    } else {
        series(QStringLiteral("Direct radiation"), uint32_t(s.DirectOrAggregatedRadTSID()));
        series(QStringLiteral("Diffuse radiation"), uint32_t(s.DiffuseRadTSID()));
    }
    series(QStringLiteral("Ambient temperatures"), uint32_t(s.AmbientWeatherTSID()));
    BlankLine(C);
    if (collector) {
        TitleLine(C, QStringLiteral("Collector data"), true);
        BlankLine(C);
        ValueRowNoUnit(C, QStringLiteral("Conversion factor (N0)"), Fmt("%6.3f ", s.N0()));
        ValueRow(C, QStringLiteral("Loss coefficient (a0)"), Fmt("%6.3f ", s.K0()), QStringLiteral("[W/m²°C]"));
        ValueRow(C, QStringLiteral("Loss coefficient (a1)"), Fmt("%6.3f ", s.K1()), QStringLiteral("[W/(m²°C)²]"));
        NewReportPageIfNeeded(C, 20);
        // Rows under a subtitle: a dash marks them on paper, an empty leading cell indents them in
        // the copied table.
        auto subRow = [&](const QString& Label, const QString& Value) {
            C.Println(QStringLiteral("\t -") + Label + kTab + Value);
            AddCell(QString());
            AddCell(Label);
            AddCell(Value);
            CommitLine();
        };
        if (kind == puSolarCollector) {
            std::vector<double> curve;
            // Samples the correction factor at whole degrees from 1 to 90, so curve[0] belongs to
            // 1 degree and curve[49] to 50 degrees. The angle is converted to radians before the
            // call.
            for (int32_t i = 1; i <= 90; ++i) curve.push_back(s.IncidenceCorrectionFactor(TSolarUnitData::rad(i), 2147483647.0));
            DrawCollectorIAMChart(curve, C);
            C.NewLine();
            TitleLine(C, QStringLiteral("Incident angle modifier"), false);
            subRow(QStringLiteral("Coefficient ª"), Fmt("%6.0f ", s.IncidenceAngleModCoef()));
            subRow(QStringLiteral("K-Theta at 50 degree"), Fmt("%6.3f ", s.IncidenceAngleMod50()));
            C.NewLine();
            AddLine(QString());
        } else {
            // The tube chart is drawn from the unit's own data, not from a sampled curve as for
            // the flat collector.
            DrawTubeIAMChart(s, C);
            C.NewLine();
            TitleLine(C, QStringLiteral("Incident angle modifier"), false);
            C.ClearTabs();
            C.SetTab(C.SectionLeft() + 5, pjLeft, 45);
            // One stop per degree value, after the wide one for the row title. All three rows
            // below use these stops, so a factor stands under the degree it belongs to as long as
            // the lists run in parallel.
            for (int32_t i = 0; i < s.IncModDegrees().Count(); ++i) C.SetTab(kTabAfterPrevious, pjLeft, 10, 2);
            auto table = [&](const QString& Title, const TDoubleAr& Values) {
                QString line = kTab + Title;
                AddCell(QString());
                AddCell(Title);
                for (int32_t i = 0; i < Values.Count(); ++i) {
                    const QString v = Fmt("%4.2f ", Values[i]);
                    line += kTab + v;
                    AddCell(v);
                }
                C.Println(line);
                CommitLine();
            };
            table(QStringLiteral("Degree"), s.IncModDegrees());
            table(QStringLiteral("Kθ(θT)"), s.IncModKThetaT());
            table(QStringLiteral("Kθ(θL)"), s.IncModKThetaL());
            // The temperature rows that follow print through ValueRow and series, which need the
            // general layout back in place of the table's narrow stops.
            SetTabsForTabsType(C, 5);
        }
        // A nonzero series id takes precedence over the fixed temperature. With id 0 and a
        // temperature of 60 the row shows 60. With an id that has no series it shows "(not found)"
        // and does not fall back to the 60. The return temperature follows the same rule.
        if (s.ForwardTemperatureWeather() != 0)
            series(QStringLiteral("Collector forward temperature"), s.ForwardTemperatureWeather());
        else
            ValueRow(C, QStringLiteral("Collector forward temperature"), Fmt("%6.0f ", double(s.ForwardTemperature())), degrees);
        if (s.ReturnTemperatureWeather() != 0)
            series(QStringLiteral("Collector return temperature"), s.ReturnTemperatureWeather());
        else
            ValueRow(C, QStringLiteral("Collector return temperature"), Fmt("%6.0f ", double(s.ReturnTemperature())), degrees);
    } else {
        NewReportPageIfNeeded(C, 8);
        TitleLine(C, QStringLiteral("PV panel data"), true);
        BlankLine(C);
        // The panel values are expression texts, so they are shown as entered and not rounded to a
        // number of decimals.
        ValueRow(C, QStringLiteral("Maximum power"), NoTabs(s.PMaxEx()) + QLatin1Char(' '), QStringLiteral("[W]"));
        ValueRow(C, QStringLiteral("Temperature coefficient of power"), NoTabs(s.TempCoeffPowerEx()) + QLatin1Char(' '), QStringLiteral("[%]"));
        ValueRow(C, QStringLiteral("NOCT"), NoTabs(s.NOCTEx()) + QLatin1Char(' '), degrees);
        ValueRow(C, QStringLiteral("Aggregated losses"), NoTabs(s.PowerLossesEx()) + QLatin1Char(' '), QStringLiteral("[%]"));
    }
}

void TTAssumptionsForm::PrintHeatPumpRows(TReportCanvas& C, TEnergyPlant& U)
{
    THeatPumpData& h = U.HeatPump();
    // The temperature unit is resolved once and used for all temperature rows, so the design and
    // the actual temperatures carry the same one.
    const QString t = UnitDisplayText(h.TemperatureUnitStr(), QString());
    const QString el = FirstPointUnit(U, pvElCon);
    NewReportPageIfNeeded(C, 8);
    SetTabsForTabsType(C, 5);
    TitleLine(C, QStringLiteral("Heat pump data"), true);
    ValueRow(C, QStringLiteral("Electrical capacity"), Fmt("%8.2f ", h.ElectricalCapacity()), el);
    ValueRow(C, QStringLiteral("Min electrical load"), Fmt("%8.2f ", h.MinElecCapacity()), el);
    ValueRowNoUnit(C, QStringLiteral("Heat Pump COP"), Fmt("%4.2f ", h.COP()));
    BlankLine(C);
    NewReportPageIfNeeded(C, 10);
    TitleLine(C, QStringLiteral("COP based on the following temperature conditions"), true);
    TitleLine(C, QStringLiteral("Delivered Hot water from heat pump"), false);
    // These are the design temperatures the COP refers to, held as numbers. The rows under "Actual
    // temperatures" further down repeat the labels but show the expressions used in operation.
    ValueRow(C, QStringLiteral("Heated from"), Fmt("%4.2f ", h.HeatedFrom()), t);
    ValueRow(C, QStringLiteral("Heated to"), Fmt("%4.2f ", h.HeatedTo()), t);
    TitleLine(C, QStringLiteral("Heat source"), false);
    ValueRow(C, QStringLiteral("Cooled from"), Fmt("%4.2f ", h.CooledFrom()), t);
    ValueRow(C, QStringLiteral("Cooled downto"), Fmt("%4.2f ", h.CooledTo()), t);
    BlankLine(C);
    ValueRow(C, QStringLiteral("Heat output restricted to"), Fmt("%8.2f ", h.MaxHeatCapacity()), FirstPointUnit(U, pvHeatProd));
    // The design efficiency comes from the compiled temperature formulas; a formula that
    // does not compile leaves it 0 rather than stopping the report.
    try {
        // Must run before the efficiency row reads HPEffDesign. CalcValues is skipped if compiling
        // reports failure. Since h refers to the unit's own data and not to a copy, whatever the
        // call stores there remains after the report.
        if (CompileHeatPumpFormulas(U)) h.CalcValues(0, 0, false);
    } catch (const std::exception&) {
    }
    // The efficiency is held as a fraction and shown in percent: 0.45 prints as 45.00.
    ValueRow(C, QStringLiteral("Heat pump efficiency"), Fmt("%8.2f ", h.HPEffDesign() * 100), QStringLiteral("%"));
    C.NewLine();
    NewReportPageIfNeeded(C, 8);
    AddLine(QString());
    TitleLine(C, QStringLiteral("Actual temperatures"), true);
    TitleLine(C, QStringLiteral("Delivered Hot water from heat pump"), false);
    // Prints the expression itself, not its value at some moment, because the temperature may
    // change over the calculation.
    ValueRow(C, QStringLiteral("Heated from"), NoTabs(h.HeatedFromExprStr()), t);
    ValueRow(C, QStringLiteral("Heated to"), NoTabs(h.HeatedToExprStr()), t);
    TitleLine(C, QStringLiteral("Heat source"), false);
    ValueRow(C, QStringLiteral("Cooled from"), NoTabs(h.CooledFromExprStr()), t);
    ValueRow(C, QStringLiteral("Cooled downto"), NoTabs(h.CooledToExprStr()), t);
    BlankLine(C);
    ValueRow(C, QStringLiteral("Cut off when cooled from is below"), Fmt("%8.2f ", h.CutOffWhenCooled()), t);
}

void TTAssumptionsForm::PrintWindFarmRows(TReportCanvas& C, TEnergyPlant& U, int32_t Index)
{
    TWindFarmData& w = U.WindFarm();
    NewReportPageIfNeeded(C, 5);
    SetTabsForTabsType(C, 5);
    TitleLine(C, QStringLiteral("Wind speed data"), true);
    ValueRow(C, QStringLiteral("Measure height"), Format(QStringLiteral("%d"), {w.MeasureHeight()}), QStringLiteral("m"));
    ValueRow(C, QStringLiteral("Hub height"), Format(QStringLiteral("%d"), {w.HubHeight()}), QStringLiteral("m"));
    ValueRowNoUnit(C, QStringLiteral("Hellmann exponent"), Fmt("%3.2f ", w.HellmannExp()));
    BlankLine(C);
    // With a fixed annual production the reader sees the target and the factor derived from it.
    // Otherwise a scaling row appears if the advanced settings are on, and with neither the method
    // goes straight to the curve.
    if (w.WindFarmCalcType() == wProdFixed) {
        TitleLine(C, QStringLiteral("Wind speed modification"), true);
        QString unit;
        const TEnergyPlantCalc* units = GetEnergyPlantCalc();
        // Looks for a fuel whose name the unit accepts as an output energy type and takes its
        // energy unit in brackets. The loop does not stop at a match, so the last one in fuel
        // order decides. Without a match, or without either calculation object, the unit stays
        // empty.
        if (TFuelDataCalc* fuels = GetFuelDataCalc())
            for (int32_t i = 0; units && i < fuels->FuelCount(); ++i)
                if (TFuels* f = fuels->GetData(i); f && units->CanUseThisOutputEnergyType(Index, f->GetDataName()))
                    unit = TKVBaseReportForm::AddSquareBracket(f->puFuelEnergyStr());
        ValueRow(C, QStringLiteral("Annual production"), Fmt("%8.0f ", w.AnnualProduction()), unit);
        // The factor is calculated on the spot from the annual production printed above it, so the
        // two rows belong together.
        ValueRowNoUnit(C, QStringLiteral("Calculated wind speed modification factor"),
                       Fmt("%3.2f ", U.CalcWindFarmModifier(w.AnnualProduction())));
        ValueRow(C, QStringLiteral("Max. power in power curve"), Fmt("%8.0f ", w.Conversiontable().MaxValue()), QStringLiteral("[kW]"));
    } else if (w.Advanced()) {
        TitleLine(C, QStringLiteral("Wind speed modification"), true);
        // The same field has two meanings: for scMW it is divided by 1000, so 3000 prints as 3.
        // For the other scale type it is a percentage and 110 prints as 110.
        if (w.ScaleType() == scMW) {
            const TSettings* s = Settings();
            ValueRow(C, QStringLiteral("Power curve scaled to"), Fmt("%8.0f ", w.ScaleValue() / 1000),
                     s ? s->puElectricityStr : QString());
        } else {
            ValueRow(C, QStringLiteral("Power curve scaled with"), Fmt("%8.0f ", w.ScaleValue()), QStringLiteral("%"));
        }
    }
    TitleLine(C, QStringLiteral("Power curve"), true);
    SetTabsForTabsType(C, 11);
    const TConversionColl& points = w.Conversiontable().TableElements();
    // One line per curve point plus one for the column titles. An empty curve prints no titles
    // either.
    NewReportPageIfNeeded(C, points.Count() + 1);
    if (points.Count() > 0) {
        C.Println(QStringLiteral("\t\tWind speed [m/s]\tPower [kW]"));
        AddCell(QString());
        AddCell(QStringLiteral("Wind speed [m/s]"));
        AddCell(QStringLiteral("Power [kW]"));
        CommitLine();
        for (int32_t i = 0; i < points.Count(); ++i) {
            const QString in = FloatToStrF(points.Items(i).ConvInput(), ffNumber, 8, 2);
            const QString out = FloatToStrF(points.Items(i).ConvOutput(), ffNumber, 8, 2);
            C.Println(QStringLiteral("\t\t") + in + kTab + out);
            AddCell(QString());
            AddCell(in);
            AddCell(out);
            CommitLine();
        }
    }
    BlankLine(C);
    // Puts the general layout back, so that the non-availability rows the caller prints next do
    // not start from the stops of the curve table.
    SetTabsForTabsType(C, 5);
}

// --- the power-curve table ----------------------------------------------------------------------

QString TTAssumptionsForm::PowerCurveRowLabel(int32_t Point, int32_t PointCount)
{
    // Four points give Max., 2, 3, Min., and a single point gives Linear. The test for one point
    // has to come first, otherwise that point would be labelled Max. The leading tab is part of
    // the label for the printed line, and the table copy strips it.
    if (PointCount <= 1) return QStringLiteral("\tLinear");
    if (Point == 0) return QStringLiteral("\tMax.");
    if (Point < PointCount - 1) return QStringLiteral("\t%1").arg(Point + 1);
    return QStringLiteral("\tMin.");
}

QString TTAssumptionsForm::EfficiencyText(double OutputKW, double InputSumKW)
{
    // Without input there is no efficiency to show.
    if (InputSumKW == 0 || !std::isfinite(InputSumKW)) return QStringLiteral("-");
    return Format(QStringLiteral("%.1n %%"), {OutputKW / InputSumKW * 100});
}

// Splits the columns into blocks printed below each other, as inclusive pairs of first and last
// column. Widths are counted in characters. The columns that fit into 150 from the left set the
// block size: widths 60, 60, 60, 10 stop at two columns, since a third would make 180, and give
// the blocks 0-1 and 2-3.
std::vector<std::pair<int32_t, int32_t>> TTAssumptionsForm::PowerCurveBlocks(const std::vector<int32_t>& Widths)
{
    const int32_t columns = int32_t(Widths.size());
    int32_t w = 0, sum = 0;
    while (w < columns && sum + Widths[size_t(w)] <= 150) sum += Widths[size_t(w++)];
    // A first column wider than the line gets a block of its own instead of a block
    // without any value.
    if (w == 0) w = 1;
    std::vector<std::pair<int32_t, int32_t>> blocks;
    for (int32_t first = 0; first < columns; first += w) blocks.emplace_back(first, std::min(first + w - 1, columns - 1));
    // With no columns the caller still gets one block. Its range is empty, so loops from first to
    // last do nothing, but point labels can still be printed.
    if (blocks.empty()) blocks.emplace_back(0, -1);
    return blocks;
}

// Works in two passes: first the texts of all points are collected, then they are printed. The
// widest text of a column must be known before its tab stop can be set, and the blocks depend on
// all widths.
void TTAssumptionsForm::PrintPowerCurveTable(TReportCanvas& C, TEnergyPlant& U)
{
    TOperState* st = U.State0();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    const int32_t n = st ? st->PowerCurve().Count() : 0;
    const int32_t fuelCount = fuels ? fuels->FuelCount() : 0;
    const TConvType kW = KXConvType(QStringLiteral("kW"));
    // Three lists that run in parallel, one entry per column. Every column adds an entry to each
    // of them, an empty one where there is no efficiency, so one column index fits all three. New
    // code has to keep this.
    struct TPointCells {
        QStringList Titles, Cells, Efficiencies;
    };
    std::vector<TPointCells> points(size_t(std::max(n, 0)));
    std::vector<QString> inputs, outputs;
    bool single = false;
    if (n > 0) {
        // The first point decides which fuels become columns, and the later points are read with
        // the same lists. A fuel may be in both lists and then gets an input and an output column.
        TPowerCurve& p0 = st->PowerCurve().Items(0);
        int32_t convertible = 0;
        for (int32_t f = 0; f < fuelCount; ++f) {
            const QString name = fuels->IndexToDataName(f);
            if (p0.CanUseThisInputType(name)) {
                inputs.push_back(name);
                if (const TenergyType* e = p0.energyTypes().getItemByTypeName(name); e && e->Input().UsepuAsString()) ++convertible;
            }
            if (p0.CanUseThisOutputType(name)) outputs.push_back(name);
        }
        // Efficiencies make sense when exactly one input can be expressed as power. Gas in with
        // heat and electricity out qualifies. Two such inputs, or none, switch the efficiency rows
        // off for the whole table.
        single = convertible == 1;
    }
    for (int32_t j = 0; j < n; ++j) {
        TPowerCurve& p = st->PowerCurve().Items(j);
        // Called before the point's elements are read, since their unit texts and power units are
        // used below.
        p.UpDateGetpuUnits();
        TPointCells& cells = points[size_t(j)];
        // All inputs are summed before the outputs are visited, because each output's efficiency
        // divides by the finished sum.
        double inputSum = 0;
        for (const QString& name : inputs) {
            const TenergyType* e = p.energyTypes().getItemByTypeName(name);
            if (!e) continue;
            const TPowerCurveElement& in = e->Input();
            cells.Titles << name + QStringLiteral(" Input");
            // A formula has no fixed value, so it is shown as text and adds nothing to the sum. If
            // the single power input is a formula, the sum stays 0 and the efficiencies show a
            // dash.
            if (in.UseEX()) {
                cells.Cells << NoTabs(in.GetValueEx());
            } else {
                cells.Cells << Format(QStringLiteral("%.1n %s"), {in.Value(), in.puAsString()});
                // Inputs in a unit that is not a power are shown but left out of the sum. The
                // others are converted to kW first, so an output in MW can be compared with an
                // input in kW.
                if (in.UsepuAsString()) inputSum += ConvertOrDefault(in.Value(), in.puPowerUnit, kW, 0);
            }
            // Inputs have no efficiency of their own. The empty entry holds the place so the
            // outputs stay in their columns.
            cells.Efficiencies << QString();
        }
        for (const QString& name : outputs) {
            const TenergyType* e = p.energyTypes().getItemByTypeName(name);
            if (!e) continue;
            const TPowerCurveElement& out = e->Output();
            cells.Titles << name + QStringLiteral(" Output");
            if (out.UseEX()) {
                cells.Cells << NoTabs(out.GetValueEx());
                cells.Efficiencies << QString();
                continue;
            }
            cells.Cells << Format(QStringLiteral("%.1n %s"), {out.Value(), out.puAsString()});
            // An output in a unit that is no power (kg/h, ...) has no efficiency.
            cells.Efficiencies << (single && out.UsepuAsString()
                                       ? EfficiencyText(ConvertOrDefault(out.Value(), out.puPowerUnit, kW, 0), inputSum)
                                       : QString());
        }
    }
    // Column count and titles come from the first point. The loops over cells also check each
    // point's own size, so a point with fewer entries ends its row early instead of reading past
    // the end.
    const int32_t columns = n > 0 ? int32_t(points[0].Titles.size()) : 0;
    std::vector<int32_t> widths(size_t(columns), 0);
    for (const TPointCells& p : points)
        for (int32_t c = 0; c < columns && c < p.Cells.size(); ++c)
            widths[size_t(c)] = std::max(widths[size_t(c)], int32_t(p.Cells[c].size()));

    // The title row starts with an empty column above the point labels, made by the extra tab on
    // paper and the empty cell in the copied table.
    auto titleLine = [&](int32_t First, int32_t Last) {
        QString line = kTab;
        AddCell(QString());
        for (int32_t c = First; c <= Last; ++c) {
            line += kTab + points[0].Titles[c];
            AddCell(points[0].Titles[c]);
        }
        C.Print(line);
        C.NewLine();
        CommitLine();
    };
    // The label as a cell of its own (no leading tab), so the values stand under their
    // titles in the copied table too.
    auto pointLine = [&](const QString& Label, const QStringList& Cells, int32_t First, int32_t Last) {
        QString line = Label;
        // Drops the tab that starts every label: "\tMax." becomes "Max.".
        AddCell(Label.mid(1));
        for (int32_t c = First; c <= Last && c < Cells.size(); ++c) {
            line += kTab + Cells[c];
            AddCell(Cells[c]);
        }
        C.Print(line);
        C.NewLine();
        CommitLine();
    };
    for (const auto& [first, last] : PowerCurveBlocks(widths)) {
        // Column widths differ from block to block, so the stops are rebuilt each time: one for
        // the label and one for each column of this block.
        C.ClearTabs();
        C.SetTab(C.SectionLeft() + 5, pjRight, 15, 2, BOXLINEALL);
        // A column gets 1.4 units per character but at least 25. A widest text of 10 characters
        // comes to 14 and is raised to 25, while 30 characters give 42.
        for (int32_t c = first; c <= last; ++c)
            C.SetTab(kTabAfterPrevious, pjRight, std::max(25.0, RoundHalfEven(widths[size_t(c)] * 1.4)), 2, BOXLINEALL);
        C.NewLine();
        CommitLine();
        // Without points there is nothing to title or label, and the block ends as an empty row.
        if (columns == 0 && n == 0) continue;
        titleLine(first, last);
        for (int32_t j = 0; j < n; ++j) pointLine(PowerCurveRowLabel(j, n), points[size_t(j)].Cells, first, last);
        // A curve with one point shows its efficiencies directly below its values, in the same
        // columns, as a second Linear row. Curves with more points get separate tables after the
        // last block.
        if (n == 1 && single) pointLine(QStringLiteral("\tLinear"), points[0].Efficiencies, first, last);
    }
    if (n > 1 && single) {
        // The efficiency tables hold five columns each, independent of the blocks above. Twelve
        // columns give 0-4, 5-9 and 10-11.
        for (int32_t first = 0; first < columns; first += 5) {
            const int32_t last = std::min(first + 4, columns - 1);
            C.NewLine();
            CommitLine();
            titleLine(first, last);
            for (int32_t j = 0; j < n; ++j) pointLine(PowerCurveRowLabel(j, n), points[size_t(j)].Efficiencies, first, last);
        }
        C.NewLine();
        CommitLine();
    }
    BlankLine(C);
    if (single) NewReportPageIfNeeded(C, 8);
}

// --- storages -----------------------------------------------------------------------------------

void TTAssumptionsForm::PrintStorage(TReportCanvas& C, int32_t Index)
{
    // Index is a position in the selection PrintEnergyUnitsAndStorages counted. A store that
    // cannot be found is skipped without a heading.
    TStorageDataCalc* stores = GetStorageDataCalc();
    TStStorageFuelData* s = stores ? stores->GetStore(-1, Index) : nullptr;
    if (!s) return;
    NewReportPageIfNeeded(C, 8);
    SetTabsForTabsType(C, 12);
    C.SetBold(true);
    C.Print(kTab + s->GetDataName());
    C.SetBold(false);
    C.NewLine();
    AddLine(s->GetDataName());
    // Takes finished texts, so a caller can pass either a formatted number or an expression. The
    // colon belongs to the label in both outputs.
    auto value = [&](const QString& Label, const QString& V, const QString& Unit) {
        C.Println(kTab + Label + QStringLiteral(": \t") + V + QStringLiteral("\t ") + Unit);
        AddCell(Label + QLatin1Char(':'));
        AddCell(V);
        AddCell(Unit);
        CommitLine();
    };
    // Formats the number itself, and writes the unit as [%] on paper but as a bare % in the copied
    // table.
    auto percent = [&](const QString& Label, double V) {
        const QString v = Fmt("%.1n", V);
        C.Println(kTab + Label + QStringLiteral(": \t") + v + QStringLiteral("\t [%]"));
        AddCell(Label + QLatin1Char(':'));
        AddCell(v);
        AddCell(QStringLiteral("%"));
        CommitLine();
    };
    const TCapacityType type = s->CapacityType();
    const QString typeText = CapacityTypeToText(int32_t(type));
    C.Println(QStringLiteral("\tCapacity  type: \t") + typeText + kTab);
    AddCell(QStringLiteral("Capacity  type: "));
    AddCell(typeText);
    CommitLine();
    // Turns a unit key into the text shown to the reader. The capacity unit is not passed through
    // here but bracketed as it stands.
    auto bracketed = [](const QString& Key) { return QLatin1Char('[') + UnitDisplayText(Key, QString()) + QLatin1Char(']'); };
    // The type decides which quantity describes the size: a volume, a height with a water volume,
    // or for all remaining types, demand storages included, the maximum capacity as an expression
    // text.
    switch (type) {
    case ctVolume: value(QStringLiteral("Net volume"), Fmt("%.1n", s->StorageVolume()), bracketed(s->VolumeUnitStr())); break;
    case ctHydro:
        value(QStringLiteral("Height difference"), Fmt("%.1n", s->HeightDiff()), QStringLiteral("[m]"));
        value(QStringLiteral("Water reservior(Max)"), Fmt("%.1n", s->StorageVolume()), QStringLiteral("[m3]"));
        break;
    default: value(QStringLiteral("Max capacity"), NoTabs(s->MaxCapacityEx()), s->CapacityUnitStr()); break;
    }
    if (type != ctDemand) percent(QStringLiteral("Utilization"), s->StorageUtilization());
    if (type == ctVolume) {
        // Top minus bottom temperature, so 90 and 50 print as 40.0.
        value(QStringLiteral("Temperature difference"), Fmt("%.1n", s->GetTempTop() - s->GetTempBottom()), bracketed(s->TempUnitStr()));
        percent(QStringLiteral("Min Operation storage content"), s->MinStorageCapPct());
    }
    const QString capUnit = QLatin1Char('[') + s->CapacityUnitStr() + QLatin1Char(']');
    value(QStringLiteral("Capacity"), Fmt("%.1n", s->StorageCapacity(0, true)), capUnit);
    value(QStringLiteral("Storage content at start of calculation"), Fmt("%.1n", s->GetPrimoStorage(0, false)), capUnit);
    value(QStringLiteral("Desired storage content at end of calculation"), Fmt("%.1n", s->GetUltimoStorage(0)), capUnit);
    if (s->UsesInletOutlet()) {
        // Puts a power and its efficiency on one line. The power is an expression text and the
        // efficiency a number with two decimals. The copied row has six cells, with the word
        // between the two values in a cell of its own.
        auto power = [&](const QString& Label, const QString& Power, double Efficiency) {
            const QString eff = Fmt("%.2n", Efficiency);
            C.Println(kTab + Label + QStringLiteral(": \t") + Power + QStringLiteral("\t ") + s->CapacityUnitStr() +
                      QStringLiteral("\t,efficiency\t") + eff + QStringLiteral("\t [%]"));
            AddCell(Label + QLatin1Char(':'));
            AddCell(Power);
            AddCell(capUnit);
            AddCell(QStringLiteral(",efficiency"));
            AddCell(eff);
            AddCell(QStringLiteral("%"));
            CommitLine();
        };
        power(QStringLiteral("Pumping power"), NoTabs(s->GetInletCapacityEx()), s->GetInletEfficiency());
        power(QStringLiteral("Producing power"), NoTabs(s->GetOutletCapacityEx()), s->GetOutletEfficiency());
    }
    if (type == ctDemand) {
        const QString restrictions = QStringLiteral("Charging restrictions");
        // Id 0 means no driving series and leaves the row out. A nonzero id without a series still
        // prints, as "(not found)".
        if (const uint32_t id = s->GetOutflowTimeSeries(); id != 0) {
            const QString name = SeriesNameOf(id);
            C.Println(QStringLiteral("\tDriving demand time series: ") + name);
            AddCell(QStringLiteral("Driving demand time series:"));
            AddCell(name);
            CommitLine();
        }
        auto restriction = [&](const QString& Text) {
            C.Println(kTab + restrictions + QStringLiteral(": ") + Text);
            AddCell(restrictions + QLatin1Char(':'));
            AddCell(Text);
            CommitLine();
        };
        // crNone prints no row, so a storage without restrictions shows nothing about them rather
        // than a statement that there are none.
        switch (s->GetChargingRestrictions()) {
        case crOutflowOnOff:
            restriction(QStringLiteral("On/Off, when the driving demand is zero, the EVs are available for charging/discharging"));
            break;
        case crOutflowLinear:
            restriction(QStringLiteral("Charging depends linearly on driving demand (higher demand means lower charging)"));
            break;
        // Does not use the restriction helper, because the series name goes into a third cell of
        // its own in the copied table.
        case crTimeSeries: {
            const QString name = SeriesNameOf(s->GetRestrictionTimeSeries());
            C.Println(kTab + restrictions + QStringLiteral(": Charging depends on a time series: ") + name);
            AddCell(restrictions + QLatin1Char(':'));
            AddCell(QStringLiteral("Charging depends on a time series: "));
            AddCell(name);
            CommitLine();
            break;
        }
        case crNone: break;
        }
    }
    BlankLine(C);
    PrintNonAvailability(C, *s);
}

}  // namespace kx
