// The demands, markets, emissions chapters and the formula appendix: each carrier's
// demands with their amounts, peaks and details, every wholesale market with its
// tariff periods and CO2 factors and the connections of units and demands to it, the
// emissions' assumptions, and the emission formulas and time-series functions.
#include "reports/assumptions/AssumptionsForm.h"

#include "document/ConversionUnits.h"
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "economy/EcoAssumptionsText.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoReportPrint.h"
#include "economy/EnvironmentMethods.h"
#include "foundation/DynamicArrays.h"
#include "formula/KVCTimeValue.h"
#include "platform/report/ReportCanvas.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "timeseries/CycleGeneratorData.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/PriorityPeriodsCalc.h"

#include <typeinfo>

namespace kx {

namespace {
const QString kMTab = QStringLiteral("\t");

// Patterns follow the Delphi Format rules: "%.0n" rounds to whole numbers and groups the
// thousands, and "%n" without a precision gives two decimals, both with the locale's separators.
QString MFmt(const char* Pattern, double Value) { return Format(QString::fromLatin1(Pattern), {Value}); }

// Formula texts carry a tab where the decimal separator belongs, so "0", tab, "5" prints as "0,5"
// in a locale with a decimal comma. Printed unchanged, the tab would jump to the next tab stop and
// tear the number apart. One character replaces one character, so length tests on the result also
// hold for the stored text.
QString MNoTabs(const QString& Formula)
{
    QString s = Formula;
    return s.replace(QLatin1Char('\t'), FormatSettings().DecimalSeparator);
}

// The unit in which a carrier's amounts are given. It is empty when the carrier or its calculator
// is not found, and the rows are then printed without a unit.
QString FuelEnergyUnit(uint32_t FuelId)
{
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    const TFuels* f = fuels ? fuels->GetDataUID(FuelId) : nullptr;
    return f ? f->GeteuFuelEnergyStr() : QString();
}

// The counterpart for powers, used for the peaks and for the dependent and independent parts of
// weather-dependent demands.
QString FuelPowerUnit(uint32_t FuelId)
{
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    const TFuels* f = fuels ? fuels->GetDataUID(FuelId) : nullptr;
    return f ? f->puFuelEnergyStr() : QString();
}

// A weekday 0 (Monday) to 6 (Sunday) by the locale's long name; "?" for another number.
QString DayName(int32_t Day)
{
    if (Day < 0 || Day > 6) return QStringLiteral("?");
    // The name list starts with Sunday while Day starts with Monday, hence the shift: Monday 0
    // reads entry 1, and Sunday 6 wraps round to entry 0.
    return FormatSettings().LongDayNames[size_t((Day + 1) % 7)];
}

// Decides the layout of a market in PrintMarkets: a spot market names its external time series,
// while another market can show a table of tariff periods.
bool IsSpotMarket(const TPriorityPeriods& M)
{
    return M.MarketType() == mtSpotMarketUserDef || M.MarketType() == mtSpotMarketAuto;
}
}  // namespace

// --- demands --------------------------------------------------------------------------------------

void TTAssumptionsForm::PrintDemands(TReportCanvas& C, uint32_t FuelId)
{
    // Prints one carrier's demands as a series of lists over the same collected demands: symbols,
    // markets if there are any, amounts with a total, peaks, and then the details. The caller has
    // already set Pnum and Snum for this carrier.
    TDemandCalc* demands = GetDemandCalc();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    TExtCondCalc* ext = GetExtCondCalc();
    const QString fuelName = fuels ? fuels->UidToDataName(FuelId) : QString();
    const QString unit = FuelEnergyUnit(FuelId);
    NewReportPageIfNeeded(C, 10);
    PrintNumberedHeading(C, fuelName + QStringLiteral(" Demands"), 2, Pnum, Snum);
    C.SetTab(C.SectionLeft() + 5, pjLeft, 50);
    C.SetTab(kTabAfterPrevious, pjRight, 30);
    C.SetTab(kTabAfterPrevious, pjRight, 8);
    const int32_t count = demands ? demands->GetDemandCount(FuelId) : 0;
    // The heading is already printed at this point, so a carrier without demands would leave a
    // heading alone. ReportRowPrint avoids that by calling this method for carriers with a demand
    // count above zero.
    if (count <= 0) return;
    std::vector<TDemandData*> list;
    for (int32_t i = 0; i < count; ++i)
        if (TDemandData* d = demands->GetData(FuelId, i)) list.push_back(d);
    // Both dates become 0 without external conditions. Start is the beginning of the twelve months
    // used for amounts and peaks; end matters for developing demands.
    const TDateTime start = ext ? ext->CalcStartTime() : 0, end = ext ? ext->CalcEndTime() : 0;

    C.NewLine();
    C.SetBold(true);
    C.Println(QStringLiteral("\tDemands"));
    AddLine(QStringLiteral("Demands"));
    C.SetBold(false);
    for (TDemandData* d : list) {
        NewReportPageIfNeeded(C, 5);
        SetTabsForTabsType(C, 7);
        const QString symbol = QStringLiteral("Symbol: ") + d->Symbol();
        C.Println(kMTab + d->GetDataName() + QStringLiteral(":   \t") + symbol);
        // The table receives the bare texts as separate cells, while the printed line carries tabs
        // and padding for the canvas.
        AddCell(d->GetDataName() + QLatin1Char(':'));
        AddCell(symbol);
        CommitLine();
    }
    C.NewLine();
    AddLine(QString());

    // Listed when any demand has a market; the others say they have none.
    auto marketOf = [&](const TDemandData& D) { return markets ? markets->UidToData(D.MarketID()) : nullptr; };
    // A first pass over all demands is needed because the title is printed before the rows, and
    // one demand with a market is enough for the whole list to appear.
    bool anyMarket = false;
    for (TDemandData* d : list) anyMarket = anyMarket || marketOf(*d);
    if (anyMarket) {
        C.NewLine();
        C.SetBold(true);
        C.Println(QStringLiteral("\tDemands\tMarket"));
        AddLine(QStringLiteral("Demands"));
        C.SetBold(false);
        for (TDemandData* d : list) {
            NewReportPageIfNeeded(C, 5);
            SetTabsForTabsType(C, 7);
            const QString market = marketOf(*d) ? markets->UidToDataName(d->MarketID()) : QStringLiteral("-");
            C.Println(kMTab + d->GetDataName() + QStringLiteral(":   \t") + market);
            AddCell(d->GetDataName() + QLatin1Char(':'));
            AddCell(market);
            CommitLine();
        }
        C.NewLine();
        AddLine(QString());
    }

    // The extra column is decided for the whole table in advance. A date of 0 counts as not set,
    // so a single demand with either date set adds the "Connected" title, and the demands without
    // dates leave that column blank.
    bool connected = false;
    for (TDemandData* d : list) connected = connected || d->GetOperationalFrom() != 0 || d->GetOperationalTo() != 0;
    SetTabsForTabsType(C, 6);
    const QString title = connected ? QStringLiteral("\tDemand\tamount\t\tDevelopment\tConnected")
                                    : QStringLiteral("\tDemand\tamount\t\tDevelopment");
    C.SetBold(true);
    C.Print(title);
    // The title goes into the table as one cell that contains its own tabs, the leading one
    // included. The rows below begin with an empty cell to match that leading tab.
    AddCell(title);
    C.SetBold(false);
    C.NewLine();
    CommitLine();
    double total = 0;
    for (TDemandData* d : list) {
        NewReportPageIfNeeded(C, 5);
        SetTabsForTabsType(C, 7);
        // A demand entered as a series or a function has no single yearly figure, so its amount is
        // summed over the first twelve months of the planning period: a start of 1 January 2025
        // gives the span to 1 January 2026. A note takes the place of the development text.
        if (d->DemandInputType() != ditNormal) {
            const double amount = d->DemandPeriodInBaseEU(start, IncMonth(start, 12));
            const QString a = MFmt("%.0n", amount);
            const QString note = QStringLiteral("(Entered as timeseries)");
            C.Print(kMTab + d->GetDataName() + QStringLiteral(":   \t") + a + kMTab + unit + kMTab + note);
            AddCell(QString());
            AddCell(d->GetDataName() + QLatin1Char(':'));
            AddCell(a);
            AddCell(unit);
            AddCell(note);
            // The unrounded amount is added, so the printed total can differ from the sum of the
            // printed rows: two demands of 10.4 are shown as 10 and 10, with a total of 21.
            total += amount;
        } else {
            // The amount in the carrier's unit, as the total adds it up.
            const double amount = d->DemandInBaseEU();
            const QString a = MFmt("%.0n", amount);
            C.Print(kMTab + d->GetDataName() + QStringLiteral(":\t") + a + kMTab + unit);
            AddCell(QString());
            AddCell(d->GetDataName() + QLatin1Char(':'));
            AddCell(a);
            AddCell(unit);
            total += amount;
            // The index name is looked up only for a developing demand and with external
            // conditions at hand; in the other cases the fixed text is printed.
            const QString development = d->DemandDeveloping() && ext ? ext->IndexUIDToName(d->DevelopingIndex())
                                                                      : QStringLiteral("Not developing over the years");
            C.Print(kMTab + development);
            AddCell(development);
            if (connected && (d->GetOperationalFrom() != 0 || d->GetOperationalTo() != 0)) {
                const QString period = QStringLiteral("%1 to %2").arg(FormatDateTime(QStringLiteral("mm/yyyy"), d->GetOperationalFrom()),
                                                                      FormatDateTime(QStringLiteral("mm/yyyy"), d->GetOperationalTo()));
                C.Print(kMTab + period);
                AddCell(period);
            }
        }
        C.NewLine();
        CommitLine();
    }
    const QString totalText = QStringLiteral("\tTotal\t") + MFmt("%.0n", total);
    C.SetBold(true);
    C.Print(totalText + kMTab + unit);
    AddCell(totalText);
    AddCell(unit);
    C.SetBold(false);
    C.NewLine();
    C.NewLine();
    CommitLine();
    AddLine(QString());

    SetTabsForTabsType(C, 10);
    C.SetBold(true);
    // Asks for one line per demand and one for the title, so that the table starts on a page with
    // room for it: four demands ask for five lines.
    NewReportPageIfNeeded(C, int32_t(list.size()) + 1);
    // The two tabs after "Demand" leave a column without a title, which the rows fill with the
    // power unit in brackets.
    const QString peakTitle = QStringLiteral("Demand\t\tMax demand\tMin demand");
    C.Print(kMTab + peakTitle);
    C.SetBold(false);
    C.NewLine();
    AddLine(peakTitle);
    for (int32_t i = 0; i < int32_t(list.size()); ++i) {
        TDemandData* d = list[size_t(i)];
        // The peaks of a developing demand can lie in a later year, so the search runs to the end
        // of the planning period. For a ten-year plan that means all ten years, against the first
        // twelve months for a demand that does not develop.
        const TDateTime until = d->DemandDeveloping() ? end : IncMonth(start, 12);
        // The peaks are powers: the carrier's power unit, not its energy unit.
        const QString bracket = TKVBaseReportForm::AddSquareBracket(FuelPowerUnit(FuelId));
        const QString hi = MFmt("%.1n", demands->MaxDemandInBasePU(FuelId, i, 0, start, until));
        const QString lo = MFmt("%.1n", demands->MinDemandInBasePU(FuelId, i, 0, start, until));
        C.Print(kMTab + d->GetDataName() + kMTab + bracket + kMTab + hi + kMTab + lo);
        AddCell(d->GetDataName());
        AddCell(bracket);
        AddCell(hi);
        AddCell(lo);
        C.NewLine();
        CommitLine();
    }
    C.NewLine();
    AddLine(QString());
    PrintDemandDetails(C, FuelId, list);
}

void TTAssumptionsForm::PrintDemandDetails(TReportCanvas& C, uint32_t FuelId, const std::vector<TDemandData*>& List)
{
    // Works through the list twice with opposite tests: first the demands given as a series or
    // function, with monthly statistics, then the ordinary ones with their weather dependency,
    // cycle and monthly amounts. Each demand is therefore detailed in exactly one of the two
    // passes.
    TFuelDataCalc* fuels = GetFuelDataCalc();
    const QString fuelName = fuels ? fuels->UidToDataName(FuelId) : QString();
    const QString unit = FuelEnergyUnit(FuelId), power = FuelPowerUnit(FuelId);
    NewReportPageIfNeeded(C, 7);
    PrintNumberedHeading(C, fuelName + QStringLiteral(" Demands Details"), 0, Pnum, Snum);
    for (TDemandData* d : List) {
        if (d->DemandInputType() == ditNormal) continue;
        NewReportPageIfNeeded(C, 5);
        SetTabsForTabsType(C, 8);
        const QString bracket = TKVBaseReportForm::AddSquareBracket(unit);
        C.SetBold(true);
        C.Print(kMTab + d->GetDataName() + QStringLiteral(":\t") + bracket);
        C.SetBold(false);
        C.NewLine();
        AddCell(QString());
        AddCell(d->GetDataName());
        AddCell(bracket);
        CommitLine();
        // An entered series is summarised from its own values, and the remaining kind from its
        // calculated values, followed by the formula behind them. The casts are there because
        // PrintMonthlyStatistics takes a series it may modify.
        if (d->DemandInputType() == ditTimeSeries) {
            PrintMonthlyStatistics(C, const_cast<TTimeValue&>(d->Demands()), d->UseWeekConservation(), false);
        } else {
            PrintMonthlyStatistics(C, const_cast<TTimeValue&>(d->CalcDemands()), d->UseWeekConservation(), false);
            C.NewLine();
            CommitLine();
            SetTabsForTabsType(C, 5);
            const QString f = MNoTabs(d->FuncFormular());
            C.Println(QStringLiteral("\tFunction:\t") + f + kMTab + d->PowerUnitAsStr());
            AddCell(QStringLiteral("Function"));
            AddCell(f);
            AddCell(d->PowerUnitAsStr());
            CommitLine();
        }
    }
    C.NewLine();
    CommitLine();
    SetTabsForTabsType(C, 5);
    const TFormatSettings& fs = FormatSettings();
    // Writes one printed line and its table line together, which keeps the two outputs in step.
    // Printed holds the tabs for the canvas; Cells holds the same texts one by one.
    auto row = [&](const QString& Printed, const QStringList& Cells) {
        C.Println(Printed);
        for (const QString& c : Cells) AddCell(c);
        CommitLine();
    };
    for (TDemandData* d : List) {
        if (d->DemandInputType() != ditNormal) continue;
        C.SetBold(true);
        C.Print(kMTab + d->GetDataName() + QLatin1Char(':'));
        C.SetBold(false);
        C.NewLine();
        AddLine(d->GetDataName() + QLatin1Char(':'));
        NewReportPageIfNeeded(C, 5);
        if (d->WeatherDependend()) {
            const QString temp = UnitDisplayText(d->TemperatureUnitStr(), QString());
            const QString kind = d->DemandCalcType() == dtcCalc ? QStringLiteral("Demand is calculated") : QStringLiteral("Demand is fixed");
            row(kMTab + kind, {kind});
            // The fraction is printed as stored and not multiplied by 100, so a stored 60 appears
            // as 60.00 %.
            const QString fraction = MFmt("%.2n", d->WeatherDepFraction());
            row(QStringLiteral("\tFraction of demand depending on Weather: \t") + fraction + QStringLiteral("\t %"),
                {QStringLiteral("Fraction of demand depending on Weather:"), fraction + QStringLiteral(" %")});
            if (d->DaylyWeatherRatios() == dwrTempDep) {
                // The blank at the end of the pattern separates value and unit in the table, where
                // both are joined into one cell.
                const QString ref = MFmt("%.1n ", d->ReferenceTemperature()), bracketT = UnitDisplayText(d->TemperatureUnitStr(), QStringLiteral("["));
                row(QStringLiteral("\tReference temperature: \t") + ref + kMTab + bracketT,
                    {QStringLiteral("Reference temperature:"), ref + bracketT});
            }
            // Up to eight significant digits with four decimals, so 12.34567 is shown as 12.3457.
            // The unit is power per degree, since this factor belongs to the temperature-dependent
            // part; the constant further down is a plain power.
            const QString mult = FloatToStrF(d->DemandCalcMultiplicator(), ffNumber, 8, 4);
            row(QStringLiteral("\tDependent Demand\t") + mult + kMTab + power + QLatin1Char('/') + temp,
                {QStringLiteral("Dependent Demand"), mult, power + QLatin1Char('/') + temp});
            const QString formula = MNoTabs(d->DaylyRatioFormular());
            const QString formulaLabel = QStringLiteral("Formula for daily weather ratios");
            // A formula of up to 20 characters is printed in the value column. A longer one
            // follows its label directly under a different set of tab stops, and the usual stops
            // must then be restored for the rows after it. The table gets the same two cells in
            // both cases.
            if (formula.size() < 21) {
                row(kMTab + formulaLabel + kMTab + formula, {formulaLabel, formula});
            } else {
                C.ClearTabs();
                SetTabsForTabsType(C, 0);
                row(kMTab + formulaLabel + QStringLiteral(": ") + formula, {formulaLabel, formula});
                C.ClearTabs();
                SetTabsForTabsType(C, 5);
            }
            const QString constant = FloatToStrF(d->DemandCalcConstant(), ffNumber, 8, 4);
            row(QStringLiteral("\tIndependent Demand\t") + constant + kMTab + TKVBaseReportForm::AddSquareBracket(power),
                {QStringLiteral("Independent Demand"), constant, TKVBaseReportForm::AddSquareBracket(power)});
            // Equal dates mean that no season is set, and a blank line is written instead.
            if (d->WeatherDepSeasonFrom() != d->WeatherDepSeasonTo()) {
                const QString from = FormatDateTime(QStringLiteral("dd/mm"), d->WeatherDepSeasonFrom());
                const QString to = FormatDateTime(QStringLiteral("dd/mm"), d->WeatherDepSeasonTo());
                row(QStringLiteral("\tSeason for weather dependency: \t") + from + QStringLiteral(" to ") + to,
                    {QStringLiteral("Season for weather dependency:"), from + QStringLiteral(" to ") + to});
            } else {
                C.NewLine();
                CommitLine();
            }
        }
        C.NewLine();
        AddLine(QString());
        NewReportPageIfNeeded(C, 5);
        if (d->TimeCycleType() != tcNone) {
            // A cycle that is neither absent nor daily is treated as weekly, in the title here and
            // in the time format below.
            const bool daily = d->TimeCycleType() == tcDayly;
            const QString title = daily ? QStringLiteral("Daily cycle") : QStringLiteral("Weekly cycle");
            C.Println(kMTab + title);
            AddLine(title);
            row(QStringLiteral("\tTime\tRatio"), {QStringLiteral("Time"), QStringLiteral("Ratio")});
            TTimeValue& cycle = const_cast<TTimeValue&>(d->TimeCycle());
            TDateTime t = 0;
            double v = 0;
            // An empty cycle prints its titles only.
            bool more = cycle.First(t, v);
            // First and Next fill t and v and report whether there was a point, so the loop
            // handles each value before fetching the next. The page check is left out for the
            // first point, as the title has just been printed.
            for (bool first = true; more; first = false) {
                if (!first) NewReportPageIfNeeded(C, 1);
                // In these formats "mm" directly after "hh" stands for minutes, not months. A
                // weekly cycle also needs the weekday, which is taken from the date part of t.
                const QString time = FormatDateTime(daily ? QStringLiteral("hh:mm") : QStringLiteral("dddd hh:mm"), t);
                const QString ratio = MFmt("%n", v);
                row(kMTab + time + kMTab + ratio, {time, ratio});
                more = cycle.Next(t, v);
            }
            C.NewLine();
            AddLine(QString());
        }
        NewReportPageIfNeeded(C, 5);
        // Monthly amounts are listed for demands that do not depend on the weather; the others
        // have had their dependency printed above instead.
        if (!d->WeatherDependend()) {
            NewReportPageIfNeeded(C, 13);
            C.Println(QStringLiteral("\tMonthly amounts"));
            AddLine(QStringLiteral("Monthly amounts"));
            // The empty first column places the unit above the amounts and not above the month
            // names.
            row(QStringLiteral("\t\t") + unit, {QString(), unit});
            NewReportPageIfNeeded(C, 1);
            for (int32_t m = 0; m < 12; ++m) {
                // Month names and amounts both count from 0, so index 0 is January in each.
                const QString value = MFmt("%n", double(d->MonthlyAmounts()[m]));
                row(kMTab + fs.LongMonthNames[size_t(m)] + kMTab + value, {fs.LongMonthNames[size_t(m)], value});
            }
            C.NewLine();
            AddLine(QString());
        }
    }
}

// --- markets --------------------------------------------------------------------------------------

void TTAssumptionsForm::PrintMarkets(TReportCanvas& C)
{
    // Prints each wholesale market in turn, with a block that depends on its type and the CO2
    // factors common to all types, and ends with the list of connections. With no market at all,
    // the heading and the connections section are still written.
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    TExtCondCalc* ext = GetExtCondCalc();
    TProjectIDCalc* pid = GetProjectIDCalc();
    const bool marketModule = pid && pid->GetData() && pid->GetData()->MarketModuleSelected();
    const int32_t count = markets ? markets->GetMarketCount(mmtWholesale) : 0;
    NewReportPageIfNeeded(C, 10);
    // The singular is used for one market and also for none. The chapter entry below uses the same
    // test, so heading and chapter list agree.
    PrintNumberedHeading(C, count > 1 ? QStringLiteral("Markets") : QStringLiteral("Market"), 1, Pnum, Snum);
    Chapter(count > 1 ? QStringLiteral("Markets") : QStringLiteral("Market"));
    // An Id of 0 stands for no series. That case, an unknown Id and missing external conditions
    // all give an empty name, and the label is printed without a value.
    auto seriesName = [&](uint32_t Id) {
        const TExtCondWeather* w = ext && Id != 0 ? ext->GetWeatherUID(Id) : nullptr;
        return w ? w->GetDataName() : QString();
    };
    // Shared tab stops for the label and value rows. They are set afresh where needed, because the
    // market's name line and the boxed period table each replace them.
    auto marketTabs = [&] {
        C.ClearTabs();
        C.SetTab(C.SectionLeft() + 5, pjLeft, 25);
        C.SetTab(kTabAfterPrevious, pjRight, 30);
        C.SetTab(kTabAfterPrevious, pjLeft, 15);
        C.SetTab(kTabAfterPrevious, pjRight, 40);
        C.SetTab(kTabAfterPrevious, pjRight, 40);
    };
    for (int32_t i = 0; i < count; ++i) {
        TPriorityPeriods* m = markets->GetData(mmtWholesale, i);
        if (!m) continue;
        NewReportPageIfNeeded(C, 9);
        C.ClearTabs();
        C.SetTab(C.SectionLeft() + 5, pjLeft, 25);
        AddLine(QString());
        C.SetBold(true);
        C.Print(kMTab + m->GetDataName());
        C.SetBold(false);
        C.NewLine();
        AddCell(m->GetDataName());
        CommitLine();
        if (IsSpotMarket(*m)) {
            marketTabs();
            const QString name = seriesName(m->ExternID());
            C.Println(QStringLiteral("\tName of Extern time-series: \t\t") + name);
            AddCell(QStringLiteral("Name of Extern time-series:"));
            AddCell(name);
            CommitLine();
        }
        if (m->MarketType() == mtSpotMarketAuto) {
            if (C.LinesLeft() < 7) NewReportPageIfNeeded(C, 0);
            // The prognosis is found in two steps: the market refers to its external series, and
            // that series refers to its prognosis. If either link is missing, the line is printed
            // with an empty name.
            const TExtCondWeather* extern_ = ext && m->ExternID() != 0 ? ext->GetWeatherUID(m->ExternID()) : nullptr;
            const QString name = extern_ ? seriesName(extern_->PrognosisID()) : QString();
            C.Println(QStringLiteral("\tName of Prognosis time-series: \t\t") + name);
            AddCell(QStringLiteral("Name of Prognosis time-series:"));
            AddCell(name);
            CommitLine();
            C.NewLine();
            CommitLine();
            // The bidding details are shown for automatic spot markets when the project has the
            // market module selected.
            if (marketModule) {
                // Two of the texts are chosen by a single comparison: a type other than day-ahead
                // reads "Intraday", and an organisation other than pay-as-bid reads "Marginal
                // price".
                const std::pair<QString, QString> lines[] = {
                    {QStringLiteral("Market Type"), m->SpotMarketType() == smtDayAhead ? QStringLiteral("Day-ahead") : QStringLiteral("Intraday")},
                    {QStringLiteral("Market organization"),
                     m->MarketOrganization() == moPayAsBid ? QStringLiteral("Pay as bid") : QStringLiteral("Marginal price")},
                    {QStringLiteral("Time interval of market"), QString::number(m->TimeIntervalOfMarketMinutes()) + QStringLiteral(" Minutes")},
                    {QStringLiteral("Gate closure"), FormatDateTime(FormatSettings().LongTimeFormat, m->GateClosure())},
                    {QStringLiteral("Minimum numbers of time intervals (Block bidding)"), QString::number(m->MinIntervalsInBlock())}};
                for (const auto& [label, value] : lines) {
                    C.Println(kMTab + label + QStringLiteral(": \t") + value);
                    // Label and value go into the table as one cell with a tab between them,
                    // unlike the rows above, which use two cells.
                    AddCell(label + QStringLiteral(": \t") + value);
                    CommitLine();
                }
            }
        }
        // The last period name is the one for the remaining hours, so a table makes sense from two
        // names on. With the names Peak, High and Low, the closing line reads "The rest is: Low
        // hours".
        if (!IsSpotMarket(*m) && m->PeriodNamesCount() >= 2) {
            C.NewLine();
            C.NewLine();
            AddLine(QString());
            AddLine(QString());
            C.ClearTabs();
            C.SetTab(C.SectionLeft() + 5, pjLeft, 20, 0, BOXLINEALL);
            // One left-aligned column and seven centred ones give the eight boxed columns that the
            // titles and the cells below fill in the same order. A new column needs a change in
            // all three places.
            for (int32_t t = 0; t < 7; ++t) C.SetTab(kTabAfterPrevious, pjCenter, 20, 0, BOXLINEALL);
            NewReportPageIfNeeded(C, m->Periods().Count() + 3);
            const QStringList titles{QStringLiteral("Period"),   QStringLiteral("From time"), QStringLiteral("To time"),
                                     QStringLiteral("From day"), QStringLiteral("To day"),    QStringLiteral("Holidays"),
                                     QStringLiteral("From date"), QStringLiteral("To date")};
            C.SetBold(true);
            C.Print(kMTab + titles.join(kMTab));
            C.SetBold(false);
            C.NewLine();
            AddCell(QString());
            for (const QString& t : titles) AddCell(t);
            CommitLine();
            for (int32_t p = 0; p < m->Periods().Count(); ++p) {
                const TPrioType& period = m->Periods().Items(p);
                NewReportPageIfNeeded(C, 3);
                // A date whose whole-day part is 0 or less is taken as not set and gives an empty
                // cell: 0.75 is a mere time of day and is cut to 0.
                auto date = [](TDateTime D) { return int64_t(D) > 0 ? FormatDateTime(QStringLiteral("dd/mm"), D) : QString(); };
                const QString holidays = period.HolyDaysStatus() == hdsHDExcl   ? QStringLiteral("Excluding")
                                         : period.HolyDaysStatus() == hdsHDIncl ? QStringLiteral("Including")
                                                                                : QStringLiteral("Always");
                const QStringList cells{period.Name(),
                                        FormatDateTime(QStringLiteral("hh:nn"), period.TimeStart()),
                                        FormatDateTime(QStringLiteral("hh:nn"), period.TimeEnd()),
                                        DayName(period.DayStart()),
                                        DayName(period.DayEnd()),
                                        holidays,
                                        date(period.PeriodStart()),
                                        date(period.PeriodEnd())};
                C.Print(kMTab + cells.join(kMTab));
                C.NewLine();
                AddCell(QString());
                for (const QString& c : cells) AddCell(c);
                CommitLine();
            }
            C.NewLine();
            AddLine(QString());
            // The name is read with value(), which returns an empty string for an index outside
            // the list.
            const QString rest = m->PeriodNames().value(m->PeriodNamesCount() - 1) + QStringLiteral(" hours");
            C.PrintLeft(QStringLiteral("The rest is: ") + rest, C.SectionLeft() + 5);
            C.NewLine();
            AddCell(QStringLiteral("The rest is:"));
            AddCell(rest);
            CommitLine();
        }
        // Needed again at this point, because the period table leaves its boxed stops behind.
        marketTabs();
        const QString co2Unit = UnitDisplayText(m->muCO2Str(), QString()) + QLatin1Char('/') + m->euCO2perEnergyStr();
        // Both factors arrive as texts and not as numbers, so they pass through MNoTabs to get the
        // locale's decimal separator. They share one unit, a CO2 mass per energy.
        for (const auto& [label, value] : {std::pair{QStringLiteral("CO2 emission factor Import"), m->CO2ImportFactorEx()},
                                           std::pair{QStringLiteral("Replaced CO2 emission factor Export"), m->CO2ExportFactorEx()}}) {
            C.Println(kMTab + label + kMTab + MNoTabs(value) + QStringLiteral(" \t") + co2Unit);
            AddCell(label);
            AddCell(MNoTabs(value));
            AddCell(co2Unit);
            CommitLine();
        }
        C.NewLine();
        AddLine(QString());
    }
    C.NewLine();
    AddLine(QString());
    PrintMarketConnections(C);
}

void TTAssumptionsForm::PrintMarketConnections(TReportCanvas& C)
{
    // Derives the connections from the carriers instead of reading a stored link: production units
    // and demands are listed with each wholesale market that trades a carrier of theirs. With two
    // markets for the same carrier, a unit using it appears twice, once per market.
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    TEnergyPlantCalc* units = GetEnergyPlantCalc();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    TDemandCalc* demands = GetDemandCalc();
    NewReportPageIfNeeded(C, 12);
    C.ClearTabs();
    C.SetTab(C.SectionLeft() + 5, pjLeft, 50);
    C.SetTab(kTabAfterPrevious, pjLeft, 20);
    C.SetTab(kTabAfterPrevious, pjLeft, 30);
    C.SetTab(kTabAfterPrevious, pjLeft, 20);
    C.SetBold(true);
    C.Print(QStringLiteral("\tMarket connections"));
    C.NewLine();
    AddCell(QStringLiteral("Market connections"));
    CommitLine();
    C.SetBold(false);
    const int32_t count = markets ? markets->GetMarketCount(mmtWholesale) : 0;
    // Writes one connection to the canvas and the table; units and demands share it, so both
    // groups have the same columns.
    auto connection = [&](const QString& Name, const QString& Market) {
        C.Println(kMTab + Name + QStringLiteral("\tconnected to\t") + Market);
        AddCell(QString());
        AddCell(Name);
        AddCell(QStringLiteral("connected to"));
        AddCell(Market);
        CommitLine();
    };
    for (int32_t m = 0; m < count; ++m) {
        const TPriorityPeriods* market = markets->GetData(mmtWholesale, m);
        // Units are asked by carrier index while the market holds the carrier's id, so it is
        // converted first. A result of -1, also used when the market or the carriers are missing,
        // keeps the loop below from starting.
        const int32_t fuel = market && fuels ? fuels->UIDToNdx(market->FuelId()) : -1;
        for (int32_t u = 0; fuel >= 0 && units && u < units->ProductionUnitCount(); ++u) {
            const TEnergyPlantRes* res = units->GetEnergyPlantRes(u, eptProdUnit);
            const TEnergyPlant* unit = res ? res->InData() : nullptr;
            // Producing or consuming the carrier is enough, and a unit that does both is listed
            // once for this market.
            if (unit && (unit->FuelProductionByNdx(fuel) || unit->FuelConsumptionByNdx(fuel)))
                connection(unit->GetDataName(), market->GetDataName());
        }
    }
    // A second run over the markets places all demands after all units. Demands are looked up by
    // the carrier id itself, so no index is needed.
    for (int32_t m = 0; m < count; ++m) {
        const TPriorityPeriods* market = markets->GetData(mmtWholesale, m);
        for (int32_t d = 0; market && demands && d < demands->GetDemandCount(market->FuelId()); ++d)
            if (const TDemandData* demand = demands->GetData(market->FuelId(), d)) connection(demand->GetDataName(), market->GetDataName());
    }
    C.NewLine();
    CommitLine();
}

// --- emissions and the appendix ---------------------------------------------------------------------

namespace {
// The emission items of the environment root, in root order.
std::vector<TEconomyData*> Emissions()
{
    // Collects the items for both the emissions chapter and the formula appendix, which therefore
    // list the same emissions in the same order. Without an economy calculator or an environment
    // root the list is empty.
    std::vector<TEconomyData*> out;
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    const TKVBaseData* root = eco ? eco->EnvironmentRoot() : nullptr;
    // The exact class is compared, so an item of a class derived from TEnvironmentdata is left
    // out, which a dynamic_cast would let through.
    for (int32_t i = 0; root && i < eco->GetOperReveCount(root); ++i)
        if (TEconomyData* item = eco->GetOperReve(root, i); item && typeid(*item) == typeid(TEnvironmentdata)) out.push_back(item);
    return out;
}
}  // namespace

void TTAssumptionsForm::PrintEmissions(TReportCanvas& C)
{
    PrintNumberedHeading(C, QStringLiteral("Emissions"), 1, Pnum, Snum);
    C.NewLine();
    AddLine(QString());
    SetTabsForTabsType(C, 5);
    const std::vector<TEconomyData*> items = Emissions();
    // The last argument selects what is printed for an item: 0 here for its assumptions, 1 in
    // PrintEmissionFormulas for its formulas.
    for (TEconomyData* e : items) PrintPaymentAssumptions(*e, C, e->GetDataName(), 0);
    SetTabsForTabsType(C, 5);
    // Covers the case where the root holds no item of the exact emission class, so that the
    // chapter does not end after its heading.
    if (items.empty()) {
        C.Println(QStringLiteral("\t\tNo Emissions is attached to the project"));
        AddLine(QStringLiteral("No Emissions is attached to the project"));
    }
}

void TTAssumptionsForm::PrintEmissionFormulas(TReportCanvas& C)
{
    PrintNumberedHeading(C, QStringLiteral("Emission formulas"), 3, Pnum, Snum);
    C.NewLine();
    AddLine(QString());
    SetTabsForTabsType(C, 5);
    for (TEconomyData* e : Emissions()) PrintPaymentAssumptions(*e, C, e->GetDataName(), 1);
}

void TTAssumptionsForm::PrintTimeSeriesFunctions(TReportCanvas& C)
{
    // Lists each time series that is defined by a function: name, symbol, unit, one or two
    // formulas and, if the function uses a conversion table, the table itself.
    TExtCondCalc* ext = GetExtCondCalc();
    PrintNumberedHeading(C, QStringLiteral("Timeseries Functions"), 3, Pnum, Snum);
    C.NewLine();
    AddLine(QString());
    SetTabsForTabsType(C, 5);
    C.ClearTabs();
    SetTabsForTabsType(C, 9);
    for (int32_t i = 0; ext && i < ext->GetWeatherCount(); ++i) {
        TExtCondWeather* w = ext->GetWeather(i);
        // Must stay the same test as in TimeSeriesFunctionCount, which decides whether this
        // section is printed at all.
        if (!w || w->WeatherDataType() != wdtTSFunctions) continue;
        NewReportPageIfNeeded(C, 5);
        C.SetBold(true);
        C.Print(kMTab + ext->WeatherName(i));
        C.SetBold(false);
        C.NewLine();
        AddLine(ext->WeatherName(i));
        C.Println(QStringLiteral("\tSymbol:\t\t") + ext->GetWeatherSymbol(i));
        C.NewLine();
        AddCell(QString());
        AddCell(QStringLiteral("Symbol:"));
        AddCell(ext->GetWeatherSymbol(i));
        CommitLine();
        const QString unit = QLatin1Char('[') + ext->GetWeatherUnit(i) + QLatin1Char(']');
        C.Println(QStringLiteral("\tUnit:\t\t") + unit);
        AddCell(QString());
        AddCell(QStringLiteral("Unit:"));
        AddCell(unit);
        CommitLine();
        const bool table = w->TSFConversionType() == tsfcConvTable;
        // The second parameter counts only together with a conversion table. This leaves three
        // layouts: a formula alone, a formula with a table of points, and two formulas with a
        // matrix.
        const bool bilinear = table && w->FuncFormular2ParamChecked();
        auto formulaLine = [&](const QString& Label, const QString& Stored) {
            const QString f = MNoTabs(Stored);
            // A formula of up to 30 characters is printed in the value column. A longer one is set
            // right after its label with other tab stops, which are then changed back for the
            // following rows.
            if (f.size() < 31) {
                C.Println(kMTab + Label + QStringLiteral("\t\t") + f);
            } else {
                C.ClearTabs();
                SetTabsForTabsType(C, 0);
                C.Println(kMTab + Label + QLatin1Char(' ') + f);
                C.ClearTabs();
                SetTabsForTabsType(C, 9);
            }
            AddCell(QString());
            AddCell(Label);
            AddCell(f);
            CommitLine();
        };
        formulaLine(bilinear ? QStringLiteral("1. parameter") : QStringLiteral("Function:"), w->FuncFormular());
        if (bilinear) formulaLine(QStringLiteral("2. parameter"), w->FuncFormular2Param());
        if (bilinear) {
            const TDoubleMat& mat = w->BiInterPolMat();
            // Row 0 and column 0 hold the two parameters' values: a matrix without a row or
            // a column beyond them has nothing to show under its title.
            const bool values = mat.Rows() >= 2 && mat.Cols() >= 2;
            // With nothing to show, both sizes become 0, so the loops below are skipped while the
            // title is still written.
            const uint32_t rows = values ? mat.Rows() : 0, cols = values ? mat.Cols() : 0;
            NewReportPageIfNeeded(C, int32_t(rows) + 1);
            C.Println(QStringLiteral("\tConversion bilinear"));
            AddCell(QString());
            AddCell(QStringLiteral("Conversion bilinear"));
            CommitLine();
            C.ClearTabs();
            C.SetTab(C.SectionLeft() + 5, pjRight, 20, 2, BOXLINEALL);
            for (uint32_t c = 0; c < cols; ++c) C.SetTab(kTabAfterPrevious, pjRight, 20, 2, BOXLINEALL);
            for (uint32_t r = 0; r < rows; ++r) {
                // Parameter values in the first row and column are printed at once in bold, while
                // the ordinary cells are gathered here and printed together at the end of the row.
                // In a 3 by 3 matrix, row 1 prints its first cell in bold and then the other two
                // in one go.
                QString rest;
                for (uint32_t c = 0; c < cols; ++c) {
                    const QString cell = r == 0 && c == 0 ? QString() : FloatToStr(mat.GetItem(r, c));
                    if (r == 0 && c == 0) {
                        // The corner belongs to neither parameter; the tab alone keeps its column,
                        // and the table gets an empty cell for the same purpose.
                        C.Print(kMTab);
                    } else if (r == 0 || c == 0) {
                        C.SetBold(true);
                        C.Print(kMTab + cell);
                        C.SetBold(false);
                    } else {
                        rest += kMTab + cell;
                    }
                    AddCell(cell);
                }
                // This also ends the printed line. In row 0 nothing has been gathered, so the call
                // does no more than that.
                C.Println(rest);
                CommitLine();
            }
            // The boxed matrix columns are replaced by the section's usual stops before the next
            // series is printed.
            SetTabsForTabsType(C, 9);
        } else if (table && w->Conversiontable().Count() > 0) {
            const TConversionColl& points = w->Conversiontable();
            NewReportPageIfNeeded(C, points.Count() + 1);
            C.Println(QStringLiteral("\t\t\tConversion input - output"));
            AddCell(QString());
            AddCell(QStringLiteral("Conversion input - output"));
            CommitLine();
            for (int32_t p = 0; p < points.Count(); ++p) {
                // Points are rounded to two decimals, unlike the matrix cells above, which
                // FloatToStr writes without a fixed number of decimals.
                const QString in = FloatToStrF(points.Items(p).ConvInput(), ffNumber, 8, 2);
                const QString out = FloatToStrF(points.Items(p).ConvOutput(), ffNumber, 8, 2);
                C.Println(QStringLiteral("\t\t\t") + in + QStringLiteral("\t\t") + out);
                AddCell(QString());
                AddCell(in);
                AddCell(out);
                CommitLine();
            }
        }
        C.NewLine();
        AddLine(QString());
    }
}

}  // namespace kx
