/*
 * The bid table turns rows of time and numbered columns into reads and writes of the traded units'
 * series, and builds the window that shows them. UpdateGridCols makes the bands and columns in a
 * fixed order, and the data sources translate a column number back into a unit and a position, so
 * building order and position numbers must change together. Changing the date or table type leads
 * to UpdateGridData, which may fetch provider data, passes the date to the sources and picks the
 * visible grid. Edits go through SetValue and Write into the calculated series, mark the day as
 * user defined where that applies, and reach the owner through OnDataChanged. UpdateGridCols has
 * to run once before the unit columns exist.
 */
#include "trading/ui/BidProdTableForm.h"

#include "document/KVMain.h"
#include "document/Setting.h"
#include "economy/EcoDataCalc.h"
#include "formula/KVCTimeValue.h"
#include "formula/KVCUtils.h"
#include "foundation/DateFormats.h"
#include "foundation/ShowStatus.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/RtlMath.h"
#include "sites/DemandDataCalc.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "timeseries/ZoneTimes.h"
#include "trading/BiddingPrice.h"
#include "trading/KaloriMarktDataCalc.h"
#include "trading/KmarktAutoOperation.h"
#include "trading/providers/DataProviderCalc.h"
#include "trading/ui/BidEditorForm.h"
#include "trading/ui/BlockBidForm.h"
#include "trading/ui/KaloriMarktForms.h"
#include "trading/ui/KmarktMainForm.h"
#include "trading/ui/KmarktNotificationForms.h"
#include "trading/ui/SendBidsForms.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"

#include <QtCore/QEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace kx {

namespace {

constexpr int kColumnsPerUnit = 34;
// TDateTime counts days, so one second is 1/86400 of a day. A thousandth of it serves below as the
// tolerance against rounding in such fractions.
constexpr double kBtOneSecond = 1.0 / SecsPerDay;

TKaloriMarktDataCalc* BtTrading()
{
    return GetKaloriMarktDataCalc();
}

int BtUnitCount()
{
    TKaloriMarktDataCalc* t = BtTrading();
    return t ? t->GetTradedUnitCount() : 0;
}

// Null for an index outside the list. Without trading data the count is 0, so the pointer from
// BtTrading is followed only when it exists.
TKmTradedUnit* BtUnitAt(int Ndx)
{
    return Ndx >= 0 && Ndx < BtUnitCount() ? BtTrading()->GetTradedUnit(Ndx) : nullptr;
}

// The first traded unit's day-ahead provider: the one the table asks what it supports.
TDataProviderBaseData* BtFirstDayAheadProvider()
{
    TKmTradedUnit* u = BtUnitAt(0);
    return u ? u->GetDayAheadProvider() : nullptr;
}

TDateTime BtMidnight(TDateTime T)
{
    return std::floor(T + kBtOneSecond / 1000.0);
}

// Aggregate of a series over a row: a sum for daily rows, a mean for hours.
double BtAggregate(const TTimeValue& TV, const TTableRows& R, int Row)
{
    return R.DailyValues ? TV.SumValue(R.Start(Row), R.End(Row)) : TV.MeanValue(R.Start(Row), R.End(Row));
}

// Rounds to two decimals, halves away from zero: 1.236 gives 123.6, then 124, then 1.24.
double BtRound2(double V)
{
    return V == 0 ? 0 : std::round(V * 100.0) / 100.0;
}

QString BtPowerText()
{
    return Settings() ? Settings()->GetPowerUnitStrByDemandType(dtElectricity, QStringLiteral("[")) : QString();
}

QString BtHeatEnergyText()
{
    return Settings() ? Settings()->GetEnergyUnitStrByDemandType(dtHeat, QStringLiteral("[")) : QString();
}

// Falls back to DKK when there is no economy calculation to ask, so the heads still carry a
// currency.
QString BtCurrency()
{
    TEconomyDataCalc* eco = GetEconomyDataCalc();
    return eco ? eco->GetCurrency() : QStringLiteral("DKK");
}

QString BtCurrencyText()
{
    return QStringLiteral("[%1]").arg(BtCurrency());
}

QString BtCurrencyPerEnergyText()
{
    return QStringLiteral("[%1/MWh]").arg(BtCurrency());
}

QString BtCaption(const QString& Label, const QString& Unit)
{
    return Label + QLatin1Char(' ') + Unit;
}

// The rows are hours of the calculation's clock, the project's standard time all year:
// the head says so, since in summer a row starts an hour before the wall clock's hour.
QString BtTimeCaption() { return BtCaption(QStringLiteral("Time"), QLatin1Char('[') + GridClockOffsetName(ProjectZoneInfo()) + QLatin1Char(']')); }
QString BtTimeToolTip()
{
    return QStringLiteral("Hours of the project's %1 all year, also in summer").arg(GridClockName(ProjectZoneInfo()));
}

// A series to write into: a first point (0, 0) when it has none yet.
void BtPrepareForWrite(TTimeValue& TV)
{
    if (TV.Count() == 0) TV.InsertTimeValue(0, 0);
}

// Positions 14 to 33 are five groups of four: amount and price of the up or positive side, then
// amount and price of the down or negative side. Position 25 gives (25 - 14) / 4 = 2, is not below
// 24 and is odd, so it is the price of CalcPrimNegData. Callers must pass 14 or more: integer
// division truncates toward zero, so 11 to 13 would also land in group 0.
TTimeValue* BtPriceAmountSeries(TKmTradedUnit& U, int Pos)
{
    TPriceAmountData* d = nullptr;
    switch ((Pos - 14) / 4) {
        case 0: d = Pos < 16 ? &U.CalcRegUpData : &U.CalcRegDownData; break;
        case 1: d = Pos < 20 ? &U.PlannedRegUpData : &U.PlannedRegDownData; break;
        case 2: d = Pos < 24 ? &U.CalcPrimPosData : &U.CalcPrimNegData; break;
        case 3: d = Pos < 28 ? &U.PlannedPrimPosData : &U.PlannedPrimNegData; break;
        case 4: d = Pos < 32 ? &U.PlannedRegReservePosData : &U.PlannedRegReserveNegData; break;
        default: return nullptr;
    }
    return Pos % 2 == 0 ? &d->Amount() : &d->Price();
}

// Expects a position from 2 to 13: 2 to 5 are the calculated bid, 6 to 9 the offered bid and 10 to
// 13 the offered prognosis. Other positions still return one of the three sets, so the caller
// checks the range first.
TDayAheadData& BtDayAheadSet(TKmTradedUnit& U, int Pos)
{
    if (Pos < 6) return U.CalcDayAheadData;
    if (Pos < 10) return U.PlannedDayAheadData;
    return U.PlannedProgDayAheadData;
}

// A TSPlannedElProd of 0 means that no series is chosen for the unit. The result is then null, as
// it is without a time series calculation, and callers show an empty cell or refuse the write.
TExtCondWeather* BtPlannedProductionSeries(const TKmTradedUnit& U)
{
    TExtCondCalc* ext = GetExtCondCalc();
    return ext && U.FData.TSPlannedElProd ? ext->GetWeatherUID(U.FData.TSPlannedElProd) : nullptr;
}

}  // namespace

// ---- rows -----------------------------------------------------------------------------------

int TTableRows::Count() const
{
    // Hourly tables have 24 rows on every date, also when the clocks change, because the rows
    // follow the project's standard time.
    if (!DailyValues) return 24;
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return 0;
    const double days = ext->CalcEndTime() - BaseTime;
    // A part of a day at the end gets its own row: 2.5 days left give 3 rows. The tolerance is
    // taken off first, so a rounding excess such as 3.000000001 days stays at 3 rows. At or past
    // the end of the calculation there are none.
    return days > 0 ? int(std::ceil(days - kBtOneSecond / 1000.0)) : 0;
}

// Row 24 of an hourly table is valid here and gives the next midnight, which End needs for the
// last row.
TDateTime TTableRows::Start(int Row) const
{
    const TDateTime d = BtMidnight(BaseTime);
    return DailyValues ? d + Row : d + Row / 24.0;
}

// Taken from the start of the next row, so that neighbouring rows share exactly the same boundary,
// with neither gap nor overlap between them.
TDateTime TTableRows::End(int Row) const
{
    return Start(Row + 1);
}

// Hourly rows read as a span, so row 7 is "07-08" and the last one "23-24".
QString TTableRows::TimeText(int Row) const
{
    if (DailyValues) return DateToStr(Start(Row));
    return QString::asprintf("%.2d-%.2d", Row, Row + 1);
}

// ---- the bid grid's data source ----------------------------------------------------------------

int TGridProdBidDataSource::GetRecordCount() const
{
    return Rows().Count();
}

// The first two columns, time and spot price, belong to no unit. After them each unit has a run of
// ColumnsPerUnit columns: with 34 of them, column 35 gives 33 / 34 = 0, the first unit, and column
// 36 gives 34 / 34 = 1, the second. The lower bound of 1 avoids a division by zero while
// ColumnsPerUnit is not set.
TKmTradedUnit* TGridProdBidDataSource::UnitOfItem(int AItem) const
{
    if (AItem < 2) return nullptr;
    return BtUnitAt((AItem - 2) / std::max(1, ColumnsPerUnit));
}

// The grid shows the rounded form. Callers that need the full precision of the day-ahead positions
// use Value with Rounded false; the other positions come out the same either way.
QVariant TGridProdBidDataSource::GetValue(int ARecord, int AItem) const { return Value(ARecord, AItem, true); }

// Resolves a cell in two steps, first the unit and then the position within the unit's run of
// columns. An invalid QVariant, seen as an empty cell, means that the series or unit is missing,
// which is kept apart from a real 0. The position numbers follow the order in which
// BuildUnitColumns adds its columns.
QVariant TGridProdBidDataSource::Value(int ARecord, int AItem, bool Rounded) const
{
    const TTableRows rows = Rows();
    if (AItem == 0) return rows.TimeText(ARecord);
    if (AItem == 1) {
        const TBiddingPrice p = BiddingPricePrognosis();
        if (!p.Values) return {};
        return p.Values->MeanValue(rows.Start(ARecord), rows.End(ARecord));
    }
    TKmTradedUnit* u = UnitOfItem(AItem);
    if (!u) return {};
    const int pos = PositionOfItem(AItem);
    const TDateTime s = rows.Start(ARecord), e = rows.End(ARecord);
    if (pos == 0) {
        TExtCondWeather* w = BtPlannedProductionSeries(*u);
        if (!w) return {};
        return BtAggregate(w->WeatherData(), rows, ARecord);
    }
    if (pos == 1) {
        double v = 0;
        // The unit's own realized series is used from its first time point on. Rows before that,
        // or a unit without such a series, fall back on the history series for consumption or
        // production. When neither has the hour the cell shows 0 and not an empty cell.
        if (u->RealizedElProduction.Count() > 0 && s >= u->RealizedElProduction.Times().front())
            v = BtAggregate(u->RealizedElProduction, rows, ARecord);
        else if (TExtCondWeather* h = u->HistoryTS(u->ConsumptionUnit() ? QStringLiteral("Elec_Cons") : QStringLiteral("Elec_Prod")))
            v = BtAggregate(h->WeatherData(), rows, ARecord);
        return v;
    }
    if (pos >= 2 && pos <= 13) {
        const TDayAheadData& d = BtDayAheadSet(*u, pos);
        const double amount = BtAggregate(d.HourlyBids().Amount(), rows, ARecord);
        const double block = d.BlockBids().GetAmount(s);
        double v = 0;
        // The three day-ahead sets repeat the same four columns: amount, price, block amount and
        // combined. Position 9 gives (9 - 2) % 4 = 3, the combined column of the offered bid.
        switch ((pos - 2) % 4) {
            case 0: v = amount; break;
            case 1: v = d.HourlyBids().Price().MeanValue(s, e); break;
            case 2: v = block; break;
            default: v = amount + block; break;
        }
        return Rounded ? BtRound2(v) : v;
    }
    if (pos >= 14 && pos <= 33) {
        const TTimeValue* tv = BtPriceAmountSeries(*u, pos);
        return tv ? tv->MeanValue(s, e) : QVariant();
    }
    axsShowMessage(QStringLiteral("error in \"TGridProdBidDataSource.GetValue\" Bandndx Contact QEL"));
    return {};
}

Qt::ItemFlags TGridProdBidDataSource::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = TGridDataSource::flags(index);
    // A daily row is a sum over a day: there is no hour to write it into.
    if (DailyValues) f &= ~Qt::ItemIsEditable;
    return f;
}

// Writes one hour of the day of BaseTime and returns true only when a value was stored, which
// SetValue uses to decide whether to tell the others. The positions accepted here, 0, 2, 3, 14 to
// 17 and 22 to 25, are the ones BuildUnitColumns creates as editable. A new editable column needs
// a change in both places.
bool TGridProdBidDataSource::Write(TKmTradedUnit& Unit, int Pos, int ARecord, double V)
{
    const TDateTime day = BtMidnight(BaseTime);
    const TDateTime s = day + ARecord / 24.0, e = day + (ARecord + 1) / 24.0;
    TKaloriMarktData* setup = BtTrading() ? BtTrading()->Data() : nullptr;
    if (Pos == 0) {
        TExtCondWeather* w = BtPlannedProductionSeries(Unit);
        if (!w) return false;
        // The series must have a first point before InsertPeriodValue is called on it, hence the
        // preparation before each write. The same goes for the other series written below.
        BtPrepareForWrite(w->WeatherData());
        w->WeatherData().InsertPeriodValue(s, e, V);
        BtPrepareForWrite(w->WDataChanged());
        // The parallel series holds 1 for the hours that were edited by hand, so it has to cover
        // exactly the same period as the value.
        w->WDataChanged().InsertPeriodValue(s, e, 1);
        w->SetUpdateTimeseries(true);
        w->SetChanged(true);
        if (TExtCondCalc* ext = GetExtCondCalc()) ext->UpdateInternalData(0, 0);
        return true;
    }
    if (Pos == 2 || Pos == 3) {
        TTimeValue& tv = Pos == 2 ? Unit.CalcDayAheadData.HourlyBids().Amount() : Unit.CalcDayAheadData.HourlyBids().Price();
        BtPrepareForWrite(tv);
        tv.InsertPeriodValue(s, e, V);
        // Changing one hour marks the whole day as user defined, not just that hour.
        if (setup) {
            BtPrepareForWrite(setup->UserDefinedDayAhead);
            setup->UserDefinedDayAhead.InsertPeriodValue(day, day + 1, 1);
        }
        // Called after the flag is stored, because the window's handler reads the flag back to set
        // its tick box.
        if (OnDayAheadEdited) OnDayAheadEdited(*this);
        return true;
    }
    if (Pos >= 14 && Pos <= 17) {
        TTimeValue* tv = BtPriceAmountSeries(Unit, Pos);
        BtPrepareForWrite(*tv);
        tv->InsertPeriodValue(s, e, V);
        return true;
    }
    if (Pos >= 22 && Pos <= 25) {
        TTimeValue* tv = BtPriceAmountSeries(Unit, Pos);
        // Primary reserve amounts and prices are held in blocks of four hours, so an edit in one
        // row fills its whole block. Row 10 gives 10 - 10 % 4 = 8, and the value is written from
        // 08 to 12.
        const TDateTime bs = day + (ARecord - ARecord % 4) / 24.0;
        BtPrepareForWrite(*tv);
        tv->InsertPeriodValue(bs, bs + 4 / 24.0, V);
        if (setup) {
            BtPrepareForWrite(setup->UserDefinedPrimary);
            setup->UserDefinedPrimary.InsertPeriodValue(day, day + 1, 1);
        }
        if (OnPrimaryEdited) OnPrimaryEdited(*this);
        return true;
    }
    if (Pos > 29) axsShowMessage(QStringLiteral("error in \"TGridProdBidDataSource.SetValue\" Bandndx Contact QEL"));
    return false;
}

void TGridProdBidDataSource::SetValue(int ARecord, int AItem, const QVariant& AValue)
{
    if (TKVMain* alt = CurrentKVMain(); alt && KVMainHooks().StopEditForms) KVMainHooks().StopEditForms(*alt);
    TKmTradedUnit* u = UnitOfItem(AItem);
    // Rows are hours here. The check keeps a row number of 24 or more from being written into the
    // following day.
    if (!u || ARecord < 0 || ARecord >= 24) return;
    // Only a value really written marks the unit and tells the owner.
    if (!Write(*u, PositionOfItem(AItem), ARecord, AValue.toDouble())) return;
    u->SetCalcChanged(true);
    if (OnAnyEdited) OnAnyEdited(*this);
}

// ---- the heat bid grid's data source -------------------------------------------------------------

int TGridHeatBidDataSource::GetRecordCount() const
{
    // The first unit's curve decides the number of rows for the whole grid. The extra row after
    // the curve points holds the best amount and price. Without a curve for the date the grid is
    // empty.
    TKmTradedUnit* u = BtUnitAt(0);
    const THeatBidCurveItem* c = u ? u->HeatBidCurve.GetFromDate(BaseTime) : nullptr;
    return c ? int(c->Amount().size()) + 1 : 0;
}

QVariant TGridHeatBidDataSource::GetValue(int ARecord, int AItem) const
{
    TKmTradedUnit* u = BtUnitAt(AItem / std::max(1, ColumnsPerUnit));
    const THeatBidCurveItem* c = u ? u->HeatBidCurve.GetFromDate(BaseTime) : nullptr;
    if (!c) return {};
    const int n = int(c->Amount().size());
    const int pos = AItem % std::max(1, ColumnsPerUnit);
    // The price lists may be shorter than the amount list, whose length decides the rows. A row
    // without a price then gets an empty cell instead of a read past the end.
    auto at = [&](const std::vector<double>& v) { return size_t(ARecord) < v.size() ? QVariant(v[size_t(ARecord)]) : QVariant(); };
    if (ARecord < n) {
        switch (pos) {
            case 0: return QString::number(ARecord + 1);
            case 1: return at(c->Amount());
            case 2: return at(c->PriceAvg());
            default: return at(c->PriceMarginal());
        }
    }
    // The row just after the curve's last point is the summary; both price columns show the same
    // best price there. In a unit with a shorter curve than the first unit the rows below this one
    // stay empty.
    if (ARecord == n) {
        switch (pos) {
            case 0: return QStringLiteral("Best");
            case 1: return c->BestAmount;
            default: return c->BestPrice;
        }
    }
    return {};
}

// ---- energy types ------------------------------------------------------------------------------

namespace {

// True when a fuel with this name can be an input or an output of the plant. The search goes on
// after a name match that the plant cannot use, since a later fuel may match as well. Callers
// choose whether upper and lower case matter.
bool BtFuelUsedBy(const TEnergyPlant& Unit, const QString& Fuel, Qt::CaseSensitivity Cs)
{
    TEnergyPlantCalc* calc = GetEnergyPlantCalc();
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    if (!calc || !fuels) return false;
    const int ndx = calc->UIDToNdx(Unit.UniqueID());
    for (int f = 0; f < fuels->FuelCount(); ++f) {
        const QString name = fuels->IndexToDataName(f);
        if (name.compare(Fuel, Cs) != 0) continue;
        if (calc->CanUseThisInputEnergyType(ndx, name) || calc->CanUseThisOutputEnergyType(ndx, name)) return true;
    }
    return false;
}

}  // namespace

// Judges the traded unit by its first plant alone. Consumption counts as well as production,
// except for cooling, where production is the sole test. A key other than the four fixed ones is
// taken as a fuel name.
bool TradedUnitHasEnergyType(const TKmTradedUnit& Unit, const QString& Key)
{
    TEnergyPlantRes* first = Unit.GetFirstEplant();
    const TEnergyPlant* p = first ? first->InData() : nullptr;
    if (!p) return false;
    if (Key == QLatin1String("Heat_Prod")) return p->Heatproduction() || p->HeatConsumption();
    if (Key == QLatin1String("ProcHeat_Prod")) return p->ProcHeatproduction() || p->ProcHeatConsumption();
    if (Key == QLatin1String("Elec_Prod")) return p->Elproduction() || p->ElConsumption();
    if (Key == QLatin1String("Cool_Prod")) return p->CoolProduction();
    return BtFuelUsedBy(*p, Key, Qt::CaseInsensitive);
}

// Tells whether a plant gets no column of its own in the table of an energy type. A plant found by
// KaloUnitIncludedInAny is left out for every key, and one found by KaloUnitIncludedInAnyHeatProd
// is left out of the heat table only. Others are left out when they have nothing to do with the
// energy type.
bool ExcludedFromEnergyType(const TEnergyPlant& Unit, const QString& Key)
{
    TKaloriMarktDataCalc* t = BtTrading();
    if (t && t->KaloUnitIncludedInAny(Unit.UniqueID())) return true;
    bool own = false;
    if (Key == QLatin1String("Heat_Prod"))
        own = (Unit.Heatproduction() || Unit.HeatConsumption()) && !(t && t->KaloUnitIncludedInAnyHeatProd(Unit.UniqueID()));
    else if (Key == QLatin1String("Elec_Prod")) own = Unit.Elproduction() || Unit.ElConsumption();
    else if (Key == QLatin1String("Cool_Prod")) own = Unit.CoolProduction();
    else if (Key == QLatin1String("ProcHeat_Prod")) own = Unit.ProcHeatproduction() || Unit.ProcHeatConsumption();
    else own = BtFuelUsedBy(Unit, Key, Qt::CaseSensitive);
    return !own;
}

// A key that is none of the four fixed ones is a fuel and gets the fuel energy unit. Without
// settings the text is just the word "Total".
QString EnergyTypeTotalText(const QString& Key)
{
    const TSettings* s = Settings();
    QString unit;
    if (s) {
        if (Key == QLatin1String("Heat_Prod")) unit = s->GetEnergyUnitStrByDemandType(dtHeat, QStringLiteral("("));
        else if (Key == QLatin1String("ProcHeat_Prod")) unit = s->GetEnergyUnitStrByDemandType(dtProcHeat, QStringLiteral("("));
        else if (Key == QLatin1String("Elec_Prod")) unit = s->GetEnergyUnitStrByDemandType(dtElectricity, QStringLiteral("("));
        else if (Key == QLatin1String("Cool_Prod")) unit = s->GetEnergyUnitStrByDemandType(dtCooling, QStringLiteral("("));
        else unit = s->GetEnergyUnitFuelStr(QStringLiteral("("));
    }
    return QStringLiteral("Total ") + unit;
}

int TGridEnergyTypeDataSource::GetRecordCount() const
{
    return TTableRows{BaseTime, DailyValues}.Count();
}

QVariant TGridEnergyTypeDataSource::GetValue(int ARecord, int AItem) const
{
    const TTableRows rows{BaseTime, DailyValues};
    if (AItem == 0) return rows.TimeText(ARecord);
    double v = 0;
    // The traded units come straight after the time column, so columns 1 to TradedUnitCount are
    // theirs. TradedUnitCount is set by BuildEnergyTypeColumns when it makes these columns.
    if (AItem - 1 < TradedUnitCount) {
        int seen = 0;
        TKmTradedUnit* unit = nullptr;
        // Finds the unit of the column by counting those that have the energy type, in the same
        // order as the columns were made. The counter moves only for such units because the test
        // before it stops the expression. If the first and third of three units have heat, column
        // 2 looks for count 1 and gets the third unit.
        for (int i = 0; i < BtUnitCount() && !unit; ++i)
            if (TKmTradedUnit* u = BtUnitAt(i); u && TradedUnitHasEnergyType(*u, MyEnergyType) && seen++ == AItem - 1) unit = u;
        TExtCondCalc* ext = GetExtCondCalc();
        const TDateTime s = rows.Start(ARecord);
        if (unit && ext && ext->CalcStartTime() > s) {
            if (TExtCondWeather* h = unit->HistoryTS(MyEnergyType)) {
                // History is used up to the start of the calculation, so a row across that moment
                // is cut there. With a start at 10:30 the row 10-11 is averaged over 10:00 to
                // 10:30.
                const TDateTime e = std::min(rows.End(ARecord), ext->CalcStartTime());
                v = DailyValues ? h->WeatherData().SumValue(s, e) : h->WeatherData().MeanValue(s, e);
            }
        }
    }
    return v;
}

// ---- the window ------------------------------------------------------------------------------------

TkMarktBidProdTableForm::TkMarktBidProdTableForm(QWidget* Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("kMarktBidProdTableForm"));
    setWindowTitle(QStringLiteral("KaloriMARKT"));
    resize(833, 613);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    gbBids = new QGroupBox(QStringLiteral("Bids / Planned production"), this);
    gbBids->setObjectName(QStringLiteral("cxGroupBox1"));
    outer->addWidget(gbBids);
    auto* lay = new QVBoxLayout(gbBids);

    topBar = new QWidget(gbBids);
    topBar->setObjectName(QStringLiteral("topBar"));
    // The filter lets a double click on the bar itself open the expanded window without a subclass
    // of the bar.
    topBar->installEventFilter(this);
    auto* top = new QGridLayout(topBar);
    top->setContentsMargins(0, 0, 0, 0);
    cbTableType = new QComboBox(topBar);
    cbTableType->setObjectName(QStringLiteral("cbTableType"));
    cbTableType->setAccessibleName(QStringLiteral("Table type"));
    cbTableType->setFixedWidth(195);
    deTableDate = new QDateEdit(topBar);
    deTableDate->setObjectName(QStringLiteral("deTableDate"));
    deTableDate->setCalendarPopup(true);
    deTableDate->setDisplayFormat(DateEditFormat());
    btDecDay = new QPushButton(QStringLiteral("<"), topBar);
    btDecDay->setObjectName(QStringLiteral("btDecDay"));
    btIncDay = new QPushButton(QStringLiteral(">"), topBar);
    btIncDay->setObjectName(QStringLiteral("btIncDay"));
    for (QPushButton* b : {btDecDay, btIncDay}) b->setFixedWidth(28);
    cbDailyValues = new QCheckBox(QStringLiteral("Daily values"), topBar);
    cbDailyValues->setObjectName(QStringLiteral("cbDailyValues"));
    cbEnergyType = new QComboBox(topBar);
    cbEnergyType->setObjectName(QStringLiteral("cbEnergyType"));
    cbEnergyType->setFixedWidth(195);
    top->addWidget(cbTableType, 0, 0);
    top->addWidget(deTableDate, 0, 1);
    top->addWidget(btDecDay, 0, 2);
    top->addWidget(btIncDay, 0, 3);
    top->addWidget(cbDailyValues, 0, 4);
    top->addWidget(cbEnergyType, 1, 0);
    // The empty last column takes up the spare width, which keeps the controls together at the
    // left.
    top->setColumnStretch(5, 1);
    lay->addWidget(topBar);

    gridArea = new QStackedWidget(gbBids);
    grBidPlanned = new TBandedGrid(gridArea);
    grBidPlanned->setObjectName(QStringLiteral("grBidPlanned"));
    grHeatBid = new TBandedGrid(gridArea);
    grHeatBid->setObjectName(QStringLiteral("grHeatBid"));
    grEnergyTypes = new QStackedWidget(gridArea);
    grEnergyTypes->setObjectName(QStringLiteral("grEnergyTypes"));
    gridArea->addWidget(grBidPlanned);
    gridArea->addWidget(grHeatBid);
    gridArea->addWidget(grEnergyTypes);
    lay->addWidget(gridArea, 1);

    auto* bottom = new QHBoxLayout;
    btSendRegBids = new QPushButton(QStringLiteral("Send regulating bids"), gbBids);
    btSendRegBids->setObjectName(QStringLiteral("btSendRegBids"));
    btSendPrimBids = new QPushButton(QStringLiteral("Send primary reserve bids"), gbBids);
    btSendPrimBids->setObjectName(QStringLiteral("btSendPrimBids"));
    btUpdateOffered = new QPushButton(QStringLiteral("Update offered bids"), gbBids);
    btUpdateOffered->setObjectName(QStringLiteral("btUpdateOffered"));
    btSendDayAhead = new QPushButton(QStringLiteral("Send day-ahead bids"), gbBids);
    btSendDayAhead->setObjectName(QStringLiteral("btSendDayAhead"));
    btSendDayAhead->hide();
    cbUserDefinedBids = new QCheckBox(QStringLiteral("User defined bids"), gbBids);
    cbUserDefinedBids->setObjectName(QStringLiteral("cbUserDefinedBids"));
    PringBiddingTable = new QToolButton(gbBids);
    PringBiddingTable->setObjectName(QStringLiteral("PringBiddingTable"));
    PringBiddingTable->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    PringBiddingTable->setToolTip(QStringLiteral("Print"));
    for (QWidget* w : std::initializer_list<QWidget*>{btSendRegBids, btSendPrimBids, btUpdateOffered, btSendDayAhead,
                                                     cbUserDefinedBids})
        bottom->addWidget(w);
    bottom->addStretch(1);
    bottom->addWidget(PringBiddingTable);
    lay->addLayout(bottom);

    // Used only in the expanded window, where ShowBidProdTableExpanded shows it and connects its
    // button. In the embedded table it stays hidden.
    gbCloseBox = new QWidget(this);
    gbCloseBox->setObjectName(QStringLiteral("gbCloseBox"));
    auto* closeLay = new QHBoxLayout(gbCloseBox);
    closeLay->addStretch(1);
    btClose = new QPushButton(QStringLiteral("Close"), gbCloseBox);
    btClose->setObjectName(QStringLiteral("btClose"));
    closeLay->addWidget(btClose);
    gbCloseBox->hide();
    outer->addWidget(gbCloseBox);

    // FormCreate: the two fixed data sources.
    FGridDataSource = new TGridProdBidDataSource(this);
    // The source knows nothing of the window and reports an edit through these callbacks. The
    // first two set the tick box again, the third passes the change on to the owner.
    FGridDataSource->OnDayAheadEdited = [this](TGridProdBidDataSource& s) { GridDayAheadEdited(s); };
    FGridDataSource->OnPrimaryEdited = [this](TGridProdBidDataSource& s) { GridPrimaryEdited(s); };
    FGridDataSource->OnAnyEdited = [this](TGridProdBidDataSource& s) { GridAnyEdited(s); };
    grBidPlanned->SetDataSource(FGridDataSource);
    FGridHeatBidDataSource = new TGridHeatBidDataSource(this);
    grHeatBid->SetDataSource(FGridHeatBidDataSource);
    grHeatBid->SetFooterVisible(false);
    // The designed columns and the "Expand" band.
    grBidPlanned->Bands.push_back({QStringLiteral("Expand"), 0, -1, true, true});
    // These two columns and the band above them stay for the life of the window. UpdateGridCols
    // cuts the lists back to exactly this state before it adds the units, and UnitOfItem counts on
    // two leading columns.
    grBidPlanned->Columns.push_back({BtTimeCaption(), 0, -1, false, true, false, false});
    grBidPlanned->Columns.push_back({BtCaption(QStringLiteral("Spot price (prog)"), BtCurrencyPerEnergyText()), 0, 1, false, true, false, false});
    grBidPlanned->FooterTextOf = [](int Col) {
        if (Col != 0) return QString();
        return QStringLiteral("Total ") +
               (Settings() ? Settings()->GetEnergyUnitStrByDemandType(dtElectricity, QStringLiteral("(")) : QString());
    };
    grBidPlanned->Rebuild();
    // The table-type and energy-type lists open below their boxes, not over them.
    OpenListsBelow(*this);

    // Both lists lead to the same handler, so code that fills or presets them blocks their signals
    // when it wants no refresh.
    connect(cbTableType, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { cbTableTypePropertiesChange(); });
    connect(cbEnergyType, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { cbTableTypePropertiesChange(); });
    // The signal comes only when the date really changes. Code that needs a refresh for an
    // unchanged date has to ask for it itself, as cbDailyValuesClick does.
    connect(deTableDate, &QDateEdit::dateChanged, this, [this] { DateChanged(); });
    connect(btDecDay, &QPushButton::clicked, this, [this] { btDecDayClick(); });
    connect(btIncDay, &QPushButton::clicked, this, [this] { btIncDayClick(); });
    connect(cbDailyValues, &QCheckBox::clicked, this, [this] { cbDailyValuesClick(); });
    // The clicked signal comes from the user and not from setChecked, so showing the stored state
    // in the box does not write it back.
    connect(cbUserDefinedBids, &QCheckBox::clicked, this, [this] { cbUserDefinedBidsClick(); });
    connect(btUpdateOffered, &QPushButton::clicked, this, [this] { btUpdateOfferedClick(); });
    connect(btSendDayAhead, &QPushButton::clicked, this, [this] { btSendDayAheadClick(); });
    connect(btSendRegBids, &QPushButton::clicked, this, [this] { btSendRegBidsClick(); });
    connect(btSendPrimBids, &QPushButton::clicked, this, [this] { btSendPrimBidsClick(); });
    connect(PringBiddingTable, &QToolButton::clicked, this, [this] { PrintBiddingTableClick(); });
    connect(grBidPlanned, &TBandedGrid::columnHeaderClicked, this, [this](int c) { ColumnHeaderClick(c); });
    connect(grBidPlanned, &TBandedGrid::bandClicked, this, [this](int b) { BandHeaderClick(b); });
}

TkMarktBidProdTableForm::~TkMarktBidProdTableForm()
{
    // The views let go of their sources before these go.
    grBidPlanned->SetDataSource(nullptr);
    grHeatBid->SetDataSource(nullptr);
    for (size_t i = FGridEnergyTypesTableView.size(); i-- > 0;) FGridEnergyTypesTableView[i]->SetDataSource(nullptr);
}

bool TkMarktBidProdTableForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == topBar && Event->type() == QEvent::MouseButtonDblClick) {
        cxGroupBox1DblClick();
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

// The energy types have a stack of their own inside the outer stack, so the lookup goes one level
// deeper for them. The result is null while that inner stack has no page.
TBandedGrid* TkMarktBidProdTableForm::VisibleGrid() const
{
    if (gridArea->currentWidget() == grEnergyTypes)
        return qobject_cast<TBandedGrid*>(grEnergyTypes->currentWidget());
    return qobject_cast<TBandedGrid*>(gridArea->currentWidget());
}

// The code is kept as the item's data and not taken from the index, because FillTableTypes leaves
// out entries that the provider does not support. The result is -1 while nothing is selected.
int32_t TkMarktBidProdTableForm::SelectedTableType() const
{
    return cbTableType->currentIndex() >= 0 ? cbTableType->currentData().toInt() : -1;
}

// Returns false and leaves the selection as it is when the list has no entry with this code.
// Selecting another entry refreshes the table through the list's signal.
bool TkMarktBidProdTableForm::SelectTableType(int32_t Code)
{
    const int i = cbTableType->findData(Code);
    if (i < 0) return false;
    cbTableType->setCurrentIndex(i);
    return true;
}

TDateTime TkMarktBidProdTableForm::TableDate() const
{
    return QDateToDateTime(deTableDate->date());
}

// Goes through the date box, so a new date also runs DateChanged and its refresh, while the same
// date does nothing.
void TkMarktBidProdTableForm::SetDate(TDateTime lDate)
{
    deTableDate->setDate(DateTimeToQDate(lDate));
}

void TkMarktBidProdTableForm::DateChanged()
{
    // Set while UpdateGridCols chooses its start date, which does the refresh itself once the date
    // is in place.
    if (FSettingDate) return;
    ShowHourlyDays();
    UpdateGridData();
}

void TkMarktBidProdTableForm::ShowHourlyDays()
{
    // A block-bid unit's day held by the hour alone (the graphical editor writes the day
    // by the hour and removes its blocks): its hourly amounts are what is sent, so its
    // calculated amount column shows for that day.
    const TDateTime day = BtMidnight(TableDate());
    bool changed = false;
    for (int i = 0; i < BtUnitCount(); ++i) {
        const TKmTradedUnit* u = BtUnitAt(i);
        // Two leading columns, the runs of the units before this one, then position 2, the
        // calculated amount. With 34 columns per unit the second unit has its amount in column 2 +
        // 34 + 2 = 38.
        const size_t c = size_t(2 + i * FColumnsPerUnit + 2);
        if (!u || c >= grBidPlanned->Columns.size()) continue;
        bool hourly = false, blocks = false;
        for (int h = 0; h < 24; ++h) {
            const TDateTime t = day + h / 24.0;
            hourly = hourly || u->CalcDayAheadData.HourlyBids().Amount().MeanValue(t, t + 1.0 / 24) != 0;
            blocks = blocks || u->CalcDayAheadData.BlockBids().GetAmount(t) != 0;
        }
        // The first two conditions repeat the rule BuildUnitColumns starts from. The last one adds
        // the column for a day with some hourly amount other than 0 and no block amount in any
        // hour. Since it depends on the day, it is worked out again whenever the date or the bids
        // change.
        const bool visible = !u->CalcBlockBids() || u->AnyPriceIndependent() || (hourly && !blocks);
        if (grBidPlanned->Columns[c].Visible == visible) continue;
        grBidPlanned->Columns[c].Visible = visible;
        changed = true;
    }
    if (changed) ApplyVisibility();
}

// Must be matched by EndUpdate, which lets the same grids go again.
void TkMarktBidProdTableForm::BeginUpdate()
{
    grBidPlanned->BeginUpdate();
    grHeatBid->BeginUpdate();
    for (TBandedGrid* g : FGridEnergyTypesTableView) g->BeginUpdate();
}

// The sources report their change only after the grids have been released, so one refresh covers
// everything altered since BeginUpdate.
void TkMarktBidProdTableForm::EndUpdate()
{
    grBidPlanned->EndUpdate();
    grHeatBid->EndUpdate();
    for (TBandedGrid* g : FGridEnergyTypesTableView) g->EndUpdate();
    FGridDataSource->DataChanged();
    FGridHeatBidDataSource->DataChanged();
    for (TGridEnergyTypeDataSource* s : FGridEnergyTypeDataSource) s->DataChanged();
    update();
}

// ---- the rebuild ---------------------------------------------------------------------------------

void TkMarktBidProdTableForm::MakeEnergyTypes()
{
    // The first item added to an empty list becomes the current one and would otherwise start a
    // refresh while the energy type grids do not exist yet.
    const QSignalBlocker block(cbEnergyType);
    cbEnergyType->clear();
    energyTypesList = std::make_unique<QStringList>();
    TEnergyPlantCalc* calc = GetEnergyPlantCalc();
    // Adds to the list box and the key list together, so both keep the same order. The number
    // stored with the item is read again in UpdateGridData, where 0 to 3 stand for the fixed types
    // and fuels start at 100.
    auto add = [&](const QString& Text, const QVariant& Obj, const QString& Key) {
        cbEnergyType->addItem(Text, Obj);
        energyTypesList->append(Key);
    };
    if (calc) {
        if (calc->AnyProductionUnitsWithProductionByDemandtype(dtHeat, -1)) add(QStringLiteral("Heat"), 0, QStringLiteral("Heat_Prod"));
        if (calc->AnyProductionUnitsWithProductionByDemandtype(dtElectricity, -1))
            add(QStringLiteral("Electricity"), 1, QStringLiteral("Elec_Prod"));
        if (calc->AnyProductionUnitsWithProductionByDemandtype(dtProcHeat, -1))
            add(QStringLiteral("Process Heat"), 3, QStringLiteral("ProcHeat_Prod"));
        if (calc->AnyProductionUnitsWithProductionByDemandtype(dtCooling, -1)) add(QStringLiteral("Cooling"), 2, QStringLiteral("Cool_Prod"));
        if (const TFuelDataCalc* fuels = GetFuelDataCalc())
            for (int f = 0; f < fuels->FuelCount(); ++f) {
                const TFuels* fuel = fuels->GetData(f);
                if (!fuel) continue;
                if (calc->AnyFuelProducingUnitsWithID(fuel->UniqueID()) || calc->AnyFuelConsumingUnitsWithID(fuel->UniqueID()))
                    add(fuel->GetDataName(), 100 + f, fuel->GetDataName());
            }
    }
    // Makes one grid and one source per key, stored at the same index in the two vectors, which
    // the rest of the window relies on. They are added without clearing the vectors, so this must
    // run once per window; UpdateGridCols checks energyTypesList for that.
    for (const QString& key : *energyTypesList) {
        auto* g = new TBandedGrid(grEnergyTypes);
        g->setObjectName(QStringLiteral("grEnergyType_") + key);
        auto* s = new TGridEnergyTypeDataSource(this);
        s->MyEnergyType = key;
        g->SetDataSource(s);
        // The key is captured by value because the function outlives the loop.
        g->FooterTextOf = [key](int Col) { return Col == 0 ? EnergyTypeTotalText(key) : QString(); };
        grEnergyTypes->addWidget(g);
        FGridEnergyTypesTableView.push_back(g);
        FGridEnergyTypeDataSource.push_back(s);
    }
}

// Rebuilds the columns of one energy type in the order time, traded units, heat production groups
// (heat only), remaining plants and demand. The traded units must stay directly after the time
// column, since the data source finds its unit from the column number.
void TkMarktBidProdTableForm::BuildEnergyTypeColumns(int Ndx)
{
    TBandedGrid* g = FGridEnergyTypesTableView[size_t(Ndx)];
    TGridEnergyTypeDataSource* s = FGridEnergyTypeDataSource[size_t(Ndx)];
    const QString key = s->MyEnergyType;
    g->Bands.clear();
    g->Columns.clear();
    g->Columns.push_back({BtTimeCaption(), -1, -1, false, true, false, false});
    int traded = 0;
    for (int i = 0; i < BtUnitCount(); ++i)
        if (TKmTradedUnit* u = BtUnitAt(i); u && TradedUnitHasEnergyType(*u, key)) {
            g->Columns.push_back({u->GetDataName(), -1, 2, false, true, true, false});
            ++traded;
        }
    // Must equal the number of unit columns just added: the source uses it to tell them from the
    // columns that follow.
    s->TradedUnitCount = traded;
    if (key == QLatin1String("Heat_Prod") && BtTrading())
        for (int i = 0; i < BtTrading()->GetHeatProdGroupCount(); ++i)
            g->Columns.push_back({BtTrading()->GetHeatProdGroup(i)->GetDataName(), -1, 2, false, true, true, false});
    // The plant list has no count here; the first null from GetProdUnit ends the loop.
    if (TEnergyPlantCalc* calc = GetEnergyPlantCalc())
        for (int i = 0; TEnergyPlant* p = calc->GetProdUnit(i); ++i)
            if (!ExcludedFromEnergyType(*p, key)) g->Columns.push_back({p->GetDataName(), -1, 2, false, true, true, false});
    static const std::vector<std::pair<QString, std::pair<uint32_t, QString>>> demands = {
        {QStringLiteral("Heat_Prod"), {kHeatFuelID, QStringLiteral("Heat demand")}},
        {QStringLiteral("Elec_Prod"), {kElectricityFuelID, QStringLiteral("Electricity demand")}},
        {QStringLiteral("ProcHeat_Prod"), {kProcHeatFuelID, QStringLiteral("Process heat demand")}},
        {QStringLiteral("Cool_Prod"), {kCoolingFuelID, QStringLiteral("Cooling demand")}}};
    // The keys in the table are all different, so at most one demand column is added. Fuel tables
    // match none of them and get no demand column.
    for (const auto& [k, d] : demands)
        if (k == key && GetDemandCalc() && GetDemandCalc()->GetDemandCount(d.first) > 0)
            g->Columns.push_back({d.second, -1, 2, false, true, true, false});
    g->Rebuild();
}

// Adds one unit's columns to both the heat bid grid and the bid grid. Each unit gets the same 34
// columns: 2 for production, 3 sets of 4 for day-ahead and 5 pairs of 4 for the reserves. Columns
// that do not apply are hidden and not left out, because the data source finds unit and position
// by division.
void TkMarktBidProdTableForm::BuildUnitColumns(int UnitNdx, bool& HeatTrader)
{
    TKmTradedUnit* u = BtUnitAt(UnitNdx);
    if (!u) return;
    TDataProviderBaseData* provider = BtFirstDayAheadProvider();
    // Set while the first unit is built and handed back through the reference, so the later units
    // and UpdateGridCols use the same answer.
    if (UnitNdx == 0) HeatTrader = provider && provider->HeatTrader();
    const bool supportsReg = provider && provider->SupportsRegulating(false);
    const bool supportsPrim = provider && provider->SupportsPrimary(false);
    TKmTradedUnit* first = BtUnitAt(0);
    const bool wonReserve = first && first->FData.RegulatingReserveEnabled;
    const QString P = BtPowerText(), C = BtCurrencyText();

    // The heat bid band and its four columns.
    grHeatBid->Bands.push_back({u->GetDataName(), 0, -1, true, false});
    const int hb = int(grHeatBid->Bands.size()) - 1;
    grHeatBid->Columns.push_back({QStringLiteral("#"), hb, -1, false, true, false, false});
    grHeatBid->Columns.push_back({BtCaption(QStringLiteral("Amount"), BtHeatEnergyText()), hb, 1, false, true, false, false});
    grHeatBid->Columns.push_back({BtCaption(QStringLiteral("Average price"), BtCurrencyPerEnergyText()), hb, 1, false, true, false, false});
    grHeatBid->Columns.push_back({BtCaption(QStringLiteral("Marginal price"), BtCurrencyPerEnergyText()), hb, 1, false, true, false, false});

    TBandedGrid* g = grBidPlanned;
    g->Bands.push_back({u->GetDataName(), -1, -1, true, false});
    const int top = int(g->Bands.size()) - 1;
    // Returns the new band's index, which the columns and sub-bands refer to. Bands are only
    // appended during the build, so the indexes stay right.
    auto band = [&](const QString& Caption, int Tag, int Parent) {
        g->Bands.push_back({Caption, Tag, Parent, true, false});
        return int(g->Bands.size()) - 1;
    };
    auto col = [&](const QString& Caption, int Band, int Dec, bool Edit, bool Visible, bool Sum, bool Under = false) {
        g->Columns.push_back({Caption, Band, Dec, Edit, Visible, Sum, Under});
    };
    int b = band(QStringLiteral("Planned production"), kmttPlanned, top);
    col(BtCaption(QStringLiteral("Planned"), P), b, 2, true, true, true);
    col(BtCaption(QStringLiteral("Realisable"), P), b, 2, false, true, true);

    const bool priceDep = u->DayAheadBidType() == kmDABPriceDep;
    const bool block = u->CalcBlockBids();
    const bool indep = u->AnyPriceIndependent();
    // With a price for each hour the column is a plain amount, for a heat trader the head is the
    // power unit alone, and otherwise it is named as the price independent part.
    const QString amountCaption = priceDep ? BtCaption(QStringLiteral("Amount"), P)
                                  : HeatTrader ? P.trimmed()
                                               : BtCaption(QStringLiteral("Price indep."), P);
    const std::pair<const char*, int> dayAhead[] = {{"Calculated day-ahead Bid", kmttCalcDayAhead},
                                                    {"Offered day-ahead Bid", kmttOfferedDayAhead},
                                                    {"Offered day-ahead Prognosis", kmttOfferedDayAheadProg}};
    // The order of the three sets and of the four columns in each decides positions 2 to 13 in the
    // data source. Amount and price can be edited in the calculated set only.
    for (const auto& [caption, tag] : dayAhead) {
        b = band(QString::fromLatin1(caption), tag, top);
        const bool calc = tag == kmttCalcDayAhead;
        // A unit of block bids only has no amount column whose caption opens the graphical
        // editor: its calculated band's caption does.
        g->Bands.back().Underlined = calc && block && !indep;
        // Hidden for a unit with block bids alone, though ShowHourlyDays may show it again for a
        // single day. The head of the calculated set is underlined since a click on it opens the
        // graphical editor.
        col(amountCaption, b, 2, calc, indep || !block, true, calc);
        col(BtCaption(QStringLiteral("Price"), C), b, 1, calc, priceDep, false);
        col(BtCaption(QStringLiteral("Block bid"), P), b, 2, false, block, true, true);
        // The sum of hourly and block amounts has a column of its own only where a unit can have
        // both kinds.
        col(BtCaption(QStringLiteral("Combined"), P), b, 2, false, block && indep, true);
    }
    struct TPair {
        const char* Caption;
        int Tag;
        const char* Up;
        const char* Down;
        bool Edit;
        bool PriceVisible;
        bool AmountVisible;
    };
    const TPair pairs[] = {{"Calculated regulating bids", kmttCalcReg, "Up", "Down", true, supportsReg, true},
                           {"Offered regulating bids", kmttOfferedReg, "Up", "Down", false, supportsReg, true},
                           {"Calculated primary reserve bids", kmttCalcPrim, "Positive", "Negative", true, supportsPrim, true},
                           {"Offered primary reserve bids", kmttOfferedPrim, "Positive", "Negative", false, supportsPrim, true},
                           {"Won regulating reserve bids", kmttWonRegReserve, "Positive", "Negative", false, wonReserve, true}};
    // Positions 14 to 33 follow from the order of these pairs, with amount before price on each
    // side. BtPriceAmountSeries decodes the same order.
    for (const TPair& pr : pairs) {
        const int parent = band(QString::fromLatin1(pr.Caption), pr.Tag, top);
        for (const char* side : {pr.Up, pr.Down}) {
            // The side bands carry the tag of the band above them, because ApplyVisibility
            // compares the tag of every band below a unit with the chosen table type.
            const int sb = band(QString::fromLatin1(side), pr.Tag, parent);
            col(BtCaption(QStringLiteral("Amount"), P), sb, 2, pr.Edit, pr.AmountVisible, false);
            col(BtCaption(QStringLiteral("Price"), C), sb, 1, pr.Edit, pr.PriceVisible, false);
        }
    }
}

// Fills the list with what the first unit's day-ahead provider supports. With a provider the first
// three entries are there in any case, so index 1 is the calculated day-ahead bid, which
// UpdateGridCols relies on. Without one, resource selection is the single entry.
void TkMarktBidProdTableForm::FillTableTypes()
{
    // Clearing and filling would otherwise refresh the table several times while the list is
    // incomplete.
    const QSignalBlocker block(cbTableType);
    cbTableType->clear();
    TDataProviderBaseData* p = BtUnitCount() > 0 ? BtFirstDayAheadProvider() : nullptr;
    if (p) {
        cbTableType->addItem(QStringLiteral("Planned production"), int(kmttPlanned));
        cbTableType->addItem(QStringLiteral("Calculated day-ahead Bid"), int(kmttCalcDayAhead));
        cbTableType->addItem(QStringLiteral("Offered day-ahead Bid"), int(kmttOfferedDayAhead));
        if (p->SupportsDayAheadProg(false)) cbTableType->addItem(QStringLiteral("Offered day-ahead Prognosis"), int(kmttOfferedDayAheadProg));
        if (p->SupportsRegulating(false)) {
            cbTableType->addItem(QStringLiteral("Calculated regulating bids"), int(kmttCalcReg));
            cbTableType->addItem(QStringLiteral("Offered regulating bids"), int(kmttOfferedReg));
        }
        if (p->SupportsPrimary(false)) {
            cbTableType->addItem(QStringLiteral("Calculated primary reserve bids"), int(kmttCalcPrim));
            cbTableType->addItem(QStringLiteral("Offered primary reserve bids"), int(kmttOfferedPrim));
        }
        if (BtUnitAt(0)->FData.RegulatingReserveEnabled)
            cbTableType->addItem(QStringLiteral("Won regulating reserve bids"), int(kmttWonRegReserve));
        if (BtTrading()->IsHeatTrader()) cbTableType->addItem(QStringLiteral("Heat bid curve"), int(kmttHeatBid));
    }
    cbTableType->addItem(QStringLiteral("Select resource"), int(kmttSelectResource));
}

// Builds the unit columns anew after the units or their settings have changed, then selects the
// table type and date and refreshes. The energy type grids are made on the first call and keep
// their number, while their columns are rebuilt each time.
void TkMarktBidProdTableForm::UpdateGridCols()
{
    if (!energyTypesList) MakeEnergyTypes();
    {
        // Painting resumes at the end, also when a step in between fails.
        TGridPaintLock l1(grBidPlanned), l2(grHeatBid);
        std::vector<std::unique_ptr<TGridPaintLock>> locks;
        for (TBandedGrid* g : FGridEnergyTypesTableView) locks.push_back(std::make_unique<TGridPaintLock>(g));

        // Leaves the time and spot price columns and the "Expand" band, so the units can be
        // appended again from the same starting point.
        grBidPlanned->Columns.resize(2);
        grBidPlanned->Bands.resize(1);
        grHeatBid->Columns.clear();
        grHeatBid->Bands.clear();
        for (int i = 0; i < int(FGridEnergyTypesTableView.size()); ++i) BuildEnergyTypeColumns(i);
        bool heatTrader = false;
        for (int i = 0; i < BtUnitCount(); ++i) {
            BuildUnitColumns(i, heatTrader);
            if (i == 0) {
                // Measured on the first unit, after which the same width is used for all units. It
                // must reach the data source before the grid asks for values.
                FColumnsPerUnit = int(grBidPlanned->Columns.size()) - 2;
                FGridDataSource->ColumnsPerUnit = FColumnsPerUnit;
            }
        }
        grBidPlanned->Columns[1].Visible = !heatTrader;
        grBidPlanned->Rebuild();
        grHeatBid->Rebuild();
        FillTableTypes();
    }
    FSettingDate = true;
    // Without a first day-ahead provider the selector has its single entry, "Select
    // resource", which is then the one selected.
    cbTableType->setCurrentIndex(BtUnitCount() > 0 && cbTableType->count() > 1 ? 1 : 0);
    // Starts on tomorrow when there are traded units, since that is the day being offered, and on
    // today otherwise.
    SetDate(CurrentOrSimulatedTime() + (BtUnitCount() > 0 ? 1 : 0));
    FSettingDate = false;
    // These two calls take the place of the refresh that DateChanged skipped while FSettingDate
    // was set.
    ShowHourlyDays();
    cbTableTypePropertiesChange();
}

// ---- applying a table type and refreshing ----------------------------------------------------------

void TkMarktBidProdTableForm::ApplyVisibility()
{
    const int T = SelectedTableType();
    // isHidden tells whether the list itself was hidden. isVisible would also be false before the
    // window is shown, and the expanded window runs this before its dialog opens.
    const bool selectorShown = !cbTableType->isHidden();
    TBandedGrid* g = grBidPlanned;
    g->SetFooterVisible(T >= 0 && T <= 3);
    TDataProviderBaseData* provider = BtUnitCount() > 0 ? BtFirstDayAheadProvider() : nullptr;
    for (int b = 1; b < int(g->Bands.size()); ++b) {
        TGridBand& band = g->Bands[size_t(b)];
        band.Visible = true;
        // With the list shown, only the bands of the chosen type remain below the units' own
        // bands, which have no parent. In the expanded window the list is hidden and all types
        // stand side by side, less those the provider test below removes.
        if (selectorShown && band.Parent >= 0) band.Visible = band.Tag == T;
        if (band.Visible && provider) {
            switch (band.Tag) {
                case kmttOfferedDayAheadProg: band.Visible = provider->SupportsDayAheadProg(false); break;
                case kmttCalcReg:
                case kmttOfferedReg: band.Visible = provider->SupportsRegulating(false); break;
                case kmttCalcPrim:
                case kmttOfferedPrim: band.Visible = provider->SupportsPrimary(false); break;
                case kmttWonRegReserve: {
                    TDataProviderCalc* pc = GetDataProviderCalc();
                    // The won reserve is judged by the reserve provider of the first unit, not by
                    // its day-ahead provider. When that provider is not found the band stays as
                    // the step before left it.
                    TDataProviderBaseData* rr = pc ? pc->GetDataFromId(BtUnitAt(0)->FData.RegReserveProvider) : nullptr;
                    if (rr) band.Visible = rr->SupportsRegulatingReserve(false);
                    break;
                }
                default: break;
            }
        }
    }
    TKaloriMarktDataCalc* t = BtTrading();
    const bool spot = (!selectorShown || (T >= 1 && T <= 3)) && !(t && t->IsHeatTrader());
    g->Columns[1].Visible = spot;
    if (spot) {
        const TBiddingPrice p = BiddingPricePrognosis();
        // The prognosis brings its own unit, which replaces the currency text the column was
        // created with.
        if (p.Prognosis) g->Columns[1].Caption = QStringLiteral("Spot price (prog) [") + p.Prognosis->WeatherUnit() + QLatin1Char(']');
    }
    g->ApplyVisibility();
}

void TkMarktBidProdTableForm::cbTableTypePropertiesChange()
{
    {
        // The lock ends with the inner block, so painting is allowed again before the data is
        // refreshed.
        TGridPaintLock lock(grBidPlanned);
        ApplyVisibility();
    }
    UpdateGridData();
}

void TkMarktBidProdTableForm::UpdateGridData()
{
    const TDateTime S = TableDate(), E = S + 1;
    // Provider data is fetched only in real time and only for a day that has already begun. For
    // tomorrow, the usual start date, the table just shows what is stored.
    if (!IsSimulatedTime() && S > 0 && CurrentOrSimulatedTime() > S) {
        TDataProviderCalc* pc = GetDataProviderCalc();
        // LimitPeriod works on copies and decides here whether there is anything to fetch. S and E
        // stay the whole day for the calls below.
        TDateTime ls = S, le = E;
        if (pc && pc->LimitPeriod(ls, le) && le > ls) {
            TStatusMsg* status = GetStatusMsg();
            const QString key = QStringLiteral("kMarktBidTableProviders");
            if (status) status->QueueStatus(key, QStringLiteral("Updating data providers"), QString());
            // The status window goes also when an update fails.
            struct TFree {
                TStatusMsg* S;
                QString K;
                ~TFree()
                {
                    if (S) S->FreeStatus(K);
                }
            } freeStatus{status, key};
            if (BtTrading()) BtTrading()->UpdatePlannedBids(S, E);
            pc->UpdateProviderData(S, E, false);
            if (TExtCondCalc* ext = GetExtCondCalc()) {
                ext->UpdateWeatherWithProvider(S, E);
                if (TKVMain* alt = CurrentKVMain()) alt->FFullUpdateTimeseriesFlag = true;
                // Works on two days more at either end than the day shown, after the flag for a
                // full update has been set.
                ext->TimeSeriesFullUpdate(S - 2, E + 2, true);
            }
        }
    }
    // The project's zone may have changed since the heads were made.
    std::vector<TBandedGrid*> timed(FGridEnergyTypesTableView.begin(), FGridEnergyTypesTableView.end());
    timed.push_back(grBidPlanned);
    for (TBandedGrid* g : timed)
        if (g && !g->Columns.empty()) {
            g->Columns[0].Caption = BtTimeCaption();
            g->HeaderHintOf = [](int Col) { return Col == 0 ? BtTimeToolTip() : QString(); };
        }
    // Each source gets its new day before it reports a change, because the grid then reads its
    // rows from BaseTime.
    FGridDataSource->BaseTime = S;
    FGridDataSource->DataChanged();
    FGridHeatBidDataSource->BaseTime = S;
    FGridHeatBidDataSource->DataChanged();
    for (TGridEnergyTypeDataSource* s : FGridEnergyTypeDataSource) {
        s->BaseTime = S;
        s->DataChanged();
    }
    const int T = SelectedTableType();
    const bool selector = !cbTableType->isHidden();
    btSendPrimBids->setVisible(T == kmttCalcPrim && selector);
    btSendRegBids->setVisible(T == kmttCalcReg && selector);
    btSendDayAhead->setVisible(T == kmttCalcDayAhead && selector);
    cbUserDefinedBids->setVisible((T == kmttCalcDayAhead || T == kmttCalcPrim) && selector);
    btUpdateOffered->setVisible(selector && (T == 2 || T == 3 || T == 4 || T == 5 || T == 7 || T == 10));
    cbEnergyType->setVisible(T == kmttSelectResource);
    if (T == kmttSelectResource) gridArea->setCurrentWidget(grEnergyTypes);
    else if (T == kmttHeatBid) gridArea->setCurrentWidget(grHeatBid);
    else gridArea->setCurrentWidget(grBidPlanned);
    // The print button belongs to the bid grid and goes away with it.
    PringBiddingTable->setVisible(gridArea->currentWidget() == grBidPlanned);
    if (T == kmttSelectResource && cbEnergyType->count() > 0) {
        if (cbEnergyType->currentIndex() < 0) {
            // Without the blocker the new index would call cbTableTypePropertiesChange and so
            // enter this method again before it has finished.
            const QSignalBlocker block(cbEnergyType);
            cbEnergyType->setCurrentIndex(0);
        }
        const QVariant obj = cbEnergyType->currentData();
        QString key;
        // Turns the number stored by MakeEnergyTypes back into the key: 2 is cooling and 3 process
        // heat, although process heat comes first in the list. From 100 on it is a fuel, whose
        // shown name is its key.
        switch (obj.toInt()) {
            case 0: key = QStringLiteral("Heat_Prod"); break;
            case 1: key = QStringLiteral("Elec_Prod"); break;
            case 3: key = QStringLiteral("ProcHeat_Prod"); break;
            case 2: key = QStringLiteral("Cool_Prod"); break;
            default: key = cbEnergyType->currentText(); break;
        }
        for (int i = 0; i < int(FGridEnergyTypeDataSource.size()); ++i)
            if (FGridEnergyTypeDataSource[size_t(i)]->MyEnergyType.compare(key, Qt::CaseInsensitive) == 0)
                grEnergyTypes->setCurrentWidget(FGridEnergyTypesTableView[size_t(i)]);
    }
    MirrorUserDefined();
}

// ---- edits and the user-defined day ---------------------------------------------------------------

void TkMarktBidProdTableForm::MirrorUserDefined()
{
    TKaloriMarktData* setup = BtTrading() ? BtTrading()->Data() : nullptr;
    const int T = SelectedTableType();
    // The box has a meaning only for the two calculated types that keep a user defined flag. For
    // the others it is hidden and left as it is.
    if (!setup || (T != kmttCalcDayAhead && T != kmttCalcPrim)) return;
    const TTimeValue& tv = T == kmttCalcDayAhead ? setup->UserDefinedDayAhead : setup->UserDefinedPrimary;
    const QSignalBlocker block(cbUserDefinedBids);
    // Reads the flag from the stored series, so a change must be written there before this method
    // is called.
    cbUserDefinedBids->setChecked(tv.Value(TableDate()) > 0);
}

// Writes the flag for the whole day shown, 1 to set it and 0 to clear it. Does nothing without
// trading data.
void TkMarktBidProdTableForm::SetShownDayUserDefined(bool DayAhead, double Value)
{
    TKaloriMarktData* setup = BtTrading() ? BtTrading()->Data() : nullptr;
    if (!setup) return;
    TTimeValue& tv = DayAhead ? setup->UserDefinedDayAhead : setup->UserDefinedPrimary;
    const TDateTime day = BtMidnight(TableDate());
    BtPrepareForWrite(tv);
    tv.InsertPeriodValue(day, day + 1, Value);
}

void TkMarktBidProdTableForm::GridDayAheadEdited(TGridProdBidDataSource&)
{
    // The box shows the flag of the type on display, so an edit of the other kind must not touch
    // it.
    if (SelectedTableType() == kmttCalcDayAhead) MirrorUserDefined();
}

void TkMarktBidProdTableForm::GridPrimaryEdited(TGridProdBidDataSource&)
{
    if (SelectedTableType() == kmttCalcPrim) MirrorUserDefined();
}

void TkMarktBidProdTableForm::GridAnyEdited(TGridProdBidDataSource&)
{
    if (OnDataChanged) OnDataChanged(this);
}

void TkMarktBidProdTableForm::cbUserDefinedBidsClick()
{
    const int T = SelectedTableType();
    const bool on = cbUserDefinedBids->isChecked();
    if (T == kmttCalcDayAhead || T == kmttCalcPrim) {
        // The flag is written first and then read back, so the box shows what was really stored.
        SetShownDayUserDefined(T == kmttCalcDayAhead, on ? 1 : 0);
        MirrorUserDefined();
    }
    TKaloriMarktData* setup = BtTrading() ? BtTrading()->Data() : nullptr;
    if (setup) {
        setup->SetCalcChanged(true);
        // A notification is added when the day becomes user defined, not when the mark is taken
        // away.
        if (on) setup->Notifications().AddUserdefinedBidding();
    }
    // The owner recolours its calculation button.
    if (OnDataChanged) OnDataChanged(this);
}

// ---- header clicks ----------------------------------------------------------------------------------

void TkMarktBidProdTableForm::ColumnHeaderClick(int Col)
{
    if (Col < 2 || FColumnsPerUnit <= 0) return;
    // Position 2 is the calculated hourly amount. Positions 4, 8 and 12 are the block columns of
    // the calculated, offered and prognosis sets. Clicks on other heads do nothing.
    const int pos = (Col - 2) % FColumnsPerUnit;
    if (pos == 2) CalcDayAheadHeaderClick(Col);
    else if (pos == 4 || pos == 8 || pos == 12) BlockBidHeaderClick(Col);
}

void TkMarktBidProdTableForm::BandHeaderClick(int Band)
{
    if (Band == 0) {
        cxGroupBox1DblClick();
        return;
    }
    if (Band < 0 || Band >= int(grBidPlanned->Bands.size())) return;
    const TGridBand& b = grBidPlanned->Bands[size_t(Band)];
    // Only the calculated band of a unit with block bids alone is underlined. It stands in for the
    // hidden amount column, whose head would normally open the editor.
    if (!b.Underlined || b.Tag != kmttCalcDayAhead) return;
    // The band's first column is its unit's calculated amount column.
    for (size_t c = 2; c < grBidPlanned->Columns.size(); ++c)
        if (grBidPlanned->Columns[c].Band == Band) {
            CalcDayAheadHeaderClick(int(c));
            return;
        }
}

// Opens the graphical editor for the unit's day shown. The question is asked only for units that
// use block bids, because the hourly bids take the place of those blocks. Until the editor is
// closed with OK, a refusal, a missing price prognosis or a cancel ends the method with no flag
// set and no change reported.
void TkMarktBidProdTableForm::CalcDayAheadHeaderClick(int Col)
{
    TKmTradedUnit* u = FGridDataSource->UnitOfItem(Col);
    if (!u) return;
    if (u->CalcBlockBids() &&
        axsMessageDlg(QStringLiteral("Editing will remove all block bids. Continue?"), mtConfirmation,
                      TMsgDlgButtons{mbYes, mbNo}, 0) != mrYes)
        return;
    const TBiddingPrice p = BiddingPricePrognosis();
    if (!p.Values) return;
    if (!EditDayAheadOffer(TableDate(), *u, p.Values, window())) return;
    {
        const QSignalBlocker block(cbUserDefinedBids);
        cbUserDefinedBids->setChecked(true);
    }
    // Must come before MirrorUserDefined, which sets the box from the stored flag.
    SetShownDayUserDefined(true, 1);
    MirrorUserDefined();
    // The day is held by the hour now: a block-bid unit shows its amount column.
    ShowHourlyDays();
    FGridDataSource->DataChanged();
    u->SetCalcChanged(true);
    if (OnDataChanged) OnDataChanged(this);
}

// Edits the block bids of one unit and day on a copy and stores them after OK. Blocks turned into
// bids without a price are moved into the hourly amounts. Only the calculated bids can be changed;
// for the others the form is just a display and its result is dropped.
void TkMarktBidProdTableForm::BlockBidHeaderClick(int Col)
{
    TKmTradedUnit* u = FGridDataSource->UnitOfItem(Col);
    if (!u) return;
    const TGridColumn& c = grBidPlanned->Columns[size_t(Col)];
    const int tag = c.Band >= 0 ? grBidPlanned->Bands[size_t(c.Band)].Tag : -1;
    TDayAheadBlockBids& source = tag == kmttCalcDayAhead ? u->CalcDayAheadData.BlockBids() : u->PlannedDayAheadData.BlockBids();
    const TDateTime day = BtMidnight(TableDate());
    TDayAheadBlockBids saved;
    // The copy also remembers which blocks the unit had at the start, so that exactly those can be
    // removed at the end.
    source.CopyItemsInPeriod(day, day + 1, saved);
    TDayAheadBlockBids work;
    for (int i = 0; i < saved.Count(); ++i) work.Add(saved.GetItems(i));
    const bool calc = tag == kmttCalcDayAhead;
    if (!ShowBlockBidForm(u, day, work, calc, false, window()) || !calc) return;
    TTimeValue& amount = u->CalcDayAheadData.HourlyBids().Amount();
    // Runs from the last to the first, because Delete moves the later items down and a forward
    // loop would skip one.
    for (int i = work.Count() - 1; i >= 0; --i) {
        const TDayAheadBlockBidItem& b = work.GetItems(i);
        if (!b.ConvertedToNoPrice()) continue;
        // The block's amount joins the hourly amounts of its hours.
        BtPrepareForWrite(amount);
        // The small addition keeps rounding from losing an hour: a block from 08 to 11 may come
        // out as 2.9999999 hours, which would be cut to 2 without it. A part of an hour at the end
        // is dropped.
        const int hours = int(std::floor((b.EndTime() - b.StartTime()) * 24 + 1e-6));
        for (int h = 0; h < hours; ++h) {
            const TDateTime hs = b.StartTime() + h / 24.0, he = b.StartTime() + (h + 1) / 24.0;
            // Added to what is already there: an hour with 2 and a block of 5 becomes 7. The block
            // is deleted afterwards, or the combined amount would count it twice.
            amount.InsertPeriodValue(hs, he, amount.MeanValue(hs, he) + b.Amount());
        }
        work.Delete(i);
    }
    // All earlier blocks of the day go before the edited ones are added, so blocks that were
    // deleted or converted in the form do not remain.
    for (int i = 0; i < saved.Count(); ++i) source.DeleteFromUID(saved.GetItems(i).UID());
    for (int i = 0; i < work.Count(); ++i) source.Add(work.GetItems(i));
    SetShownDayUserDefined(true, 1);
    MirrorUserDefined();
    FGridDataSource->DataChanged();
    u->SetCalcChanged(true);
    if (OnDataChanged) OnDataChanged(this);
}

// ---- commands -------------------------------------------------------------------------------------

void TkMarktBidProdTableForm::btUpdateOfferedClick()
{
    const int T = SelectedTableType();
    const TDateTime s = BtMidnight(TableDate()), e = s + 1;
    TDataProviderCalc* pc = GetDataProviderCalc();
    // Each unit is updated from its own provider for the market concerned, and a unit whose
    // provider is not found is passed over. Without a provider calculation the loop does not run
    // at all.
    for (int i = 0; pc && i < BtUnitCount(); ++i) {
        TKmTradedUnit* u = BtUnitAt(i);
        QString msg;
        auto provider = [&](uint32_t Id) { return pc->GetDataFromId(Id); };
        switch (T) {
            case kmttOfferedDayAhead:
            case kmttOfferedDayAheadProg:
                if (TDataProviderBaseData* p = provider(u->FData.DayAheadProvider))
                    p->UpdateDayAheadData(u->FData.DayAheadProviderItem, s, e,
                                          T == kmttOfferedDayAhead ? u->PlannedDayAheadData : u->PlannedProgDayAheadData,
                                          T == kmttOfferedDayAheadProg, msg);
                break;
            case kmttCalcReg:
            case kmttOfferedReg:
                if (TDataProviderBaseData* p = provider(u->FData.RegProvider)) {
                    // The same provider call serves both regulating tables; the list decides
                    // whether the calculated or the offered series are filled. The up series comes
                    // before the down series.
                    const TPriceAmountDataList l = T == kmttCalcReg ? TPriceAmountDataList{&u->CalcRegUpData, &u->CalcRegDownData}
                                                                    : TPriceAmountDataList{&u->PlannedRegUpData, &u->PlannedRegDownData};
                    p->UpdateReserveMarketData(u->FData.RegProviderItem, s, e, l, msg);
                }
                break;
            case kmttOfferedPrim:
                if (TDataProviderBaseData* p = provider(u->FData.PrimProvider))
                    p->UpdateReserveMarketData(u->FData.PrimProviderItem, s, e, {&u->PlannedPrimPosData, &u->PlannedPrimNegData}, msg);
                break;
            case kmttWonRegReserve:
                if (TDataProviderBaseData* p = provider(u->FData.RegReserveProvider))
                    p->UpdateReserveMarketData(u->FData.RegReserveProviderItem, s, e,
                                               {&u->PlannedRegReservePosData, &u->PlannedRegReserveNegData}, msg);
                break;
            default: break;
        }
    }
    FGridDataSource->DataChanged();
}

void TkMarktBidProdTableForm::btDecDayClick()
{
    SetDate(TableDate() - 1);
}

void TkMarktBidProdTableForm::btIncDayClick()
{
    SetDate(TableDate() + 1);
}

void TkMarktBidProdTableForm::cbDailyValuesClick()
{
    const bool on = cbDailyValues->isChecked();
    for (TGridEnergyTypeDataSource* s : FGridEnergyTypeDataSource) s->DailyValues = on;
    FGridDataSource->DailyValues = on;
    const TDateTime yesterday = std::floor(CurrentOrSimulatedTime()) - 1;
    // Switching either way moves the table to yesterday. When it already stands there the date box
    // sends no signal, so the refresh is called directly; otherwise SetDate brings it about.
    if (BtMidnight(TableDate()) == yesterday) UpdateGridData();
    else SetDate(yesterday);
}

void TkMarktBidProdTableForm::PrintBiddingTableClick()
{
    // The expanded window has its type list hidden and shows the types together, so it prints
    // under a code of its own.
    ReportSpecifier.TradeBids = FExpanded ? int32_t(kmttExpanded) : SelectedTableType();
    ReportSpecifier.Days = 1;
    ReportSpecifier.Date = TableDate();
    if (OnPrintReport) OnPrintReport(ReportSpecifier);
}

void TkMarktBidProdTableForm::cxGroupBox1DblClick()
{
    // The expanded window holds the same form, and without this check a double click there would
    // open another one on top.
    if (FExpanded) return;
    ShowBidProdTableExpanded(TableDate(), OnDataChanged, window());
    // The expanded window edits the same units, so this table reads its values again once it is
    // closed.
    FGridDataSource->DataChanged();
}

// Gives the bid sender what it needs from the window as functions, so the date is read when the
// sender asks for it. One of them refers to this window, so the context must not outlive it; the
// callers here use it for a single call.
TBidSendContext TkMarktBidProdTableForm::SendContext() const
{
    TBidSendContext c;
    c.TableDate = [this] { return TableDate(); };
    c.SelectSendPeriod = [](bool ShowBidType, bool& AllDays, bool& Prog) {
        return SelectSendPeriod(ShowBidType, AllDays, Prog);
    };
    c.AutoCalcTimerEnabled = [] {
        TKmarktAutoOperation* op = CurrentKmarktAutoOperation();
        return op && op->tiAutoCalc().Enabled();
    };
    c.UpdateNotificationWindow = [] {
        if (kmarktMainForm && kmarktMainForm->notiTable) kmarktMainForm->notiTable->Update();
    };
    return c;
}

void TkMarktBidProdTableForm::btSendDayAheadClick()
{
    TKmarktBidSender(SendContext()).SendDayAhead(false, false, false);
    // The grid is refreshed as a whole after sending, including a fetch from the providers when
    // the day has begun.
    UpdateGridData();
}

void TkMarktBidProdTableForm::btSendRegBidsClick()
{
    TKmarktBidSender(SendContext()).SendRegBids(false, false, false);
    UpdateGridData();
}

void TkMarktBidProdTableForm::btSendPrimBidsClick()
{
    TKmarktBidSender(SendContext()).SendPrimBids();
    UpdateGridData();
}

// Puts a new table into the panel, adding to its layout or making one when there is none. The
// table then belongs to the panel; with a null panel the caller has to take care of it. The unit
// columns are still missing on return and come with UpdateGridCols.
TkMarktBidProdTableForm* PlaceBidTable(QWidget* BidsPanel, std::function<void(QObject*)> OnDataChanged)
{
    auto* table = new TkMarktBidProdTableForm(BidsPanel);
    table->OnDataChanged = std::move(OnDataChanged);
    if (BidsPanel) {
        QLayout* lay = BidsPanel->layout();
        if (!lay) {
            lay = new QVBoxLayout(BidsPanel);
            lay->setContentsMargins(0, 0, 0, 0);
        }
        lay->addWidget(table);
    }
    table->layout()->setContentsMargins(0, 0, 0, 0);
    return table;
}

// Shows all table types side by side in a modal window. The table is a child of the dialog on the
// stack and is gone when the call returns, but its edits stay because it works on the shared
// units.
void ShowBidProdTableExpanded(TDateTime lDate, const std::function<void(QObject*)>& OnDataChanged, QWidget* Parent)
{
    QDialog dlg(Parent);
    dlg.setObjectName(QStringLiteral("kMarktBidProdTableExpanded"));
    dlg.setWindowTitle(QStringLiteral("KaloriMARKT"));
    auto* lay = new QVBoxLayout(&dlg);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* copy = new TkMarktBidProdTableForm(&dlg);
    lay->addWidget(copy);
    copy->FExpanded = true;
    copy->cbTableType->setProperty("tag", 1);
    copy->OnDataChanged = OnDataChanged;
    copy->gbCloseBox->show();
    // Has to be hidden before UpdateGridCols, since ApplyVisibility and UpdateGridData take the
    // hidden list as the sign to show all types and leave out the send buttons.
    copy->cbTableType->hide();
    copy->btSendDayAhead->hide();
    copy->btSendRegBids->hide();
    copy->btSendPrimBids->hide();
    QObject::connect(copy->btClose, &QPushButton::clicked, &dlg, &QDialog::accept);
    copy->UpdateGridCols();
    // Comes after UpdateGridCols, which picks a start date of its own and would overwrite this
    // one.
    copy->SetDate(lDate);
    dlg.setWindowState(Qt::WindowMaximized);
    dlg.exec();
}

}  // namespace kx
